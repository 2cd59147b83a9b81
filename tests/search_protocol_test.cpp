// The search commands through a real child engine: the order of the info
// lines, holding and releasing the best move, the states while searching,
// the time and depth limits, MultiPV and mate scores.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/movegen.h"
#include "board/position.h"
#include "board_test_support.h"
#include "engine_process.h"
#include "params/reader.h"

namespace {

using Clock = std::chrono::steady_clock;

long long ms_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A started engine without book and bitbases, past its start-up output.
void start_engine(EngineProcess& engine, const std::vector<std::string>& setup = {}) {
    ASSERT_TRUE(engine.start());
    engine.send("setoption name OwnBook value false");
    engine.send("setoption name Bitbases value false");
    for (const std::string& line : setup) engine.send(line);
    engine.send("isready");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.read_until("readyok", lines));
}

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// "bestmove X [ponder Y]": X legal in fen, and Y legal after X.
::testing::AssertionResult legal_bestmove(const std::string& line, const std::string& fen) {
    init_board_for_tests();
    std::vector<std::string> w = words_of(line);
    if (w.size() < 2 || w[0] != "bestmove")
        return ::testing::AssertionFailure() << "not a bestmove line: " << line;
    if (w.size() != 2 && !(w.size() == 4 && w[2] == "ponder"))
        return ::testing::AssertionFailure() << "malformed: " << line;
    Position pos;
    set_position_from_fen(pos, fen.c_str());
    for (size_t i = 1; i < w.size(); i += 2) {
        MoveList legal;
        gen_legal_moves(legal, pos);
        Move move = text_to_move(w[i].c_str(), pos);
        if (!list_contains(legal, move))
            return ::testing::AssertionFailure() << "illegal " << w[i] << ": " << line;
        MoveUndo undo;
        make_move(pos, move, undo);
    }
    return ::testing::AssertionSuccess();
}

bool is_number(const std::string& w) {
    size_t i = w.size() > 1 && w[0] == '-' ? 1 : 0;
    if (i == w.size()) return false;
    for (; i < w.size(); i++)
        if (w[i] < '0' || w[i] > '9') return false;
    return true;
}

bool is_move_text(const std::string& w) {
    if (w.size() != 4 && w.size() != 5) return false;
    for (int i = 0; i < 4; i += 2)
        if (w[i] < 'a' || w[i] > 'h' || w[i + 1] < '1' || w[i + 1] > '8') return false;
    return w.size() == 4 || std::string("nbrq").find(w[4]) != std::string::npos;
}

// The line has the shape given word by word: "#" a number, "@" a move
// text, "@*" one or more moves to the end, any other word itself. The
// words in the "#" and "@" places go to fields.
bool shaped(const std::string& line, const std::string& shape, std::vector<std::string>* fields = nullptr) {
    std::vector<std::string> w = words_of(line), p = words_of(shape);
    std::vector<std::string> found;
    size_t i = 0;
    for (size_t k = 0; k < p.size(); k++) {
        if (p[k] == "@*") {
            if (i == w.size()) return false;
            for (; i < w.size(); i++)
                if (!is_move_text(w[i])) return false;
            continue;
        }
        if (i == w.size()) return false;
        if (p[k] == "#" ? !is_number(w[i]) : p[k] == "@" ? !is_move_text(w[i]) : w[i] != p[k]) return false;
        if (p[k] == "#" || p[k] == "@") found.push_back(w[i]);
        i++;
    }
    if (i != w.size()) return false;
    if (fields) *fields = found;
    return true;
}

const char* const DEPTH_START = "info depth #";
const char* const DEPTH_END = "info depth # time # nodes # nps #";
const char* const STATS = "info time # nodes # nps #";
const char* const HASHFULL = "info hashfull #";
const char* const CURRMOVE = "info currmove @ currmovenumber #";

// A principal-variation line, in any of its six forms.
struct PvLine {
    int multipv, depth;
    std::string kind;  // "cp" or "mate"
    int score;
};

bool pv_line(const std::string& line, PvLine* pv = nullptr) {
    for (const char* kind : {"cp", "mate"})
        for (const char* bound : {"", " lowerbound", " upperbound"}) {
            std::vector<std::string> f;
            if (!shaped(line,
                        std::string("info multipv # depth # score ") + kind + " #" + bound +
                            " time # nodes # pv @*",
                        &f))
                continue;
            if (pv) *pv = PvLine{std::stoi(f[0]), std::stoi(f[1]), kind, std::stoi(f[2])};
            return true;
        }
    return false;
}

// Runs one search to its best move; returns every line up to it.
std::vector<std::string> search(EngineProcess& engine, const std::string& fen, const std::string& go,
                                int timeout_ms = 20000) {
    engine.send("position fen " + fen);
    engine.send(go);
    std::vector<std::string> lines;
    std::string best;
    EXPECT_TRUE(engine.read_until_prefix("bestmove", best, &lines, timeout_ms)) << go;
    return lines;
}

