#include "eval/pawns.h"

#include <cstring>

#include "board/bitboard.h"
#include "board/geometry.h"
#include "board/position.h"
#include "eval/params.h"
#include "eval/pst.h"

PawnTable pawn_tables[EVAL_THREADS];

namespace {

// Value of the squares a pawn attacks, for White by sq64 (rank 1 first);
// Black reads the vertically mirrored square.
constexpr int pawn_control_table[64] = {
    0, 0,  0,  0,  0,  0,  0,  0,  //
    0, 0,  0,  0,  0,  0,  0,  0,  //
    1, 2,  3,  3,  3,  3,  2,  1,  //
    2, 4,  5,  7,  7,  5,  4,  2,  //
    3, 5,  6,  10, 10, 6,  5,  3,  //
    5, 10, 15, 20, 20, 15, 10, 5,  //
    5, 10, 15, 25, 25, 15, 10, 5,  //
    5, 5,  10, 15, 15, 10, 5,  5,  //
};

// The control values as bit planes per colour: plane k holds the squares
// whose value has bit k set, plain or (for a square the enemy guards) halved
// and rounded up. The value of a set of squares is then a few bit counts.
constexpr int CONTROL_PLANES = 5;
struct ControlPlanes {
    Bitboard plain[2][CONTROL_PLANES];
    Bitboard contested[2][CONTROL_PLANES];
};

constexpr ControlPlanes make_control_planes() {
    ControlPlanes p{};
    for (int c = 0; c < 2; c++)
        for (int x = 0; x < 64; x++) {
            const int v = pawn_control_table[x ^ (c == 0 ? 0 : 56)];
            for (int k = 0; k < CONTROL_PLANES; k++) {
                if ((v >> k) & 1) p.plain[c][k] |= Bitboard(1) << x;
                if ((((v + 1) / 2) >> k) & 1) p.contested[c][k] |= Bitboard(1) << x;
            }
        }
    return p;
}
constexpr ControlPlanes control_planes = make_control_planes();

constexpr bool control_fits_planes() {
    for (int v : pawn_control_table)
        if (v < 0 || v >= (1 << CONTROL_PLANES)) return false;
    return true;
}
static_assert(control_fits_planes(), "every control value fits the planes");

// What c's pawns gain from the squares of `squares`, each counted once.
int control_value(Bitboard squares, Bitboard guarded, int c) {
    const Bitboard free = squares & ~guarded, contested = squares & guarded;
    int v = 0;
    for (int k = 0; k < CONTROL_PLANES; k++)
        v += popcount64((free & control_planes.plain[c][k]) | (contested & control_planes.contested[c][k]))
             << k;
    return v;
}

// The rows of the other side's pawns on a file, read in this side's orientation.
inline int rev(int mask) { return rank_mirror[mask & 255]; }

}  // namespace

