// Move ordering: the staged picker against a reference list of legal
// moves, the stage order of captures, killers and promotions, and the
// killer and history updates.

#include <algorithm>
#include <set>

#include "search/sort.h"
#include "search_test_support.h"

namespace {

class SortTest : public testing::Test {
   protected:
    void SetUp() override { search_test_setup(); }

    // Every move the picker hands out, in order.
    std::vector<std::string> picked(const char* fen, const char* trans = nullptr, int height = 3) {
        pos_ = position_from(fen);
        CheckInfo checks;
        compute_check_info(checks, pos_);
        SortState sort;
        const int trans_move = trans ? move_from_text(trans, pos_) : 0;
        sort_init(sort, pos_, checks, 5, height, trans_move, TEST_THREAD);
        std::vector<std::string> out;
        while (Move move = next_move(sort, TEST_THREAD)) {
            out.push_back(move_text(move));
            if (out.size() > 300) break;
        }
        return out;
    }

    // The picked moves are exactly the legal moves, each once.
    void expect_all_legal_once(const std::vector<std::string>& moves) {
        std::multiset<std::string> got(moves.begin(), moves.end()), want;
        for (Move m : reference_legal_moves(pos_)) want.insert(move_text(m));
        EXPECT_EQ(got, want);
    }

    static int index_of(const std::vector<std::string>& moves, const char* text) {
        auto it = std::find(moves.begin(), moves.end(), text);
        return it == moves.end() ? -1 : int(it - moves.begin());
    }

    Position pos_;
};

// Pawn takes queen, knight takes queen, pawn takes rook; the queen's capture
// of a pawn defended by a pawn loses material.
const char* const CAPTURES = "4k3/6p1/7p/1r1q4/2P2N2/8/7Q/4K3 w - - 0 1";

TEST_F(SortTest, CapturesByVictimThenAttackerBadCapturesLast) {
    const auto moves = picked(CAPTURES);
    expect_all_legal_once(moves);
    ASSERT_GE(moves.size(), 4u);
    EXPECT_EQ(moves[0], "c4d5");
    EXPECT_EQ(moves[1], "f4d5");
    EXPECT_EQ(moves[2], "c4b5");
    EXPECT_EQ(moves.back(), "h2h6");
}

TEST_F(SortTest, TranspositionMoveFirstAndOnlyOnce) {
    const auto moves = picked(CAPTURES, "c4b5");
    expect_all_legal_once(moves);
    EXPECT_EQ(moves[0], "c4b5");
    EXPECT_EQ(moves[1], "c4d5");
    // A quiet transposition move goes before the captures.
    const auto quiet_first = picked(CAPTURES, "e1f2");
    expect_all_legal_once(quiet_first);
    EXPECT_EQ(quiet_first[0], "e1f2");
}

TEST_F(SortTest, IllegalTranspositionMoveIsNeverReturned) {
    for (const char* trans : {"e1e3", "e1d2", "h2h8", "c4c6", "e1g1", "a1a2"}) {
        const auto moves = picked(CAPTURES, trans);
        expect_all_legal_once(moves);
        EXPECT_EQ(moves[0], "c4d5") << trans;
    }
}

TEST_F(SortTest, KillersAfterGoodCapturesWhenQuietAndLegal) {
    pos_ = position_from(CAPTURES);
    SearchThread& st = search_threads[TEST_THREAD];
    struct Case {
        const char* killer1;
        const char* killer2;
        const char* trans;
        std::vector<std::string> after_captures;  // the moves right after c4b5
    } cases[] = {
        {"e1f2", "h2g1", nullptr, {"e1f2", "h2g1"}}, {"e1d2", "h2g1", nullptr, {"h2g1"}},  // into check
        {"c4d5", "h2g1", nullptr, {"h2g1"}},  // a capture is no killer
        {"e1e3", "e1f1", nullptr, {"e1f1"}},  // impossible king step skipped
        {"f4g6", "e1e2", "f4g6", {"e1e2"}},   // the transposition move is not repeated
        {"h2h7", "e1f2", nullptr, {"e1f2"}},  // a queen move through a man
    };
    for (const Case& c : cases) {
        st.killers[3][0] = move_from_text(c.killer1, pos_);
        st.killers[3][1] = move_from_text(c.killer2, pos_);
        const auto moves = picked(CAPTURES, c.trans);
        expect_all_legal_once(moves);
        int start = index_of(moves, "c4b5") + 1;
        for (size_t i = 0; i < c.after_captures.size(); i++)
            EXPECT_EQ(moves[start + i], c.after_captures[i]) << c.killer1 << " " << c.killer2;
    }
}

TEST_F(SortTest, QuietMovesByHistory) {
    pos_ = position_from(CAPTURES);
    SearchThread& st = search_threads[TEST_THREAD];
    const Move king = move_from_text("e1f1", pos_);
    const Move queen = move_from_text("h2g3", pos_);
    st.history[history_index(king, pos_)] = 50;
    st.history[history_index(queen, pos_)] = 60;
    const auto moves = picked(CAPTURES);
    int start = index_of(moves, "c4b5") + 1;
    EXPECT_EQ(moves[start], "h2g3");
    EXPECT_EQ(moves[start + 1], "e1f1");
}

// The quiet moves come out in the order of a stable sort by history, ties
// in generation order, whatever the history holds; many values are equal
// here. The picker orders them one at a time, so this is its oracle.
TEST_F(SortTest, QuietMovesInStableHistoryOrder) {
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    SearchThread& st = search_threads[TEST_THREAD];
    for (int round = 0; round < 4; round++) {
        for (int i = 0; i < HISTORY_SIZE; i++)
            st.history[i] = uint16_t((i * 7 + round * 13) % (3 + 2 * round));
        const auto moves = picked(fen);
        MoveList quiet;
        quiet.count = 0;
        gen_quiet_moves(quiet, pos_);
        gen_castling(quiet, pos_);
        for (int i = 0; i < quiet.count; i++)
            quiet.value[i] = int16_t(st.history[history_index(quiet.move[i], pos_)]);
        sort_list(quiet);
        std::vector<std::string> expected;
        for (int i = 0; i < quiet.count; i++)
            if (is_legal(pos_, quiet.move[i])) expected.push_back(move_text(quiet.move[i]));
        std::vector<std::string> got;
        for (const std::string& m : moves)
            if (std::find(expected.begin(), expected.end(), m) != expected.end()) got.push_back(m);
        EXPECT_EQ(got, expected) << round;
    }
}

TEST_F(SortTest, PromotionsGoodOrDeferred) {
    // Promotion square attacked by the rook and not defended: every
    // promotion is deferred, the queen first.
    auto moves = picked("7r/P7/8/4k3/8/8/8/K7 w - - 0 1");
    expect_all_legal_once(moves);
    ASSERT_GE(moves.size(), 4u);
    std::vector<std::string> tail(moves.end() - 4, moves.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"a7a8q", "a7a8r", "a7a8b", "a7a8n"}));
    // Promotion square free: the queen promotion first, under-promotions last.
    moves = picked("8/P6r/8/4k3/8/8/8/K7 w - - 0 1");
    expect_all_legal_once(moves);
    EXPECT_EQ(moves[0], "a7a8q");
    tail.assign(moves.end() - 3, moves.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"a7a8r", "a7a8b", "a7a8n"}));
}