// The last PV line's score, as "cp N" or "mate N".
std::string last_score(const std::vector<std::string>& lines) {
    std::string score;
    PvLine pv;
    for (const std::string& line : lines)
        if (pv_line(line, &pv)) score = pv.kind + " " + std::to_string(pv.score);
    return score;
}

TEST(SearchProtocol, DepthSearchPrintsItsLinesInOrder) {
    EngineProcess engine;
    start_engine(engine);
    std::vector<std::string> lines = search(engine, START_FEN, "go depth 3");
    ASSERT_GE(lines.size(), 3u);

    // Per depth: its start, PV lines of that depth, its end; then the
    // statistics, the fill level and the best move.
    int depth = 0;
    bool in_depth = false;
    std::vector<std::string> f;
    PvLine pv;
    size_t n = lines.size();
    // A line found by a worker thread and never shown comes last, before the
    // statistics.
    size_t end = n - 3;
    if (n >= 4 && pv_line(lines[n - 4]) && shaped(lines[n - 5], DEPTH_END)) end = n - 4;
    size_t i = 0;
    for (; i < end; i++) {
        const std::string& line = lines[i];
        if (shaped(line, DEPTH_END, &f)) {
            EXPECT_TRUE(in_depth) << line;
            EXPECT_EQ(std::stoi(f[0]), depth) << line;
            in_depth = false;
        } else if (shaped(line, DEPTH_START, &f)) {
            EXPECT_FALSE(in_depth) << line;
            EXPECT_EQ(std::stoi(f[0]), depth + 1) << line;
            depth++;
            in_depth = true;
        } else if (pv_line(line, &pv)) {
            EXPECT_TRUE(in_depth) << line;
            EXPECT_EQ(pv.multipv, 1);
            EXPECT_EQ(pv.depth, depth) << line;
        } else {
            EXPECT_TRUE(shaped(line, CURRMOVE) || shaped(line, STATS)) << line;
        }
    }
    EXPECT_EQ(depth, 3);
    EXPECT_FALSE(in_depth);
    EXPECT_TRUE(shaped(lines[n - 3], STATS)) << lines[n - 3];
    EXPECT_TRUE(shaped(lines[n - 2], HASHFULL)) << lines[n - 2];
    EXPECT_EQ(words_of(lines[n - 1]).size(), 4u) << "a ponder move is expected: " << lines[n - 1];
    EXPECT_TRUE(legal_bestmove(lines[n - 1], START_FEN));
}

TEST(SearchProtocolClock, InfiniteSearchAnswersIsreadyIgnoresPositionAndStops) {
    EngineProcess engine;
    start_engine(engine);
    engine.send("position startpos");
    engine.send("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto asked = Clock::now();
    engine.send("isready");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.read_until("readyok", lines, 2000));
    EXPECT_LT(ms_since(asked), 1000);
    for (const std::string& line : lines) EXPECT_NE(line.compare(0, 8, "bestmove"), 0) << line;

    // Dropped while searching: the best move still belongs to the start position.
    engine.send("position startpos moves e2e4");
    engine.send("go depth 1");
    engine.send("stop");
    std::string best;
    ASSERT_TRUE(engine.read_until_prefix("bestmove", best, nullptr, 3000));
    EXPECT_TRUE(legal_bestmove(best, START_FEN));

    // The dropped "go" started nothing: only "readyok" follows.
    engine.send("isready");
    std::string next;
    ASSERT_TRUE(engine.read_line(next, 2000));
    EXPECT_EQ(next, "readyok");
}

// Two kings only: every depth is immediate, so a ponder search reaches
// its last depth and ends by itself; its best move waits for the release.
TEST(SearchProtocol, PonderSearchThatEndsHoldsItsBestMove) {
    const std::string fen = "8/8/8/4k3/8/8/8/4K3 w - - 0 1";
    for (const char* release : {"ponderhit", "stop"}) {
        SCOPED_TRACE(release);
        EngineProcess engine;
        start_engine(engine);
        engine.send("position fen " + fen);
        engine.send("go ponder");
        std::string found;
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.read_until_prefix("info depth 64 time", found, &lines, 20000));
        engine.send("go depth 1");  // dropped while the move is held
        engine.send("position startpos");
        engine.send("isready");
        ASSERT_TRUE(engine.read_until("readyok", lines, 3000));
        for (const std::string& line : lines) EXPECT_NE(line.compare(0, 8, "bestmove"), 0) << line;
        engine.send(release);
        ASSERT_TRUE(engine.read_until_prefix("bestmove", found, nullptr, 3000));
        EXPECT_TRUE(legal_bestmove(found, fen));
        // Released once only: the engine is idle again.
        engine.send("stop");
        engine.send("isready");
        std::string next;
        ASSERT_TRUE(engine.read_line(next, 2000));
        EXPECT_EQ(next, "readyok");
    }
}

TEST(SearchProtocolClock, PonderhitTurnsAPonderSearchIntoANormalOne) {
    EngineProcess engine;
    start_engine(engine);
    engine.send("position startpos");
    engine.send("go ponder wtime 3000 btime 3000");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    engine.send("ponderhit");
    // 3 s on the clock: about 1.85 s usable, so the move comes well within it.
    std::string best;
    ASSERT_TRUE(engine.read_until_prefix("bestmove", best, nullptr, 3000));
    EXPECT_TRUE(legal_bestmove(best, START_FEN));
}

