#pragma once
// Draws by rule and draws recognised without search.
#include "board/position.h"

// Fifty-move rule and repetition.
bool draw_by_rule(const Position& board);
// Small endings known from the material configuration; asked only while
// man_count <= RECOGNIZER_MAX_MEN, the largest ending it knows.
constexpr int RECOGNIZER_MAX_MEN = 4;
bool recognize_draw(const Position& board, int thread);
// The side's bare king, not in check, in a corner with no move.
bool cornered_king_stalemate(const Position& board, int side);

// On oriented squares: the pawn moves up on files a to d.
bool kpk_draw(int pawn, int attacking_king, int defending_king, bool defender_to_move);
bool kbpk_draw(int pawn, int bishop, int defending_king);
