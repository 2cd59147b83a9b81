/*
 * Decides when a small ending cannot be won and sets the scale of the side concerned to 0. Control
 * enters at apply_draw_rules, which leaves early for material without a rule, then tries three
 * fortress rules per side on real board squares. After that, recognized_draw uses the material
 * code to pick one exact ending, and the matching rule mirrors the board through Normalizer so
 * that it handles a single orientation. The rules read pieces by list position, king in slot 0 and
 * the other piece in slot 1, so the list sizes are checked before a rule runs.
 */
#include "eval/endgame.h"

#include "board/geometry.h"
#include "board/position.h"

namespace {

inline int file_index(int s) { return (s & 15) - FIRST_COLUMN; }  // 0 = a-file
inline int colour_of_square(int s) { return (file_index(s) ^ (row_of(s) - FIRST_ROW)) & 1; }
inline int dist(int a, int b) { return distance[a - b]; }
inline bool is_bishop(int code) { return (code & 96) == 32; }

// Squares of one ending seen from side `a`: a plays up the board with its
// (first) pawn on the a- to d-files.
struct Normalizer {
    // XOR mask for whole squares. Rows and columns both run from 4 to 11, so 15 swaps column 4
    // with 11 and 240 does the same for rows, and a mirrored square stays on the board.
    int flip;
    Normalizer(const Position& pos, int a) {
        flip = 0;
        if (pos.pawn_list_size[a] > 0 && file_index(pos.pawn_list[a][0]) >= 4) flip ^= 15;
        if (a == BLACK) flip ^= 240;
    }
    int operator()(int s) const { return s ^ flip; }
};

// Does a bishop on b, with its own king on bk treated as the only obstacle,
// stand on or cover a square in front of pawn p up to the promotion square?
bool bishop_stops_pawn(int p, int b, int bk) {
    // Looks at the squares ahead of the pawn one by one; a single one held is enough. Neither the
    // pawn nor its king counts as blocking the bishop.
    for (int x = p + 16; row_of(x) <= LAST_ROW; x += 16) {
        if (b == x) return true;
        if (attack_mask[x - b] & 32) {
            const int step = line_step[x - b];
            // A zero step would keep y on b and the walk below would never end.
            if (step == 0) continue;
            int y = b + step;
            while (y != x && y != bk) y += step;
            if (y == x) return true;
        }
    }
    return false;
}

// The draw needs the pawn on the seventh rank of a rook or bishop file and the queen's king too
// far from the promotion square. The limit depends on the pawn king's square and the side to move.
bool kqkp_draw(const Position& pos, int pawn_side) {
    const int queen_side = pawn_side ^ 1;
    const Normalizer n(pos, pawn_side);
    const int pk = n(pos.piece_list[pawn_side][0]);
    const int p = n(pos.pawn_list[pawn_side][0]);
    const int qk = n(pos.piece_list[queen_side][0]);
    const int q = n(pos.piece_list[queen_side][1]);
    const bool queen_to_move = pos.turn == queen_side;

    if (p == SQ_A7) {
        // With the queen's king on e8, 4 away from a8, the pawn side to move draws (4 > 3), but
        // the queen to move does not (4 > 4 fails).
        if (pk == SQ_B7 || pk == SQ_B8) return dist(qk, SQ_A8) > (queen_to_move ? 4 : 3);
        if (pk == SQ_A8 || pk == SQ_C7 || pk == SQ_C8) {
            if ((pk == SQ_C7 || pk == SQ_C8) && q == SQ_A8) return false;
            // File 1 is the b-file after mirroring, so for an h-pawn this asks about the g-file.
            if (queen_to_move && file_index(q) != 1) return false;
            return dist(qk, SQ_A8) > 4;
        }
        return false;
    }
    if (p == SQ_C7) {
        const int c8 = SQ_C8;
        if (pk == SQ_A7 || pk == SQ_A8) {
            if (q == c8) return false;
            if (queen_to_move && file_index(q) != 1) return false;
            return dist(qk, c8) > 3;
        }
        if (pk == SQ_B7 || pk == SQ_B8 || pk == SQ_D7 || pk == SQ_D8) {
            // Example: pawn c7, king d7 and queen a7 give step +1 from queen to pawn, and the king
            // is one such step further, so t is 5. With the queen off that line t is 4. Either
            // drops by one when the pawn side is to move.
            const int base = file_index(pk) == 1 ? 4 : 5;
            // The king right behind the pawn on the queen's line blocks it.
            int t = pk - p == line_step[p - q] ? base : base - 1;
            if (!queen_to_move) t--;
            return dist(qk, c8) > t;
        }
        if (pk == c8) return dist(qk, c8) > (queen_to_move ? 5 : 4);
        if (pk == SQ_E7 || pk == SQ_E8) {
            if (q == c8) return false;
            if (queen_to_move && file_index(q) != 3) return false;
            return dist(qk, c8) > 4;
        }
    }
    return false;
}

bool krkp_draw(const Position& pos, int pawn_side) {
    const int rook_side = pawn_side ^ 1;
    const Normalizer n(pos, pawn_side);
    const int pk = n(pos.piece_list[pawn_side][0]);
    const int p = n(pos.pawn_list[pawn_side][0]);
    const int rk = n(pos.piece_list[rook_side][0]);
    const int r = n(pos.piece_list[rook_side][1]);
    const int q = LAST_ROW * 16 + (p & 15);
    const bool rook_to_move = pos.turn == rook_side;

    const int d = dist(p, pk);
    // A king two away still counts if it is beside the pawn within one rank. With the rook to
    // move, the rook must also be on the file between them: pawn on d (3) and king on b (1) give
    // 2, the c-file.
    if (d == 2) {
        const int rank_gap = row_of(p) - row_of(pk);
        if (rank_gap < -1 || rank_gap > 1) return false;
        if (rook_to_move && file_index(r) != (file_index(pk) + file_index(p)) / 2) return false;
    } else if (d != 1) {
        return false;
    }
    // t is the distance the rook's king must exceed. Example: pawn d5, its king d4, rook h1: 4 + 3
    // = 7, less one for the rook's place and one if the pawn side moves, so 5. A rook's king on
    // d2, 6 away, then draws; with the rook to move t is 6 and it does not.
    int t = dist(q, pk) + dist(q, p);
    if (pk == q) t++;
    if (pk == p + 16) {
        if (file_index(p) == 0) return false;
        t++;
    }
    if (file_index(r) != file_index(p) && row_of(r) != LAST_ROW) t--;
    if (!rook_to_move) t--;
    return dist(q, rk) > t;
}

// One square held on the pawn's path is enough, since the bishop can give itself up for the pawn
// and a bare king cannot win. The side to move plays no part.
bool kbkp_draw(const Position& pos, int pawn_side) {
    const int bishop_side = pawn_side ^ 1;
    const Normalizer n(pos, pawn_side);
    const int p = n(pos.pawn_list[pawn_side][0]);
    const int bk = n(pos.piece_list[bishop_side][0]);
    const int b = n(pos.piece_list[bishop_side][1]);
    return bishop_stops_pawn(p, b, bk);
}

bool knkp_draw(const Position& pos, int pawn_side) {
    const int knight_side = pawn_side ^ 1;
    const Normalizer n(pos, pawn_side);
    const int p = n(pos.pawn_list[pawn_side][0]);
    const int kn = n(pos.piece_list[knight_side][1]);
    // A knight never holds the corner in front of a rook pawn.
    const int last_row = file_index(p) == 0 ? LAST_ROW - 1 : LAST_ROW;
    // For a rook pawn on a6 this tests a7 alone, and for one on a7 it tests nothing, so the answer
    // is false.
    for (int x = p + 16; row_of(x) <= last_row; x += 16)
        if (kn == x || (attack_mask[x - kn] & 16)) return true;
    return false;
}

bool knpk_draw(const Position& pos, int strong) {
    const Normalizer n(pos, strong);
    const int p = n(pos.pawn_list[strong][0]);
    const int lone_king = n(pos.piece_list[strong ^ 1][0]);
    // The lone king is then on a8, b8 or b7. A pawn further back does not qualify.
    return p == SQ_A7 && dist(lone_king, SQ_A8) <= 1;
}

bool krpkr_draw(const Position& pos, int pawn_side) {
    const int defender = pawn_side ^ 1;
    const Normalizer n(pos, pawn_side);
    const int sk = n(pos.piece_list[pawn_side][0]);
    const int sr = n(pos.piece_list[pawn_side][1]);
    const int p = n(pos.pawn_list[pawn_side][0]);
    const int dk = n(pos.piece_list[defender][0]);
    const int dr = n(pos.piece_list[defender][1]);
    const int q = LAST_ROW * 16 + (p & 15);

    // Mirroring puts the pawn on files a to d, so a higher file for the defending rook means the
    // wider side of the board. This case answers at once, even with false, and the next test never
    // sees a king on q.
    if (dk == q) return file_index(dr) > file_index(p);
    // On equal columns, comparing the squares compares their rows.
    if ((dk & 15) == (p & 15) && dk > p) return true;
    // The strong rook fills the square ahead of its pawn, so a defending rook on that file must be
    // behind the pawn. Example: pawn a7 and strong king c7, 2 away: a defending rook on a1 draws,
    // one on a5 needs 3 and does not.
    if (sr == q && row_of(p) == row_of_rank(7) && (dk == SQ_G7 || dk == SQ_H7) && (dr & 15) == (p & 15))
        return dist(p, sk) >= (row_of(dr) >= row_of_rank(4) ? 3 : 2);
    return false;
}

bool kbpkb_draw(const Position& pos, int pawn_side) {
    const int defender = pawn_side ^ 1;
    const Normalizer n(pos, pawn_side);
    const int p = n(pos.pawn_list[pawn_side][0]);
    const int sb = n(pos.piece_list[pawn_side][1]);
    const int dk = n(pos.piece_list[defender][0]);
    const int db = n(pos.piece_list[defender][1]);
    // Mirroring may swap the two colours, but it does so for both bishops alike, so comparing them
    // stays valid.
    if (colour_of_square(sb) == colour_of_square(db)) return false;
    return bishop_stops_pawn(p, db, dk);
}

// Do the lists hold the men a rule reads (pieces counting the king)? An
// entry from a colliding material slot can carry the code of other men.
bool lists_hold(const Position& pos, int white_pieces, int white_pawns, int black_pieces, int black_pawns) {
    // Evaluated first in every case below, so that no rule reads slot 1 of a list holding just the
    // king.
    return pos.piece_list_size[WHITE] == white_pieces && pos.pawn_list_size[WHITE] == white_pawns &&
           pos.piece_list_size[BLACK] == black_pieces && pos.pawn_list_size[BLACK] == black_pawns;
}

bool recognized_draw(const Position& pos, int code) {
    switch (code) {
        case REC_KQKP:
            return lists_hold(pos, 2, 0, 1, 1) && kqkp_draw(pos, BLACK);
        case REC_KPKQ:
            return lists_hold(pos, 1, 1, 2, 0) && kqkp_draw(pos, WHITE);
        case REC_KRKP:
            return lists_hold(pos, 2, 0, 1, 1) && krkp_draw(pos, BLACK);
        case REC_KPKR:
            return lists_hold(pos, 1, 1, 2, 0) && krkp_draw(pos, WHITE);
        case REC_KBKP:
            return lists_hold(pos, 2, 0, 1, 1) && kbkp_draw(pos, BLACK);
        case REC_KPKB:
            return lists_hold(pos, 1, 1, 2, 0) && kbkp_draw(pos, WHITE);
        case REC_KNKP:
            return lists_hold(pos, 2, 0, 1, 1) && knkp_draw(pos, BLACK);
        case REC_KPKN:
            return lists_hold(pos, 1, 1, 2, 0) && knkp_draw(pos, WHITE);
        case REC_KNPK:
            return lists_hold(pos, 2, 1, 1, 0) && knpk_draw(pos, WHITE);
        case REC_KKNP:
            return lists_hold(pos, 1, 0, 2, 1) && knpk_draw(pos, BLACK);
        case REC_KRPKR:
            return lists_hold(pos, 2, 1, 2, 0) && krpkr_draw(pos, WHITE);
        case REC_KRKRP:
            return lists_hold(pos, 2, 0, 2, 1) && krpkr_draw(pos, BLACK);
        case REC_KBPKB:
            return lists_hold(pos, 2, 1, 2, 0) && kbpkb_draw(pos, WHITE);
        case REC_KBKBP:
            return lists_hold(pos, 2, 0, 2, 1) && kbpkb_draw(pos, BLACK);
        default:
            return false;
    }
}

// Has side c a bishop on a square of the given colour?
bool has_bishop_on_colour(const Position& pos, int c, int colour) {
    // Slot 0 is the king, so the search starts at 1.
    for (int i = 1; i < pos.piece_list_size[c]; i++) {
        const int s = pos.piece_list[c][i];
        if (is_bishop(pos.square[s]) && colour_of_square(s) == colour) return true;
    }
    return false;
}

}  // namespace

