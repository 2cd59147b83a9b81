#include "eval/pst.h"

PieceSquareTable piece_square_table;
int32_t mobility_target_value[2][256];
int32_t king_attack_weight[256];
int32_t pawn_rank_weight[16];

void pst_init() {}
void mobility_init() {}
void pawn_init() {}
