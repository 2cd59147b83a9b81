// The bitbase step of the full-width search, against the stand-in library
// built with the tests: when it probes, and how a library answer becomes
// the node's value.

#include "bitbase/bitbase.h"
#include "platform/platform.h"
#include "search/full_search.h"
#include "search_test_support.h"
#include "test_support.h"

namespace {

class SearchBitbase : public testing::Test {
   protected:
    void SetUp() override {
        search_test_setup();
        const std::string folder = std::string(VORMASK_FAKE_EGBB_DIR) + "full/";
        library_ = library_load((folder + BITBASE_LIBRARY_NAME).c_str());
        ASSERT_NE(library_, nullptr);
        reset_ = reinterpret_cast<void (*)()>(library_function(library_, "fake_egbb_reset"));
        answer_ = reinterpret_cast<void (*)(const int*, int)>(library_function(library_, "fake_egbb_answer"));
        calls_ = reinterpret_cast<int (*)(int*)>(library_function(library_, "fake_egbb_probe_calls"));
        ASSERT_TRUE(reset_ && answer_ && calls_);
        int loaded = 0;
        capture_stdout([&] { loaded = bitbase_load(folder.c_str(), 16 << 20); });
        ASSERT_EQ(loaded, 1);
        bitbases_loaded = 1;
        reset_();
    }
    void TearDown() override {
        bitbases_loaded = 0;
        if (library_) library_unload(library_);
    }
    // Every probe gets this answer.
    void answer_all(int value) {
        reset_();
        const int any[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
        answer_(any, value);
    }
    int probes() {
        int args[9];
        return calls_(args);
    }
    int search(const char* fen, int iteration_depth, int height) {
        Position pos = position_from(fen);
        search_threads[TEST_THREAD].depth = iteration_depth;
        trans_clear();
        Move pv[MAX_PV];
        return full_search(pos, -VALUE_INFINITE, VALUE_INFINITE, 2, height, pv, NODE_PV, false, TEST_THREAD);
    }

    void* library_ = nullptr;
    void (*reset_)() = nullptr;
    void (*answer_)(const int*, int) = nullptr;
    int (*calls_)(int*) = nullptr;
};

const char* const KRK = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";

TEST_F(SearchBitbase, AnswersBecomeValuesAtTheNodesHeight) {
    struct Case {
        int answer, height, value;
    } cases[] = {
        {5000, 3, 5000 - 3 * 40}, {-5000, 3, -5000 + 3 * 40}, {0, 3, 0}, {200, 5, 200}, {29900, 2, 29898},
    };
    for (const Case& c : cases) {
        answer_all(c.answer);
        EXPECT_EQ(search(KRK, 1, c.height), c.value) << c.answer;
        EXPECT_EQ(probes(), 1);
    }
}

TEST_F(SearchBitbase, LostAndCheckmatedIsAMateAtTheNode) {
    answer_all(-2000);
    EXPECT_EQ(search("R3k3/8/4K3/8/8/8/8/8 b - - 0 1", 1, 4), 4 - VALUE_MATE);
    answer_all(0);  // a draw answer stands even in a mate
    EXPECT_EQ(search("R3k3/8/4K3/8/8/8/8/8 b - - 0 1", 1, 4), 0);
}

TEST_F(SearchBitbase, WhenTheSearchProbes) {
    answer_all(5000);
    // Far above two thirds of the iteration depth, with no capture or pawn
    // move on the way: searched, not probed.
    EXPECT_NE(search(KRK, 30, 1), 5000 - 40);
    EXPECT_EQ(probes(), 0);
    // Five men beyond two thirds of the iteration depth: never.
    EXPECT_NE(search("4k3/8/8/8/8/8/PP6/R3K3 w - - 0 1", 6, 5), 5000 - 200);
    EXPECT_EQ(probes(), 0);
    // Five men at two thirds exactly: probed.
    EXPECT_EQ(search("4k3/8/8/8/8/8/PP6/R3K3 w - - 0 1", 6, 4), 5000 - 160);
    EXPECT_EQ(probes(), 1);
    // No answer: the search goes on as without bitbases.
    answer_all(99999);
    EXPECT_GT(search(KRK, 1, 3), 300);
    EXPECT_GT(probes(), 0);
}

}  // namespace
