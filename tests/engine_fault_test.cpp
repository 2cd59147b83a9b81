// Faults of the environment, each with the engine run as a child process:
// files that are folders, devices or named pipes where the engine expects
// plain files, a bitbase library lacking an export or not a library at
// all, a hash table that the address space cannot hold. Whatever the
// fault, the engine keeps answering and plays only legal moves.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "board_test_support.h"
#include "engine_process.h"

namespace {

// Plays a few moves of a game against itself at depth 2, checking every
// best move against the reference generator, then an "isready".
void play_checked(EngineProcess& engine, int plies = 4) {
    init_board_for_tests();
    Position pos;
    set_position_from_fen(pos, START_FEN);
    std::string moves;
    for (int ply = 0; ply < plies; ply++) {
        ASSERT_TRUE(engine.send("position startpos" + (moves.empty() ? "" : " moves" + moves)));
        ASSERT_TRUE(engine.send("go depth 2"));
        std::string line;
        ASSERT_TRUE(engine.read_until_prefix("bestmove ", line)) << "no best move at ply " << ply;
        std::string best = line.substr(9, line.find(' ', 9) - 9);
        std::vector<Move> legal = reference_legal_moves(pos);
        Move played = MOVE_NONE;
        for (Move m : legal)
            if (move_text(m) == best) played = m;
        ASSERT_NE(played, MOVE_NONE) << "illegal best move " << best << " at ply " << ply;
        MoveUndo undo;
        make_move(pos, played, undo);
        moves += " " + best;
    }
    ASSERT_TRUE(engine.send("isready"));
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.read_until("readyok", lines));
}