void apply_draw_rules(const Position& pos, const MaterialEntry& material, const PawnEntry& pawns,
                      int scale[2]) {
    // Most material has no rule at all: one test answers it.
    constexpr uint8_t RULE_FLAGS = MAT_PAWNS_BISHOPS | MAT_ONE_BISHOP_VS_PIECES | MAT_KNIGHT_PAWN_VS_PIECES;
    if (!((material.side_flags[WHITE] | material.side_flags[BLACK]) & RULE_FLAGS) &&
        material.recognizer == REC_NONE)
        return;

    // Fortresses against one side's pawns.
    for (int c = WHITE; c <= BLACK; c++) {
        const int o = c ^ 1;
        // Mirrors bare row numbers, unlike the whole-square mask in Normalizer: Black's row 6
        // becomes 9.
        const int flip = c == WHITE ? 0 : 15;
        // 0 cannot be a real square, as columns start at 4, so the rules below take it to mean
        // that there is no such file.
        const int s = pawns.single_file_square[c];  // relative row * 16 + column
        const int other_king = pos.piece_list[o][0];
        const uint8_t flags = material.side_flags[c];

        // 1: rook pawns with the bishop of the wrong colour.
        if ((flags & MAT_PAWNS_BISHOPS) && s != 0 && ((s & 15) == FIRST_COLUMN || (s & 15) == LAST_COLUMN)) {
            // The real promotion square, since other_king is not mirrored either. For White's
            // h-file it is h8, colour (7 ^ 7) & 1 = 0, so bishops on colour 1 squares cannot
            // challenge a king there.
            const int q = (c == WHITE ? LAST_ROW : FIRST_ROW) * 16 + (s & 15);
            if (dist(other_king, q) <= 1 && !has_bishop_on_colour(pos, c, colour_of_square(q))) scale[c] = 0;
        }
        // 2: the king blocks the pawns on a square the bishop cannot attack.
        if ((flags & MAT_ONE_BISHOP_VS_PIECES) && s != 0 && (other_king & 15) == (s & 15) &&
            ((other_king >> 4) ^ flip) > (s >> 4) &&
            !has_bishop_on_colour(pos, c, colour_of_square(other_king)))
            scale[c] = 0;
        // 3: the king in front of a lone knight's pawn.
        if ((flags & MAT_KNIGHT_PAWN_VS_PIECES) && pos.pawn_list_size[c] > 0) {
            const int p = pos.pawn_list[c][0];
            // Relative row, where 4 is the side's own first rank. The limit of 9 below admits
            // pawns up to the sixth rank and leaves out one on the seventh.
            const int pr = (p >> 4) ^ flip;
            if ((other_king & 15) == (p & 15) && ((other_king >> 4) ^ flip) > pr && pr <= 9) scale[c] = 0;
        }
    }

    // The fortress rules clear just the pawn side's scale, as the other side may still win. Here
    // neither can, and with both at 0 evaluate returns 0 without computing its later terms.
    if (recognized_draw(pos, material.recognizer)) scale[WHITE] = scale[BLACK] = 0;
}
