// Geometry tables, FEN reading, keys, move text, make and unmake.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "board_test_support.h"
#include "test_support.h"

namespace {

class Board : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { init_board_for_tests(); }
};

// Byte for byte, the keys above history_size aside: make writes one there
// and unmake leaves it, as nothing reads beyond history_size.
bool same_bytes(const Position& a, const Position& b) {
    size_t head = offsetof(Position, key_history);
    // The sizes are compared first, so the last memcmp reads the same number of keys from both
    // histories.
    return a.history_size == b.history_size && std::memcmp(&a, &b, head) == 0 &&
           std::memcmp(a.key_history, b.key_history, sizeof(uint64_t) * a.history_size) == 0;
}

// One object serves the whole file: a later call of set_fen overwrites what an earlier reference
// shows, so tests copy out the values they want to compare.
Position& scratch() {
    static Position pos;  // too large for a comfortable stack frame
    return pos;
}

Position& set_fen(const char* fen) {
    Position& pos = scratch();
    EXPECT_EQ(set_position_from_fen(pos, fen), nullptr) << fen;
    return pos;
}

// ---------------------------------------------------------------- geometry

TEST_F(Board, DeltaTables) {
    struct Case {
        int delta, attack, line, step, dist;
    };
    // A delta is target minus origin on a board 16 squares wide, so 34 = 2 * 16 + 2 is two steps
    // of 17 up the diagonal, and 15 is one row up and one file left. No two squares are 8 apart,
    // because files differ by 7 at most; such a delta has distance -1.
    const Case cases[] = {
        {32, ROOK, 16, 16, 2},
        {34, BISHOP, 17, 17, 2},
        {15, KING | BISHOP | WHITE_PAWN_BIT, 15, 15, 1},
        {-17, KING | BISHOP | BLACK_PAWN_BIT, -17, -17, 1},
        {16, KING | ROOK, 16, 16, 1},
        {33, KNIGHT, 0, 33, 2},
        {2, ROOK, 1, 1, 2},
        {17, KING | BISHOP | WHITE_PAWN_BIT, 17, 17, 1},
        {0, 0, 0, 0, 0},
        {8, 0, 0, 0, -1},
        {119, BISHOP, 17, 17, 7},
        {-119, BISHOP, -17, -17, 7},
    };
    for (const Case& c : cases) {
        // Deltas run from -119 to 119, so these tables have to accept negative indexes.
        EXPECT_EQ(attack_mask[c.delta], c.attack) << c.delta;
        EXPECT_EQ(line_step[c.delta], c.line) << c.delta;
        EXPECT_EQ(move_step[c.delta], c.step) << c.delta;
        EXPECT_EQ(distance[c.delta], c.dist) << c.delta;
    }
    int lines = 0, steps = 0;
    // 119 = 7 * 16 + 7 is the way from a1 to h8, the largest delta there is.
    for (int d = -119; d <= 119; d++) {
        lines += line_step[d] != 0;
        steps += move_step[d] != 0;
    }
    // Eight directions with seven distances each make 56 line deltas; the eight knight jumps have
    // a step but no line, which makes 64.
    EXPECT_EQ(lines, 56);
    EXPECT_EQ(steps, 64);
    EXPECT_EQ(slider_bits_by_step[-15], BISHOP);
    EXPECT_EQ(slider_bits_by_step[-1], ROOK);
    // 2 is a delta along a rank but not a single step, so no slider bit belongs to it.
    EXPECT_EQ(slider_bits_by_step[2], 0);
}

TEST_F(Board, PieceAndSquareTables) {
    EXPECT_EQ(piece_value[WHITE_KING], 10000);
    EXPECT_EQ(piece_value[BLACK_KNIGHT], 325);
    EXPECT_EQ(piece_value[EDGE], 0);
    EXPECT_EQ(piece_value[3], -1);
    EXPECT_EQ(kind12[BLACK_QUEEN], KIND_BLACK_QUEEN);
    EXPECT_EQ(kind12[EDGE], -1);
    EXPECT_EQ(list_order[WHITE_ROOK], 3);
    EXPECT_EQ(piece_letter(BLACK_BISHOP), 'b');
    // The two tables have to be inverse to each other: kind to piece code and back gives the same
    // kind.
    for (int k = 0; k < 12; k++) EXPECT_EQ(kind12[piece_code_of_kind[k]], k);
    EXPECT_EQ(sq64_to_square[0], SQ_A1);
    EXPECT_EQ(sq64_to_square[63], SQ_H8);
    // The 64-square number is rank * 8 + file, both from 0: e4 gives 3 * 8 + 4 = 28. Squares of
    // the border give -1.
    EXPECT_EQ(square_to_sq64[SQ_E4], 28);
    EXPECT_EQ(square_to_sq64[SQ_A1 - 1], -1);
    EXPECT_EQ(back_rank[SQ_C8], 1);
    EXPECT_EQ(back_rank[SQ_C7], 0);
    // The board lies in columns 4 to 11 and rows 4 to 11 of a 16 by 16 array. The border of four
    // on each side keeps a knight jump or a double step from any board square inside the array.
    EXPECT_EQ(file_of_char('a'), 4);
    EXPECT_EQ(row_of_char('8'), 11);
    int on_board = 0;
    for (int s = 0; s < 256; s++) on_board += is_on_board(s);
    EXPECT_EQ(on_board, 64);
    // The pawn's list begins with its end mark 0, so a loop over the deltas of a pawn ends before
    // the first step.
    EXPECT_EQ(delta_list[WHITE_PAWN][0], 0);
    EXPECT_EQ(delta_list[BLACK_ROOK], rook_deltas);
}

