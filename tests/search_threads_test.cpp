// Several search threads on one shared table: searches run in this process
// (so that the thread sanitizer build sees every access) and the engine run
// as a child process for "stop" and "quit" with all its threads.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/movegen.h"
#include "board/position.h"
#include "board_test_support.h"
#include "engine_process.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "eval/pst.h"
#include "platform/platform.h"
#include "search/driver.h"
#include "search/thread.h"
#include "search/threads.h"
#include "search/trans.h"
#include "shell/go.h"
#include "shell/options.h"
#include "shell/position_command.h"
#include "shell/uci.h"
#include "test_support.h"

namespace {

const char* const MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 3 9";
const char* const ENDGAME = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";

// The engine's start-up as far as a search needs it, once per process, with
// four threads (fewer on a smaller machine).
void init_engine_once() {
    static bool done = false;
    if (done) return;
    done = true;
    init_board_for_tests();
    init_options();
    set_option("OwnBook", "false");
    set_option("Bitbases", "false");
    trans_resize(8);
    set_thread_count(4);
    create_workers();
    reset_search_state();
    // No input is read in this process, and only best moves are printed.
    params.use_event = false;
    params.display_best = params.display_depth_start = params.display_depth_end = false;
    params.display_currmove = params.display_stats = false;
}

std::string last_bestmove(const std::string& output) {
    std::istringstream in(output);
    std::string line, found;
    while (std::getline(in, line))
        if (line.compare(0, 9, "bestmove ") == 0) found = line;
    return found;
}

// The move after "bestmove " is legal in pos (and so is the ponder move
// after it, when there is one).
::testing::AssertionResult legal_bestmove(const std::string& line, const char* fen) {
    init_board_for_tests();
    Position pos;
    set_position_from_fen(pos, fen);
    std::istringstream words(line);
    std::string word, move;
    words >> word >> move;
    if (word != "bestmove") return ::testing::AssertionFailure() << "no bestmove line: '" << line << "'";
    MoveList legal;
    gen_legal_moves(legal, pos);
    if (!list_contains(legal, text_to_move(move.c_str(), pos)))
        return ::testing::AssertionFailure() << "illegal best move in '" << line << "'";
    return ::testing::AssertionSuccess();
}

std::string search_in_process(const char* fen, const char* go_line) {
    set_position_from_fen(game_position, fen);
    return capture_stdout([&] { execute_command(go_line); });
}

TEST(Threads, InfiniteSearchWithEveryThreadStopsOnRequest) {
    init_engine_once();
    set_position_from_fen(game_position, MIDDLEGAME);
    // What "stop" does to the threads, from another thread as the GUI would.
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        for (SearchThread& st : search_threads) st.stop_request.store(true);
    });
    bool held = false;
    std::string output = capture_stdout([&] {
        execute_command("go infinite");
        held = bestmove_owed;
        execute_command("stop");  // releases the held best move
    });
    stopper.join();
    EXPECT_TRUE(held);
    EXPECT_FALSE(bestmove_owed);
    EXPECT_TRUE(legal_bestmove(last_bestmove(output), MIDDLEGAME));
    EXPECT_GE(searched_thread_count(), std::min(4, processor_count()));
}

