// The go handler's reading of its words, its time budget and the working
// copies of the options it keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "board/position.h"
#include "board_test_support.h"
#include "search/report.h"
#include "search/thread.h"
#include "shell/go.h"
#include "shell/options.h"

namespace {

class GoLine : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { init_board_for_tests(); }
    void SetUp() override {
        go_search_depth = 0;
        go_search_time = 0;
        go_ponder = false;
        set_position_from_fen(pos, START_FEN);
    }
    void TearDown() override { SetUp(); }
    Position pos;
    GoCommand go;
};

TEST_F(GoLine, ReadsEveryKeywordAndLeavesTheRestAbsent) {
    struct Case {
        const char* line;
        int wtime, btime, winc, binc, depth, mate, movestogo, movetime;
        bool infinite, ponder;
    } cases[] = {
        {"go wtime 60000 btime 50000 winc 100 binc 200 movestogo 12", 60000, 50000, 100, 200, -1, -1, 12, -1,
         false, false},
        {"go depth 7", -1, -1, -1, -1, 7, -1, -1, -1, false, false},
        {"go mate 3 movetime 2000", -1, -1, -1, -1, -1, 3, -1, 2000, false, false},
        {"go infinite", -1, -1, -1, -1, -1, -1, -1, -1, true, false},
        {"go ponder wtime 1000", 1000, -1, -1, -1, -1, -1, -1, -1, false, true},
        // Non-numbers read as 0, a missing value at the end counts as absent.
        {"go wtime abc depth", 0, -1, -1, -1, -1, -1, -1, -1, false, false},
        // A value word is never read as a keyword; unknown words are skipped;
        // an overdrawn clock reads as an empty one.
        {"go depth infinite foo btime -50", -1, 0, -1, -1, 0, -1, -1, -1, false, false},
        {"go wtime -1 winc -1", 0, -1, -1, -1, -1, -1, -1, -1, false, false},
        {"go nodes 123456789012 depth 4", -1, -1, -1, -1, 4, -1, -1, -1, false, false},
        {"go  \t depth\t5  ", -1, -1, -1, -1, 5, -1, -1, -1, false, false},
        {"go wtime 99999999999999", 2147483647, -1, -1, -1, -1, -1, -1, -1, false, false},
        {"go Depth 3", -1, -1, -1, -1, -1, -1, -1, -1, false, false},
        // Nothing after "go" asks for a search until "stop"; junk does not.
        {"go", -1, -1, -1, -1, -1, -1, -1, -1, true, false},
        {"go \t  ", -1, -1, -1, -1, -1, -1, -1, -1, true, false},
        {"go foo", -1, -1, -1, -1, -1, -1, -1, -1, false, false},
    };
    for (const Case& c : cases) {
        parse_go(c.line, pos, go);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(go.wtime, c.wtime);
        EXPECT_EQ(go.btime, c.btime);
        EXPECT_EQ(go.winc, c.winc);
        EXPECT_EQ(go.binc, c.binc);
        EXPECT_EQ(go.depth, c.depth);
        EXPECT_EQ(go.mate, c.mate);
        EXPECT_EQ(go.movestogo, c.movestogo);
        EXPECT_EQ(go.movetime, c.movetime);
        EXPECT_EQ(go.infinite, c.infinite);
        EXPECT_EQ(go.ponder, c.ponder);
        EXPECT_FALSE(go.searchmoves_given);
    }
}

