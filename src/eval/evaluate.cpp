#include "eval/evaluate.h"

int evaluate(const Position&, int, int, int) { return 0; }

void eval_caches_init() {
    pawn_table_init();
    material_table_init();
}
