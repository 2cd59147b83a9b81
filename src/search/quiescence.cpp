#include "search/full_search.h"

int quiescence_search(Position&, int, int, int, int, Move* pv, int) {
    pv[0] = 0;
    return 0;
}
