// The evaluation cache returns exactly what a fresh evaluation returns, for
// every window and whatever windows the position was evaluated with before.
#include <fstream>
#include <string>
#include <vector>

#include "eval_support.h"

namespace {

using eval_test::EvalTest;

class EvalCache : public EvalTest {};

std::vector<std::string> read_positions() {
    std::vector<std::string> fens;
    std::ifstream in(std::string(VORMASK_TEST_DATA) + "/eval_positions.txt");
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') fens.push_back(line);
    return fens;
}

// evaluate_traced never reads or fills the cache.
int fresh(const Position& pos, int alpha, int beta) {
    EvalTrace trace;
    return evaluate_traced(pos, alpha, beta, 0, trace);
}

TEST_F(EvalCache, EveryWindowOrderGivesTheFreshValue) {
    const std::vector<std::string> fens = read_positions();
    ASSERT_GE(fens.size(), 20u);
    for (const std::string& fen : fens) {
        const Position& pos = load(fen);
        const int full = fresh(pos, -32768, 32768);
        // Lazy cut-offs both ways, a window around the value, the full window.
        const int windows[][2] = {{32768, -32768}, {full + 400, full + 401}, {full - 401, full - 400},
                                  {full - 1, full + 1}, {-32768, 32768}};
        for (int first = 0; first < 5; first++) {
            eval_caches_init();
            evaluate(pos, windows[first][0], windows[first][1], 0);
            for (const auto& w : windows) {
                EXPECT_EQ(evaluate(pos, w[0], w[1], 0), fresh(pos, w[0], w[1]))
                    << fen << " window " << w[0] << " " << w[1] << " after " << first;
            }
        }
    }
}

TEST_F(EvalCache, FollowsTheLazySwitch) {
    const Position& pos = load("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    params.use_lazy_eval = false;
    const int full = evaluate(pos, 32768, -32768, 0);
    params.use_lazy_eval = true;
    const int lazy = evaluate(pos, 32768, -32768, 0);
    EXPECT_EQ(lazy, fresh(pos, 32768, -32768));
    EXPECT_NE(lazy, full);
    params.use_lazy_eval = false;
    EXPECT_EQ(evaluate(pos, 32768, -32768, 0), full);
}

}  // namespace
