// The driver's pure helpers: the mate display, the move text of a line, the
// stable root sort and the aspiration window; and where its first pass may
// be cut short.

#include <gtest/gtest.h>

#include <string>

#include "board/movegen.h"
#include "board_test_support.h"
#include "eval/params.h"
#include "search/driver.h"
#include "search/report.h"
#include "search/thread.h"
#include "search/threads.h"
#include "search/trans.h"
#include "test_support.h"

namespace {

TEST(Driver, MateDisplayCountsMovesNotPlies) {
    struct Case {
        int value, mate;
    } cases[] = {
        {30000 - 1, 1},  {30000 - 3, 2},  {30000 - 4, 2}, {29745, 128}, {29744, 0}, {0, 0},
        {4 - 30000, -2}, {2 - 30000, -1}, {-29745, -127}, {-29744, 0},  {-1500, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(mate_in_moves(c.value), c.mate) << c.value;
}

TEST(Driver, LineTextHoldsOnlyWholeMoves) {
    init_board_for_tests();
    Move pv[MAX_PV];
    for (int i = 0; i < 200; i++) pv[i] = Move((12 << 6) | 28);  // e2e4
    pv[200] = 0;
    char text[PV_TEXT_SIZE];
    pv_to_text(pv, text, PV_TEXT_SIZE);
    std::string s = text;
    EXPECT_LT(s.size(), size_t(PV_TEXT_SIZE));
    EXPECT_EQ(s.size() % 5, 4u);  // "e2e4" and then " e2e4" each time
    EXPECT_EQ(s.substr(0, 9), "e2e4 e2e4");

    pv[2] = MOVE_NULL;  // a null move ends the shown line
    pv_to_text(pv, text, PV_TEXT_SIZE);
    EXPECT_STREQ(text, "e2e4 e2e4");
    pv[0] = 0;
    pv_to_text(pv, text, PV_TEXT_SIZE);
    EXPECT_STREQ(text, "");
}

TEST(Driver, RootSortIsStableAndDescending) {
    MoveList list;
    const int values[] = {5, -3, 9, 5, 9, -32767, 0, 5};
    list.count = 8;
    for (int i = 0; i < list.count; i++) {
        list.move[i] = Move(i + 1);
        list.value[i] = int16_t(values[i]);
    }
    sort_root_moves(list);
    const int expected_moves[] = {3, 5, 1, 4, 8, 7, 2, 6};
    for (int i = 0; i < list.count; i++) EXPECT_EQ(list.move[i], expected_moves[i]) << i;
    for (int i = 1; i < list.count; i++) EXPECT_GE(list.value[i - 1], list.value[i]);
}

TEST(Driver, AspirationWindow) {
    struct Case {
        int depth, last, alpha, beta;
    } cases[] = {
        {1, 50, -30000, 30000}, {2, -70, -30000, 30000}, {3, 50, 30, 70},
        {7, -200, -220, -180},  {3, 0, -1, 1},
    };
    for (const Case& c : cases) {
        int alpha, beta;
        aspiration_window(c.depth, c.last, alpha, beta);
        EXPECT_EQ(alpha, c.alpha) << c.depth << " " << c.last;
        EXPECT_EQ(beta, c.beta) << c.depth << " " << c.last;
    }
}

// The master's first pass: "stop", and the hard limit of a search that may
// end by itself, end it at once; the best move is then the first root move,
// or the best of those already searched. The other rules wait for the end of
// the pass. One thread, and the master polls at its first node below the root.
TEST(DriverFirstPass, StopAndTheHardLimitEndItAtOnce) {
    init_board_for_tests();
    capture_stdout([] { trans_resize(8); });
    const int threads = thread_count;
    bool* const quiet[] = {&params.use_event,         &params.display_best,     &params.display_depth_start,
                           &params.display_depth_end, &params.display_currmove, &params.display_stats};
    bool saved[6];
    for (int i = 0; i < 6; i++) {
        saved[i] = *quiet[i];
        *quiet[i] = false;  // no input read, only the best move printed
    }
    thread_count = 1;
    const char* const fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 3 9";
    Position pos;
    ASSERT_EQ(set_position_from_fen(pos, fen), nullptr);
    struct Case {
        const char* what;
        bool stop;
        double limit_1, limit_2;  // seconds; below 0: no time limit
        bool infinite;
        bool cut;  // the first pass ends at the first poll
    } cases[] = {
        {"stop", true, -1, -1, false, true},
        {"stop while pondering", true, -1, -1, true, true},
        {"hard limit", false, 100, 0, false, true},
        {"hard limit while pondering", false, 100, 0, true, false},
        {"normal budget only", false, 0, 100, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        trans_clear();
        for (int i = 0; i < MAX_SEARCH_THREADS; i++) {
            search_threads[i].pv_index = 0;
            search_thread_reset(i);
        }
        search_limits.depth_limited = true;
        search_limits.depth_limit = 1;
        search_limits.time_limited = c.limit_2 >= 0;
        search_limits.time_limit_1 = c.limit_1;
        search_limits.time_limit_2 = c.limit_2;
        search_limits.searchmoves_given = false;
        search_limits.infinite.store(c.infinite);
        SearchThread& master = search_threads[0];
        master.stop_request.store(c.stop);
        master.poll_countdown = 1;
        std::string out = capture_stdout([&] {
            start_search(pos, 1);
            print_bestmove();
        });
        const BestLine& line = search_result();
        EXPECT_EQ(master.aborted, c.cut);
        EXPECT_EQ(line.depth, c.cut ? 0 : 1);
        // Cut before any root move had its value: the first of the list.
        if (c.cut) {
            EXPECT_EQ(line.move, master.root_moves.move[0]);
        }
        MoveList legal;
        gen_legal_moves(legal, pos);
        EXPECT_TRUE(list_contains(legal, Move(line.move)));
        char text[8];
        move_to_text(Move(line.move), text, sizeof text);
        EXPECT_NE(out.find(std::string("bestmove ") + text + (c.cut ? "\n" : "")), std::string::npos) << out;
    }
    search_limits.infinite.store(false);
    search_limits.depth_limited = search_limits.time_limited = false;
    for (int i = 0; i < MAX_SEARCH_THREADS; i++) search_thread_reset(i);
    for (int i = 0; i < 6; i++) *quiet[i] = saved[i];
    thread_count = threads;
}

}  // namespace
