#pragma once
// Compact rules of chess for positions of at most five men, kings included.
// Squares are numbered a1 = 0 .. h8 = 63. The bitbase library keeps its own
// rules so that it depends on nothing of the engine.

#include <cstdint>

namespace egbb {

enum : uint8_t { KING = 0, QUEEN = 1, ROOK = 2, BISHOP = 3, KNIGHT = 4, PAWN = 5 };
enum : uint8_t { WHITE = 0, BLACK = 1 };

constexpr int MAX_MEN = 5;
constexpr int MAX_EG_MOVES = 128;  // three queens and a king make at most 89 moves

// Men 0 and 1 are always the white and the black king; the others follow.
struct EgPosition {
    int count;
    int side;  // side to move
    uint8_t type[MAX_MEN];
    uint8_t colour[MAX_MEN];
    uint8_t square[MAX_MEN];
};

struct EgMove {
    uint8_t man;  // index of the moving man
    uint8_t to;
    uint8_t promotion;  // 0 or the new type
    int8_t captured;    // index of the captured man, or -1
};

inline int file_of(int sq) { return sq & 7; }
inline int rank_of(int sq) { return sq >> 3; }

uint64_t occupancy(const EgPosition& pos);
bool attacks_square(const EgPosition& pos, int man, int target, uint64_t occ);
bool square_attacked(const EgPosition& pos, int target, int by_colour);
bool in_check(const EgPosition& pos, int colour);

// Pseudo-legal moves of the side to move (king captures never arise in a
// legal position); make_eg_move then tells whether the mover's king is safe.
int gen_eg_moves(const EgPosition& pos, EgMove* moves);
bool make_eg_move(const EgPosition& pos, const EgMove& move, EgPosition& child);
// The captures among those moves (promotions included), for callers that
// want no other: a few attack tests instead of every move.
int gen_eg_captures(const EgPosition& pos, EgMove* moves);
// The pawn moves that capture nothing, promotions included: with the
// captures, every move that zeroes the fifty-move count.
int gen_eg_pawn_pushes(const EgPosition& pos, EgMove* moves);
// Whether the side to move has a legal move of a piece that captures
// nothing; stops at the first.
bool has_legal_quiet_move(const EgPosition& pos);

// En passant. A position carries no en-passant square: the capture exists
// only as the reply to a double step, so callers that follow a move ask for
// it. double_step_pawn is the man that move steps twice (the same index in
// the child), or -1; gen_eg_ep_captures lists the side to move's captures
// of that pawn, for make_eg_move like any other move.
inline int double_step_pawn(const EgPosition& pos, const EgMove& move) {
    int from = pos.square[move.man];
    return pos.type[move.man] == PAWN && (move.to == from + 16 || from == move.to + 16) ? move.man : -1;
}
int gen_eg_ep_captures(const EgPosition& pos, int pawn, EgMove* moves);
// Whether the side to move has a legal en-passant capture of that pawn.
bool has_eg_ep_capture(const EgPosition& pos, int pawn);

// Positions from which the side not to move in pos reached pos by a move that
// neither captured nor promoted (nor, without pawns, moved a pawn). Only
// legal predecessors are returned.
int gen_eg_unmoves(const EgPosition& pos, EgPosition* preds, bool pawns = true);

// Overlaps, pawns on the first or last rank, touching kings, or the side not
// to move in check.
bool position_is_legal(const EgPosition& pos);

}  // namespace egbb
