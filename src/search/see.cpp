/*
 * Answers 0 for every move and position, reading neither argument.
 */
#include "search/see.h"

int see_move(uint16_t, const Position&) { return 0; }
