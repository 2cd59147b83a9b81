#pragma once
// Set-up shared by the search tests: board tables, a small table, and a
// search thread that never polls the input (thread 1, a worker, whose poll
// only looks at its stop request).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/position.h"
#include "board_test_support.h"
#include "eval/evaluate.h"
#include "eval/pst.h"
#include "search/thread.h"
#include "search/trans.h"
#include "test_support.h"

constexpr int TEST_THREAD = 1;

inline void search_test_setup() {
    init_board_for_tests();
    capture_stdout([] { trans_resize(8); });
    search_thread_reset(TEST_THREAD);
    clear_ordering_tables(TEST_THREAD);
    SearchThread& st = search_threads[TEST_THREAD];
    st.poll_countdown = INT_MAX;
    st.depth = 1;
}

inline Move move_from_text(const char* text, const Position& pos) {
    Move move = text_to_move(text, pos);
    EXPECT_NE(move, 0) << text;
    return move;
}
