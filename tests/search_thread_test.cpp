// The per-thread record: the go reset, the timer and the poll.

#include <climits>

#include "eval/params.h"
#include "platform/platform.h"
#include "search_test_support.h"

namespace {

TEST(SearchThreadClock, ElapsedAndNodesPerSecond) {
    search_test_setup();
    SearchThread& st = search_threads[TEST_THREAD];
    struct Case {
        double started_ago;  // seconds before now; negative: a clock that stepped back
        uint64_t nodes;
        double elapsed_min, elapsed_max, nps_min, nps_max;
    } cases[] = {
        {2.0, 1000, 2.0, 3.0, 300, 500},
        {0.5, 1000, 0.5, 0.9, 1100, 2000},  // under a second too: the rate so far
        {-100.0, 1000, 0.0, 0.0, 0, 0},     // never a negative time
    };
    for (const Case& c : cases) {
        start_thread_timer(TEST_THREAD);
        st.timer_start_real -= c.started_ago;
        st.nodes.store(c.nodes);
        update_thread_time(TEST_THREAD);
        EXPECT_GE(st.elapsed, c.elapsed_min) << c.started_ago;
        EXPECT_LE(st.elapsed, c.elapsed_max) << c.started_ago;
        EXPECT_GE(st.nps.load(), c.nps_min) << c.started_ago;
        EXPECT_LE(st.nps.load(), c.nps_max) << c.started_ago;
    }
    // A stopped timer keeps what it had accumulated (nothing, once cleared).
    st.timer_running = false;
    update_thread_time(TEST_THREAD);
    EXPECT_EQ(st.elapsed, 0.0);
}

TEST(SearchThreadPoll, WorkerAbortsWithinOneInterval) {
    search_test_setup();
    SearchThread& st = search_threads[TEST_THREAD];
    search_thread_reset(TEST_THREAD);
    EXPECT_EQ(st.poll_countdown, POLL_INTERVAL);
    EXPECT_FALSE(st.aborted);
    int polls = 0;
    for (; polls < 3 * POLL_INTERVAL && !st.aborted; polls++) poll(TEST_THREAD);
    EXPECT_FALSE(st.aborted);  // no stop request: never
    st.stop_request.store(true);
    polls = 0;
    while (!st.aborted && polls <= POLL_INTERVAL) {
        poll(TEST_THREAD);
        polls++;
    }
    EXPECT_TRUE(st.aborted);
    EXPECT_LE(polls, POLL_INTERVAL);
    search_thread_reset(TEST_THREAD);
    EXPECT_FALSE(st.aborted);
    EXPECT_FALSE(st.stop_request.load());
    st.poll_countdown = INT_MAX;
}

TEST(SearchThreadReset, ClearsCountersFlagsTheCurrentAndTheFirstLine) {
    search_test_setup();
    SearchThread& st = search_threads[TEST_THREAD];
    st.pv_index = 2;
    st.best_lines[2].move = 123;
    st.best_lines[2].depth = 9;
    st.best_lines[2].pv[0] = 123;
    st.best_lines[0].move = 77;
    st.best_lines[0].pv[0] = 77;
    st.best_lines[1].move = 66;
    st.nodes.store(55);
    st.bad_1 = st.easy = st.stop_now = st.abortable = true;
    st.finished.store(true);
    search_thread_reset(TEST_THREAD);
    EXPECT_EQ(st.best_lines[2].move, 0);
    EXPECT_EQ(st.best_lines[2].depth, 0);
    EXPECT_EQ(st.best_lines[2].pv[0], 0);
    // The first line too, so that a root without moves has no stale move;
    // the other lines are left as they are.
    EXPECT_EQ(st.best_lines[0].move, 0);
    EXPECT_EQ(st.best_lines[0].pv[0], 0);
    EXPECT_EQ(st.best_lines[1].move, 66);
    EXPECT_EQ(st.nodes.load(), 0u);
    EXPECT_FALSE(st.bad_1 || st.easy || st.stop_now || st.abortable || st.finished.load());
    st.pv_index = 0;
    // The ordering tables start empty with every success rate at 1/1.
    st.killers[5][1] = 9;
    st.history[100] = 50;
    st.history_hits[100] = 7;
    clear_ordering_tables(TEST_THREAD);
    EXPECT_EQ(st.killers[5][1], 0);
    EXPECT_EQ(st.history[100], 0);
    EXPECT_EQ(st.history_hits[100], 1);
    EXPECT_EQ(st.history_total[767], 1);
}

}  // namespace
