#include "board/movegen.h"

void gen_all_moves(MoveList& list, const Position&) { list.count = 0; }
int gen_evasions(MoveList& list, const Position&, const CheckInfo&, int, int) {
    list.count = 0;
    return 0;
}
void gen_captures(MoveList&, const Position&) {}
void gen_quiet_moves(MoveList&, const Position&) {}
void gen_castling(MoveList&, const Position&) {}
void gen_ep_captures(MoveList&, const Position&, int) {}
void gen_quiet_checks(MoveList&, const Position&) {}
void add_if_check(MoveList&, Position&, Move) {}
void gen_legal_evasions(MoveList& list, const Position&, const CheckInfo&) { list.count = 0; }
void gen_legal_moves(MoveList& list, const Position&) { list.count = 0; }
void filter_legal(MoveList&, const Position&) {}
bool is_mate(const Position&) { return false; }
int list_contains(const MoveList&, Move) { return 0; }
void list_remove_at(MoveList&, int) {}
