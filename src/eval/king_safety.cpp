#include "eval/king_safety.h"

#include "board/bitboard.h"
#include "board/geometry.h"
#include "board/position.h"
#include "eval/params.h"
#include "eval/pst.h"

namespace {

// How much of the attackers' weight counts, by their number: one alone is
// no attack.
const int attack_factor[16] = {0, 0, 128, 192, 224, 240, 248, 252, 254, 255, 256, 256, 256, 256, 256, 256};

constexpr int FILE_A = 4, FILE_B = 5, FILE_C = 6, FILE_F = 9, FILE_G = 10, FILE_H = 11;

// 0 without a pawn on the file within `rows`, 6 for one on the second rank,
// 5 on the third and so on.
inline int shelter_distance(const Position& pos, int c, int file, int rows) {
    return 11 - lowest_row[pos.pawn_file[c][file] & rows];
}

inline int sqr(int x) { return x * x; }

// Enemy pawns advancing on a file next to the king.
inline int storm(const Position& pos, int c, int file) {
    const int r = highest_row[pos.pawn_file[c ^ 1][file]];
    const int s = params.pawn_storm_opening_penalty;
    return r == 7 ? s : r == 8 ? 2 * s : r == 9 ? 3 * s : 0;
}

int storm_around(const Position& pos, int c, int f) {
    int v = storm(pos, c, f);
    if (f != FILE_A) v += storm(pos, c, f - 1);
    if (f != FILE_H) v += storm(pos, c, f + 1);
    return v;
}

bool castled_pattern(const Position& pos, int c) {
    const int* b = pos.square;
    const int k = pos.piece_list[c][0];
    if (c == 0) {
        const int p = WHITE_PAWN;
        if ((k == SQ_G1 || k == SQ_H1) && ((b[SQ_G2] == p && (b[SQ_H2] == p || b[SQ_H3] == p)) ||
                                           (b[SQ_F2] == p && b[SQ_G3] == p && b[SQ_H2] == p)))
            return true;
        if ((k == SQ_B1 || k == SQ_A1) && ((b[SQ_B2] == p && (b[SQ_A2] == p || b[SQ_A3] == p)) ||
                                           (b[SQ_C2] == p && b[SQ_B3] == p && b[SQ_A2] == p)))
            return true;
        return false;
    }
    const int p = BLACK_PAWN;
    if ((k == SQ_G8 || k == SQ_H8) && ((b[SQ_G7] == p && (b[SQ_H7] == p || b[SQ_H6] == p)) ||
                                       (b[SQ_F7] == p && b[SQ_G6] == p && b[SQ_H7] == p)))
        return true;
    if ((k == SQ_B8 || k == SQ_A8) && ((b[SQ_B7] == p && (b[SQ_A7] == p || b[SQ_A6] == p)) ||
                                       (b[SQ_C7] == p && b[SQ_B6] == p && b[SQ_A7] == p)))
        return true;
    return false;
}

// Shelter of a castling destination: centre file g or b, wings on either side.
int castle_shelter(const Position& pos, int c, int centre, int wing1, int wing2) {
    int alt = 144 - 2 * sqr(shelter_distance(pos, c, centre, 255)) -
              sqr(shelter_distance(pos, c, wing1, 255)) - sqr(shelter_distance(pos, c, wing2, 255));
    if (alt == 0) alt = 11;
    if (params.use_pawn_storm) alt += storm(pos, c, centre) + storm(pos, c, wing1) + storm(pos, c, wing2);
    return alt;
}

int shelter(const Position& pos, int c) {
    const int k = pos.piece_list[c][0];
    const int f = k & 15;
    const int flip = c == 0 ? 0 : 15;
    int base = 0;
    // Added twice with an enemy queen: once into the file penalty, once after.
    const int storm_here = params.use_pawn_storm ? storm_around(pos, c, f) : 0;
    const bool enemy_queen = pos.kind_count[8 + (c ^ 1)] > 0;
    if (!(params.king_safety && castled_pattern(pos, c)) && enemy_queen) {
        const int rows = ranks_from[(k >> 4) ^ flip];
        int pen = 72 - 2 * sqr(shelter_distance(pos, c, f, rows));
        if (f != FILE_A) pen += 36 - sqr(shelter_distance(pos, c, f - 1, rows));
        if (f != FILE_H) pen += 36 - sqr(shelter_distance(pos, c, f + 1, rows));
        // A perfect shelter still costs as much as one pawn a row higher.
        if (pen == 0) pen = 11;
        pen += storm_here;
        int best = pen;
        const int king_side = c == 0 ? 1 : 4, queen_side = c == 0 ? 2 : 8;
        if (pos.castle_flags & king_side) {
            const int alt = castle_shelter(pos, c, FILE_G, FILE_F, FILE_H);
            if (alt < best) best = alt;
        }
        if (pos.castle_flags & queen_side) {
            const int alt = castle_shelter(pos, c, FILE_B, FILE_A, FILE_C);
            if (alt < best) best = alt;
        }
        base = (pen + best) / 2;
    }
    return base + storm_here;
}

int king_attack(const KingAttackers& attackers, int c) {
    const int n = attackers.count[c];
    return attackers.weight[c] * 20 * attack_factor[n > 15 ? 15 : n] / 256;
}

// The shelter penalty through the thread's table. The key stands for
// everything shelter reads besides the parameters.
int cached_shelter(const Position& pos, int c, int thread) {
    if (thread < 0) return shelter(pos, c);
    const ShelterTable& table = shelter_tables[thread];
    if (!table.entries) return shelter(pos, c);
    const int k = pos.piece_list[c][0];
    uint64_t key = pos.pawn_key ^ man_key(pos.square[k], k) ^
                   castle_key[pos.castle_flags & (c == WHITE ? CASTLE_WHITE_KING | CASTLE_WHITE_QUEEN
                                                             : CASTLE_BLACK_KING | CASTLE_BLACK_QUEEN)];
    if (pos.kind_count[KIND_WHITE_QUEEN + (c ^ 1)] > 0) key ^= Random64[RANDOM_TURN];
    const uint32_t lock = uint32_t(key >> 32) | 1;
    ShelterEntry& slot = table.slot(key);
    if (slot.lock == lock) return slot.value;
    const int v = shelter(pos, c);
    slot.lock = lock;
    slot.value = v;
    return v;
}

}  // namespace

ShelterTable shelter_tables[EVAL_THREADS];

void eval_king(const Position& pos, const MaterialEntry& material, int& op, int&, int thread,
               const KingAttackers& attackers) {
    int s[2] = {0, 0};
    for (int c = 0; c < 2; c++) {
        if (!(material.side_flags[c] & MAT_ENEMY_QUEEN_ATTACK)) continue;
        if (params.use_pawn_shelter) s[c] = -cached_shelter(pos, c, thread);
        if (params.use_king_attack) s[c] -= king_attack(attackers, c);
    }
    op += s[0] - s[1];
}