TEST_F(GoLine, SearchmovesTakesFourOrFiveCharactersPerMove) {
    parse_go("go searchmoves e2e4  d2d4 zz9z9 e7e8q", pos, go);
    ASSERT_TRUE(go.searchmoves_given);
    ASSERT_EQ(go.searchmoves.count, 4);
    EXPECT_EQ(go.searchmoves.move[0], text_to_move("e2e4", pos));
    EXPECT_EQ(go.searchmoves.move[1], text_to_move("d2d4", pos));
    EXPECT_EQ(go.searchmoves.move[2], 0);  // junk reads as no move
    EXPECT_EQ(go.searchmoves.move[3], text_to_move("e7e8q", pos));

    // Nothing after it: an empty list; keywords after the moves still count.
    parse_go("go searchmoves", pos, go);
    EXPECT_TRUE(go.searchmoves_given);
    EXPECT_EQ(go.searchmoves.count, 0);
    parse_go("go searchmoves g1f3 depth 2", pos, go);
    EXPECT_EQ(go.depth, 2);
    EXPECT_EQ(go.searchmoves.move[0], text_to_move("g1f3", pos));

    // More moves than the list holds are dropped.
    std::string many = "go searchmoves";
    for (int i = 0; i < 300; i++) many += " e2e4";
    parse_go(many.c_str(), pos, go);
    EXPECT_EQ(go.searchmoves.count, 256);
}

