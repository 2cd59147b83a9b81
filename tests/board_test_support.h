/*
 * Positions come from FEN text through position_from, which builds the engine's tables on first
 * use. reference_legal_moves plays each pseudo-legal move with the engine's make_move, asks
 * reference_attacked whether the mover's king is hit, and takes the move back. The attack test and
 * the generator share no code with the engine's generators, but they do read its geometry tables,
 * so init_board_for_tests must have run first.
 */
#pragma once
// Test support for the board tests: table set-up, data files, and a small
// legal move generator of its own, written for clarity rather than speed, so
// that make and unmake can be checked over whole trees independently of the
// engine's generators.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "board/geometry.h"
#include "board/make_move.h"
#include "board/move.h"
#include "board/position.h"
#include "eval/evaluate.h"

inline void init_board_for_tests() {
    static bool done = false;
    if (done) return;
    init_board_tables();
    eval_init();
    done = true;
}

// A position read from a FEN the test expects to be accepted.
inline Position position_from(const char* fen) {
    init_board_for_tests();
    Position pos;
    // A refused FEN fails the test but does not stop it: gtest's ASSERT macros need a void
    // function, and this one returns a position.
    EXPECT_EQ(set_position_from_fen(pos, fen), nullptr) << fen;
    return pos;
}

// A file that cannot be opened gives an empty list rather than a failure, so callers check for
// that themselves.
inline std::vector<std::string> read_data_lines(const char* name) {
    std::vector<std::string> lines;
    std::ifstream in(std::string(VORMASK_TEST_DATA) + "/" + name);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

// Whether a man of colour attacks square, by trying every man of that side.
inline bool reference_attacked(const Position& pos, int square, int colour) {
    int men[48], n = 0;
    for (int i = 0; i < pos.piece_list_size[colour]; i++) men[n++] = pos.piece_list[colour][i];
    for (int i = 0; i < pos.pawn_list_size[colour]; i++) men[n++] = pos.pawn_list[colour][i];
    for (int i = 0; i < n; i++) {
        int s = men[i];
        int code = pos.square[s];
        int delta = square - s;
        // The bits left are the ways this man could reach the square on an empty board. Knight,
        // king and pawn attacks count at once; for a slider the squares between must be empty too,
        // so a rook on a1 hits a4 only if a2 and a3 are.
        int bits = attack_mask[delta] & code;
        if (!bits) continue;
        if (bits & (KNIGHT | KING | PAWN_BITS)) return true;
        int step = line_step[delta];
        int t = s + step;
        while (t != square && pos.square[t] == EMPTY) t += step;
        if (t == square) return true;
    }
    return false;
}

inline void add_pawn_move(std::vector<Move>& moves, int from, int to) {
    Move m = make_move_code(from, to);
    if (back_rank[to]) {
        for (Move p : {PROMOTE_KNIGHT, PROMOTE_BISHOP, PROMOTE_ROOK, PROMOTE_QUEEN})
            moves.push_back(Move(m | p));
    } else {
        moves.push_back(m);
    }
}

inline std::vector<Move> reference_pseudo_moves(const Position& pos) {
    std::vector<Move> moves;
    int side = pos.turn, enemy = colour_bit(side ^ 1);
    for (int s = 0; s < 256; s++) {
        int code = pos.square[s];
        if (!is_on_board(s) || !(code & colour_bit(side))) continue;
        if (code & PAWN_BITS) {
            int push = pawn_push[side];
            if (pos.square[s + push] == EMPTY) {
                add_pawn_move(moves, s, s + push);
                // Rows on the board run from 4 to 11, so White's pawns start on row 5 and Black's
                // on row 10, which a flip by 15 also turns into 5.
                if ((row_of(s) ^ rank_flip[side]) == 5 && pos.square[s + 2 * push] == EMPTY)
                    moves.push_back(make_move_code(s, s + 2 * push));
            }
            for (int t : {s + push - 1, s + push + 1}) {
                if (pos.square[t] & enemy)
                    add_pawn_move(moves, s, t);
                else if (t == pos.ep_square)
                    moves.push_back(Move(make_move_code(s, t) | MOVE_EN_PASSANT));
            }
            continue;
        }
        bool slider = (code & (BISHOP | ROOK)) != 0;
        for (const int* d = delta_list[code]; *d; d++) {
            // The loop ends only by its break: after one step for a knight or king, at the first
            // square that is not EMPTY for a slider. The border stops a ray in the same way.
            for (int t = s + *d;; t += *d) {
                if (pos.square[t] == EMPTY || (pos.square[t] & enemy)) moves.push_back(make_move_code(s, t));
                if (pos.square[t] != EMPTY || !slider) break;
            }
        }
    }
    // Castling: rights, empty squares between, king's squares not attacked.
    struct Castle {
        int flag, king, to, rook;
    };
    const Castle castles[4] = {{CASTLE_WHITE_KING, SQ_E1, SQ_G1, SQ_H1},
                               {CASTLE_WHITE_QUEEN, SQ_E1, SQ_C1, SQ_A1},
                               {CASTLE_BLACK_KING, SQ_E8, SQ_G8, SQ_H8},
                               {CASTLE_BLACK_QUEEN, SQ_E8, SQ_C8, SQ_A8}};
    for (const Castle& c : castles) {
        if (!(pos.castle_flags & c.flag) || (c.flag < CASTLE_BLACK_KING) != (side == WHITE)) continue;
        int step = c.to > c.king ? 1 : -1;
        bool clear = true;
        // Every square up to the rook must be empty, but only those the king stands on, crosses or
        // reaches must be free of attack. For White's queen side b1 must be empty yet may be
        // attacked; e1, d1 and c1 may not.
        for (int t = c.king + step; t != c.rook; t += step) clear = clear && pos.square[t] == EMPTY;
        for (int t = c.king; t != c.to + step; t += step)
            clear = clear && !reference_attacked(pos, t, side ^ 1);
        if (clear) moves.push_back(Move(make_move_code(c.king, c.to) | MOVE_CASTLE));
    }
    return moves;
}

// Legal moves: the pseudo-legal ones that leave the own king safe.
inline std::vector<Move> reference_legal_moves(Position& pos) {
    std::vector<Move> legal;
    for (Move m : reference_pseudo_moves(pos)) {
        MoveUndo undo;
        make_move(pos, m, undo);
        // make_move has passed the turn, so turn ^ 1 is the side that moved, and its king is entry
        // 0 of its piece list.
        if (!reference_attacked(pos, pos.piece_list[pos.turn ^ 1][0], pos.turn)) legal.push_back(m);
        unmake_move(pos, m, undo);
    }
    return legal;
}

inline std::string move_text(Move m) {
    char buffer[8];
    move_to_text(m, buffer, sizeof buffer);
    return buffer;
}