TEST(SearchProtocolClock, FixedMoveTimeAndShortClocksAnswerInTime) {
    EngineProcess engine;
    // One thread: the test suite runs many engines side by side, and a dozen
    // search threads each on a sliver of a processor would measure the load.
    start_engine(engine, {"setoption name Max Threads value 1"});
    struct Case {
        const char* go;
        long long at_least_ms, at_most_ms;
    } cases[] = {
        // Generous bounds: the machine may be busy.
        {"go movetime 500", 300, 800},
        {"go wtime 20 btime 20", 0, 300},
        {"go wtime 1 winc 0 movestogo 1", 0, 300},
        // A bullet clock is spent, but never past its hard limit (0.58 s).
        {"go wtime 1000 btime 1000 winc 10 binc 10", 0, 800},
        {"go movetime 0", 0, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        auto start = Clock::now();
        std::vector<std::string> lines = search(engine, START_FEN, c.go, 5000);
        long long took = ms_since(start);
        EXPECT_GE(took, c.at_least_ms);
        EXPECT_LE(took, c.at_most_ms);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(legal_bestmove(lines.back(), START_FEN));
    }
}

int deepest_depth(const std::vector<std::string>& lines) {
    int deepest = 0;
    std::vector<std::string> f;
    for (const std::string& line : lines)
        if (shaped(line, DEPTH_END, &f)) deepest = std::stoi(f[0]);
    return deepest;
}

TEST(SearchProtocolClock, SearchDepthAndSearchTimeOptionsOverrideTheGoLine) {
    EngineProcess engine;
    start_engine(engine, {"setoption name Search Depth value 2", "setoption name Max Threads value 1"});
    EXPECT_EQ(deepest_depth(search(engine, START_FEN, "go depth 6 wtime 600000 btime 600000")), 2);
    EXPECT_EQ(deepest_depth(search(engine, START_FEN, "go mate 4")), 2);

    engine.send("setoption name Search Depth value 0");
    engine.send("setoption name Search Time value 1");
    auto start = Clock::now();
    std::vector<std::string> lines = search(engine, START_FEN, "go depth 40 movetime 100");
    long long took = ms_since(start);
    EXPECT_GE(took, 700);
    EXPECT_LE(took, 1500);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(legal_bestmove(lines.back(), START_FEN));
}

// Held to the range it announces, "Search Depth" stops a search at 20 plies,
// however deep the value sent; a value that is not a number keeps the last.
TEST(SearchProtocol, SpinOptionsOutsideTheirRangeAreHeldWhereTheSearchReadsThem) {
    EngineProcess engine;
    start_engine(engine, {"setoption name Max Threads value 1", "setoption name Search Depth value 99999999",
                          "setoption name MultiPV value 2", "setoption name MultiPV value many"});
    const std::string kings = "8/8/8/4k3/8/8/8/4K3 w - - 0 1";
    EXPECT_EQ(deepest_depth(search(engine, kings, "go depth 2")), 20);
    engine.send("setoption name Search Depth value 0");
    std::vector<std::string> lines = search(engine, START_FEN, "go depth 1");
    PvLine pv;
    int most = 0;
    for (const std::string& line : lines)
        if (pv_line(line, &pv) && pv.multipv > most) most = pv.multipv;
    EXPECT_EQ(most, 2);
}

// "go" alone, or with blanks only, searches as "go infinite": its best move
// comes at "stop" and not before, even when the search ends by itself.
TEST(SearchProtocol, BareGoSearchesUntilStop) {
    EngineProcess engine;
    start_engine(engine);
    for (const char* go : {"go", "go  \t ", "go\t"}) {
        SCOPED_TRACE(go);
        const std::string kings = "8/8/8/4k3/8/8/8/4K3 w - - 0 1";
        engine.send("position fen " + kings);
        engine.send(go);
        std::string found;
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.read_until_prefix("info depth 64 time", found, &lines, 20000));
        engine.send("isready");
        ASSERT_TRUE(engine.read_until("readyok", lines, 3000));
        for (const std::string& line : lines) EXPECT_NE(line.compare(0, 8, "bestmove"), 0) << line;
        engine.send("stop");
        ASSERT_TRUE(engine.read_until_prefix("bestmove", found, nullptr, 3000));
        EXPECT_TRUE(legal_bestmove(found, kings));

        engine.send("position startpos");
        engine.send(go);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        engine.send("stop");
        ASSERT_TRUE(engine.read_until_prefix("bestmove", found, nullptr, 3000));
        EXPECT_TRUE(legal_bestmove(found, START_FEN));
    }
}