TEST_F(SortTest, InCheckEveryEvasionInOneSortedList) {
    // The rook on e3 checks; the queen can take it or block on e2.
    const char* fen = "6k1/8/8/8/8/4r3/3Q4/4K3 w - - 0 1";
    pos_ = position_from(fen);
    search_threads[TEST_THREAD].killers[3][0] = move_from_text("e1f2", pos_);
    const auto moves = picked(fen, "e1d1");
    expect_all_legal_once(moves);
    ASSERT_EQ(moves.size(), 5u);
    EXPECT_EQ(moves[0], "e1d1");  // transposition move
    EXPECT_EQ(moves[1], "d2e3");  // good capture
    EXPECT_EQ(moves[2], "e1f2");  // killer
}

TEST_F(SortTest, HistoryHalvesWhenAnEntryOverflows) {
    pos_ = position_from(CAPTURES);
    SearchThread& st = search_threads[TEST_THREAD];
    const Move move = move_from_text("e1d2", pos_);
    const Move other = move_from_text("h2g1", pos_);
    const int index = history_index(move, pos_);
    st.history[index] = 16000;
    st.history[history_index(other, pos_)] = 3;
    history_good(move, pos_, 20, 3, TEST_THREAD);
    EXPECT_EQ(st.history[index], 8200);
    EXPECT_EQ(st.history[history_index(other, pos_)], 2);
    // Below the limit nothing is halved.
    history_good(move, pos_, 3, 3, TEST_THREAD);
    EXPECT_EQ(st.history[index], 8209);
    EXPECT_EQ(st.history[history_index(other, pos_)], 2);
}

