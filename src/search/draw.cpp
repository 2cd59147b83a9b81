#include "search/draw.h"

#include "board/attacks.h"
#include "board/movegen.h"
#include "eval/material.h"

namespace {

inline int row_(int square) { return square >> 4; }
inline int column_(int square) { return square & 15; }
inline int square_colour(int square) { return (column_(square) + row_(square)) & 1; }
inline int king_distance(int a, int b) { return distance[b - a]; }

}  // namespace

bool draw_by_rule(const Position& board) {
    if (board.ply_clock >= 101) return true;
    // A mate given with the hundredth half-move stands.
    if (board.ply_clock == 100) return !is_mate(board);
    // A repetition needs the same side to move, so only every second key
    // back counts, and nothing before the last capture or pawn move can
    // match. One repetition is enough inside the search.
    if (board.ply_clock >= 4) {
        for (int i = 4; i <= board.ply_clock && i <= board.history_size; i += 2)
            if (board.key_history[board.history_size - i] == board.key) return true;
    }
    return false;
}

// p the pawn, a the attacking king, d the defender, m the defender to move;
// the rules are those of the defending king in front of the pawn (directly,
// two squares ahead, or elsewhere), then of a rook pawn.
bool kpk_draw(int p, int a, int d, bool m) {
    bool to_rook_rule = false;
    if (d == p + 16) {
        if (row_(p) < row_of_rank(7)) return true;
        const bool behind = a == p - 15 || a == p - 17;
        if ((m && !behind) || (!m && behind)) return true;
        to_rook_rule = true;
    } else if (d == p + 32) {
        if (row_(p) < row_of_rank(6) || m || (a != p - 1 && a != p + 1)) return true;
        to_rook_rule = true;
    } else {
        const bool beside = a == p - 1 || a == p + 1;
        const bool in_front = (a == p + 15 || a == p + 16 || a == p + 17) && row_(p) < row_of_rank(5);
        if (!m && d == a + 32 && (beside || in_front)) return true;
        to_rook_rule = true;
    }
    if (to_rook_rule && column_(p) == FIRST_COLUMN) {
        if (king_distance(d, SQ_A8) <= 1) return true;
        int pawn_row = row_(p);
        if (pawn_row == PAWN_START_ROW) pawn_row++;  // a pawn on rank 2 counts as on rank 3
        if (column_(a) == FIRST_COLUMN && column_(d) == FIRST_COLUMN + 2 && row_(d) > pawn_row) return true;
    }
    return false;
}

// A rook pawn whose queening square the bishop does not cover, with the
// defending king on it or next to it.
bool kbpk_draw(int p, int b, int d) {
    return column_(p) == FIRST_COLUMN && king_distance(d, SQ_A8) <= 1 &&
           square_colour(b) != square_colour(SQ_A8);
}

bool recognize_draw(const Position& board, int thread) {
    const MaterialEntry entry = material_probe(board, thread);
    if (!(entry.flags & MAT_RECOGNIZABLE)) return false;
    switch (entry.recognizer) {
        case REC_KK:
        case REC_KBK:
        case REC_KKB:
        case REC_KNK:
        case REC_KKN:
            return true;
        // The rules are written for a white pawn on files a to d: the other
        // cases are turned round (a file mirror, and a rank mirror for Black).
        case REC_KPK: {
            int p = board.pawn_list[WHITE][0], a = board.piece_list[WHITE][0], d = board.piece_list[BLACK][0];
            if (column_(p) > FIRST_COLUMN + 3) p ^= 15, a ^= 15, d ^= 15;
            return kpk_draw(p, a, d, board.turn == BLACK);
        }
        case REC_KKP: {
            int p = board.pawn_list[BLACK][0], a = board.piece_list[BLACK][0], d = board.piece_list[WHITE][0];
            const int flip = column_(p) <= 7 ? 240 : 255;
            p ^= flip, a ^= flip, d ^= flip;
            return kpk_draw(p, a, d, board.turn == WHITE);
        }
        case REC_KBKB:
            return square_colour(board.piece_list[WHITE][1]) == square_colour(board.piece_list[BLACK][1]);
        case REC_KBPK: {
            int p = board.pawn_list[WHITE][0], b = board.piece_list[WHITE][1], d = board.piece_list[BLACK][0];
            if (column_(p) > FIRST_COLUMN + 3) p ^= 15, b ^= 15, d ^= 15;
            return kbpk_draw(p, b, d);
        }
        case REC_KKBP: {
            int p = board.pawn_list[BLACK][0], b = board.piece_list[BLACK][1], d = board.piece_list[WHITE][0];
            const int flip = column_(p) > FIRST_COLUMN + 3 ? 255 : 240;
            p ^= flip, b ^= flip, d ^= flip;
            return kbpk_draw(p, b, d);
        }
        default:
            return false;
    }
}

// Cheap enough for every quiescence node with a bare king: the stand-pat
// value would otherwise score a stalemate as the material balance.
bool cornered_king_stalemate(const Position& board, int side) {
    if (board.pawn_list_size[side] > 0) return false;
    const int king = board.piece_list[side][0];
    if (king != SQ_A1 && king != SQ_H1 && king != SQ_A8 && king != SQ_H8) return false;
    const int other = side ^ 1;
    const int other_bit = colour_bit(other);
    for (const int* step = king_deltas; *step; step++) {
        const int target = king + *step;
        const int content = board.square[target];
        if ((content == EMPTY || (content & other_bit)) && !is_attacked(board, target, other)) return false;
    }
    return true;
}
