// "bench [depth] [threads]": a fixed set of positions searched one by one to
// a fixed depth with a fresh table and the default parameters. The total
// node count on one thread is the search's signature: it changes only when
// the search or the evaluation changes.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/geometry.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "eval/pawns.h"
#include "eval/pst.h"
#include "platform/platform.h"
#include "search/driver.h"
#include "search/thread.h"
#include "search/threads.h"
#include "search/trans.h"
#include "tools.h"

namespace {

// Measures the search in a repeatable way: the arguments give a depth and a thread count,
// start_tool_search prepares the engine once, and then each FEN goes through set-up, clearing,
// search and counting in turn. The limits, the per-thread counters and the transposition table are
// globals shared with the search, so each round resets them before start_search and reads the
// counters after it returns. Nodes and seconds add up across the rounds into the closing summary.
// bench_command carries run_bench, which is local to these lines, out to the tool's command
// handling.
constexpr int DEFAULT_BENCH_DEPTH = 8;
// Part of what makes two runs comparable: a different table size can change which entries survive,
// and with them the node counts.
constexpr int BENCH_HASH_MEGABYTES = 64;

// Openings, middlegames, endgames and tactics.
const char* const BENCH_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 2",
    "rnbqkb1r/pppp1ppp/5n2/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR w KQkq - 2 3",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqk2r/ppp1ppbp/3p1np1/8/2PPP3/2N5/PP3PPP/R1BQKBNR w KQkq - 1 5",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "rnbqkbnr/pp2pppp/2p5/3p4/3PP3/8/PPP2PPP/RNBQKBNR w KQkq - 0 3",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 1 5",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 7",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 3 9",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 6 13",
    "r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - - 4 8",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/2P2N1P/PPBN1PP1/R1BQR1K1 w - - 0 12",
    "r3r1k1/pp3pbp/1qp1b1p1/2B5/2BP4/Q1n2N2/P4PPP/3R1K1R w - - 0 18",
    "3r1rk1/p4ppp/1pq1pn2/2b5/2P5/1P1BPN2/P1Q2PPP/3R1RK1 w - - 0 17",
    "r4rk1/pp2ppbp/2n3p1/q1pP4/2P1P3/2B2N2/P3BPPP/R2QK2R w KQ - 1 13",
    "r1bq1rk1/ppp2ppp/2n5/3np3/1bB5/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 8",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "2r3k1/pp3ppp/8/8/8/8/PP3PPP/2R3K1 w - - 0 1",
    "8/pp3pkp/6p1/3r4/8/6P1/PP3PKP/2R5 w - - 0 30",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/6pk/1p6/8/PP3p1p/5P2/4KP1q/3Q4 w - - 0 1",
    "8/8/1p3k2/p1p5/P1P3K1/1P6/8/8 w - - 0 1",
    "6k1/5p2/6p1/8/7p/8/6PP/6K1 b - - 0 1",
    "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
    "8/3k4/3p4/8/3P4/3K4/8/8 w - - 0 1",
    "8/8/4k3/8/2K5/3P4/8/8 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/5k2/8/8/8/8/1R6/4K3 w - - 0 1",
    "5k2/8/8/8/8/8/8/4KBN1 w - - 0 1",
};

// Returns 2 for arguments out of range, 1 as soon as a FEN is refused, and 0 after a full run. A
// refused FEN ends the run before the summary, so a partial total is never printed as a signature.
int run_bench(int argc, char** argv) {
    // "bench 10 4" gives depth 10 on 4 threads, and "bench" alone gives 8 and 1. atoi turns a word
    // without leading digits into 0, which the range check below then rejects.
    int depth = argc > 1 ? std::atoi(argv[1]) : DEFAULT_BENCH_DEPTH;
    int threads = argc > 2 ? std::atoi(argv[2]) : 1;
    if (depth < 1 || depth > MAX_DEPTH || threads < 1 || threads > MAX_SEARCH_THREADS) {
        std::fprintf(stderr, "usage: vormask-tools bench [depth 1..%d] [threads 1..%d]\n", MAX_DEPTH,
                     MAX_SEARCH_THREADS);
        return 2;
    }

    // The engine's start-up, without the parameter file, the book or the
    // bitbases: default values. The table is the one the default options
    // give (114 MB asked for, 64 MB held).
    start_tool_search(BENCH_HASH_MEGABYTES, threads);

    uint64_t total = 0;
    double elapsed = 0;  // searching only: clearing the table is not timed
    int n = 0;
    static Position pos;  // the key history alone is 32 KB
    for (const char* fen : BENCH_POSITIONS) {
        n++;
        // A null result means the FEN was accepted; otherwise it is the message to print. n has
        // already been raised, so positions are numbered from 1.
        if (const char* fault = set_position_from_fen(pos, fen)) {
            std::fprintf(stderr, "position %d: %s\n", n, fault);
            return 1;
        }
        // Without this and the thread resets, what one position left behind would steer the next
        // search, and the counts would depend on the order of the list.
        trans_clear();
        // Covers every slot up to the maximum, not just the thread_count slots in use.
        for (int i = 0; i < MAX_SEARCH_THREADS; i++) search_thread_reset(i);
        // Depth is the one limit left on. A time limit would tie the node count to the speed of
        // the machine.
        search_limits.infinite.store(false);
        search_limits.depth_limited = true;
        search_limits.depth_limit = depth;
        search_limits.time_limited = false;
        search_limits.searchmoves_given = false;
        double position_start = wall_clock_seconds();
        start_search(pos, 1);
        uint64_t nodes = 0;
        // The sum is added to the total as this position's own work, so the counters have to start
        // from zero in each round.
        for (int i = 0; i < thread_count; i++) nodes += search_threads[i].nodes.load();
        double position_time = wall_clock_seconds() - position_start;
        total += nodes;
        elapsed += position_time;
        std::printf("position %2d: %12" PRIu64 " nodes %8.3f s\n", n, nodes, position_time);
    }
    std::printf("\ndepth %d, threads %d\n", depth, thread_count);
    std::printf("Total nodes: %" PRIu64 "\n", total);
    std::printf("Time: %.3f s\n", elapsed);
    // The test avoids dividing by a zero time. As an example, 3000000 nodes in 1.5 s print as
    // 2000000.
    std::printf("Nodes per second: %.0f\n", elapsed > 0 ? double(total) / elapsed : 0.0);
    // Same value as "Total nodes", repeated so that the signature is the last line of the output.
    std::printf("Bench: %" PRIu64 "\n", total);
    return 0;
}

// The 8 in the help text is typed by hand and has to follow DEFAULT_BENCH_DEPTH.
const ToolCommand bench_command("bench", "[DEPTH] [THREADS]: search the bench positions to DEPTH (default 8)",
                                run_bench);

}  // namespace