// A promotion letter in upper case reads as the lower-case one, in the
// moves of "position" and in "searchmoves".
TEST(SearchProtocol, UpperCasePromotionLettersAreRead) {
    EngineProcess engine;
    start_engine(engine);
    const std::string fen = "8/4P3/8/8/8/2k5/8/K7 w - - 0 1";
    std::vector<std::string> lines = search(engine, fen + " moves e7e8Q", "go depth 3");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(legal_bestmove(lines.back(), "4Q3/8/8/8/8/2k5/8/K7 b - - 0 1"));

    lines = search(engine, fen, "go depth 3 searchmoves e7e8N");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(words_of(lines.back())[1], "e7e8n") << lines.back();
}

// Lines ended with CR LF mean what they mean without the carriage return.
TEST(SearchProtocol, CrLfLineEndsAreCommandsAsWithoutTheReturn) {
    EngineProcess engine;
    ASSERT_TRUE(engine.start());
    engine.send("uci\r");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.read_until("uciok", lines));
    engine.send("setoption name OwnBook value false\r");
    engine.send("setoption name Bitbases value false\r");
    engine.send("uci\r");
    lines.clear();
    ASSERT_TRUE(engine.read_until("uciok", lines));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "option name OwnBook type check default false"),
              lines.end());
    engine.send("isready\r");
    ASSERT_TRUE(engine.read_until("readyok", lines));

    engine.send("position startpos moves e2e4\r");
    engine.send("go depth 2\r");
    std::string best;
    ASSERT_TRUE(engine.read_until_prefix("bestmove", best));
    EXPECT_TRUE(legal_bestmove(best, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));

    engine.send("go infinite\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    engine.send("stop\r");
    ASSERT_TRUE(engine.read_until_prefix("bestmove", best, nullptr, 3000));
    engine.send("quit\r");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(SearchProtocol, BadGoLinesNeverCrashOrPrintAnIllegalMove) {
    EngineProcess engine;
    start_engine(engine);
    const char* const bad[] = {
        "go depth -3 wtime -1000 btime -1000",
        "go depth 2 movestogo -5 winc -100 wtime 1000",
        "go depth 2 nodes",
        "go depth 1 mate",
        "go depth 2 searchmoves zz99 a1a1 e2e5",
        "go depth 2 searchmoves e7e5",
        "go depth 99999999999 movetime 200",
        "go mate 999999999 movetime 200",
        "go movetime abc depth 2",
        "go foo bar baz depth 2",
        "go depth 2 searchmoves",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        // Some of them set no limit at all: "stop" ends those.
        engine.send(std::string("position fen ") + START_FEN);
        engine.send(line);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        engine.send("stop");
        std::string best;
        ASSERT_TRUE(engine.read_until_prefix("bestmove", best, nullptr, 5000));
        EXPECT_TRUE(legal_bestmove(best, START_FEN));
    }
    // A searchmoves list restricts the root.
    std::vector<std::string> lines = search(engine, START_FEN, "go depth 3 searchmoves a2a3 h2h4");
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> w = words_of(lines.back());
    ASSERT_GE(w.size(), 2u);
    EXPECT_TRUE(w[1] == "a2a3" || w[1] == "h2h4") << lines.back();
    // Commands meant for a search, sent when idle, do nothing.
    engine.send("stop");
    engine.send("ponderhit");
    engine.send("isready");
    std::string next;
    ASSERT_TRUE(engine.read_line(next, 2000));
    EXPECT_EQ(next, "readyok");
}

TEST(SearchProtocol, RootWithoutMovesAnswersTheNullMove) {
    EngineProcess engine;
    start_engine(engine);
    for (const char* fen : {
             "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // checkmated
             "8/8/8/8/8/4k3/4p3/4K3 w - - 0 1",                                // stalemated
         }) {
        SCOPED_TRACE(fen);
        engine.send("ucinewgame");
        std::vector<std::string> lines = search(engine, fen, "go depth 5");
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_TRUE(shaped(lines[0], STATS)) << lines[0];
        EXPECT_EQ(lines[1], "info hashfull 0");
        EXPECT_EQ(lines[2], "bestmove 0000");
    }
    // Also right after a MultiPV search, whose lines must not be taken.
    engine.send("setoption name MultiPV value 3");
    search(engine, START_FEN, "go depth 3");
    std::vector<std::string> lines = search(engine, "8/8/8/8/8/4k3/4p3/4K3 w - - 0 1", "go depth 3");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "bestmove 0000");
}

// A search can end on a later line than the first: MultiPV 3 stopping on a
// pass past the first, or a search that ran through its last depth. A root
// without legal moves searched next must still answer the null move, never
// the line the earlier search left behind.
TEST(SearchProtocol, RootWithoutMovesAfterASearchEndedPastItsFirstLine) {
    const std::string kings = "8/8/8/8/8/8/8/K6k w - - 0 1";
    for (const char* fen : {
             "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",  // checkmated
             "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",  // stalemated
         }) {
        SCOPED_TRACE(fen);
        {
            EngineProcess engine;
            start_engine(engine, {"setoption name MultiPV value 3"});
            search(engine, START_FEN, "go depth 2");
            std::vector<std::string> lines = search(engine, fen, "go depth 3");
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "bestmove 0000");
        }
        {
            EngineProcess engine;
            start_engine(engine);
            engine.send("position fen " + kings);
            engine.send("go infinite");
            std::string found;
            ASSERT_TRUE(engine.read_until_prefix("info depth 64 time", found, nullptr, 20000));
            engine.send("stop");
            ASSERT_TRUE(engine.read_until_prefix("bestmove", found, nullptr, 3000));
            EXPECT_TRUE(legal_bestmove(found, kings));
            std::vector<std::string> lines = search(engine, fen, "go depth 3");
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "bestmove 0000");
        }
    }
}

