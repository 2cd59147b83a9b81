#include "eval/params.h"

#include <new>

EvalParams params;

void reset_eval_params(EvalParams& p) {
    // The member initialisers are the one list of start values; the record
    // cannot be assigned because of its atomic field, so rebuild it in place.
    p.~EvalParams();
    new (&p) EvalParams();
}
