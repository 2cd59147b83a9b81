/*
 * Builds the evaluation's lookup tables from params. pst_init sums White's terms per square into
 * the int arrays op and eg, scale_block weights them into the even blocks of piece_square_table,
 * and the odd blocks are then filled as Black's negated mirror, so the order sum, scale, mirror is
 * fixed. mobility_init and pawn_init fill the smaller tables and depend on none of those steps. A
 * changed parameter does not reach these tables until pst_init runs again.
 */
#include "eval/pst.h"

#include <cstring>

#include "eval/params.h"

int32_t mobility_target_value[2][256];
int32_t king_attack_weight[256];
int32_t pawn_rank_weight[16];

namespace {

// Shapes by file or rank index, 0 to 7, in units that a parameter multiplies. The CENTRE tables
// are read twice, by file and by rank, and added: a knight on a1 gets -4 - 4 = -8 units, on d4 1 +
// 1 = 2.
const int PAWN_FILE[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
const int KNIGHT_CENTRE[8] = {-4, -2, 0, 1, 1, 0, -2, -4};
const int KNIGHT_RANK[8] = {-2, -1, 0, 1, 2, 3, 2, 1};
const int BISHOP_CENTRE[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
const int ROOK_FILE[8] = {-2, -1, 0, 1, 1, 0, -1, -2};
const int QUEEN_CENTRE[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
const int KING_CENTRE[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
const int KING_FILE[8] = {3, 4, 2, 0, 0, 2, 4, 3};
const int KING_RANK[8] = {1, 0, -2, -3, -4, -5, -6, -7};

// The white blocks are built in int and scaled once per kind, so no
// intermediate sum is cut to 16 bits.
int op[6][64], eg[6][64];

// Division truncates toward zero, as C++ integer division does.
int16_t scale(int x, int weight) { return int16_t(x * weight / 256); }

void scale_block(int kind, int op_weight, int eg_weight) {
    PstEntry* white = piece_square_table.entry[2 * kind];
    for (int sq = 0; sq < 64; sq++) {
        // With a weight of 230, a sum of -15 becomes -3450 / 256, stored as -13.
        white[sq].opening = scale(op[kind][sq], op_weight);
        white[sq].endgame = scale(eg[kind][sq], eg_weight);
    }
}

enum { PAWN_KIND, KNIGHT_KIND, BISHOP_KIND, ROOK_KIND, QUEEN_KIND, KING_KIND };

// Mobility target values and king-attack weights.
void mobility_init() {
    const EvalParams& p = params;
    for (int colour = WHITE; colour <= BLACK; colour++) {
        int32_t* table = mobility_target_value[colour];
        for (int code = 0; code < 256; code++) table[code] = 0;
        table[EMPTY] = p.mobility_move;
        for (int k = 0; k < 12; k++) {
            int code = piece_code_of_kind[k];
            // eval_pieces looks up the pawn code alone to value a whole side's men, so every kind
            // of one colour must share one value here.
            table[code] = (k & 1) == colour ? p.mobility_defense : p.mobility_attack;
        }
    }
    for (int code = 0; code < 256; code++) king_attack_weight[code] = 0;
    for (int colour = WHITE_BIT; colour <= BLACK_BIT; colour++) {
        king_attack_weight[KNIGHT | colour] = 1;
        king_attack_weight[BISHOP | colour] = 1;
        king_attack_weight[ROOK | colour] = 2;
        king_attack_weight[QUEEN | colour] = 4;
    }
}

// How far along its path a pawn is, by relative row.
void pawn_init() {
    for (int row = 0; row < 16; row++) pawn_rank_weight[row] = 0;
    // Rows are mailbox rows, which start at 4: row 7 is the fourth rank and row 10 the seventh.
    // Ranks one to three stay 0.
    pawn_rank_weight[7] = 26;
    pawn_rank_weight[8] = 77;
    pawn_rank_weight[9] = 154;
    pawn_rank_weight[10] = 256;
}

}  // namespace

void pst_init() {
    const EvalParams& p = params;
    // The terms below are added with +=, so a repeated call has to start from zero.
    std::memset(op, 0, sizeof op);
    std::memset(eg, 0, sizeof eg);
    std::memset(&piece_square_table, 0, sizeof piece_square_table);

    for (int sq = 0; sq < 64; sq++) {
        int f = sq & 7, r = sq >> 3;

        op[PAWN_KIND][sq] += p.pawn_file_opening * PAWN_FILE[f];

        int s = KNIGHT_CENTRE[f] + KNIGHT_CENTRE[r];
        op[KNIGHT_KIND][sq] += p.knight_center_bonus_opening * s;
        eg[KNIGHT_KIND][sq] += p.knight_center_bonus_endgame * s;
        op[KNIGHT_KIND][sq] += KNIGHT_RANK[r] * p.knight_rank_opening;
        if (r == 0) op[KNIGHT_KIND][sq] -= p.knight_back_rank_penalty_opening;
        // a8 and h8, the corners on White's far side; the endgame half is not touched.
        if (sq == 56 || sq == 63) op[KNIGHT_KIND][sq] -= p.knight_trapped_penalty;

        s = BISHOP_CENTRE[f] + BISHOP_CENTRE[r];
        op[BISHOP_KIND][sq] += p.bishop_center_bonus_opening * s;
        eg[BISHOP_KIND][sq] += p.bishop_center_bonus_endgame * s;
        if (r == 0) op[BISHOP_KIND][sq] -= p.bishop_back_rank_penalty_opening;
        if (f == r || f + r == 7) op[BISHOP_KIND][sq] += p.bishop_diagonal_opening;

        op[ROOK_KIND][sq] += p.rook_file_opening * ROOK_FILE[f];

        s = QUEEN_CENTRE[f] + QUEEN_CENTRE[r];
        op[QUEEN_KIND][sq] += p.queen_center_bonus_opening * s;
        eg[QUEEN_KIND][sq] += p.queen_center_bonus_endgame * s;
        if (r == 0) op[QUEEN_KIND][sq] -= p.queen_back_rank_penalty_opening;

        eg[KING_KIND][sq] += p.king_center_endgame * (KING_CENTRE[f] + KING_CENTRE[r]);
        // File and rank units add up: with both parameters at 10, g1 gets 40 + 10 = 50 and e1 0 +
        // 10 = 10.
        op[KING_KIND][sq] += KING_FILE[f] * p.king_file_opening;
        op[KING_KIND][sq] += KING_RANK[r] * p.king_rank_opening;
    }

    // Pawns follow the pawn structure weight; the king's opening half, which
    // is its shelter, the king safety weight.
    scale_block(PAWN_KIND, p.pawn_structure_weight, p.pawn_structure_weight);
    for (int kind = KNIGHT_KIND; kind <= QUEEN_KIND; kind++)
        scale_block(kind, p.piece_square_weight, p.piece_square_weight);
    scale_block(KING_KIND, p.king_safety_weight, p.piece_square_weight);

    // Black blocks: the negated vertical mirror, so sums are White minus Black.
    for (int kind = 0; kind < 6; kind++) {
        for (int sq = 0; sq < 64; sq++) {
            // sq ^ 56 flips the rank and keeps the file, so Black on g8 (62) reads White's g1 (6).
            // The white blocks must already be scaled.
            const PstEntry& w = piece_square_table.entry[2 * kind][sq ^ 56];
            PstEntry& b = piece_square_table.entry[2 * kind + 1][sq];
            b.opening = int16_t(-w.opening);
            b.endgame = int16_t(-w.endgame);
        }
    }

    mobility_init();
    pawn_init();
}
