// The driver's pure helpers: the mate display, the move text of a line, the
// stable root sort and the aspiration window.

#include <gtest/gtest.h>

#include <string>

#include "board_test_support.h"
#include "search/driver.h"
#include "search/report.h"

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

}  // namespace
