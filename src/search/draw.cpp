#include "search/draw.h"

bool draw_by_rule(const Position&) { return false; }
bool recognize_draw(const Position&, int) { return false; }
bool cornered_king_stalemate(const Position&, int) { return false; }
bool kpk_draw(int, int, int, bool) { return false; }
bool kbpk_draw(int, int, int) { return false; }
