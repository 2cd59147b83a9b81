#pragma once
// Make and unmake with incremental updates of every redundant field of the
// position. Make pays for the updates; unmake restores the saved values by
// copy and only moves men back. Neither tests legality.
#include <cstdint>

#include "board/move.h"
#include "board/position.h"

// The position's fields from turn to material_key, in their order: saved
// and restored as one block copy.
struct SavedState {
    int32_t turn;
    int32_t castle_flags;
    int32_t ep_square;
    int32_t ply_clock;
    int32_t last_capture_square;
    int32_t last_moved_piece;
    int32_t pst_opening;
    int32_t pst_endgame;
    uint64_t key;
    uint64_t pawn_key;
    uint64_t material_key;
};

struct MoveUndo {
    SavedState state;
    uint8_t captured;
    int32_t capture_square;
    int32_t captured_piece;
    int32_t captured_index;
    int32_t promo_pawn_index;
};

struct NullMoveUndo {
    int32_t turn;
    int32_t ep_square;
    int32_t ply_clock;
    int32_t last_capture_square;
    int32_t last_moved_piece;
    uint64_t key;
};

// move must be pseudo-legal in pos; the caller keeps key_history from
// overflowing (see trim_key_history).
void make_move(Position& pos, Move move, MoveUndo& undo);
// Takes back the last move, given the same move and record.
void unmake_move(Position& pos, Move move, const MoveUndo& undo);

void make_null_move(Position& pos, NullMoveUndo& saved);
void unmake_null_move(Position& pos, const NullMoveUndo& saved);
