// vormask-tools eval FEN [--terms]: the static value of a position, and
// what it is made of. vormask-tools evalbench [ROUNDS]: evaluations per
// second over a fixed set of positions with warm caches.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/geometry.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/pst.h"
#include "tools.h"

namespace {

// The window that never triggers the lazy cut-off.
constexpr int FULL_ALPHA = -32768, FULL_BETA = 32768;

// Both subcommands call this before they parse a FEN or evaluate, so code added here may not touch
// a position ahead of it.
void init_eval() {
    init_board_tables();
    eval_init();
}

// argv tokens up to "--terms" joined with blanks, so the FEN may be unquoted.
bool join_fen(int argc, char** argv, char* fen, int size, bool& terms) {
    // Leaves a valid empty string even when there are no tokens to join.
    fen[0] = 0;
    int used = 0;
    terms = false;
    for (int i = 1; i < argc; i++) {
        // The flag is stepped over and does not end the loop, so it may stand before, between or
        // after the FEN's fields.
        if (std::strcmp(argv[i], "--terms") == 0) {
            terms = true;
            continue;
        }
        // snprintf returns the length it wanted without the terminator, so a result equal to the
        // room left already means a cut text. With 512 bytes, 511 characters fit and 512 are
        // refused. The blank is left out before the first token only.
        int n = std::snprintf(fen + used, size - used, "%s%s", used ? " " : "", argv[i]);
        if (n < 0 || n >= size - used) return false;
        used += n;
    }
    // No tokens, or --terms alone, leaves used at 0, and the caller prints the usage line.
    return used > 0;
}

// Read with the same index as trace.opening and trace.endgame, so the order has to follow the term
// numbering. If TERM_COUNT grows without a name added here, the new entry is a null pointer handed
// to printf.
const char* const term_names[TERM_COUNT] = {"material", "piece-square", "pawns",  "tempo",
                                            "patterns", "passers",      "pieces", "king"};

// Returns 2 for a usage error, 1 for a FEN that is refused and 0 after printing the value.
int run_eval(int argc, char** argv) {
    char fen[512];
    bool terms;
    if (!join_fen(argc, argv, fen, sizeof fen, terms)) {
        std::fprintf(stderr, "usage: vormask-tools eval FEN [--terms]\n");
        return 2;
    }
    init_eval();
    static Position pos;
    // A null result means the position was set; otherwise the result is the message to print.
    if (const char* fault = set_position_from_fen(pos, fen)) {
        std::fprintf(stderr, "vormask-tools: %s\n", fault);
        return 1;
    }
    EvalTrace trace;
    const int value = evaluate_traced(pos, FULL_ALPHA, FULL_BETA, 0, trace);
    if (terms) {
        std::printf("%-14s %8s %8s\n", "term", "opening", "endgame");
        // Summed here from the printed rows, so that the columns can be checked by eye against the
        // phase and the blended value below.
        int op = 0, eg = 0;
        for (int t = 0; t < TERM_COUNT; t++) {
            std::printf("%-14s %8d %8d\n", term_names[t], trace.opening[t], trace.endgame[t]);
            op += trace.opening[t];
            eg += trace.endgame[t];
        }
        std::printf("%-14s %8d %8d\n", "sum", op, eg);
        std::printf("phase %d, blended %d (White's view), scale %d/%d%s\n", trace.phase, trace.blended,
                    trace.scale[0], trace.scale[1], trace.drawn ? ", recognised draw" : "");
    }
    // Printed last and on a line of its own with or without --terms, so a script can take the last
    // line. The command's help gives it from the side to move's view, whereas the blended figure
    // above is White's.
    std::printf("%d\n", value);
    return 0;
}

// Openings, middlegames and endings; the material and pawn caches stay warm,
// so this measures the evaluation terms themselves.
const char* const bench_fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 4 9",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PNBPN2/PB1Q1PPP/R4RK1 w - - 0 12",
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN1Q3/PPP2PPP/2KR3R w - - 0 13",
    "3r1rk1/pp3ppp/2n1b3/q1pp4/8/P1PBPN2/2Q2PPP/R4RK1 b - - 0 16",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BP3/2N2Q2/PPP1BPPP/R4RK1 w - - 0 14",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "8/5pk1/6p1/7p/7P/6P1/5PK1/8 w - - 0 1",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    "8/8/8/3k4/8/8/2R5/3K4 b - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/8/1b6/8/4k3/8/1P6/1K6 w - - 0 1",
    "r4rk1/pp3ppp/8/3Q4/8/8/PP3PPP/R4RK1 b - - 0 1",
    "2kr3r/ppp2ppp/2n5/2b5/4B3/2N5/PPP2PPP/2KR3R w - - 0 15",
    "8/3k4/8/2PP4/8/8/5K2/8 w - - 0 1",
};
// Follows the list by itself when a position is added. The 20 positions at the default 20000
// rounds make 400000 timed evaluations.
constexpr int BENCH_COUNT = sizeof bench_fens / sizeof bench_fens[0];

int run_evalbench(int argc, char** argv) {
    long rounds = 20000;
    if (argc > 1) {
        // strtol gives 0 for text that is no number, and the next line raises that, like zero or a
        // negative count, to 1.
        rounds = std::strtol(argv[1], nullptr, 10);
        if (rounds < 1) rounds = 1;
    }
    init_eval();
    static Position positions[BENCH_COUNT];
    // All positions are parsed before the clock starts, so FEN reading is not part of the measured
    // time.
    for (int i = 0; i < BENCH_COUNT; i++)
        if (const char* fault = set_position_from_fen(positions[i], bench_fens[i])) {
            std::fprintf(stderr, "vormask-tools: bench position %d: %s\n", i + 1, fault);
            return 1;
        }
    // Warm the caches, then measure.
    long checksum = 0;
    // This untimed pass also goes into the checksum, which therefore covers rounds + 1 passes.
    // Checksums can only be compared between runs with the same number of rounds.
    for (int i = 0; i < BENCH_COUNT; i++) checksum += evaluate(positions[i], FULL_ALPHA, FULL_BETA, 0);
    const auto start = std::chrono::steady_clock::now();
    for (long r = 0; r < rounds; r++)
        for (int i = 0; i < BENCH_COUNT; i++) checksum += evaluate(positions[i], FULL_ALPHA, FULL_BETA, 0);
    const auto stop = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(stop - start).count();
    // Converted before multiplying, so a large round count cannot overflow an integer product.
    const double evals = double(rounds) * BENCH_COUNT;
    std::printf("positions %d, rounds %ld, evaluations %.0f\n", BENCH_COUNT, rounds, evals);
    // Printing the sum makes the results of the evaluations used, so the compiler cannot drop the
    // timed calls as dead code.
    std::printf("checksum %ld\n", checksum);
    // A run too short for the clock to register would divide by zero; it reports 0 instead.
    std::printf("time %.3f s, %.0f evaluations per second\n", seconds, seconds > 0 ? evals / seconds : 0.0);
    return 0;
}

const ToolCommand eval_command("eval", "FEN [--terms]: static evaluation, side to move's view", run_eval);
const ToolCommand evalbench_command("evalbench", "[ROUNDS]: evaluations per second, warm caches",
                                    run_evalbench);

}  // namespace
