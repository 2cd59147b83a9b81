#pragma once
// Bit sets over the 64 squares (bit sq64), kept beside the mailbox. They
// answer attack, mobility and exchange questions with a few word
// operations instead of walks along lines; every answer is the one the
// mailbox walk gives.
#include <cstdint>

#include "board/geometry.h"

typedef uint64_t Bitboard;

constexpr Bitboard FILE_A_BITS = 0x0101010101010101ULL;
constexpr Bitboard FILE_H_BITS = FILE_A_BITS << 7;

inline Bitboard sq64_bit(int sq64) { return Bitboard(1) << sq64; }
// The bit of a mailbox square on the board.
inline Bitboard square_bit(int square) { return sq64_bit(square_to_sq64[square]); }

inline int lowest_sq64(Bitboard b) { return __builtin_ctzll(b); }
inline int highest_sq64(Bitboard b) { return 63 ^ __builtin_clzll(b); }

inline int popcount64_portable(Bitboard b) {
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((b * 0x0101010101010101ULL) >> 56);
}

// Whether the processor counts bits in one instruction; set by init_bitboards.
extern bool cpu_has_popcount;
// popcount64_portable, called rather than inlined.
[[gnu::cold, gnu::noinline]] int popcount64_slow(Bitboard b);

inline int popcount64(Bitboard b) {
#if defined(__POPCNT__)
    return __builtin_popcountll(b);
#elif defined(__x86_64__) && defined(__GNUC__)
    // The portable build asks the processor at start-up: the instruction is
    // written out directly, so that no build option is needed for it.
    // The fallback stays out of line, so the hot loops carry one test and
    // one instruction.
    if (__builtin_expect(cpu_has_popcount, 1)) {
        Bitboard n;
        asm("popcntq %1, %0" : "=r"(n) : "rm"(b));
        return int(n);
    }
    return popcount64_slow(b);
#else
    return popcount64_portable(b);
#endif
}

// Squares a pawn of colour on the given set attacks.
inline Bitboard pawn_attack_set(Bitboard pawns, int colour) {
    if (colour == WHITE) return ((pawns & ~FILE_A_BITS) << 7) | ((pawns & ~FILE_H_BITS) << 9);
    return ((pawns & ~FILE_A_BITS) >> 9) | ((pawns & ~FILE_H_BITS) >> 7);
}

extern Bitboard knight_attack_bits[64];
extern Bitboard king_attack_bits[64];
// Squares beyond a square along one of the eight queen directions, by the
// direction's index in queen_deltas.
extern Bitboard ray_bits[8][64];
// Index in queen_deltas of a unit step; -1 for other steps.
extern StepTable<int8_t> ray_index;

// Squares at king distance 2 or less from a square, the square included.
extern Bitboard king_zone_bits[64];
// For a king on sq64: the squares from which a knight's approach list
// (approach_list[0]) holds a jump that stays on the board.
extern Bitboard knight_approach_bits[64];

struct SliderMagic {
    Bitboard mask;  // squares whose men can stop a line, the edges left out
    Bitboard magic;
    const Bitboard* attacks;
    int shift;
};
extern SliderMagic rook_magic[64];
extern SliderMagic bishop_magic[64];

// Squares a slider on sq64 reaches with the men of occupied in the way,
// the first man of each line included.
inline Bitboard rook_attack_bits(int sq64, Bitboard occupied) {
    const SliderMagic& m = rook_magic[sq64];
    return m.attacks[((occupied & m.mask) * m.magic) >> m.shift];
}
inline Bitboard bishop_attack_bits(int sq64, Bitboard occupied) {
    const SliderMagic& m = bishop_magic[sq64];
    return m.attacks[((occupied & m.mask) * m.magic) >> m.shift];
}

// Squares a slider on sq64 reaches on an empty board.
extern Bitboard bishop_line_bits[64];
extern Bitboard rook_line_bits[64];

// The men of sliders (bishops and queens, or rooks and queens) that reach
// sq64 along a diagonal, or along a rank or file, the men of occupied in
// the way. Most sliders stand on no line through the square, and then the
// attack lookup is saved.
inline Bitboard diagonal_sliders_to(int sq64, Bitboard occupied, Bitboard sliders) {
    if (!(bishop_line_bits[sq64] & sliders)) return 0;
    return bishop_attack_bits(sq64, occupied) & sliders;
}
inline Bitboard straight_sliders_to(int sq64, Bitboard occupied, Bitboard sliders) {
    if (!(rook_line_bits[sq64] & sliders)) return 0;
    return rook_attack_bits(sq64, occupied) & sliders;
}

// The first man of occupied met from sq64 along the ray with index dir, or
// -1 when the line is empty up to the edge.
inline int first_on_ray(int sq64, int dir, Bitboard occupied) {
    const Bitboard b = ray_bits[dir][sq64] & occupied;
    if (!b) return -1;
    return dir >= 4 ? lowest_sq64(b) : highest_sq64(b);  // the last four steps are positive
}

// Builds the tables above from the mailbox geometry; called by
// init_geometry_tables.
void init_bitboards();
