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
// and 0 to the edge, so counting the three kinds of square is enough.
struct MobilityValues {
    Bitboard empty, own, enemy;
    int empty_value, own_value, enemy_value;
    int of(Bitboard reached) const {
        return popcount64(reached & empty) * empty_value + popcount64(reached & own) * own_value +
               popcount64(reached & enemy) * enemy_value;
    }
};

}  // namespace

void eval_patterns(const Position& pos, int& op, int& eg) {
    const int* b = pos.square;
    const int t = params.trapped_bishop;
    int v = 0;  // both halves
    int o = 0;  // opening only

    if ((b[SQ_A7] == WHITE_BISHOP && b[SQ_B6] == BLACK_PAWN) ||
        (b[SQ_B8] == WHITE_BISHOP && b[SQ_C7] == BLACK_PAWN))
        v -= t;
    if ((b[SQ_H7] == WHITE_BISHOP && b[SQ_G6] == BLACK_PAWN) ||
        (b[SQ_G8] == WHITE_BISHOP && b[SQ_F7] == BLACK_PAWN))
        v -= t;
    if ((b[SQ_A2] == BLACK_BISHOP && b[SQ_B3] == WHITE_PAWN) ||
        (b[SQ_B1] == BLACK_BISHOP && b[SQ_C2] == WHITE_PAWN))
        v += t;
    if ((b[SQ_H2] == BLACK_BISHOP && b[SQ_G3] == WHITE_PAWN) ||
        (b[SQ_G1] == BLACK_BISHOP && b[SQ_F2] == WHITE_PAWN))
        v += t;
    if (b[SQ_A6] == WHITE_BISHOP && b[SQ_B5] == BLACK_PAWN) v -= t / 2;
    if (b[SQ_H6] == WHITE_BISHOP && b[SQ_G5] == BLACK_PAWN) v -= t / 2;
    if (b[SQ_A3] == BLACK_BISHOP && b[SQ_B4] == WHITE_PAWN) v += t / 2;
    if (b[SQ_H3] == BLACK_BISHOP && b[SQ_G4] == WHITE_PAWN) v += t / 2;

    // A bishop shut in behind its own centre pawn that cannot advance.
    if (b[SQ_D2] == WHITE_PAWN && b[SQ_D3] != 0 && b[SQ_C1] == WHITE_BISHOP) o -= params.blocked_bishop;
    if (b[SQ_E2] == WHITE_PAWN && b[SQ_E3] != 0 && b[SQ_F1] == WHITE_BISHOP) o -= params.blocked_bishop;
    if (b[SQ_D7] == BLACK_PAWN && b[SQ_D6] != 0 && b[SQ_C8] == BLACK_BISHOP) o += params.blocked_bishop;
    if (b[SQ_E7] == BLACK_PAWN && b[SQ_E6] != 0 && b[SQ_F8] == BLACK_BISHOP) o += params.blocked_bishop;

    // A rook shut in by its own king that has left the centre without castling.
    const int r = params.blocked_rook_penalty;
    if ((b[SQ_C1] == WHITE_KING || b[SQ_B1] == WHITE_KING) &&
        (b[SQ_A1] == WHITE_ROOK || b[SQ_A2] == WHITE_ROOK || b[SQ_B1] == WHITE_ROOK))
        o -= r;
    if ((b[SQ_F1] == WHITE_KING || b[SQ_G1] == WHITE_KING) &&
        (b[SQ_H1] == WHITE_ROOK || b[SQ_H2] == WHITE_ROOK || b[SQ_G1] == WHITE_ROOK))
        o -= r;
    if ((b[SQ_C8] == BLACK_KING || b[SQ_B8] == BLACK_KING) &&
        (b[SQ_A8] == BLACK_ROOK || b[SQ_A7] == BLACK_ROOK || b[SQ_B8] == BLACK_ROOK))
        o += r;
    if ((b[SQ_F8] == BLACK_KING || b[SQ_G8] == BLACK_KING) &&
        (b[SQ_H8] == BLACK_ROOK || b[SQ_H7] == BLACK_ROOK || b[SQ_G8] == BLACK_ROOK))
        o += r;

    op += v + o;
    eg += v;
}