TEST_F(SortTest, KillerUpdates) {
    pos_ = position_from(CAPTURES);
    SearchThread& st = search_threads[TEST_THREAD];
    const Move a = move_from_text("e1d2", pos_), b = move_from_text("h2g1", pos_);
    history_good(a, pos_, 1, 7, TEST_THREAD);
    EXPECT_EQ(st.killers[7][0], a);
    EXPECT_EQ(st.killers[7][1], 0);
    history_good(b, pos_, 1, 7, TEST_THREAD);
    EXPECT_EQ(st.killers[7][0], b);
    EXPECT_EQ(st.killers[7][1], a);
    history_good(b, pos_, 1, 7, TEST_THREAD);  // already first: unchanged
    EXPECT_EQ(st.killers[7][0], b);
    EXPECT_EQ(st.killers[7][1], a);
    history_good(a, pos_, 1, 7, TEST_THREAD);  // the second killer swaps places
    EXPECT_EQ(st.killers[7][0], a);
    EXPECT_EQ(st.killers[7][1], b);
}

TEST_F(SortTest, SuccessRatesAndTheirHalving) {
    pos_ = position_from(CAPTURES);
    SearchThread& st = search_threads[TEST_THREAD];
    const Move tried = move_from_text("e1d2", pos_), capture = move_from_text("c4d5", pos_);
    const Move best = move_from_text("h2g1", pos_);
    const Move played[2] = {tried, capture};
    history_stats_update(best, played, 2, pos_, TEST_THREAD);
    const int ti = history_index(tried, pos_), bi = history_index(best, pos_);
    EXPECT_EQ(st.history_hits[ti], 1);
    EXPECT_EQ(st.history_total[ti], 2);
    EXPECT_EQ(st.history_hits[bi], 2);
    EXPECT_EQ(st.history_total[bi], 2);
    EXPECT_EQ(st.history_total[history_index(capture, pos_)], 1);  // captures are not counted
    st.history_hits[ti] = 100;
    st.history_total[ti] = 16383;
    st.history_hits[bi] = 16382;
    st.history_total[bi] = 16383;
    history_stats_update(best, played, 1, pos_, TEST_THREAD);
    EXPECT_EQ(st.history_hits[ti], 50);
    EXPECT_EQ(st.history_total[ti], 8192);
    EXPECT_EQ(st.history_hits[bi], 8192);
    EXPECT_EQ(st.history_total[bi], 8192);
}

TEST_F(SortTest, QuietMovesStartAtFullSuccessRate) {
    pos_ = position_from(CAPTURES);
    CheckInfo checks;
    compute_check_info(checks, pos_);
    SortState sort;
    sort_init(sort, pos_, checks, 5, 3, 0, TEST_THREAD);
    while (next_move(sort, TEST_THREAD)) EXPECT_EQ(sort.hist_rate, HIST_RATE_ONE);
}

TEST(OrderValues, CapturesPromotionsKillersHistory) {
    search_test_setup();
    Position pos = position_from(CAPTURES);
    SearchThread& st = search_threads[TEST_THREAD];
    st.killers[2][0] = move_from_text("e1d2", pos);
    st.killers[2][1] = move_from_text("e1f1", pos);
    st.history[history_index(move_from_text("h2g1", pos), pos)] = 77;
    struct Case {
        const char* move;
        int value;
    } cases[] = {
        {"c4d5", 4029}, {"f4d5", 4028}, {"c4b5", 4023},       {"h2h6", 1 - 28000},
        {"e1d2", 4},    {"e1f1", 3},    {"h2g1", 77 - 24000}, {"e1d1", -24000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(move_order_value(move_from_text(c.move, pos), pos, 0, 2, TEST_THREAD), c.value) << c.move;
    EXPECT_EQ(move_order_value(move_from_text("h2h6", pos), pos, move_from_text("h2h6", pos), 2, TEST_THREAD),
              32766);
    // En passant, and under-promotions whatever they capture.
    Position ep = position_from("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(capture_order_value(move_from_text("e5d6", ep), ep), 4005);
    Position promo = position_from("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(capture_order_value(move_from_text("a7b8n", promo), promo), (1 * 6 + 5) - 28000);
    EXPECT_EQ(capture_order_value(move_from_text("a7b8q", promo), promo), (1 * 6 + 5) + 4000);
    EXPECT_EQ(mvv_lva(move_from_text("a7a8q", promo), promo), -1);
    EXPECT_EQ(mvv_lva(move_from_text("a7a8n", promo), promo), -4);
}

}  // namespace
