#pragma once
// The "position" command and the game position it sets up.
#include "board/position.h"

// Set only by the command thread while no search runs; every search thread
// copies it.
extern Position game_position;

// Why the last "position" line was refused, or nullptr when it was accepted
// (also before the first one). While it is set, "go" searches nothing.
extern const char* refused_position_fault;

// Carries out one "position ..." line on game_position. A FEN that cannot
// give a playable position is refused with one "info string" line, and the
// previous game position stays. A move text that does not parse or is not
// legal ends the move list there.
void handle_position(const char* line);