// What a GUI records with the move played is the last first line shown:
// it must be the line of the best move, also when a worker thread found it
// or when a later MultiPV line scored above it. And its node count is the
// engine's, so with a single line shown the counts of all info lines only
// grow.
TEST(SearchProtocol, BestMoveIsTheLastFirstLineShownWithTheNodesOfAllThreads) {
    struct Case {
        int threads, multipv;
        const char* fen;
        const char* go;
    } cases[] = {
        // One thread: the first pass's line ends below a later one.
        {1, 3, "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3", "go depth 7"},
        {1, 3, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "go depth 7"},
        {4, 1, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 3 9", "go depth 9"},
        {4, 1, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "go depth 12"},
        {4, 1, START_FEN, "go movetime 500"},
        {4, 3, "r3r1k1/pp3pbp/1qp1b1p1/2B5/2BP4/Q1n2N2/P4PPP/3R1K1R w - - 0 18", "go depth 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.go + " threads " + std::to_string(c.threads) + " multipv " +
                     std::to_string(c.multipv));
        EngineProcess engine;
        start_engine(engine, {"setoption name Max Threads value " + std::to_string(c.threads),
                              "setoption name MultiPV value " + std::to_string(c.multipv)});
        std::vector<std::string> lines = search(engine, c.fen, c.go);
        ASSERT_FALSE(lines.empty());
        std::vector<std::string> best = words_of(lines.back());
        ASSERT_GE(best.size(), 2u);
        std::vector<std::string> first;
        unsigned long long last_nodes = 0;
        for (const std::string& line : lines) {
            std::vector<std::string> w = words_of(line);
            if (line.rfind("info multipv 1 ", 0) == 0)
                first.assign(std::find(w.begin(), w.end(), "pv") + 1, w.end());
            auto nodes = std::find(w.begin(), w.end(), "nodes");
            if (c.multipv == 1 && nodes != w.end() && nodes + 1 != w.end()) {
                unsigned long long count = std::stoull(*(nodes + 1));
                EXPECT_GE(count, last_nodes) << line;
                last_nodes = count;
            }
        }
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first[0], best[1]) << lines.back();
        if (best.size() == 4) {
            ASSERT_GE(first.size(), 2u);
            EXPECT_EQ(first[1], best[3]) << lines.back();
        }
    }
}

TEST(SearchProtocol, OneLegalMoveIsSearchedToDepthFour) {
    EngineProcess engine;
    start_engine(engine);
    const std::string fen = "1r6/8/8/8/8/2k5/8/K7 w - - 0 1";
    std::vector<std::string> lines = search(engine, fen, "go depth 20");
    EXPECT_EQ(deepest_depth(lines), 4);
    EXPECT_EQ(words_of(lines.back())[1], "a1a2");
}

// The deepest depth any info line names.
int deepest_depth_named(const std::vector<std::string>& lines) {
    int deepest = 0;
    for (const std::string& line : lines) {
        std::vector<std::string> w = words_of(line);
        for (size_t i = 0; i + 1 < w.size(); i++)
            if (w[0] == "info" && w[i] == "depth") deepest = std::max(deepest, std::stoi(w[i + 1]));
    }
    return deepest;
}