PawnEntry pawn_compute(const Position& pos) {
    PawnEntry e;
    std::memset(&e, 0, sizeof e);
    int op[2] = {0, 0}, eg[2] = {0, 0};

    for (int c = 0; c < 2; c++) {
        const int o = c ^ 1;
        const int flip = c == 0 ? 0 : 15;
        // The other side's files in c's orientation, and the squares its pawns guard.
        int theirs[16];
        for (int f = 3; f <= 12; f++) theirs[f] = rev(pos.pawn_file[o][f]);
        const Bitboard guarded = pawn_attack_set(pos.kind_set[KIND_WHITE_PAWN + o], o);

        // Squares the pawns control, once per pawn: half value, rounded up,
        // when contested. A square two pawns reach counts twice.
        const Bitboard pawns = pos.kind_set[KIND_WHITE_PAWN + c];
        const Bitboard left = c == 0 ? (pawns & ~FILE_A_BITS) << 7 : (pawns & ~FILE_A_BITS) >> 9;
        const Bitboard right = c == 0 ? (pawns & ~FILE_H_BITS) << 9 : (pawns & ~FILE_H_BITS) >> 7;
        op[c] += control_value(left ^ right, guarded, c);
        if (left & right) op[c] += 2 * control_value(left & right, guarded, c);
        for (int i = 0; i < pos.pawn_list_size[c]; i++) {
            const int s = pos.pawn_list[c][i];
            const int f = s & 15;
            const int r = (s >> 4) ^ flip;

            // Step 1: file masks around the pawn, all in c's orientation.
            const int L = pos.pawn_file[c][f - 1], R = pos.pawn_file[c][f + 1], F = pos.pawn_file[c][f];
            const int adj = L | R;
            const int line = F | theirs[f];
            const int oL = theirs[f - 1], oR = theirs[f + 1];
            const int enemy_adj = oL | oR;

            // Step 2: a pawn still on its second rank.
            if (r == 5) e.second_rank[c] |= 1;

            // Step 3: isolated and backward.
            bool isolated = false, backward = false;
            if (adj == 0) {
                isolated = true;
            } else if ((adj & ranks_upto[r]) != 0) {
                // supported from level or behind
            } else if ((adj & rank_next1[r]) == 0) {
                if (r == 5 && (adj & rank_bit[7]) != 0)
                    backward = (line & rank_next2[5]) != 0 || (enemy_adj & rank_next3[5]) != 0;
                else
                    backward = true;
            } else {
                backward = (line & rank_next1[r]) != 0 || (enemy_adj & rank_next2[r]) != 0;
            }

            // Step 4: open, passed, candidate.
            bool open = false, candidate = false;
            if ((line & ranks_above[r]) == 0) {
                open = true;
                if ((enemy_adj & ranks_above[r]) == 0) {
                    e.passed_files[c] |= static_cast<uint8_t>(1 << (f - 4));
                } else {
                    const int supporters = bit_count[L & ranks_upto[r]] + bit_count[R & ranks_upto[r]];
                    const int sentries = bit_count[oL & ranks_above[r]] + bit_count[oR & ranks_above[r]];
                    const int defenders = bit_count[L & rank_bit[r - 1]] + bit_count[R & rank_bit[r - 1]];
                    const int attackers = bit_count[oL & rank_bit[r + 1]] + bit_count[oR & rank_bit[r + 1]];
                    candidate = supporters >= sentries && defenders >= attackers;
                }
            }

            // Steps 6 to 9: doubled, isolated, backward, candidate.
            if ((F & ranks_below[r]) != 0) {
                op[c] -= params.doubled_pawn_penalty_opening;
                eg[c] -= params.doubled_pawn_penalty_endgame;
            }
            if (isolated) {
                op[c] -=
                    open ? params.isolated_pawn_penalty_opening_open : params.isolated_pawn_penalty_opening;
                eg[c] -= params.isolated_pawn_penalty_endgame;
            }
            if (backward) {
                op[c] -=
                    open ? params.backward_pawn_penalty_opening_open : params.backward_pawn_penalty_opening;
                eg[c] -= params.backward_pawn_penalty_endgame;
            }
            if (candidate) {
                const int w = pawn_rank_weight[r];
                op[c] += params.candidate_passed_pawn_bonus_opening_min +
                         ((params.candidate_passed_pawn_bonus_opening_max -
                           params.candidate_passed_pawn_bonus_opening_min) *
                              w +
                          128) /
                             256;
                eg[c] += params.candidate_passed_pawn_bonus_endgame_min +
                         ((params.candidate_passed_pawn_bonus_endgame_max -
                           params.candidate_passed_pawn_bonus_endgame_min) *
                              w +
                          128) /
                             256;
            }
        }
    }

    e.opening = weighted_score16(op[0] - op[1], params.pawn_structure_weight);
    e.endgame = weighted_score16(eg[0] - eg[1], params.pawn_structure_weight);

    // The lone pawn file of each side, for the endgame draw rules.
    for (int c = 0; c < 2; c++) {
        const int o = c ^ 1;
        int file = 0, files = 0;
        for (int f = 4; f <= 11; f++)
            if (pos.pawn_file[c][f] != 0) {
                file = f;
                files++;
            }
        if (files != 1) continue;
        const int m = pos.pawn_file[c][file];
        const int low = lowest_row[m], high = highest_row[m];
        const int enemy_adj = rev(pos.pawn_file[o][file - 1]) | rev(pos.pawn_file[o][file + 1]);
        if ((enemy_adj & ranks_above[low]) == 0)
            e.single_file_square[c] = static_cast<uint8_t>(high * 16 + file);
    }
    return e;
}

PawnEntry pawn_probe(const Position& pos, int thread) {
    // The switch is taken from the table built at start-up, not from a later re-read.
    return pawn_tables[thread].probe(pos.pawn_key, [&] { return pawn_compute(pos); });
}