TEST_F(Board, RankSetTables) {
    // A rank set is a byte with bit 0 for row 4 and bit 7 for row 11. The empty set gives the
    // opposite extremes: lowest row 11 and highest row 4.
    EXPECT_EQ(lowest_row[0], 11);
    EXPECT_EQ(highest_row[0], 4);
    EXPECT_EQ(rank_mirror[1], 128);
    // Bit i moves to bit 7 - i: 0x0C holds bits 2 and 3, which become bits 5 and 4, or 0x30.
    EXPECT_EQ(rank_mirror[0x0C], 0x30);
    // 0x28 holds bits 3 and 5, and adding 4 gives rows 7 and 9.
    EXPECT_EQ(lowest_row[0x28], 7);
    EXPECT_EQ(highest_row[0x28], 9);
    EXPECT_EQ(bit_count[0xB1], 4);
    EXPECT_EQ(rank_bit[4], 1);
    EXPECT_EQ(rank_bit[3], 0);
    // Row 6 is bit 2, value 0x04. Below and above leave that bit out, upto and from include it:
    // 0x03 against 0x07, and 0xF8 against 0xFC.
    EXPECT_EQ(ranks_below[6], 0x03);
    EXPECT_EQ(ranks_upto[6], 0x07);
    EXPECT_EQ(ranks_above[6], 0xF8);
    EXPECT_EQ(ranks_from[6], 0xFC);
    EXPECT_EQ(rank_next1[6], 0x08);
    EXPECT_EQ(rank_next2[6], 0x18);
    EXPECT_EQ(rank_next3[6], 0x38);
    // The next rows are cut at the edge of the board: above row 10 only row 11 is left, and above
    // row 11 nothing.
    EXPECT_EQ(rank_next3[10], 0x80);
    EXPECT_EQ(rank_next1[11], 0);
}