// A depth limit is never searched past: in small trees every thread would
// otherwise finish many iterations before the limit is looked at again,
// and a search that may not end by itself (infinite, ponder) would go on
// deepening. Such a search waits at its limit for "stop".
TEST(SearchProtocol, NoInfoLineNamesADepthPastTheLimit) {
    struct Case {
        const char* what;
        const char* fen;
        std::vector<std::string> setup;
        const char* go;
        int limit;
    } cases[] = {
        {"bare ending", "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", {}, "go depth 10", 10},
        {"one legal move", "8/8/8/8/8/2k5/8/K1q5 w - - 0 1", {}, "go depth 10", 4},
        {"middlegame",
         "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 3 9",
         {},
         "go depth 6",
         6},
        {"Search Depth",
         "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
         {"setoption name Search Depth value 7"},
         "go depth 30",
         7},
        {"infinite", "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", {}, "go infinite depth 9", 9},
        {"ponder", "8/8/8/8/8/2k5/8/K1q5 w - - 0 1", {}, "go ponder depth 12", 4},
        {"infinite, Search Depth",
         "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 3 9",
         {"setoption name Search Depth value 3"},
         "go infinite",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineProcess engine;
        std::vector<std::string> setup = c.setup;
        setup.push_back("setoption name Max Threads value 4");
        start_engine(engine, setup);
        engine.send(std::string("position fen ") + c.fen);
        engine.send(c.go);
        std::vector<std::string> lines;
        std::string found;
        const bool held = std::string(c.go).find("infinite") != std::string::npos ||
                          std::string(c.go).find("ponder") != std::string::npos;
        if (held) {
            // At its limit the search waits: nothing deeper comes meanwhile.
            ASSERT_TRUE(engine.read_until_prefix("info depth " + std::to_string(c.limit) + " time", found,
                                                 &lines, 20000));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            engine.send("stop");
        }
        ASSERT_TRUE(engine.read_until_prefix("bestmove", found, &lines, 20000));
        EXPECT_EQ(deepest_depth_named(lines), c.limit);
        EXPECT_EQ(deepest_depth(lines), c.limit);
        EXPECT_TRUE(legal_bestmove(found, c.fen));
    }
}

TEST(SearchProtocol, MultiPvAtDepthOnePrintsOnlyInTheLastPass) {
    struct Case {
        const char* fen;
        int lines_shown;
    } cases[] = {
        {START_FEN, 3},
        // Only two legal moves: two lines.
        {"1r2k3/8/8/8/8/6P1/8/K7 w - - 0 1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        EngineProcess engine;
        start_engine(engine, {"setoption name MultiPV value 3"});
        std::vector<std::string> lines = search(engine, c.fen, "go depth 1");
        std::vector<int> numbers;
        std::vector<int> values;
        PvLine pv;
        // Up to the end of depth 1; a worker's deeper line may follow it.
        for (const std::string& line : lines) {
            if (shaped(line, DEPTH_END)) break;
            if (pv_line(line, &pv)) {
                numbers.push_back(pv.multipv);
                values.push_back(pv.kind == "cp" ? pv.score : 0);
            }
        }
        ASSERT_FALSE(numbers.empty());
        ASSERT_EQ(numbers.size() % size_t(c.lines_shown), 0u);
        for (size_t i = 0; i < numbers.size(); i++) {
            EXPECT_EQ(numbers[i], int(i % size_t(c.lines_shown)) + 1);
            if (i % size_t(c.lines_shown) != 0) {
                EXPECT_LE(values[i], values[i - 1]);
            }
        }
        EXPECT_TRUE(legal_bestmove(lines.back(), c.fen));
    }
}

TEST(SearchProtocol, MatesAreFoundAndShownInMoves) {
    struct Case {
        const char* fen;
        const char* go;
        const char* score;
        const char* best;  // nullptr: any legal move
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go depth 4", "mate 1", "d1d8"},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", "go depth 6", "mate 2", nullptr},
        {"7k/8/5K2/8/8/8/8/6R1 w - - 0 1", "go depth 6", "mate 2", nullptr},
        {"7k/8/8/5K2/8/8/8/6R1 w - - 0 1", "go depth 8", "mate 3", nullptr},
        // Black's only move walks into the mate.
        {"7k/5K2/8/8/8/8/8/R7 b - - 0 1", "go depth 6", "mate -1", "h8h7"},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "go depth 5", "mate 1",
         "h5f7"},
    };
    EngineProcess engine;
    start_engine(engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        engine.send("ucinewgame");
        std::vector<std::string> lines = search(engine, c.fen, c.go);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(last_score(lines), c.score);
        EXPECT_TRUE(legal_bestmove(lines.back(), c.fen));
        if (c.best) {
            EXPECT_EQ(words_of(lines.back())[1], c.best);
        }
    }
}

// Every line that shows a rate shows the nodes over the time of that line,
// from the first millisecond on (not "nps 0" under a second), and with two
// threads the nodes of both over the time the search has run.
TEST(SearchProtocol, NodesPerSecondAreTheNodesShownOverTheTimeShown) {
    struct Case {
        int threads;
        const char* go;
    } cases[] = {
        {1, "go movetime 400"}, {2, "go movetime 1500"},  // one line of statistics a second in between
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        EngineProcess engine;
        start_engine(engine, {"setoption name Max Threads value " + std::to_string(c.threads)});
        std::vector<std::string> lines = search(engine, START_FEN, c.go);
        int rates = 0, after_a_second = 0;
        for (const std::string& line : lines) {
            std::vector<std::string> w = words_of(line);
            auto at = [&](const char* word) -> double {
                auto i = std::find(w.begin(), w.end(), word);
                return i != w.end() && i + 1 != w.end() ? std::stod(*(i + 1)) : -1;
            };
            const double time_ms = at("time"), nodes = at("nodes"), nps = at("nps");
            if (nps < 0 || time_ms < 1) continue;
            // The time is shown rounded to the millisecond.
            EXPECT_GE(nps, nodes * 1000 / (time_ms + 0.5) - 1) << line;
            EXPECT_LE(nps, nodes * 1000 / (time_ms - 0.5) + 1) << line;
            rates++;
            if (time_ms >= 1000 && line.rfind("info time", 0) == 0) after_a_second++;
        }
        EXPECT_GE(rates, 2);
        if (c.threads == 2) {
            EXPECT_GE(after_a_second, 2);  // the line of the first second, and the last
        }
        EXPECT_TRUE(legal_bestmove(lines.back(), START_FEN));
    }
}

