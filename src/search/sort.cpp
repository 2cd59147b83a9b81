#include "search/sort.h"

const int stage_sequence[15] = {1, 10, 2, 3, 5, 6, 4, 10, 7, 10, 8, 9, 10, 8, 10};

int history_index(Move, const Position&) { return 0; }
bool move_is_quiet(Move, const Position&) { return true; }
bool move_is_tactical(Move, const Position&) { return false; }
int mvv_lva(Move, const Position&) { return 0; }
int capture_order_value(Move, const Position&) { return 0; }
int move_order_value(Move, const Position&, int, int, int) { return 0; }
void sort_list(MoveList&) {}
void sort_init(SortState& sort, const Position& board, const CheckInfo& checks, int depth,
               int height, int trans_move, int) {
    sort.depth = depth;
    sort.height = height;
    sort.trans_move = trans_move;
    sort.board = &board;
    sort.checks = &checks;
    sort.list.count = 0;
}
Move next_move(SortState&, int) { return 0; }
void history_good(Move, const Position&, int, int, int) {}
void history_stats_update(Move, const Move*, int, const Position&, int) {}
bool trans_move_is_pseudo_legal(Move, const Position&) { return false; }
