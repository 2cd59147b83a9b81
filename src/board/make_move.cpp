#include "board/make_move.h"

void make_move(Position&, Move, MoveUndo&) {}
void unmake_move(Position&, Move, const MoveUndo&) {}
void make_null_move(Position&, NullMoveUndo&) {}
void unmake_null_move(Position&, const NullMoveUndo&) {}
