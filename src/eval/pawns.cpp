#include "eval/pawns.h"

PawnTable pawn_tables[EVAL_THREADS];

void pawn_table_init() {}

PawnEntry pawn_compute(const Position&) { return PawnEntry{}; }

PawnEntry pawn_probe(const Position& pos, int) { return pawn_compute(pos); }