unsigned long long total_nodes(const std::vector<std::string>& lines) {
    unsigned long long nodes = 0;
    for (const std::string& line : lines) std::sscanf(line.c_str(), "info time %*f nodes %llu", &nodes);
    return nodes;
}

TEST(SearchProtocol, UcinewgameEmptiesTheTable) {
    EngineProcess engine;
    start_engine(engine, {"setoption name Max Threads value 1"});
    const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 3 9";
    unsigned long long first = total_nodes(search(engine, fen, "go depth 7"));
    // The same search again finds the table full of its results...
    unsigned long long again = total_nodes(search(engine, fen, "go depth 7"));
    EXPECT_LT(again, first);
    // ...and after "ucinewgame" has to do all the work again.
    engine.send("ucinewgame");
    unsigned long long fresh = total_nodes(search(engine, fen, "go depth 7"));
    EXPECT_GT(fresh, again);
    // A search that stores nothing (no move at the root) shows an empty table.
    engine.send("ucinewgame");
    std::vector<std::string> lines = search(engine, "8/8/8/8/8/4k3/4p3/4K3 w - - 0 1", "go depth 3");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "info hashfull 0");
}

// One book entry: the start position (its published book key) plays the
// move, e2e4 unless another is given (to-square + 64 x from-square).
std::string one_entry_book(unsigned move = 796) {
    const unsigned char entry[16] = {0x46,
                                     0x3b,
                                     0x96,
                                     0x18,
                                     0x16,
                                     0x91,
                                     0xfc,
                                     0x9c,  // key
                                     (unsigned char)(move >> 8),
                                     (unsigned char)move,  // move
                                     0x00,
                                     0x01,  // weight
                                     0,
                                     0,
                                     0,
                                     0};
    return std::string(reinterpret_cast<const char*>(entry), sizeof entry);
}

TEST(SearchProtocol, BookMoveIsPlayedWithoutSearchingButNeverWhilePondering) {
    EngineProcess engine;
    ASSERT_TRUE(engine.write_file("book.bin", one_entry_book()));
    ASSERT_TRUE(engine.start());
    engine.send("setoption name Bitbases value false");
    engine.send("position startpos");
    engine.send("go depth 8");
    std::vector<std::string> lines;
    std::string best;
    ASSERT_TRUE(engine.read_until_prefix("bestmove", best, &lines));
    ASSERT_GE(lines.size(), 4u);
    size_t n = lines.size();
    EXPECT_TRUE(shaped(lines[n - 4], "info multipv 1 depth 1 score cp 1 time # nodes 0 pv e2e4"))
        << lines[n - 4];
    EXPECT_TRUE(shaped(lines[n - 3], STATS)) << lines[n - 3];
    EXPECT_EQ(best, "bestmove e2e4");

    // Pondering searches even with the book on.
    engine.send("go ponder");
    std::string found;
    ASSERT_TRUE(engine.read_until_prefix("info depth 2", found, nullptr, 5000));
    engine.send("stop");
    ASSERT_TRUE(engine.read_until_prefix("bestmove", best, nullptr, 5000));
    EXPECT_TRUE(legal_bestmove(best, START_FEN));
}

// A GUI may start the engine in a folder of its own: a relative "Book Path"
// that is not found there is looked for beside the program; one that is
// found there wins, and an absolute one is only looked for where it says.
TEST(SearchProtocol, BookBesideTheProgramIsFoundFromAnyWorkingFolder) {
    EngineProcess program_home;  // only its folder: the program and its books
    const std::string program = std::filesystem::path(test_engine_program()).filename();
    ASSERT_TRUE(program_home.copy_file(test_engine_program(), program));
    std::filesystem::permissions(program_home.path(program), std::filesystem::perms::owner_all);
    ASSERT_TRUE(program_home.write_file("book.bin", one_entry_book(16 + 64 * 8)));  // a2a3
    std::filesystem::create_directory(program_home.path("books"));
    ASSERT_TRUE(program_home.write_file("books/main.bin", one_entry_book(17 + 64 * 9)));  // b2b3
    struct Case {
        const char* here;  // book.bin in the working folder, or nullptr
        std::string book_path;
        const char* best;  // nullptr: no book move, a search
    } cases[] = {
        {nullptr, "", "a2a3"},
        {nullptr, "books/main.bin", "b2b3"},
        {"h2h3", "", "h2h3"},
        {nullptr, program_home.path("book.bin"), "a2a3"},
        {nullptr, "/no/such/folder/book.bin", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.book_path);
        EngineProcess engine(program_home.path(program));
        if (c.here) {
            ASSERT_TRUE(engine.write_file("book.bin", one_entry_book(23 + 64 * 15)));  // h2h3
        }
        ASSERT_TRUE(engine.start());
        engine.send("setoption name Bitbases value false");
        engine.send("setoption name Max Threads value 1");
        if (!c.book_path.empty()) engine.send("setoption name Book Path value " + c.book_path);
        engine.send("position startpos");
        engine.send("go depth 3");
        std::vector<std::string> lines;
        std::string best;
        ASSERT_TRUE(engine.read_until_prefix("bestmove", best, &lines));
        bool book_line = false;
        for (const std::string& line : lines)
            if (shaped(line, "info multipv 1 depth 1 score cp 1 time # nodes 0 pv @")) book_line = true;
        if (c.best) {
            EXPECT_TRUE(book_line);
            EXPECT_EQ(best, std::string("bestmove ") + c.best);
        } else {
            EXPECT_FALSE(book_line);
            EXPECT_TRUE(legal_bestmove(best, START_FEN));
        }
    }
}