// Lines printed up to the "readyok" that answers an "isready".
std::vector<std::string> lines_until_ready(EngineProcess& engine) {
    std::vector<std::string> lines;
    if (!engine.send("isready") || !engine.read_until("readyok", lines)) return {};
    return lines;
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void make_fifo(EngineProcess& engine, const char* name) {
    ASSERT_EQ(mkfifo(engine.path(name).c_str(), 0600), 0);
}

void make_folder(EngineProcess& engine, const char* name) {
    ASSERT_TRUE(std::filesystem::create_directory(engine.path(name)));
}

struct Fault {
    const char* name;
    std::function<void(EngineProcess&)> before_start;
    std::vector<std::string> commands;  // sent after start-up, with the engine's path for %
    const char* expected;               // a line printed up to the first readyok, or nullptr
};

TEST(Faults, EngineKeepsAnsweringAndPlaysLegalMoves) {
    const std::string fake = test_setting("VORMASK_TEST_FAKE_EGBB_DIR", VORMASK_FAKE_EGBB_DIR);
    static const std::string library = test_engine_library_name();
    const Fault faults[] = {
        {"log is a folder",
         [](EngineProcess& e) { make_folder(e, "vormask.log"); },
         {"setoption name Log value true"},
         nullptr},
        {"log is a named pipe",
         [](EngineProcess& e) { make_fifo(e, "vormask.log"); },
         {"setoption name Log value true"},
         nullptr},
        {"configuration is a folder",
         [](EngineProcess& e) { make_folder(e, "vormask.cfg"); },
         {"default"},
         "vormask.cfg cannot be written: current values kept."},
        {"configuration is a named pipe",
         [](EngineProcess& e) { make_fifo(e, "vormask.cfg"); },
         {"random"},
         "vormask.cfg cannot be read: current values kept."},
        {"book is a folder", [](EngineProcess& e) { make_folder(e, "book.bin"); }, {}, nullptr},
        {"book is a named pipe",
         [](EngineProcess& e) { make_fifo(e, "book.bin"); },
         {"setoption name OwnBook value true"},
         nullptr},
        {"book is /dev/zero", nullptr, {"setoption name Book Path value /dev/zero"}, nullptr},
        {"book is /dev/urandom", nullptr, {"setoption name Book Path value /dev/urandom"}, nullptr},
        {"book is /dev/null", nullptr, {"setoption name Book Path value /dev/null"}, nullptr},
        {"book is noise",
         [](EngineProcess& e) {
             std::string noise;
             uint32_t state = 7;
             for (int i = 0; i < 16 * 4096; i++) noise += char((state = state * 1103515245u + 12345u) >> 24);
             e.write_file("book.bin", noise);
         },
         {"setoption name Book Path value book.bin"},
         nullptr},
        {"bitbase library lacks its probe",
         nullptr,
         {"setoption name Bitbase Path value " + fake + "noprobe/"},
         nullptr},
        {"bitbase library lacks its load",
         nullptr,
         {"setoption name Bitbase Path value " + fake + "noload/"},
         nullptr},
        {"bitbase library is not a library",
         [](EngineProcess& e) { e.write_file(library, "not a shared library\n"); },
         {"setoption name Bitbase Path value ./"},
         nullptr},
        {"bitbase library is a folder",
         [](EngineProcess& e) { make_folder(e, library.c_str()); },
         {"setoption name Bitbase Path value ./"},
         nullptr},
        {"bitbase library is a named pipe",
         [](EngineProcess& e) { make_fifo(e, library.c_str()); },
         {"setoption name Bitbase Path value ./"},
         nullptr},
    };
    for (const Fault& fault : faults) {
        // A Windows file system has no named pipes among its files; wine
        // shows the Unix ones in its own way.
        if (test_engine_is_windows() && std::string(fault.name).find("named pipe") != std::string::npos)
            continue;
        SCOPED_TRACE(fault.name);
        EngineProcess engine;
        if (fault.before_start) fault.before_start(engine);
        ASSERT_TRUE(engine.start());
        std::vector<std::string> lines = lines_until_ready(engine);
        ASSERT_FALSE(lines.empty()) << "no answer after start-up";
        for (const std::string& command : fault.commands) ASSERT_TRUE(engine.send(command));
        std::vector<std::string> more = lines_until_ready(engine);
        ASSERT_FALSE(more.empty()) << "no answer after the commands";
        lines.insert(lines.end(), more.begin(), more.end());
        if (fault.expected) {
            EXPECT_TRUE(has_line(lines, fault.expected));
        }
        play_checked(engine);
        engine.send("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
    }
}

// A position that no game can reach, with three men giving check, is
// refused: the evasion generator, built for at most two, would let the
// king step along a third line. Nothing is searched until a position is
// accepted again.
TEST(Faults, PositionWithThreeCheckersIsRefused) {
    EngineProcess engine;
    ASSERT_TRUE(engine.start());
    ASSERT_FALSE(lines_until_ready(engine).empty());
    engine.send("position fen 4k3/8/8/8/1b6/8/2N1r3/4K3 w - - 0 1");  // rook, bishop
    engine.send("position fen 4k3/8/8/8/1b6/3n4/4r3/4K3 w - - 0 1");  // rook, bishop, knight
    std::vector<std::string> lines = lines_until_ready(engine);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "info string position refused: the side to move is in check by more than two men",
                         "readyok"}));
    engine.send("go depth 3");
    std::string line;
    ASSERT_TRUE(engine.read_until_prefix("bestmove ", line));
    EXPECT_EQ(line, "bestmove 0000");
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "sanitizers reserve more address space than any limit allows"
#else
#define SKIP_UNDER_SANITIZERS() (void)0
#endif

// Under a lowered address-space limit the table the options ask for cannot
// be had: the engine takes the largest one that fits, says so, and plays.
// The same limit also leaves no room for sixteen thread stacks.
TEST(Faults, HashTableLargerThanTheAddressSpace) {
    SKIP_UNDER_SANITIZERS();
    for (uint64_t megabytes : {40, 300}) {
        SCOPED_TRACE(megabytes);
        EngineProcess engine;
        engine.set_address_space_limit(megabytes << 20);
        ASSERT_TRUE(engine.start());
        ASSERT_FALSE(lines_until_ready(engine).empty());
        engine.send("setoption name Dynamic Hash value false");
        engine.send("setoption name Max Threads value 16");
        engine.send("setoption name Hash value 1024");
        std::vector<std::string> lines = lines_until_ready(engine);
        ASSERT_EQ(lines.size(), 5u);  // two hash lines, each with its empty line, and readyok
        int held = 0;
        ASSERT_EQ(std::sscanf(lines[2].c_str(), "hash: %d MB", &held), 1) << lines[2];
        EXPECT_GE(held, 8);
        EXPECT_LT(uint64_t(held), megabytes);
        play_checked(engine);
        engine.send("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
    }
}

}  // namespace
