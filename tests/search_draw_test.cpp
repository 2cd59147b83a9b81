// Draws by rule, the small-ending recognizers and the cornered bare king.

#include "board/make_move.h"
#include "search/draw.h"
#include "search_test_support.h"

namespace {

TEST(KpkDraw, OrientedCases) {
    search_test_setup();
    struct Case {
        int pawn, attacker, defender;
        bool defender_to_move, draw;
    } cases[] = {
        {SQ_A7, SQ_C7, SQ_A8, false, true},  // rank 7, attacker to move: the rook-pawn rule
        {SQ_D5, SQ_H1, SQ_D6, true, true},   // defender in front, pawn on rank 5
        {SQ_D7, SQ_C6, SQ_D8, false, true},  // rank 7, attacker to move from behind
        {SQ_D7, SQ_C6, SQ_D8, true, false},
        {SQ_D7, SQ_A1, SQ_D8, true, true},
        {SQ_D4, SQ_A1, SQ_D6, false, true},   // two squares in front, rank 4
        {SQ_D6, SQ_C6, SQ_D8, false, false},  // rank 6, king beside, attacker to move
        {SQ_D6, SQ_C6, SQ_D8, true, true},
        {SQ_D6, SQ_B1, SQ_D8, false, true},
        {SQ_D4, SQ_C4, SQ_C6, false, true},  // opposition in front of the attacker
        {SQ_D4, SQ_C4, SQ_C6, true, false},
        {SQ_A4, SQ_A3, SQ_C5, false, true},  // rook pawn, defender on the c-file ahead
        {SQ_A2, SQ_A1, SQ_C4, true, true},
        {SQ_A2, SQ_A1, SQ_C3, true, false},  // a pawn on rank 2 counts as on rank 3
        {SQ_A2, SQ_A1, SQ_C2, true, false},
        {SQ_A4, SQ_B6, SQ_H1, true, false},
        {SQ_A5, SQ_H1, SQ_B7, true, true},  // next to the corner
    };
    for (const Case& c : cases)
        EXPECT_EQ(kpk_draw(c.pawn, c.attacker, c.defender, c.defender_to_move), c.draw)
            << c.pawn << " " << c.attacker << " " << c.defender << " " << c.defender_to_move;
}

TEST(KbpkDraw, WrongBishop) {
    search_test_setup();
    EXPECT_TRUE(kbpk_draw(SQ_A5, SQ_A1, SQ_B8));   // a1 is dark, a8 light
    EXPECT_FALSE(kbpk_draw(SQ_A5, SQ_B1, SQ_B8));  // light bishop covers a8
    EXPECT_FALSE(kbpk_draw(SQ_A5, SQ_A1, SQ_C6));  // king too far
    EXPECT_FALSE(kbpk_draw(SQ_B5, SQ_A1, SQ_B8));  // not a rook pawn
}

TEST(DrawByRule, FiftyMovesAndRepetition) {
    search_test_setup();
    EXPECT_TRUE(draw_by_rule(position_from("4k3/8/8/8/8/8/8/R3K3 w - - 101 80")));
    EXPECT_TRUE(draw_by_rule(position_from("4k3/8/8/8/8/8/8/R3K3 w - - 100 80")));
    EXPECT_FALSE(draw_by_rule(position_from("4k3/8/8/8/8/8/8/R3K3 w - - 99 80")));
    // Mated with the clock at 100: the mate stands.
    EXPECT_FALSE(draw_by_rule(position_from("R3k3/8/4K3/8/8/8/8/8 b - - 100 80")));
    EXPECT_TRUE(draw_by_rule(position_from("R3k3/8/4K3/8/8/8/8/8 b - - 101 80")));

    Position pos = position_from("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const uint64_t start = pos.key;
    const char* moves[] = {"a1a2", "e8d8", "a2a1", "d8e8"};
    MoveUndo undo[4];
    for (int i = 0; i < 4; i++) {
        EXPECT_FALSE(draw_by_rule(pos)) << i;
        make_move(pos, move_from_text(moves[i], pos), undo[i]);
    }
    EXPECT_EQ(pos.key, start);
    EXPECT_TRUE(draw_by_rule(pos));
    pos.ply_clock = 3;  // the earlier position lies beyond the reversible moves
    EXPECT_FALSE(draw_by_rule(pos));
}

TEST(Recognizer, MaterialConfigurations) {
    search_test_setup();
    struct Case {
        const char* fen;
        bool draw;
    } cases[] = {
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", true},
        {"8/8/8/4k3/8/8/8/2B1K3 w - - 0 1", true},
        {"8/8/8/4k3/8/8/8/1n2K3 b - - 0 1", true},
        {"k7/P1K5/8/8/8/8/8/8 w - - 0 1", true},   // KP v K, rook pawn, king in the corner
        {"8/8/3k4/8/3P4/8/8/7K w - - 0 1", true},  // defender two squares in front
        {"8/8/3k4/8/3P4/8/8/7K b - - 0 1", true},
        {"8/8/8/8/3p4/8/3K4/7k b - - 0 1", true},  // the same for Black's pawn
        {"8/8/8/8/8/8/4P3/k3K3 w - - 0 1", false},
        {"8/8/8/8/8/8/4p3/K3k3 b - - 0 1", false},
        {"8/8/8/3bk3/8/8/8/4KB2 w - - 0 1", true},    // bishops on light squares
        {"8/8/8/2b1k3/8/8/8/4KB2 w - - 0 1", false},  // opposite colours
        {"6k1/8/7P/8/8/8/8/4KB2 w - - 0 1", true},    // h-pawn, light bishop: never covers h8
        {"6k1/8/7P/8/8/8/8/4K1B1 w - - 0 1", false},
        {"4k2b/8/8/8/8/7p/8/6K1 b - - 0 1", true},  // Black's h-pawn, dark bishop: never covers h1
        {"4k1b1/8/8/8/8/7p/8/6K1 b - - 0 1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(recognize_draw(position_from(c.fen), TEST_THREAD), c.draw) << c.fen;
}

TEST(CorneredKing, StalemateOfABareKing) {
    search_test_setup();
    struct Case {
        const char* fen;
        bool stalemate;
    } cases[] = {
        {"7k/5Q2/8/8/8/8/8/K7 b - - 0 1", true},   {"7k/5Q2/8/8/8/8/7p/K7 b - - 0 1", false},  // a pawn
        {"6k1/4Q3/8/8/8/8/8/K7 b - - 0 1", false},  // not in a corner
        {"7k/8/5Q2/8/8/8/8/K7 b - - 0 1", false},   // g8 free
        {"6Rk/8/6K1/8/8/8/8/8 b - - 0 1", false},   // can take the rook
        {"6Rk/5K2/8/8/8/8/8/8 b - - 0 1", false},   // the rook is defended, but h7 is free
        {"k7/2K5/1Q6/8/8/8/8/8 b - - 0 1", true},   // a7, b7 and b8 all covered
    };
    for (const Case& c : cases)
        EXPECT_EQ(cornered_king_stalemate(position_from(c.fen), BLACK), c.stalemate) << c.fen;
}

}  // namespace
