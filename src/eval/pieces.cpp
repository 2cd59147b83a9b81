#include "eval/pieces.h"

#include "board/bitboard.h"
#include "board/geometry.h"
#include "board/position.h"
#include "eval/params.h"
#include "eval/pst.h"

namespace {

// White's knight outposts by sq64, rank 1 first; Black mirrors the square.
const int knight_outpost[64] = {
    0, 0, 0, 0,  0,  0, 0, 0,  //
    0, 0, 0, 0,  0,  0, 0, 0,  //
    2, 2, 5, 5,  5,  5, 2, 2,  //
    3, 3, 6, 10, 10, 6, 3, 3,  //
    3, 4, 7, 10, 10, 7, 4, 3,  //
    3, 5, 7, 7,  7,  7, 5, 3,  //
    2, 3, 3, 3,  3,  3, 3, 2,  //
    0, 0, 0, 0,  0,  0, 0, 0,  //
};

// Bonus factor by the number of a side's pieces in the enemy half.
const int enemy_half_factor[16] = {0, 2, 5, 8, 12, 15, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20};

inline int abs_int(int x) { return x < 0 ? -x : x; }

// What a man gains from the squares it reaches. mobility_target_value gives
// one value to every empty square, one to all own men, one to all enemy men
// and 0 to the edge, so counting the three kinds of square is enough. Kinds
// of equal value are counted together (by default empty squares and enemy
// men, and own men count nothing), which saves bit counts.
struct MobilityValues {
    Bitboard first, second, third;  // disjoint; 0 when merged into another
    int first_value, second_value, third_value;

    MobilityValues(Bitboard empty, Bitboard own, Bitboard enemy, int empty_value, int own_value,
                   int enemy_value) {
        first = empty, second = own, third = enemy;
        first_value = empty_value, second_value = own_value, third_value = enemy_value;
        if (third_value == first_value) first |= third, third = 0;
        if (second_value == first_value) first |= second, second = 0;
        if (second_value == 0) second = 0;
        if (third_value == 0) third = 0;
    }
    int of(Bitboard reached) const {
        int m = popcount64(reached & first) * first_value;
        if (second) m += popcount64(reached & second) * second_value;
        if (third) m += popcount64(reached & third) * third_value;
        return m;
    }
};

// The sq64 bit of a mailbox square, at compile time.
constexpr Bitboard bit_of(int square) { return Bitboard(1) << ((square >> 4) * 8 + (square & 15) - 36); }

}  // namespace

