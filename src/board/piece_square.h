#pragma once
// The piece-square table behind the position's incremental sums
// (pst_opening, pst_endgame). Make and unmake read it; the evaluation fills
// it from its parameters (eval/pst.h). Positions set up before it changes
// carry sums of the old table.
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
