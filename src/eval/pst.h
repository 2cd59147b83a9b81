#pragma once
// Tables derived from the parameters once at start-up (after the parameter
// file is read) and never rebuilt: the piece-square values, the mobility
// target values, the king-attack weights and the pawn rank weights.
#include <cstdint>

#include "board/geometry.h"

struct PstEntry {
    int16_t opening;
    int16_t endgame;
};

// 12 blocks in kind12 order, indexed by sq64. Black blocks are the negated
// vertical mirror of the white ones, so sums over the board are White minus Black.
struct PieceSquareTable {
    PstEntry entry[12][64];
};
extern PieceSquareTable piece_square_table;

inline const PstEntry& pst_entry(int code, int square) {
    return piece_square_table.entry[kind12[code]][square_to_sq64[square]];
}

// Per moving colour, by the code found on a reachable square.
extern int32_t mobility_target_value[2][256];
// By piece code: knights and bishops 1, rooks 2, queens 4.
extern int32_t king_attack_weight[256];
// By relative row: how far along its path a pawn is, 256 on the seventh rank.
extern int32_t pawn_rank_weight[16];

void pst_init();
void mobility_init();  // also king_attack_weight
void pawn_init();      // pawn_rank_weight (the pawn tables themselves: pawn_table_init)