TEST_F(Board, ApproachLists) {
    struct Case {
        int type, delta, count, first, second;
    };
    // Each listed value is a step that ends next to the target. From delta 18 the jump 33 leaves
    // 18 - 33 = -15, a neighbouring square, while the jump 18 leaves 0, the target itself. In the
    // third case the steps 1 and 17 leave 17 and 1.
    const Case cases[] = {
        {0, 18, 1, 33, 0},  // the knight's own jump lands on the king, not next to it
        {2, 16, 2, 1, 32},  // first two values found in scan order, not -1
        {3, 18, 2, 1, 17},
        {1, 17, 1, 34, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(approach_count[c.type][c.delta], c.count) << c.type << " " << c.delta;
        EXPECT_EQ(approach_list[c.type][c.delta][0], c.first) << c.type << " " << c.delta;
        EXPECT_EQ(approach_list[c.type][c.delta][1], c.second) << c.type << " " << c.delta;
        // A zero closes the list behind its last entry, so a list with two values takes three
        // places.
        EXPECT_EQ(approach_list[c.type][c.delta][c.count], 0);
    }
    EXPECT_EQ(approach_type[WHITE_QUEEN], 3);
    EXPECT_EQ(approach_type[BLACK_KING], -1);
}

// -------------------------------------------------------------------- keys

// Book keys of the published vectors, by FEN and by playing the moves.
TEST_F(Board, PublishedKeysByFen) {
    std::vector<std::string> lines = read_data_lines("polyglot-keys.txt");
    ASSERT_EQ(lines.size(), 9u);
    for (const std::string& line : lines) {
        size_t semi = line.find(';');
        // The lines have the form key;FEN with the key in hexadecimal, so the number ends at the
        // semicolon and the FEN starts one character after it.
        uint64_t want = std::strtoull(line.substr(0, semi).c_str(), nullptr, 16);
        Position& pos = set_fen(line.c_str() + semi + 1);
        EXPECT_EQ(pos.key, want) << line;
        EXPECT_TRUE(position_is_ok(pos)) << line;
    }
}

TEST_F(Board, PublishedKeysByMoves) {
    // Between them the games set en-passant squares (f7f5 beside e5, c2c4 beside b4), take en
    // passant with b4c3, and give up castling rights by king moves and by a1a3.
    const char* games[] = {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", "a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3"};
    std::set<uint64_t> published;
    for (const std::string& line : read_data_lines("polyglot-keys.txt"))
        published.insert(std::strtoull(line.substr(0, line.find(';')).c_str(), nullptr, 16));
    std::set<uint64_t> reached;
    for (const char* game : games) {
        Position& pos = set_fen(START_FEN);
        reached.insert(pos.key);
        std::istringstream in(game);
        for (std::string text; in >> text;) {
            Move m = text_to_move(text.c_str(), pos);
            ASSERT_NE(m, MOVE_NONE) << text;
            // The undo data is thrown away after each move, as a game is only played forward and
            // the next one starts from a new FEN.
            MoveUndo undo;
            make_move(pos, m, undo);
            ASSERT_TRUE(position_is_ok(pos)) << text;
            reached.insert(pos.key);
        }
    }
    // Checked in one direction only: the games also pass through positions that the file does not
    // list, and those are no error.
    for (uint64_t key : published) EXPECT_EQ(reached.count(key), 1u) << std::hex << key;
}

TEST_F(Board, MaterialKeyDependsOnCountsOnly) {
    // The first two positions have the same men on other squares and another side to move: king,
    // rook, knight and three pawns against king and two pawns. The third has a bishop for the
    // knight, so its key has to differ.
    uint64_t a = set_fen("4k3/pp6/8/8/8/8/5PPP/R3K1N1 w - - 0 1").material_key;
    uint64_t b = set_fen("1N2k3/8/1p4p1/8/8/6P1/4R1PP/6K1 b - - 0 1").material_key;
    uint64_t c = set_fen("4k3/pp6/8/8/8/8/5PPP/R3K1B1 w - - 0 1").material_key;
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

// --------------------------------------------------------------------- FEN

TEST_F(Board, CastlingField) {
    struct Case {
        const char* fen;
        int flags;
        int clock;
    };
    // The flags are 1 and 2 for White's king and queen side, 4 and 8 for Black's. A right without
    // its rook or king on the home square is dropped: with no rook on h1, 15 becomes 14, and with
    // the white king on f1 only 4 + 8 = 12 remains.
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 9", 15, 5},
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", 14, 0},  // no rook on h1
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qk - 7 9", 6, 7},
        // Out of order: only k is taken, the Q stands in for the blank and
        // the following fields are read one character late.
        {"r3k2r/8/8/8/8/8/8/R3K2R w kQ - 7 9", 4, 7},
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", 12, 0},  // white king off e1
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0, 0},
    };
    for (const Case& c : cases) {
        Position& pos = set_fen(c.fen);
        EXPECT_EQ(pos.castle_flags, c.flags) << c.fen;
        EXPECT_EQ(pos.ply_clock, c.clock) << c.fen;
        EXPECT_TRUE(position_is_ok(pos)) << c.fen;
    }
}

TEST_F(Board, EnPassantField) {
    struct Case {
        const char* fen;
        int ep;
    };
    // The square is kept only if a pawn of the side to move stands beside the pawn that made the
    // double step. Squares off the board, such as d9 and i6, and a field cut short read as no
    // square, which is 0.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0},  // no black pawn beside e4
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", SQ_F6},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", SQ_D6},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 3", 0},  // no pawn behind
        {"4k3/8/8/8/8/3pP3/8/4K3 w - e4 0 1", 0},  // wrong rank for the side to move
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d9 0 1", 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - i6 0 1", 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d", 0},
    };
    for (const Case& c : cases) {
        Position& pos = set_fen(c.fen);
        EXPECT_EQ(pos.ep_square, c.ep) << c.fen;
        EXPECT_TRUE(position_is_ok(pos)) << c.fen;
    }
    // An impossible en-passant square leaves the same key as "-".
    uint64_t with = set_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1").key;
    uint64_t without = set_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1").key;
    EXPECT_EQ(with, without);
}