TEST(Threads, DepthSearchesBackToBackTakeTheirMoveFromTheirOwnSearch) {
    init_engine_once();
    struct Case {
        const char* fen;
        const char* go;
    } cases[] = {
        {MIDDLEGAME, "go depth 7"},
        // Right after a deep search elsewhere: the move must come from this one.
        {ENDGAME, "go depth 1"},
        {START_FEN, "go depth 5"},
        {MIDDLEGAME, "go depth 1"},
        {ENDGAME, "go depth 9"},
        {START_FEN, "go depth 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.go);
        std::string output = search_in_process(c.fen, c.go);
        EXPECT_TRUE(legal_bestmove(last_bestmove(output), c.fen));
        EXPECT_FALSE(bestmove_owed);
    }
}

// An empty clock leaves the master's first pass alone: workers woken for it
// would only make the move wait until each of them has seen its stop.
TEST(Threads, EmptyClockWakesNoWorker) {
    init_engine_once();
    if (thread_count < 2) GTEST_SKIP() << "one processor: no worker to wake";
    for (const char* go : {"go wtime 0 btime 0", "go wtime -20 btime 5000 winc 10", "go movetime 0"}) {
        SCOPED_TRACE(go);
        std::string output = search_in_process(MIDDLEGAME, go);
        EXPECT_TRUE(legal_bestmove(last_bestmove(output), MIDDLEGAME));
        EXPECT_EQ(search_threads[0].best_lines[0].depth, 1);
        for (int i = 1; i < thread_count; i++)
            EXPECT_EQ(search_threads[i].nodes.load(), 0u) << "thread " << i;
    }
}

// The master waits for every worker at the end of each search, so a worker
// tests its stop request after at most WORKER_POLL_INTERVAL of its nodes,
// whatever the go line allows the master.
TEST(Threads, WorkerStopsWithinAWorkerPollInterval) {
    init_engine_once();
    search_in_process(MIDDLEGAME, "go depth 1");  // the root every thread copies
    search_limits.depth_limited = false;          // no limit to end the worker's search first
    const int worker = 1;
    SearchThread& st = search_threads[worker];
    search_thread_reset(worker);
    ASSERT_GT(st.poll_interval, WORKER_POLL_INTERVAL);
    st.stop_request.store(true);
    iterative_deepening(worker);  // in this thread: the worker itself sleeps
    EXPECT_TRUE(st.aborted);
    EXPECT_GE(st.nodes.load(), 1u);
    EXPECT_LE(st.nodes.load(), uint64_t(WORKER_POLL_INTERVAL));
}

// Only the master centres its window on its last value: a worker's
// last_value stays at the 0 of the go reset, so from depth 3 on its
// window is the narrow one around 0, whatever its own passes found.
TEST(Threads, WorkersKeepTheirLastValueAtZero) {
    init_engine_once();
    // White is a rook up: every line scores far from 0.
    const char* const fen = "4k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1";
    std::string output = search_in_process(fen, "go depth 8");
    EXPECT_TRUE(legal_bestmove(last_bestmove(output), fen));
    EXPECT_GT(search_threads[0].last_value, 200);
    if (searched_thread_count() < 2) GTEST_SKIP() << "one processor: no worker searched";
    int past_first_pass = 0;  // workers that finished at least one pass
    for (int i = 1; i < searched_thread_count(); i++) {
        EXPECT_EQ(search_threads[i].last_value, 0) << "thread " << i;
        if (search_threads[i].best_lines[0].depth >= 2) past_first_pass++;
    }
    EXPECT_GE(past_first_pass, 1);
}

// One thread of the engine is the single-threaded search: its node counts
// are those of the bench tool on the same positions, in the same order.
TEST(Threads, OneThreadMatchesTheBenchNodeCounts) {
    std::string command = std::string(VORMASK_TOOLS_PATH) + " bench 4 1";
    FILE* bench = popen(command.c_str(), "r");
    ASSERT_NE(bench, nullptr);
    std::vector<unsigned long long> expected;
    char text[256];
    while (std::fgets(text, sizeof text, bench)) {
        int index;
        unsigned long long nodes;
        if (std::sscanf(text, "position %d: %llu nodes", &index, &nodes) == 2) expected.push_back(nodes);
    }
    ASSERT_EQ(pclose(bench), 0);
    ASSERT_GE(expected.size(), 30u);

    // The bench's first positions, fed to the engine with every option at
    // its default but the book, the bitbases and the thread count.
    const char* const first_fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 2",
        "rnbqkb1r/pppp1ppp/5n2/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR w KQkq - 2 3",
    };
    EngineProcess engine;
    ASSERT_TRUE(engine.start());
    for (const char* line : {"setoption name OwnBook value false", "setoption name Bitbases value false",
                             "setoption name Max Threads value 1"})
        engine.send(line);
    for (size_t i = 0; i < sizeof first_fens / sizeof first_fens[0]; i++) {
        engine.send("ucinewgame");
        engine.send(std::string("position fen ") + first_fens[i]);
        engine.send("go depth 4");
        std::vector<std::string> lines;
        std::string best;
        ASSERT_TRUE(engine.read_until_prefix("bestmove", best, &lines, 60000));
        // The statistics line just before the best move holds the total.
        unsigned long long nodes = 0;
        for (const std::string& line : lines) std::sscanf(line.c_str(), "info time %*f nodes %llu", &nodes);
        EXPECT_EQ(nodes, expected[i]) << first_fens[i];
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(ThreadsClock, StopAndQuitWithEveryThreadOfTheEngine) {
    // "stop" during an infinite search: the best move comes promptly.
    EngineProcess engine;
    ASSERT_TRUE(engine.start());
    engine.send("setoption name OwnBook value false");
    engine.send(std::string("position fen ") + MIDDLEGAME);
    engine.send("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    auto stop_sent = std::chrono::steady_clock::now();
    engine.send("stop");
    std::string best;
    ASSERT_TRUE(engine.read_until_prefix("bestmove", best, nullptr, 5000));
    auto waited = std::chrono::steady_clock::now() - stop_sent;
    // Generous: the suite runs many engines side by side.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 3000);
    EXPECT_TRUE(legal_bestmove(best, MIDDLEGAME));

    // "quit" during a search: exit status 0 and no best move.
    engine.send("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(5000), 0);
    std::string rest;
    engine.read_all(rest, 2000);
    EXPECT_EQ(rest.find("bestmove"), std::string::npos) << rest;
}

// The thread sanitizer starts a thread of its own beside a program's first
// one; the engine of a sanitizer build shows it in its thread count.
#if defined(__SANITIZE_THREAD__)
constexpr int SANITIZER_THREADS = 1;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr int SANITIZER_THREADS = 1;
#else
constexpr int SANITIZER_THREADS = 0;
#endif
#else
constexpr int SANITIZER_THREADS = 0;
#endif

// An engine built to read its input in a thread has that thread too.
#ifdef VORMASK_INPUT_READER
constexpr int READER_THREADS = 1;
#else
constexpr int READER_THREADS = 0;
#endif

// Under an affinity limit ("taskset -c 0-1") the engine counts only the
// processors it may run on: it starts that many search threads (the main
// thread and its workers), not one per processor of the machine.
TEST(Threads, EngineStartsOneThreadPerProcessorItMayRunOn) {
    for (int processors : {1, 2, 3}) {
        SCOPED_TRACE(processors);
        EngineProcess engine;
        if (!engine.set_processor_limit(processors)) GTEST_SKIP() << "fewer processors here";
        ASSERT_TRUE(engine.start());
        engine.send("setoption name OwnBook value false");
        engine.send("isready");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.read_until("readyok", lines));
        // The sanitizer's own thread comes with the program's second one.
        const int own = processors + READER_THREADS;
        EXPECT_EQ(engine.thread_count(), own + (own > 1 ? SANITIZER_THREADS : 0));
        engine.send(std::string("position fen ") + MIDDLEGAME);
        engine.send("go depth 6");
        std::string best;
        ASSERT_TRUE(engine.read_until_prefix("bestmove", best));
        EXPECT_TRUE(legal_bestmove(best, MIDDLEGAME));
    }
}

}  // namespace
