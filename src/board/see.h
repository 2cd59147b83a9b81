#pragma once
// Static exchange on a move's destination square.
#include "board/move.h"

struct Position;

// Material balance of the exchange the move starts, from the mover's view;
// >= 0 means the move does not lose material. move is a 16-bit Move code.
// The engine asks only see_at_least; this whole exchange is kept as the
// oracle the tests hold see_at_least's shortcuts to.
int see_move(Move move, const Position& board);
// see_move(move, board) >= threshold, often found without the whole exchange.
bool see_at_least(Move move, const Position& board, int threshold);