TEST_F(Board, ClockAndHistory) {
    Position& pos = set_fen("4k3/8/8/8/8/8/8/4K3 w - - 37 80");
    EXPECT_EQ(pos.ply_clock, 37);
    // A FEN names no earlier positions, so the 37 plies of the clock are filled with zero keys,
    // and history_size agrees with ply_clock from the start.
    EXPECT_EQ(pos.history_size, 37);
    for (int i = 0; i < 37; i++) EXPECT_EQ(pos.key_history[i], 0u);
    // This is the same object as pos above, so the checks on pos have to come before this call.
    Position& bare = set_fen("4k3/8/8/8/8/8/8/4K3 w -");
    EXPECT_EQ(bare.ply_clock, 0);
    EXPECT_EQ(bare.history_size, 0);
    // A clock beyond the key history is cut, not written past it.
    Position& huge = set_fen("4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 1");
    EXPECT_EQ(huge.ply_clock, FEN_CLOCK_LIMIT);
    EXPECT_EQ(huge.history_size, FEN_CLOCK_LIMIT);
}

TEST_F(Board, PieceListOrder) {
    Position& pos = set_fen("4k3/8/8/8/8/8/8/RN1QKB1R w - - 0 1");
    // Kings come first, then queens, rooks, bishops and knights, whatever the order in the FEN.
    // The 0 closes the list; it cannot be mistaken for a man, as square 0 lies in the border.
    const int want[] = {SQ_E1, SQ_D1, SQ_A1, SQ_H1, SQ_F1, SQ_B1, 0};
    for (int i = 0; i < 7; i++) EXPECT_EQ(pos.piece_list[WHITE][i], want[i]) << i;
    // The size leaves out the closing 0, while man_count takes both sides together: six white men
    // and the black king.
    EXPECT_EQ(pos.piece_list_size[WHITE], 6);
    EXPECT_EQ(pos.man_count, 7);
    // The king's 10000 from piece_value is not part of the material sum, so a bare king counts 0.
    EXPECT_EQ(pos.material[WHITE], 1000 + 500 + 500 + 325 + 325);
    EXPECT_EQ(pos.material[BLACK], 0);
}

TEST_F(Board, TenBishopsWarnTwice) {
    Position& pos = scratch();
    // The warnings go to standard output and not into the return value: a null fault together with
    // printed text means warned about but accepted.
    const char* fault = nullptr;
    std::string out =
        capture_stdout([&] { fault = set_position_from_fen(pos, "k7/8/8/8/8/8/BBBBB3/BBBBBK2 w - - 0 1"); });
    EXPECT_EQ(fault, nullptr);
    EXPECT_EQ(out, "illegal position!\nillegal position!\n");
    EXPECT_EQ(pos.kind_count[KIND_WHITE_BISHOP], 10);
    EXPECT_TRUE(position_is_ok(pos));
}