void eval_patterns(const Position& pos, int& op, int& eg) {
    const int* b = pos.square;
    const int t = params.trapped_bishop;
    int v = 0;  // both halves
    int o = 0;  // opening only
    // Each group of patterns needs its bishop or king on one of a few
    // squares; most positions have none there.
    const Bitboard white_bishops = pos.kind_set[KIND_WHITE_BISHOP];
    const Bitboard black_bishops = pos.kind_set[KIND_BLACK_BISHOP];

    if (white_bishops &
        (bit_of(SQ_A7) | bit_of(SQ_B8) | bit_of(SQ_H7) | bit_of(SQ_G8) | bit_of(SQ_A6) | bit_of(SQ_H6))) {
        if ((b[SQ_A7] == WHITE_BISHOP && b[SQ_B6] == BLACK_PAWN) ||
            (b[SQ_B8] == WHITE_BISHOP && b[SQ_C7] == BLACK_PAWN))
            v -= t;
        if ((b[SQ_H7] == WHITE_BISHOP && b[SQ_G6] == BLACK_PAWN) ||
            (b[SQ_G8] == WHITE_BISHOP && b[SQ_F7] == BLACK_PAWN))
            v -= t;
        if (b[SQ_A6] == WHITE_BISHOP && b[SQ_B5] == BLACK_PAWN) v -= t / 2;
        if (b[SQ_H6] == WHITE_BISHOP && b[SQ_G5] == BLACK_PAWN) v -= t / 2;
    }
    if (black_bishops &
        (bit_of(SQ_A2) | bit_of(SQ_B1) | bit_of(SQ_H2) | bit_of(SQ_G1) | bit_of(SQ_A3) | bit_of(SQ_H3))) {
        if ((b[SQ_A2] == BLACK_BISHOP && b[SQ_B3] == WHITE_PAWN) ||
            (b[SQ_B1] == BLACK_BISHOP && b[SQ_C2] == WHITE_PAWN))
            v += t;
        if ((b[SQ_H2] == BLACK_BISHOP && b[SQ_G3] == WHITE_PAWN) ||
            (b[SQ_G1] == BLACK_BISHOP && b[SQ_F2] == WHITE_PAWN))
            v += t;
        if (b[SQ_A3] == BLACK_BISHOP && b[SQ_B4] == WHITE_PAWN) v += t / 2;
        if (b[SQ_H3] == BLACK_BISHOP && b[SQ_G4] == WHITE_PAWN) v += t / 2;
    }

    // A bishop shut in behind its own centre pawn that cannot advance.
    if (white_bishops & (bit_of(SQ_C1) | bit_of(SQ_F1))) {
        if (b[SQ_D2] == WHITE_PAWN && b[SQ_D3] != 0 && b[SQ_C1] == WHITE_BISHOP) o -= params.blocked_bishop;
        if (b[SQ_E2] == WHITE_PAWN && b[SQ_E3] != 0 && b[SQ_F1] == WHITE_BISHOP) o -= params.blocked_bishop;
    }
    if (black_bishops & (bit_of(SQ_C8) | bit_of(SQ_F8))) {
        if (b[SQ_D7] == BLACK_PAWN && b[SQ_D6] != 0 && b[SQ_C8] == BLACK_BISHOP) o += params.blocked_bishop;
        if (b[SQ_E7] == BLACK_PAWN && b[SQ_E6] != 0 && b[SQ_F8] == BLACK_BISHOP) o += params.blocked_bishop;
    }

    // A rook shut in by its own king that has left the centre without castling.
    const int r = params.blocked_rook_penalty;
    if (pos.kind_set[KIND_WHITE_KING] & (bit_of(SQ_B1) | bit_of(SQ_C1) | bit_of(SQ_F1) | bit_of(SQ_G1))) {
        if ((b[SQ_C1] == WHITE_KING || b[SQ_B1] == WHITE_KING) &&
            (b[SQ_A1] == WHITE_ROOK || b[SQ_A2] == WHITE_ROOK || b[SQ_B1] == WHITE_ROOK))
            o -= r;
        if ((b[SQ_F1] == WHITE_KING || b[SQ_G1] == WHITE_KING) &&
            (b[SQ_H1] == WHITE_ROOK || b[SQ_H2] == WHITE_ROOK || b[SQ_G1] == WHITE_ROOK))
            o -= r;
    }
    if (pos.kind_set[KIND_BLACK_KING] & (bit_of(SQ_B8) | bit_of(SQ_C8) | bit_of(SQ_F8) | bit_of(SQ_G8))) {
        if ((b[SQ_C8] == BLACK_KING || b[SQ_B8] == BLACK_KING) &&
            (b[SQ_A8] == BLACK_ROOK || b[SQ_A7] == BLACK_ROOK || b[SQ_B8] == BLACK_ROOK))
            o += r;
        if ((b[SQ_F8] == BLACK_KING || b[SQ_G8] == BLACK_KING) &&
            (b[SQ_H8] == BLACK_ROOK || b[SQ_H7] == BLACK_ROOK || b[SQ_G8] == BLACK_ROOK))
            o += r;
    }

    op += v + o;
    eg += v;
}

