#pragma once
// 16-bit move codes and their coordinate text.
//   bits 0-5   to-square (sq64)
//   bits 6-11  from-square (sq64)
//   bits 12-13 promotion piece: knight, bishop, rook, queen
//   bits 14-15 kind: 0 normal, 1 castling, 2 promotion, 3 en passant
#include <cstdint>

#include "board/geometry.h"

struct Position;

typedef uint16_t Move;

constexpr Move MOVE_NONE = 0;
constexpr Move MOVE_NULL = 11;  // a1d2 can never be played
constexpr Move MOVE_CASTLE = 0x4000;
constexpr Move MOVE_PROMOTION = 0x8000;
constexpr Move MOVE_EN_PASSANT = 0xC000;
constexpr Move MOVE_KIND_MASK = 0xC000;
constexpr Move PROMOTE_KNIGHT = 0x8000;
constexpr Move PROMOTE_BISHOP = 0x9000;
constexpr Move PROMOTE_ROOK = 0xA000;
constexpr Move PROMOTE_QUEEN = 0xB000;

inline Move make_move_code(int from, int to) { return Move(square_to_sq64[from] * 64 + square_to_sq64[to]); }
inline int move_from(Move move) { return sq64_to_square[(move >> 6) & 63]; }
inline int move_to(Move move) { return sq64_to_square[move & 63]; }
inline bool is_promotion(Move move) { return (move & MOVE_KIND_MASK) == MOVE_PROMOTION; }
inline bool is_castling(Move move) { return move >= 0x4000 && move <= 0x7FFF; }
inline bool is_en_passant(Move move) { return move >= 0xC000; }
// Code of the promoted man; white when the target is on rank 8.
inline int promotion_code(Move move) {
    return promotion_piece[(move >> 12) & 3] | (row_of(move_to(move)) == LAST_ROW ? WHITE_BIT : BLACK_BIT);
}

// Writes "e2e4", "e7e8q" or "null" with a NUL. Returns 0 (and writes
// nothing) when size < 6.
int move_to_text(Move move, char* buffer, int size);
// One token to a move code, with castling and en-passant kinds taken from
// pos; 0 when the text is not a move. The promotion letter may be in either
// case. No legality test.
Move text_to_move(const char* text, const Position& pos);
// "a1".."h8" followed by the end of the string; 0 otherwise.
int square_from_text(const char* text);
