#include "board/attacks.h"

bool is_attacked(const Position&, int, int) { return false; }
bool is_pinned(const Position&, int, int) { return false; }
void compute_check_info(CheckInfo& info, const Position&) { info = CheckInfo{}; }
bool is_legal(const Position&, Move) { return true; }