void eval_pieces(const Position& pos, const MaterialEntry& material, const PawnEntry& pawns, int& op,
                 int& eg) {
    int o[2] = {0, 0}, e[2] = {0, 0};

    for (int c = 0; c < 2; c++) {
        const int enemy = c ^ 1;
        const int flip = c == 0 ? 0 : 15;
        const int forward = c == 0 ? 16 : -16;
        const int own_pawn = c == 0 ? WHITE_PAWN : BLACK_PAWN;
        const int* tv = mobility_target_value[c];
        const Bitboard occupied = pos.colour_set[0] | pos.colour_set[1];
        MobilityValues mv;
        mv.empty = ~occupied;
        mv.own = pos.colour_set[c];
        mv.enemy = pos.colour_set[enemy];
        mv.empty_value = tv[EMPTY];
        mv.own_value = tv[pawn_code[c]];
        mv.enemy_value = tv[pawn_code[enemy]];
        // A square an enemy pawn guards is no use to a knight.
        const Bitboard knight_squares =
            ~pawn_attack_set(pos.kind_set[enemy == WHITE ? KIND_WHITE_PAWN : KIND_BLACK_PAWN], enemy);
        const int enemy_king = pos.piece_list[enemy][0];
        const int ek_file = enemy_king & 15;
        const bool seventh_open = (pawns.second_rank[enemy] & 1) != 0 || ((enemy_king >> 4) ^ flip) == 11;
        int n = 0, k = 0;

        for (int i = 1; i < pos.piece_list_size[c]; i++) {
            const int s = pos.piece_list[c][i];
            const int code = pos.square[s];
            const int rel_row = (s >> 4) ^ flip;
            const int file = s & 15;
            const int sq = square_to_sq64[s];

            if (code & 16) {  // knight
                const Bitboard reached = knight_attack_bits[sq] & knight_squares;
                const int m = mv.of(reached) - params.knight_mobility_unit;
                e[c] += m * params.knight_mobility_endgame;
                int supporters =
                    (pos.square[s - forward - 1] == own_pawn) + (pos.square[s - forward + 1] == own_pawn);
                o[c] +=
                    m * params.knight_mobility_opening + knight_outpost[sq ^ (c == 0 ? 0 : 56)] * supporters;
                if (rel_row >= 8) {
                    n++;
                    k++;
                }
            } else if ((code & 96) == 32) {  // bishop
                const int m = mv.of(bishop_attack_bits(sq, occupied)) - params.bishop_mobility_unit;
                o[c] += m * params.bishop_mobility_opening;
                e[c] += m * params.bishop_mobility_endgame;
                if (rel_row >= 8) {
                    n++;
                    k++;
                }
            } else if ((code & 96) == 64) {  // rook
                const int m = mv.of(rook_attack_bits(sq, occupied)) - params.rook_mobility_unit;
                o[c] += m * params.rook_mobility_opening;
                e[c] += m * params.rook_mobility_endgame;
                if (params.use_rook_open_file) {
                    o[c] -= params.rook_open_file_bonus_opening / 2;
                    e[c] -= params.rook_open_file_bonus_endgame / 2;
                    if (pos.pawn_file[c][file] == 0) {
                        o[c] += params.rook_semi_open_file_bonus_opening;
                        e[c] += params.rook_semi_open_file_bonus_endgame;
                        if (pos.pawn_file[enemy][file] == 0) {
                            o[c] += params.rook_open_file_bonus_opening -
                                    params.rook_semi_open_file_bonus_opening;
                            e[c] += params.rook_open_file_bonus_endgame -
                                    params.rook_semi_open_file_bonus_endgame;
                        }
                        if (material.side_flags[enemy] & MAT_ENEMY_QUEEN_ATTACK) {
                            if (abs_int(file - ek_file) <= 1)
                                o[c] += params.rook_semi_king_file_bonus_opening;
                            if (file == ek_file)
                                o[c] += params.rook_king_file_bonus_opening -
                                        params.rook_semi_king_file_bonus_opening;
                        }
                    }
                }
                if (rel_row == 10 && seventh_open) {
                    o[c] += params.rook_7th_rank_bonus_opening;
                    e[c] += params.rook_7th_rank_bonus_endgame;
                }
                if (rel_row >= 8) {
                    n++;
                    k += 2;
                }
            } else if ((code & 96) == 96) {  // queen
                const int m = mv.of(rook_attack_bits(sq, occupied) | bishop_attack_bits(sq, occupied)) -
                              params.queen_mobility_unit;
                o[c] += m * params.queen_mobility_opening;
                e[c] += m * params.queen_mobility_endgame;
                const int tropism = 10 - abs_int(file - ek_file) - abs_int((s >> 4) - (enemy_king >> 4));
                o[c] += tropism;
                e[c] += tropism;
                if (rel_row == 10 && seventh_open) {
                    o[c] += params.queen_7th_rank_opening;
                    e[c] += params.queen_7th_rank_endgame;
                }
                if (rel_row >= 8) {
                    n++;
                    k += 4;
                }
            }
        }
        o[c] += k * enemy_half_factor[n > 15 ? 15 : n];
    }

    op += (o[0] - o[1]) * params.piece_mobility_weight / 256;
    eg += (e[0] - e[1]) * params.piece_mobility_weight / 256;
}