void eval_pieces(const Position& pos, const MaterialEntry& material, const PawnEntry& pawns, int& op, int& eg,
                 KingAttackers* attackers) {
    int o[2] = {0, 0}, e[2] = {0, 0};
    const Bitboard occupied = pos.colour_set[0] | pos.colour_set[1];

    for (int c = 0; c < 2; c++) {
        const int enemy = c ^ 1;
        const int flip = c == 0 ? 0 : 15;
        const uint64_t* kinds = pos.kind_set + c;  // kind12 of c's men are even + c
        const int* tv = mobility_target_value[c];
        const MobilityValues mv(~occupied, pos.colour_set[c], pos.colour_set[enemy], tv[EMPTY],
                                tv[pawn_code[c]], tv[pawn_code[enemy]]);
        const int enemy_king = pos.piece_list[enemy][0];
        const int ek_file = enemy_king & 15;
        const bool seventh_open = (pawns.second_rank[enemy] & 1) != 0 || ((enemy_king >> 4) ^ flip) == 11;
        int oc = 0, ec = 0;
        // The attack on the enemy king, counted only where it is scored.
        const bool find =
            attackers && params.use_king_attack && (material.side_flags[enemy] & MAT_ENEMY_QUEEN_ATTACK);
        const int eks = square_to_sq64[enemy_king];
        int aw = 0, an = 0;
        auto attack = [&](int type, int sq, Bitboard reach, int code) {
            if (find && slider_reaches_king_zone(type, sq, enemy_king, eks, reach)) {
                aw += king_attack_weight[code];
                an++;
            }
        };
        // Knights. A square an enemy pawn guards is no use to a knight; an
        // own pawn diagonally behind supports an outpost.
        const Bitboard own_pawns = kinds[KIND_WHITE_PAWN];
        const Bitboard knight_squares = ~pawn_attack_set(pos.kind_set[KIND_WHITE_PAWN + enemy], enemy);
        for (Bitboard b = kinds[KIND_WHITE_KNIGHT]; b; b &= b - 1) {
            const int sq = lowest_sq64(b);
            const int m = mv.of(knight_attack_bits[sq] & knight_squares) - params.knight_mobility_unit;
            if (find) {
                const int near = int(knight_approach_bits[eks] >> sq) & 1;
                aw += near * king_attack_weight[WHITE_KNIGHT + c];
                an += near;
            }
            const int supporters = popcount64(pawn_attack_set(sq64_bit(sq), enemy) & own_pawns);
            ec += m * params.knight_mobility_endgame;
            oc += m * params.knight_mobility_opening + knight_outpost[sq ^ (c == 0 ? 0 : 56)] * supporters;
        }

        for (Bitboard b = kinds[KIND_WHITE_BISHOP]; b; b &= b - 1) {
            const int sq = lowest_sq64(b);
            const Bitboard reach = bishop_attack_bits(sq, occupied);
            const int m = mv.of(reach) - params.bishop_mobility_unit;
            attack(1, sq, reach, WHITE_BISHOP + c);
            oc += m * params.bishop_mobility_opening;
            ec += m * params.bishop_mobility_endgame;
        }

        for (Bitboard b = kinds[KIND_WHITE_ROOK]; b; b &= b - 1) {
            const int sq = lowest_sq64(b);
            const Bitboard reach = rook_attack_bits(sq, occupied);
            const int m = mv.of(reach) - params.rook_mobility_unit;
            attack(2, sq, reach, WHITE_ROOK + c);
            oc += m * params.rook_mobility_opening;
            ec += m * params.rook_mobility_endgame;
            const int file = (sq & 7) + 4;
            if (params.use_rook_open_file) {
                oc -= params.rook_open_file_bonus_opening / 2;
                ec -= params.rook_open_file_bonus_endgame / 2;
                if (pos.pawn_file[c][file] == 0) {
                    oc += params.rook_semi_open_file_bonus_opening;
                    ec += params.rook_semi_open_file_bonus_endgame;
                    if (pos.pawn_file[enemy][file] == 0) {
                        oc += params.rook_open_file_bonus_opening - params.rook_semi_open_file_bonus_opening;
                        ec += params.rook_open_file_bonus_endgame - params.rook_semi_open_file_bonus_endgame;
                    }
                    if (material.side_flags[enemy] & MAT_ENEMY_QUEEN_ATTACK) {
                        if (abs_int(file - ek_file) <= 1) oc += params.rook_semi_king_file_bonus_opening;
                        if (file == ek_file)
                            oc += params.rook_king_file_bonus_opening -
                                  params.rook_semi_king_file_bonus_opening;
                    }
                }
            }
            if (((sq >> 3) + 4) == (10 ^ flip) && seventh_open) {
                oc += params.rook_7th_rank_bonus_opening;
                ec += params.rook_7th_rank_bonus_endgame;
            }
        }

        for (Bitboard b = kinds[KIND_WHITE_QUEEN]; b; b &= b - 1) {
            const int sq = lowest_sq64(b);
            const Bitboard reach = rook_attack_bits(sq, occupied) | bishop_attack_bits(sq, occupied);
            const int m = mv.of(reach) - params.queen_mobility_unit;
            attack(3, sq, reach, WHITE_QUEEN + c);
            oc += m * params.queen_mobility_opening;
            ec += m * params.queen_mobility_endgame;
            const int tropism =
                10 - abs_int((sq & 7) + 4 - ek_file) - abs_int((sq >> 3) + 4 - (enemy_king >> 4));
            oc += tropism;
            ec += tropism;
            if (((sq >> 3) + 4) == (10 ^ flip) && seventh_open) {
                oc += params.queen_7th_rank_opening;
                ec += params.queen_7th_rank_endgame;
            }
        }

        // Pieces in the enemy half: each counts, a rook twice and a queen four times.
        const Bitboard half = c == 0 ? 0xFFFFFFFF00000000ULL : 0x00000000FFFFFFFFULL;
        const int minors = popcount64((kinds[KIND_WHITE_KNIGHT] | kinds[KIND_WHITE_BISHOP]) & half);
        const int rooks = popcount64(kinds[KIND_WHITE_ROOK] & half);
        const int queens = popcount64(kinds[KIND_WHITE_QUEEN] & half);
        const int n = minors + rooks + queens;
        oc += (minors + 2 * rooks + 4 * queens) * enemy_half_factor[n > 15 ? 15 : n];
        o[c] = oc;
        e[c] = ec;
        if (find) {
            attackers->weight[enemy] = aw;
            attackers->count[enemy] = an;
        }
    }

    op += (o[0] - o[1]) * params.piece_mobility_weight / 256;
    eg += (e[0] - e[1]) * params.piece_mobility_weight / 256;
}
