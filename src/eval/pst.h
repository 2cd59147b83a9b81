#pragma once
// Tables derived from the parameters: the piece-square values (in the
// board's table, which make and unmake read), the mobility target values,
// the king-attack weights and the pawn rank weights. Built by eval_init
// (eval/evaluate.h) and only read while searching.
#include <cstdint>

#include "board/geometry.h"
#include "board/piece_square.h"

// Per moving colour, by the code found on a reachable square.
extern int32_t mobility_target_value[2][256];
// By piece code: knights and bishops 1, rooks 2, queens 4.
extern int32_t king_attack_weight[256];
// By relative row: how far along its path a pawn is, 256 on the seventh rank.
extern int32_t pawn_rank_weight[16];

// Every table above, from the current parameters (part of eval_init).
void pst_init();
