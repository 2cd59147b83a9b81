#include "search/full_search.h"

int full_search(Position&, int, int, int, int, Move* pv, int, bool, int) {
    pv[0] = 0;
    return 0;
}

int new_depth(int depth, Move, Position&, bool, bool, bool, bool& child_flag) {
    child_flag = false;
    return depth - 1;
}

int verification_search(Position&, int, int, int, int, Move* pv, int, Move& best_move, int) {
    pv[0] = 0;
    best_move = 0;
    return 0;
}

bool move_gives_check(Move, Position&) { return false; }
bool pawn_move_to_passed_square(Move, const Position&) { return false; }
