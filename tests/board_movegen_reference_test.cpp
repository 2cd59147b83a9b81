// The engine's legal move lists against the tests' own reference generator,
// node by node over small perft trees, with make and unmake round trips on
// every move the engine generates.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "board/movegen.h"
#include "board_test_support.h"

namespace {

// For each line of perft.epd, the test sets up one position and has compare_tree walk its moves
// three plies deep. The recursion plays moves on that single Position and appends them to one
// shared text line, so both must be restored before the next sibling move. After a failure neither
// is restored, and every level returns at once.
class BoardWithGenerator : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { init_board_for_tests(); }
};

// Returns the number of leaves; stops at the first difference.
uint64_t compare_tree(Position& pos, int depth, std::string& line) {
    MoveList list;
    gen_legal_moves(list, pos);
    // Multisets ignore the order of the moves but keep duplicates, so a move generated twice is a
    // difference.
    std::multiset<Move> engine(list.move, list.move + list.count);
    std::vector<Move> reference_moves = reference_legal_moves(pos);
    std::multiset<Move> reference(reference_moves.begin(), reference_moves.end());
    if (engine != reference) {
        std::string missing, extra;
        for (Move m : reference)
            if (!engine.count(m)) missing += " " + move_text(m);
        for (Move m : engine)
            if (!reference.count(m)) extra += " " + move_text(m);
        ADD_FAILURE() << "after" << line << ": missing" << missing << ", extra" << extra;
        return 0;
    }
    // Leaf moves are counted, not made; depth must start at 1 or more.
    if (depth == 1) return uint64_t(list.count);
    uint64_t nodes = 0;
    // One snapshot per remaining depth, so deeper calls leave the caller's intact; depth must stay
    // below 8.
    static Position before[8];
    for (int i = 0; i < list.count; i++) {
        Move m = list.move[i];
        before[depth] = pos;
        MoveUndo undo;
        make_move(pos, m, undo);
        size_t mark = line.size();
        line += " " + move_text(m);
        if (!position_is_ok(pos)) {
            ADD_FAILURE() << "incremental fields differ after" << line;
            return 0;
        }
        nodes += compare_tree(pos, depth - 1, line);
        if (::testing::Test::HasFailure()) return 0;
        unmake_move(pos, m, undo);
        // Bytes from key_history onwards are not compared.
        if (std::memcmp(&before[depth], &pos, offsetof(Position, key_history)) != 0) {
            ADD_FAILURE() << "unmake differs after" << line;
            return 0;
        }
        line.resize(mark);
    }
    return nodes;
}

TEST_F(BoardWithGenerator, LegalListsMatchTheReference) {
    int checked = 0;
    for (const std::string& text : read_data_lines("perft.epd")) {
        std::string fen = text.substr(0, text.find(';'));
        static Position pos;
        ASSERT_EQ(set_position_from_fen(pos, fen.c_str()), nullptr) << fen;
        std::string line = fen + ":";
        compare_tree(pos, 3, line);
        if (HasFailure()) return;
        checked++;
    }
    // Guards against passing on a nearly empty data file.
    EXPECT_GE(checked, 35);
}

}  // namespace