// Refused texts still leave a usable position; odd input never writes
// outside the board or the lists.
TEST_F(Board, RefusedAndMalformedFen) {
    struct Case {
        const char* fen;
        bool refused;
    };
    const Case cases[] = {
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4K3", true},
        {"", true},
        {"4k3/PPPPPPPP/PPPPPPPP/8/8/8/8/4K3 w - - 0 1", true},               // 16 pawns
        {"4k3/8/8/N7/NNNNNNNN/NNNNNNNN/NNNNNNNN/NNNNNNNK w - - 0 1", true},  // 33 pieces
        {"4k3/8/8/8/NNNNNNNN/NNNNNNNN/NNNNNNNN/NNNNNNK1 w - - 0 1", false},  // 31 pieces fit
        {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", true},  // the side not to move is in check
        {"4k3/8/8/8/8/8/8/4R1K1 b - - 0 1", false},
        {"4r3/2k5/8/3rK2r/8/8/8/8 w - - 0 1", true},  // three checks at once
        {"8/2k5/8/3rK2r/8/8/8/8 w - - 0 1", false},   // two are possible
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/p3K3 b - - 0 1", true},
        {"4k3/99999999999/8/8/8/8/8/4K3 w - - 0 1", false},
        {"4k3/rrrrrrrrrrrrrrrr/8/8/8/8/8/4K3 w - - 0 1", false},  // a long rank shifts the rest
        {"4k3/8/8/8/8/8/8/4K3 w KQkq e3", false},
        {"4k3/8/8/8/8/8/8/4K3 w - -- 12", false},
        {"k7/8/8/8/8/8/8/K7 b - - 0 1", false},
    };
    for (const Case& c : cases) {
        // Uses scratch directly, because set_fen would report every refused text as a test
        // failure.
        Position& pos = scratch();
        const char* fault = set_position_from_fen(pos, c.fen);
        EXPECT_EQ(fault != nullptr, c.refused) << c.fen << " -> " << (fault ? fault : "accepted");
        for (int s = 0; s < 256; s++)
            if (!is_on_board(s)) {
                // Sliding moves stop at the EDGE squares, so one overwritten border square could
                // send a later scan out of the board.
                ASSERT_EQ(pos.square[s], EDGE) << c.fen;
            }
        EXPECT_TRUE(pos.turn == WHITE || pos.turn == BLACK) << c.fen;
        // Strictly less, because the closing 0 of the list needs a place as well.
        EXPECT_LT(pos.piece_list_size[WHITE], PIECE_LIST_SIZE);
        EXPECT_LT(pos.pawn_list_size[WHITE], PAWN_LIST_SIZE);
        EXPECT_LE(pos.history_size, KEY_HISTORY_SIZE);
        // The key has to match the squares after a refusal too, not only for accepted texts.
        EXPECT_EQ(pos.key, compute_key(pos)) << c.fen;
    }
}

// --------------------------------------------------------------- move text

TEST_F(Board, MoveText) {
    set_fen("r3k2r/4P3/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
    const Position& pos = scratch();
    struct Case {
        const char* text;
        Move move;
    };
    // A move holds from * 64 + to in its low 12 bits and its kind above them. For e1g1 that is 4 *
    // 64 + 6 = 0x106 with the castling kind 0x4000, and for e7e8q 52 * 64 + 60 = 0xD3C with
    // 0xB000. The kind is worked out from the position: e5d6 is en passant because d6 is the
    // en-passant square.
    const Case cases[] = {
        {"e1g1", 0x4106},
        {"e1c1", Move(MOVE_CASTLE | (4 * 64 + 2))},
        {"e5d6", Move(MOVE_EN_PASSANT | (36 * 64 + 43))},
        {"e7e8q", 0xBD3C},
        {"e7e8n", Move(PROMOTE_KNIGHT | (52 * 64 + 60))},
        {"e5e6", Move(36 * 64 + 44)},
        {"a1a8", Move(0 * 64 + 56)},
        {"e7e8Q", 0xBD3C},  // an upper-case letter reads as the lower-case one
        {"e7e8N", Move(PROMOTE_KNIGHT | (52 * 64 + 60))},
        {"e7e8x", MOVE_NONE},
        {"e7e8K", MOVE_NONE},
        {"e7e", MOVE_NONE},
        {"e7", MOVE_NONE},
        {"", MOVE_NONE},
        {"i1a1", MOVE_NONE},
        {"a0a1", MOVE_NONE},
        {"a1a9", MOVE_NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(text_to_move(c.text, pos), c.move) << c.text;
    // A king step of two files gets the castling kind whatever the rights.
    Position& bare = set_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(text_to_move("e1g1", bare), 0x4106);
    // Reading a move does not test whether it can be played: e2 is empty here, and the result is
    // still 12 * 64 + 28 = 796.
    EXPECT_EQ(text_to_move("e2e4", bare), 796);
}

TEST_F(Board, MoveToText) {
    struct Case {
        Move move;
        const char* text;
    };
    const Case cases[] = {
        {796, "e2e4"},
        {0xBD3C, "e7e8q"},
        {MOVE_NULL, "null"},
        {Move(PROMOTE_KNIGHT | (9 * 64 + 0)), "b2a1n"},
        {Move(PROMOTE_ROOK | (52 * 64 + 61)), "e7f8r"},
        {0x4106, "e1g1"},
    };
    for (const Case& c : cases) EXPECT_EQ(move_text(c.move), c.text);
    // Five bytes would just hold e2e4 and its closing zero, yet they are refused: the result is 0
    // and the buffer stays untouched.
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(move_to_text(796, small, 5), 0);
    EXPECT_EQ(small[0], 'x');
    EXPECT_EQ(square_from_text("h8"), SQ_H8);
    // The text has to end after the two characters; a trailing blank gives 0, the value for no
    // square.
    EXPECT_EQ(square_from_text("h8 "), 0);
    EXPECT_EQ(square_from_text("h"), 0);
}

// ----------------------------------------------------------- make, unmake

// Fields that a fresh set-up derives from the squares and state fields.
void expect_same_as_fresh(const Position& pos, const std::string& where) {
    static Position fresh;
    // The copy keeps the squares and the state fields, and complete_position then works out the
    // derived fields anew, independently of what make_move updated step by step.
    fresh = pos;
    complete_position(fresh);
    // A failed ASSERT only leaves this function, so callers that go on with pos have to ask
    // HasFatalFailure themselves.
    ASSERT_EQ(pos.key, fresh.key) << where;
    ASSERT_EQ(pos.pawn_key, fresh.pawn_key) << where;
    ASSERT_EQ(pos.material_key, fresh.material_key) << where;
    ASSERT_EQ(pos.pst_opening, fresh.pst_opening) << where;
    ASSERT_EQ(pos.pst_endgame, fresh.pst_endgame) << where;
    ASSERT_EQ(pos.man_count, fresh.man_count) << where;
    for (int c = 0; c < 2; c++) {
        ASSERT_EQ(pos.material[c], fresh.material[c]) << where;
        ASSERT_EQ(pos.piece_list_size[c], fresh.piece_list_size[c]) << where;
        ASSERT_EQ(pos.pawn_list_size[c], fresh.pawn_list_size[c]) << where;
        ASSERT_EQ(pos.piece_list[c][0], fresh.piece_list[c][0]) << where;  // the king first
        for (int col = 0; col < 16; col++) ASSERT_EQ(pos.pawn_file[c][col], fresh.pawn_file[c][col]) << where;
        // Same sets of squares; within one kind the order may differ.
        std::multiset<int> a(pos.piece_list[c], pos.piece_list[c] + pos.piece_list_size[c] + 1);
        // The + 1 takes the closing 0 into the set, so a list that lost its end mark is a
        // difference too.
        std::multiset<int> b(fresh.piece_list[c], fresh.piece_list[c] + fresh.piece_list_size[c] + 1);
        ASSERT_EQ(a, b) << where;
        std::multiset<int> p(pos.pawn_list[c], pos.pawn_list[c] + pos.pawn_list_size[c] + 1);
        std::multiset<int> q(fresh.pawn_list[c], fresh.pawn_list[c] + fresh.pawn_list_size[c] + 1);
        ASSERT_EQ(p, q) << where;
    }
    for (int k = 0; k < 12; k++) ASSERT_EQ(pos.kind_count[k], fresh.kind_count[k]) << where;
    ASSERT_TRUE(position_is_ok(pos)) << where;
}

// Walks the legal tree: after every make the position equals a fresh
// recomputation, after every unmake it is byte for byte what it was.
uint64_t checked_perft(Position& pos, int depth, std::string& line) {
    // A leaf counts as one node, so the moves of the last level are made, checked and unmade like
    // all the others.
    if (depth == 0) return 1;
    uint64_t nodes = 0;
    static Position before[8];
    // The list is complete before the loop starts. Building it makes and unmakes moves on pos
    // itself, so pos is expected to be back in its old state here.
    for (Move m : reference_legal_moves(pos)) {
        // A raw copy of all bytes, padding included, to match the byte comparison after unmake.
        // Each depth has its own slot, and depth has to stay below 8.
        std::memcpy(&before[depth], &pos, sizeof pos);
        MoveUndo undo;
        make_move(pos, m, undo);
        size_t mark = line.size();
        line += " " + move_text(m);
        expect_same_as_fresh(pos, line);
        // The move stays made on this way out, so pos is of no use to the callers, which stop as
        // well.
        if (::testing::Test::HasFatalFailure()) return 0;
        EXPECT_EQ(pos.history_size, before[depth].history_size + 1);
        // The history receives the key from before the move, not the new one.
        EXPECT_EQ(pos.key_history[pos.history_size - 1], before[depth].key);
        nodes += checked_perft(pos, depth - 1, line);
        unmake_move(pos, m, undo);
        if (!same_bytes(before[depth], pos)) {
            ADD_FAILURE() << "unmake differs after" << line;
            return 0;
        }
        line.resize(mark);
    }
    return nodes;
}

// A line such as "fen;D1 20;D2 400" becomes the FEN and the counts 1 -> 20 and 2 -> 400.
struct EpdCase {
    std::string fen;
    std::map<int, uint64_t> counts;  // by depth
};

std::vector<EpdCase> read_epd() {
    std::vector<EpdCase> cases;
    for (const std::string& line : read_data_lines("perft.epd")) {
        EpdCase c;
        size_t semi = line.find(';');
        c.fen = line.substr(0, semi);
        while (semi != std::string::npos) {
            size_t next = line.find(';', semi + 1);
            std::string field =
                line.substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1);
            int depth = 0;
            unsigned long long n = 0;
            // Both numbers have to be read, otherwise the field is skipped without an error.
            if (std::sscanf(field.c_str(), " D%d %llu", &depth, &n) == 2) c.counts[depth] = n;
            semi = next;
        }
        cases.push_back(c);
    }
    return cases;
}

// Every position of the perft file that has a small tree (depth 3 at most,
// 30000 nodes at most), with the checks above at every node; the node counts
// confirm the test's own generator, and so the set of moves made.
TEST_F(Board, MakeUnmakeOverPerftTrees) {
    std::vector<EpdCase> cases = read_epd();
    ASSERT_GE(cases.size(), 30u);
    int checked = 0;
    for (const EpdCase& c : cases) {
        // The map runs from low to high depth, so the last depth that fits wins. Counts of 20, 400
        // and 8902 give depth 3, while 48, 2039 and 97862 give depth 2, as the third exceeds
        // 30000.
        int depth = 0;
        for (const auto& dc : c.counts)
            if (dc.first <= 3 && dc.second <= 30000) depth = dc.first;
        if (!depth) continue;
        Position& pos = set_fen(c.fen.c_str());
        std::string line = c.fen + ":";
        EXPECT_EQ(checked_perft(pos, depth, line), c.counts.at(depth)) << c.fen;
        checked++;
        if (HasFatalFailure()) return;
    }
    EXPECT_GE(checked, 35);
}

#ifndef NDEBUG
// Where the assertions are on (Debug, VORMASK_ASSERTS), make and unmake
// check the whole position: a position whose redundant fields disagree with
// its squares stops the program at the next move.
TEST(BoardDeathTest, MakeAndUnmakeStopOnACorruptPosition) {
    // This style starts the test program anew for each EXPECT_DEATH, and the child runs this test
    // from its beginning up to that statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // This test has no fixture, so it fills the tables itself.
    init_board_for_tests();
    Position& pos = set_fen(START_FEN);
    const Move e2e4 = text_to_move("e2e4", pos);
    MoveUndo undo;
    // One flipped bit is enough to disagree with the squares. The move inside EXPECT_DEATH is made
    // in the child process only, so here the same xor repairs pos for the next step.
    pos.pawn_key ^= 1;
    EXPECT_DEATH(make_move(pos, e2e4, undo), "position_is_ok");
    pos.pawn_key ^= 1;
    make_move(pos, e2e4, undo);
    pos.material[WHITE] += 1;
    EXPECT_DEATH(unmake_move(pos, e2e4, undo), "position_is_ok");
    pos.material[WHITE] -= 1;
    unmake_move(pos, e2e4, undo);
    EXPECT_TRUE(position_is_ok(pos));
}
#endif

// The numbers are the state expected after the move, with castle_flags as the sum of 1, 2, 4 and
// 8.
struct MoveCase {
    const char* fen;
    const char* move;
    int castle_flags, ep_square, ply_clock, last_capture_square;
};

TEST_F(Board, SingleMoveEffects) {
    // The rook capture h1h8 costs both sides a right, White's 1 and Black's 4, and leaves 2 | 8.
    // Captures and pawn moves set the clock to 0, other moves raise it from 3 to 4.
    // last_capture_square is the landing square, even d6 for en passant, and a promotion without a
    // capture sets it too.
    const MoveCase cases[] = {
        {START_FEN, "e2e4", 15, 0, 0, 0},
        {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 3 9", "e2e4", 0, SQ_E3, 0, 0},
        {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 3 9", "e1d1", 0, 0, 4, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 9", "h1h8", 2 | 8, 0, 0, SQ_H8},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 9", "e1f1", 4 | 8, 0, 4, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 9", "e1g1", 4 | 8, 0, 4, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 9", "e8c8", 1 | 2, 0, 4, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 9", "a8a1", 1 | 4, 0, 0, SQ_A1},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 3 9", "e5d6", 0, 0, 0, SQ_D6},
        {"3nk3/4P3/8/8/8/8/8/4K3 w - - 3 9", "e7d8q", 0, 0, 0, SQ_D8},
        {"2k5/4P3/8/8/8/8/8/4K3 w - - 3 9", "e7e8r", 0, 0, 0, SQ_E8},
    };
    for (const MoveCase& c : cases) {
        Position& pos = set_fen(c.fen);
        static Position before;
        // The copy serves twice: the moving piece is looked up on its old square after the move,
        // and unmake has to restore these bytes.
        before = pos;
        Move m = text_to_move(c.move, pos);
        MoveUndo undo;
        make_move(pos, m, undo);
        std::string where = std::string(c.fen) + " " + c.move;
        EXPECT_EQ(pos.castle_flags, c.castle_flags) << where;
        EXPECT_EQ(pos.ep_square, c.ep_square) << where;
        EXPECT_EQ(pos.ply_clock, c.ply_clock) << where;
        EXPECT_EQ(pos.last_capture_square, c.last_capture_square) << where;
        EXPECT_EQ(pos.last_moved_piece, before.square[move_from(m)]) << where;
        expect_same_as_fresh(pos, where);
        unmake_move(pos, m, undo);
        EXPECT_TRUE(same_bytes(before, pos)) << where;
    }
}

TEST_F(Board, CastlingMovesTheRook) {
    Position& pos = set_fen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    MoveUndo undo;
    make_move(pos, text_to_move("e8c8", pos), undo);
    EXPECT_EQ(pos.square[SQ_C8], BLACK_KING);
    EXPECT_EQ(pos.square[SQ_D8], BLACK_ROOK);
    EXPECT_EQ(pos.square[SQ_A8], EMPTY);
    EXPECT_EQ(pos.square[SQ_E8], EMPTY);
}

TEST_F(Board, EnPassantRemovesThePawnBehind) {
    Position& pos = set_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    MoveUndo undo;
    make_move(pos, text_to_move("e5d6", pos), undo);
    EXPECT_EQ(pos.square[SQ_D5], EMPTY);
    EXPECT_EQ(pos.square[SQ_D6], WHITE_PAWN);
    EXPECT_EQ(pos.pawn_list_size[BLACK], 0);
    // undo keeps the square of the captured pawn, d5, which here is not the landing square d6.
    EXPECT_EQ(undo.capture_square, SQ_D5);
}

// The new queen goes behind the old one; unmake puts the pawn back at its
// old pawn-list index.
TEST_F(Board, PromotionListPlaces) {
    Position& pos = set_fen("4k3/1P2P3/8/8/8/8/P7/Q3K2R w - - 0 1");
    static Position before;
    before = pos;
    Move m = text_to_move("b7b8q", pos);
    MoveUndo undo;
    make_move(pos, m, undo);
    // King, old queen on a1, new queen on b8, then the rook, which has to move up one place to
    // make room.
    const int want[] = {SQ_E1, SQ_A1, SQ_B8, SQ_H1, 0};
    for (int i = 0; i < 5; i++) EXPECT_EQ(pos.piece_list[WHITE][i], want[i]) << i;
    EXPECT_EQ(undo.promo_pawn_index, before.square_index[SQ_B7]);
    unmake_move(pos, m, undo);
    EXPECT_TRUE(same_bytes(before, pos));
}

TEST_F(Board, NullMove) {
    Position& pos = set_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 7 1");
    static Position before;
    before = pos;
    NullMoveUndo saved;
    make_null_move(pos, saved);
    EXPECT_EQ(pos.turn, BLACK);
    EXPECT_EQ(pos.ep_square, 0);
    EXPECT_EQ(pos.ply_clock, 0);
    // Only the turn and the en-passant part of the key change. The latter was in the key because
    // the pawn on e5 could take on d6.
    EXPECT_EQ(pos.key, before.key ^ Random64[RANDOM_TURN] ^ ep_key(SQ_D6));
    EXPECT_EQ(pos.key, compute_key(pos));
    EXPECT_EQ(pos.pawn_key, before.pawn_key);
    EXPECT_EQ(pos.history_size, before.history_size + 1);
    unmake_null_move(pos, saved);
    EXPECT_TRUE(same_bytes(before, pos));
}

TEST_F(Board, TrimKeyHistory) {
    Position& pos = set_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    for (int i = 0; i < 10; i++) pos.key_history[i] = uint64_t(i + 1);
    pos.history_size = 10;
    pos.ply_clock = 10;
    trim_key_history(pos, 4);
    EXPECT_EQ(pos.history_size, 4);
    EXPECT_EQ(pos.ply_clock, 4);
    // The latest keys are kept and moved to the front: of 1 to 10 the last four are 7, 8, 9 and
    // 10, hence i + 7.
    for (int i = 0; i < 4; i++) EXPECT_EQ(pos.key_history[i], uint64_t(i + 7));
}

}  // namespace

namespace {

// Returns standard output only. The shell splits args into words, so a FEN meant as one argument
// needs its own quotes.
std::string run_tool(const std::string& args) {
    std::string command = std::string(VORMASK_TOOLS_PATH) + " " + args + " 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    std::string text;
    if (!out) return text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
    pclose(out);
    return text;
}

// The key command, with the FEN as one argument or as its fields.
TEST(KeyTool, PrintsTheBookKey) {
    EXPECT_EQ(run_tool("key 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'"),
              "463b96181691fc9c\n");
    EXPECT_EQ(run_tool("key rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"),
              "22a48b5a8e47ff78\n");
    // Without a black king the FEN is refused, and nothing may appear on standard output.
    EXPECT_EQ(run_tool("key 8/8/8/8/8/8/8/4K3 w - - 0 1"), "");
}

}  // namespace
