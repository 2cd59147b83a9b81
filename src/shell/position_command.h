#pragma once
// The "position" command and the game position it sets up.
#include "board/position.h"

// Set only by the command thread while no search runs; every search thread
// copies it.
extern Position game_position;

// Carries out one "position ..." line on game_position. A FEN that cannot
// give a playable position is refused with one "info string" line, and the
// previous game position stays. A move text that does not parse or is not
// legal ends the move list there.
void handle_position(const char* line);