// --------------------------------------------- whatever the parameter file

// A parameter file never silences the engine: with the built-in values, with
// every flag off, and with each search flag off alone, "isready" is answered
// during a search and right after "stop", "stop" and "quit" end the search
// at once, a move time holds, and a shallow search ends. The positions: a
// mating attack whose first pass had no end with mate-distance pruning and
// the table off, a stalemate, a middlegame and a mate in one.
struct ParamFileCase {
    std::string name;
    std::string file;  // empty: no file, the built-in values
};

std::vector<ParamFileCase> param_file_cases() {
    // The built-in value of every key, from the default file of the tests.
    std::vector<std::pair<std::string, std::string>> defaults;
    for (const std::string& line : read_data_lines("vormask_default.cfg")) {
        std::istringstream in(line);
        std::string key, value;
        if (in >> key >> value && key.rfind("//", 0) != 0) defaults.emplace_back(key, value);
    }
    const auto is_flag = [](const std::string& key, int* group) {
        for (const ParamKey& k : param_keys)
            if (key == k.key && k.type == PARAM_FLAG) {
                *group = k.group;
                return true;
            }
        return false;
    };
    const int search_group = 12;  // "search" and the groups after it
    std::vector<ParamFileCase> cases = {{"builtin", ""}};
    // use_event stays on: with it off no command is read during a search, as
    // the file then asks.
    std::string every_flag_off;
    for (const auto& [key, value] : defaults) {
        int group;
        if (is_flag(key, &group)) every_flag_off += key + (key == "use_event" ? " 1\n" : " 0\n");
    }
    cases.push_back({"every_flag_off", every_flag_off});
    for (const auto& [key, value] : defaults) {
        int group;
        if (is_flag(key, &group) && group >= search_group && value == "1" && key != "use_event" &&
            key.rfind("display_", 0) != 0)
            cases.push_back({key + "_off", key + " 0\n"});
    }
    return cases;
}

void PrintTo(const ParamFileCase& c, std::ostream* out) { *out << c.name; }

class SearchUnderParamFile : public ::testing::TestWithParam<ParamFileCase> {};

TEST_P(SearchUnderParamFile, EngineStaysListeningAndAnswers) {
    const ParamFileCase& c = GetParam();
    EngineProcess engine;
    if (!c.file.empty()) {
        ASSERT_TRUE(engine.write_file("vormask.cfg", c.file));
    }
    start_engine(engine, {"setoption name Max Threads value 1"});
    struct Searched {
        const char* fen;
        bool no_move;  // stalemate: the null move is the answer
    } positions[] = {
        {"1q1r3q/2Nk4/b5n1/8/8/8/8/6Kb b - - 0 1", false},
        {"8/8/8/8/8/2k5/2q5/K7 w - - 0 1", true},
        {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 3 9", false},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", false},
    };
    const int answer_ms = 5000;  // generous: many engines run side by side
    for (const Searched& p : positions) {
        SCOPED_TRACE(p.fen);
        const std::string fen = p.fen;
        const auto expect_answer = [&](const std::string& line) {
            if (p.no_move)
                EXPECT_EQ(line, "bestmove 0000");
            else
                EXPECT_TRUE(legal_bestmove(line, fen));
        };
        engine.send(std::string("position fen ") + p.fen);

        // During a search, and right after "stop".
        engine.send("go infinite");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        engine.send("isready");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.read_until("readyok", lines, answer_ms)) << "isready during go infinite";
        for (const std::string& line : lines) EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
        engine.send("stop");
        engine.send("isready");
        std::string best;
        ASSERT_TRUE(engine.read_until_prefix("bestmove", best, nullptr, answer_ms)) << "stop";
        expect_answer(best);
        std::string next;
        ASSERT_TRUE(engine.read_until_prefix("readyok", next, nullptr, answer_ms)) << "isready after stop";

        // A move time, and a depth limit on a search that must end by itself.
        for (const char* go : {"go movetime 50", "go depth 2"}) {
            SCOPED_TRACE(go);
            engine.send(go);
            ASSERT_TRUE(engine.read_until_prefix("bestmove", best, nullptr, answer_ms));
            expect_answer(best);
        }
    }
    // "quit" during a search ends the engine at once.
    engine.send(std::string("position fen ") + positions[0].fen);
    engine.send("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(answer_ms), 0);
}

INSTANTIATE_TEST_SUITE_P(ParamFiles, SearchUnderParamFile, ::testing::ValuesIn(param_file_cases()),
                         [](const ::testing::TestParamInfo<ParamFileCase>& param) {
                             return param.param.name;
                         });

}  // namespace
