#include "board/move.h"

#include "board/position.h"

int move_to_text(Move, char*, int) { return 0; }
Move text_to_move(const char*, const Position&) { return MOVE_NONE; }
int square_from_text(const char*) { return 0; }