TEST_F(GoLine, TimeBudget) {
    struct Case {
        const char* line;
        bool white;
        int search_time, search_depth;
        bool ponder;
        bool depth_limited;
        int depth_limit;
        bool time_limited;
        double limit_1, limit_2;
        bool infinite;
    } cases[] = {
        // 56 s usable over 30 moves; the hard limit is half of it.
        {"go wtime 60000", true, 0, 0, false, false, 0, true, 56.0 / 30, 28.0, false},
        {"go wtime 60000", true, 0, 0, true, false, 0, true, 56.0 / 30 * 1.25, 28.0, false},
        // Black's clock when Black is to move; increments add up over the moves to go.
        {"go wtime 1000 btime 21000 winc 0 binc 1000 movestogo 10", false, 0, 0, false, false, 0, true,
         (18.95 + 9) / 10, (18.95 + 9) / 2, false},
        // movestogo 40 and 0 both count as 30.
        {"go wtime 60000 movestogo 40", true, 0, 0, false, false, 0, true, 56.0 / 30, 28.0, false},
        {"go wtime 60000 movestogo 0", true, 0, 0, false, false, 0, true, 56.0 / 30, 28.0, false},
        // A clock inside the fixed margin leaves nothing: the first pass only.
        {"go wtime 5 winc 0", true, 0, 0, false, false, 0, true, 0, 0, false},
        // An overdrawn clock is empty, not absent: the first pass only.
        {"go wtime -50", true, 0, 0, false, false, 0, true, 0, 0, false},
        {"go ponder wtime -1 winc 5", true, 0, 0, true, false, 0, true, 0, 0, true},
        // A fixed move time stops 60 ms early, the normal budget never first.
        {"go movetime 2000", true, 0, 0, false, false, 0, true, 10.0, 1.94, false},
        {"go movetime 50", true, 0, 0, false, false, 0, true, 0.25, 0.025, false},
        {"go movetime 0 wtime 60000", true, 0, 0, false, false, 0, true, 0, 0, false},
        // "Search Time" overrides everything on the line.
        {"go wtime 60000 movetime 100", true, 5, 0, false, false, 0, true, 25.0, 4.94, false},
        // Depth and mate; "Search Depth" overrides both.
        {"go depth 0", true, 0, 0, false, true, 0, false, 0, 0, false},
        {"go mate 3", true, 0, 0, false, true, 5, false, 0, 0, false},
        {"go depth 6 mate 3", true, 0, 0, false, true, 6, false, 0, 0, false},
        {"go depth 3 mate 2", true, 0, 8, false, true, 8, false, 0, 0, false},
        {"go mate 2000000000", true, 0, 0, false, true, 1999, false, 0, 0, false},
        {"go depth -4", true, 0, 0, false, false, 0, false, 0, 0, false},
        {"go infinite depth 3", true, 0, 0, false, true, 3, false, 0, 0, true},
        {"go ponder btime 60000", true, 0, 0, false, false, 0, false, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        go_search_time = c.search_time;
        go_search_depth = c.search_depth;
        go_ponder = c.ponder;
        parse_go(c.line, pos, go);
        GoLimits limits = compute_go_limits(go, c.white);
        EXPECT_EQ(limits.depth_limited, c.depth_limited);
        EXPECT_EQ(limits.depth_limit, c.depth_limit);
        EXPECT_EQ(limits.time_limited, c.time_limited);
        EXPECT_NEAR(limits.time_limit_1, c.limit_1, 1e-9);
        EXPECT_NEAR(limits.time_limit_2, c.limit_2, 1e-9);
        EXPECT_EQ(limits.infinite, c.infinite);
    }
}

// The budget over the whole range of clocks, from bullet to an hour. Under
// 20 s the reserve shrinks with the clock, so that short clocks and their
// increments are spent; from 20 s on the budget is the classic one (5 % and
// one second kept back), pinned by the rows at and above it and by the sweep
// below. The polls come closer together for short budgets.
TEST_F(GoLine, ClockBudgetTable) {
    struct Case {
        int clock, inc, movestogo;  // milliseconds; -1: not given
        bool ponder;
        double limit_1, limit_2;
        int poll_interval;
    } cases[] = {
        {50, -1, -1, false, 0.0005025000, 0.0075375000, 200},
        {50, 5, -1, true, 0.0066697917, 0.0150750000, 200},
        {100, 0, 1, false, 0.0601500000, 0.0601500000, 1203},
        {500, 5, -1, false, 0.0188583333, 0.2828750000, 377},
        {500, 5, -1, true, 0.0235729167, 0.2828750000, 471},
        {1000, 0, -1, false, 0.0290500000, 0.4357500000, 581},
        {1000, 10, -1, false, 0.0387166667, 0.5807500000, 774},
        {1000, 10, -1, true, 0.0483958333, 0.5807500000, 967},
        {2000, 20, -1, true, 0.0980416667, 1.1765000000, 1960},
        {5000, 50, 10, false, 0.4927500000, 2.4637500000, 9855},
        {10000, 100, -1, false, 0.3961666667, 5.9425000000, 7923},
        {10000, 100, -1, true, 0.4952083333, 5.9425000000, 9904},
        {19999, 0, -1, false, 0.5999699500, 8.9995492500, 10000},
        {20000, 0, -1, false, 0.6000000000, 9.0000000000, 10000},
        {20000, 200, 5, true, 4.7000000000, 9.4000000000, 10000},
        {60000, 0, -1, true, 2.3333333333, 28.0000000000, 10000},
        {300000, 3000, 40, false, 12.3666666667, 185.5000000000, 10000},
        {3600000, -1, 1, false, 3419.0000000000, 3419.0000000000, 10000},
        {3600000, 10000, -1, true, 154.5416666667, 1854.5000000000, 10000},
    };
    for (const Case& c : cases) {
        for (bool white : {true, false}) {
            std::string line = std::string("go ") + (white ? "wtime " : "btime ") + std::to_string(c.clock);
            if (c.inc >= 0) line += std::string(white ? " winc " : " binc ") + std::to_string(c.inc);
            if (c.movestogo >= 0) line += " movestogo " + std::to_string(c.movestogo);
            // The other side's clock must not count.
            line += std::string(white ? " btime 7 binc 900000" : " wtime 7 winc 900000");
            SCOPED_TRACE(line + (c.ponder ? " (Ponder on)" : " (Ponder off)"));
            go_ponder = c.ponder;
            parse_go(line.c_str(), pos, go);
            GoLimits limits = compute_go_limits(go, white);
            EXPECT_TRUE(limits.time_limited);
            EXPECT_NEAR(limits.time_limit_1, c.limit_1, 1e-9);
            EXPECT_NEAR(limits.time_limit_2, c.limit_2, 1e-9);
            EXPECT_EQ(limits.poll_interval, c.poll_interval);
        }
    }

    // From 20 s on, exactly the classic budget, bit for bit.
    for (int clock = 20000; clock <= 3600000; clock = clock * 3 / 2 + 7) {
        for (int inc : {-1, 0, 100, 5000}) {
            for (int movestogo : {-1, 1, 12, 45}) {
                for (bool ponder : {false, true}) {
                    go = GoCommand{};
                    go.wtime = clock;
                    go.winc = inc;
                    go.btime = go.binc = go.depth = go.mate = go.movetime = -1;
                    go.movestogo = movestogo;
                    go_ponder = ponder;
                    GoLimits limits = compute_go_limits(go, true);
                    double time = clock / 1000.0, increment = inc < 0 ? 0 : inc / 1000.0;
                    int moves = movestogo >= 1 && movestogo <= 30 ? movestogo : 30;
                    double tmax = 0.95 * time - 1.0;
                    double total = tmax + (moves - 1) * increment;
                    double alloc = total / moves * (ponder ? 1.25 : 1.0);
                    double limit_1 = std::min(alloc, tmax);
                    double limit_2 = std::min(tmax, std::max(limit_1, total / 2));
                    SCOPED_TRACE(std::to_string(clock) + " " + std::to_string(inc) + " " +
                                 std::to_string(movestogo) + (ponder ? " ponder" : ""));
                    EXPECT_EQ(limits.time_limit_1, limit_1);
                    EXPECT_EQ(limits.time_limit_2, limit_2);
                    EXPECT_EQ(limits.poll_interval, POLL_INTERVAL);
                }
            }
        }
    }
}

// Each setoption takes the working copy of the option it names and of no
// other: the table holds "Ponder" true (its default), "Search Depth" 7 and
// "Search Time" 3, stored without side effects, and one setoption at a time
// must move only its own copy.
TEST_F(GoLine, SetoptionTakesOnlyTheWorkingCopyItNames) {
    struct Case {
        const char* line;
        int search_depth, search_time;
        bool ponder;
    } cases[] = {
        {"setoption name Search Depth value 0", 0, 0, false},
        {"setoption name Search Time value 0", 0, 0, false},
        {"setoption name search depth value 7", 7, 0, false},
        {"setoption name SEARCH TIME value 3", 0, 3, false},
        {"setoption name Ponder value true", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        init_options();
        set_option("Search Depth", "7");
        set_option("Search Time", "3");
        handle_setoption(c.line);
        EXPECT_EQ(go_search_depth, c.search_depth);
        EXPECT_EQ(go_search_time, c.search_time);
        EXPECT_EQ(go_ponder, c.ponder);
    }
    init_options();

    // The go limits: a "Search Depth" setoption leaves the ponder factor as
    // it was (off here); a "Ponder" setoption turns it on.
    SetUp();
    handle_setoption("setoption name Search Depth value 0");
    parse_go("go wtime 60000 winc 0", pos, go);
    GoLimits limits = compute_go_limits(go, true);
    EXPECT_FALSE(limits.depth_limited);
    EXPECT_NEAR(limits.time_limit_1, 56.0 / 30, 1e-9);
    handle_setoption("setoption name Ponder value true");
    limits = compute_go_limits(go, true);
    EXPECT_NEAR(limits.time_limit_1, 56.0 / 30 * 1.25, 1e-9);
    init_options();
}

// At start-up the working copies take the table's defaults: "Ponder" is
// announced true, so a clock search plans for pondering before any
// setoption, as after "setoption name Ponder value true".
TEST_F(GoLine, StartUpTakesTheAnnouncedDefaults) {
    go_ponder = false;
    go_search_depth = 5;
    go_search_time = 5;
    init_options();
    init_go_settings();
    EXPECT_TRUE(go_ponder);
    EXPECT_EQ(go_search_depth, 0);
    EXPECT_EQ(go_search_time, 0);
    parse_go("go wtime 60000 btime 60000", pos, go);
    GoLimits fresh = compute_go_limits(go, true);
    handle_setoption("setoption name Ponder value true");
    GoLimits set_true = compute_go_limits(go, true);
    handle_setoption("setoption name Ponder value false");
    GoLimits set_false = compute_go_limits(go, true);
    EXPECT_EQ(fresh.time_limit_1, set_true.time_limit_1);
    EXPECT_EQ(fresh.time_limit_2, set_true.time_limit_2);
    EXPECT_GT(fresh.time_limit_1, set_false.time_limit_1);
    init_options();
}

}  // namespace
