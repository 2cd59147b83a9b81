// Bitbase binding against the stand-in library built with the tests: it
// records its calls and answers probes from a table this test fills.
#include "bitbase/bitbase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "board/geometry.h"
#include "board/make_move.h"
#include "board/move.h"
#include "board/position.h"
#include "board_test_support.h"
#include "engine_process.h"
#include "generate.h"
#include "platform/platform.h"
#include "shell/options.h"
#include "tables.h"
#include "test_support.h"

namespace {

const std::string FAKE_DIR = VORMASK_FAKE_EGBB_DIR;  // + "full/", "noload/", "noprobe/"

std::string fake_folder(const char* variant) { return FAKE_DIR + variant + "/"; }

// The same stand-ins built for the engine the child-process tests drive,
// under the file name that engine loads.
std::string engine_fake_library(const char* variant) {
    return test_setting("VORMASK_TEST_FAKE_EGBB_DIR", FAKE_DIR) + variant + "/" + test_engine_library_name();
}

// The test's own handle on a library file the binding loads: the same file
// gives the same loaded instance, so the test sees what the binding did.
struct Fake {
    void* library = nullptr;
    void (*reset)() = nullptr;
    void (*answer)(const int* args, int answer) = nullptr;
    int (*load_calls)(char* path, int size, int* cache_bytes, int* mode) = nullptr;
    int (*probe_calls)(int* args) = nullptr;

    explicit Fake(const std::string& file) {
        library = library_load(file.c_str());
        if (!library) return;
        reset = reinterpret_cast<void (*)()>(library_function(library, "fake_egbb_reset"));
        answer = reinterpret_cast<void (*)(const int*, int)>(library_function(library, "fake_egbb_answer"));
        load_calls = reinterpret_cast<int (*)(char*, int, int*, int*)>(
            library_function(library, "fake_egbb_load_calls"));
        probe_calls = reinterpret_cast<int (*)(int*)>(library_function(library, "fake_egbb_probe_calls"));
        reset();
    }
    ~Fake() { library_unload(library); }

    int loads(std::string* path = nullptr, int* cache_bytes = nullptr, int* mode = nullptr) {
        char text[1024];
        int cache = 0, m = 0, n = load_calls(text, sizeof text, &cache, &m);
        if (path) *path = text;
        if (cache_bytes) *cache_bytes = cache;
        if (mode) *mode = m;
        return n;
    }
};

class BitbaseTest : public ScratchFolderTest {
   protected:
    BitbaseTest() : ScratchFolderTest("bitbase") {}
    void SetUp() override {
        init_options();
        bitbases_enabled = false;
        bitbases_loaded = 0;
    }
    // A copy of the complete stand-in library under another name.
    std::string copy_fake(const std::string& file_name) {
        std::string to = dir + "/" + file_name;
        std::filesystem::copy_file(fake_folder("full") + BITBASE_LIBRARY_NAME, to);
        return to;
    }
    void setoption(const char* name, const std::string& value) {
        handle_setoption(("setoption name " + std::string(name) + " value " + value).c_str());
    }
};

TEST_F(BitbaseTest, ProbeArgumentsListKingsThenWhiteThenBlackMen) {
    Fake fake(fake_folder("full") + BITBASE_LIBRARY_NAME);
    ASSERT_NE(fake.library, nullptr);
    ASSERT_EQ(bitbase_load(fake_folder("full").c_str(), 16 << 20), 1);
    bitbases_loaded = 1;
    struct Case {
        const char* fen;
        int args[9];  // side, white king, black king, three (piece, square) slots
    } cases[] = {
        {"8/8/8/8/8/8/1Q6/K6k w - - 0 1", {0, 0, 7, 2, 9, 0, 0, 0, 0}},  // KQ v K
        {"8/8/8/8/8/8/1Q6/K6k b - - 0 1", {1, 0, 7, 2, 9, 0, 0, 0, 0}},
        {"4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", {0, 4, 60, 3, 0, 6, 8, 0, 0}},        // KRP v K
        {"4k3/8/8/8/3p4/8/8/1N2K3 b - - 0 1", {1, 4, 60, 5, 1, 12, 27, 0, 0}},    // KN v KP
        {"4k3/8/8/8/8/8/2bn4/R3K3 w - - 0 1", {0, 4, 60, 3, 0, 10, 10, 11, 11}},  // KR v KBN
        {"4k3/8/8/8/8/8/p7/QR2K3 w - - 0 1", {0, 4, 60, 2, 0, 3, 1, 12, 8}},      // KQR v KP
        {"3qk3/8/8/8/8/8/8/4K3 b - - 0 1", {1, 4, 60, 8, 59, 0, 0, 0, 0}},        // K v KQ
        {"r3k3/8/8/8/8/8/8/B3K3 w - - 0 1", {0, 4, 60, 4, 0, 9, 56, 0, 0}},       // KB v KR
    };
    int answer = 100;
    for (const Case& c : cases) fake.answer(c.args, answer++);
    answer = 100;
    for (const Case& c : cases) {
        int value = 0;
        EXPECT_TRUE(bitbase_probe(position_from(c.fen), value)) << c.fen;
        EXPECT_EQ(value, answer++) << c.fen;
        int args[9];
        fake.probe_calls(args);
        for (int i = 0; i < 9; i++) EXPECT_EQ(args[i], c.args[i]) << c.fen << " argument " << i;
    }
}

TEST_F(BitbaseTest, AnswersAreReadFromTheSideToMove) {
    Fake fake(fake_folder("full") + BITBASE_LIBRARY_NAME);
    ASSERT_EQ(bitbase_load(fake_folder("full").c_str(), 16 << 20), 1);
    const char* plain = "8/8/8/3k4/8/8/8/KQ6 w - - 0 1";
    const char* mated = "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1";
    struct Case {
        const char* fen;
        int answer;
        bool found;
        int value;
    } cases[] = {
        {plain, 0, true, 0},      {plain, 2500, true, 2500}, {plain, -40, true, -40},
        {plain, 99999, false, 0}, {mated, -5, true, -30000}, {mated, -29990, true, -30000},
        {mated, 99999, false, 0}, {mated, 0, true, 0},       {mated, 7, true, 7},
    };
    const int any[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    for (const Case& c : cases) {
        fake.reset();
        fake.answer(any, c.answer);
        int value = 0;
        EXPECT_EQ(bitbase_probe(position_from(c.fen), value), c.found) << c.fen << " " << c.answer;
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.fen << " " << c.answer;
        }
    }
}

// The probe cannot pass on an en-passant square, so a position whose side
// to move can take en passant is not asked about; one whose capture would
// be illegal is the same position as without it.
TEST_F(BitbaseTest, NoProbeWhileEnPassantIsPossible) {
    Fake fake(fake_folder("full") + BITBASE_LIBRARY_NAME);
    ASSERT_EQ(bitbase_load(fake_folder("full").c_str(), 16 << 20), 1);
    const int any[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    fake.answer(any, 321);
    struct Case {
        const char* fen;
        bool asked;
    } cases[] = {
        {"7k/8/8/8/Pp6/8/8/K7 b - a3 0 1", false},
        {"7k/8/8/8/Pp6/8/8/K7 b - - 0 1", true},
        {"7k/8/8/pP6/8/8/8/K7 w - a6 0 1", false},
        {"8/8/8/8/RPp4k/8/8/K7 b - b3 0 1", true},  // cxb3 would open the rank to the king
        {"8/8/8/8/RPp4k/8/8/K7 b - - 0 1", true},
    };
    int calls = 0;
    for (const Case& c : cases) {
        int args[9], value = 0;
        EXPECT_EQ(bitbase_probe(position_from(c.fen), value), c.asked) << c.fen;
        int now = fake.probe_calls(args);
        EXPECT_EQ(now - calls, c.asked ? 1 : 0) << c.fen;
        calls = now;
    }
}

TEST_F(BitbaseTest, ALibraryLackingAnExportIsNotLoaded) {
    struct Case {
        std::string folder;
        int loaded;
        std::string why;  // the end of the info line
    } cases[] = {
        {fake_folder("noload"), 0, " has no load_egbb_5men"},
        {fake_folder("noprobe"), 0, " has no probe_egbb_5men"},
        {dir + "/nowhere/", 0, " does not exist"},
        {dir + "/pipe/", 0, " is not a plain file"},    // a named pipe under the library's name
        {dir + "/folder/", 0, " is not a plain file"},  // a folder under the library's name
        {dir + "/bad/", 0, " could not be loaded"},     // not a shared library
        {fake_folder("full"), 1, ""},
    };
    std::filesystem::create_directories(dir + "/pipe");
    ASSERT_EQ(mkfifo((dir + "/pipe/" + BITBASE_LIBRARY_NAME).c_str(), 0600), 0);
    std::filesystem::create_directories(dir + "/folder/" + BITBASE_LIBRARY_NAME);
    std::filesystem::create_directories(dir + "/bad");
    std::ofstream(dir + "/bad/" + BITBASE_LIBRARY_NAME) << "not a library";
    for (const Case& c : cases) {
        bitbases_loaded = 0;
        std::string out = capture_stdout([&] { bitbases_init(true, c.folder.c_str(), 16); });
        EXPECT_TRUE(bitbases_enabled);
        EXPECT_EQ(bitbases_loaded, c.loaded) << c.folder;
        EXPECT_EQ(bitbase_path, c.folder);
        std::string file = c.folder + BITBASE_LIBRARY_NAME;
        std::string line = c.loaded ? "info string bitbase library loaded from " + file
                                    : "info string bitbase library not loaded: " + file + c.why;
        EXPECT_EQ(out, (c.loaded ? "\n" : "") + line + "\n") << c.folder;
    }
}

TEST_F(BitbaseTest, TheFileNameIsThePathFollowedDirectlyByTheLibraryName) {
    char name[256];
    ASSERT_TRUE(bitbase_library_file("c:/egbb/", name, sizeof name));
    EXPECT_EQ(std::string(name), std::string("c:/egbb/") + BITBASE_LIBRARY_NAME);
    ASSERT_TRUE(bitbase_library_file("c:/egbb", name, sizeof name));
    EXPECT_EQ(std::string(name), std::string("c:/egbb") + BITBASE_LIBRARY_NAME);

    // A folder named without its separator gets one, unless the name joined
    // directly exists.
    std::filesystem::create_directories(dir + "/bb");
    std::filesystem::create_directories(dir + "/both");
    copy_fake(std::string("both") + BITBASE_LIBRARY_NAME);
    struct Case {
        std::string path, file;
    } cases[] = {
        {dir + "/bb", dir + "/bb/" + BITBASE_LIBRARY_NAME},
        {dir + "/bb/", dir + "/bb/" + BITBASE_LIBRARY_NAME},
        {dir + "/both", dir + "/both" + BITBASE_LIBRARY_NAME},
        {dir + "/none", dir + "/none" + BITBASE_LIBRARY_NAME},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(bitbase_library_file(c.path.c_str(), name, sizeof name)) << c.path;
        EXPECT_EQ(std::string(name), c.file) << c.path;
    }

    // A path without a separator names a file in its parent folder, and
    // load_egbb_5men is given that path itself, with the cache and mode 1.
    Fake fake(copy_fake(std::string("vmx") + BITBASE_LIBRARY_NAME));
    ASSERT_NE(fake.library, nullptr);
    std::string path = dir + "/vmx";
    int loaded = 0;
    EXPECT_EQ(capture_stdout([&] { loaded = bitbase_load(path.c_str(), 48 << 20); }), "\n");
    EXPECT_EQ(loaded, 1);
    std::string seen;
    int cache = 0, mode = 0;
    EXPECT_EQ(fake.loads(&seen, &cache, &mode), 1);
    EXPECT_EQ(seen, path);
    EXPECT_EQ(cache, 48 << 20);
    EXPECT_EQ(mode, 1);
}

// The name must fit 256 characters with its terminator; a longer one is
// refused even when the file exists, and no length overflows the buffer.
TEST_F(BitbaseTest, ANameThatDoesNotFitIsAFailedLoad) {
    const size_t longest = 255 - std::strlen(BITBASE_LIBRARY_NAME);
    for (size_t length : {longest, longest + 1}) {
        std::string path = dir + "/";
        path += std::string(length - path.size(), 'x');
        copy_fake(path.substr(dir.size() + 1) + BITBASE_LIBRARY_NAME);
        EXPECT_EQ(bitbase_load(path.c_str(), 16 << 20), length == longest ? 1 : 0) << length;
    }
    std::string huge(100000, 'y');
    EXPECT_EQ(bitbase_load(huge.c_str(), 16 << 20), 0);
    char small[4];
    EXPECT_FALSE(bitbase_library_file("", small, sizeof small));
    EXPECT_FALSE(bitbase_library_file("a", small, 0));
}

TEST_F(BitbaseTest, AFailedLoadIsRetriedWhenAnOptionChanges) {
    Fake fake(fake_folder("full") + BITBASE_LIBRARY_NAME);
    set_option("Bitbase Path", (dir + "/nowhere/").c_str());
    bitbases_init(true, (dir + "/nowhere/").c_str(), 16);
    EXPECT_EQ(bitbases_loaded, 0);

    // The retry reads all three options anew.
    set_option("Bitbase Cache", "64");
    setoption("Bitbase Path", fake_folder("full"));
    EXPECT_EQ(bitbases_loaded, 1);
    std::string seen;
    int cache = 0;
    EXPECT_EQ(fake.loads(&seen, &cache), 1);
    EXPECT_EQ(seen, fake_folder("full"));
    EXPECT_EQ(cache, 64 << 20);

    // Once loaded, another path loads nothing, and switching off does not
    // unload; a new cache is passed to the library, which reloads its tables.
    setoption("Bitbase Path", fake_folder("noprobe"));
    setoption("Bitbases", "false");
    EXPECT_EQ(bitbases_loaded, 1);
    EXPECT_EQ(fake.loads(), 1);
    setoption("Bitbase Cache", "128");
    setoption("Bitbase Cache", "128");
    EXPECT_EQ(fake.loads(&seen, &cache), 2);
    EXPECT_EQ(seen, fake_folder("full"));
    EXPECT_EQ(cache, 128 << 20);
    const int any[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    fake.answer(any, 321);
    int value = 0;
    EXPECT_TRUE(bitbase_probe(position_from("8/8/8/3k4/8/8/8/KQ6 w - - 0 1"), value));
    EXPECT_EQ(value, 321);
}

TEST_F(BitbaseTest, NoAttemptOnceTheSwitchWasReadOff) {
    Fake fake(fake_folder("full") + BITBASE_LIBRARY_NAME);
    set_option("Bitbases", "false");
    set_option("Bitbase Path", fake_folder("full").c_str());
    bitbases_init(false, fake_folder("full").c_str(), 16);
    EXPECT_FALSE(bitbases_enabled);
    EXPECT_EQ(bitbases_loaded, 0);
    setoption("Bitbase Path", fake_folder("full"));
    setoption("Bitbases", "true");
    setoption("Bitbase Cache", "32");
    EXPECT_EQ(bitbases_loaded, 0);
    EXPECT_EQ(fake.loads(), 0);
}

// When the full-width search probes: t = 2 * iteration depth / 3; five men
// only up to height t; otherwise from height t on, or after a capture,
// promotion or pawn move.
TEST_F(BitbaseTest, TheSearchProbesOnlyUnderItsConditions) {
    struct Case {
        const char* fen;
        const char* move;  // made first, or ""
        int depth, height;
        bool probe;
    } cases[] = {
        {"4k3/8/8/8/8/8/P6r/4K1NR w - - 0 1", "", 9, 6, false},     // six men
        {"4k3/8/8/8/8/8/P6r/4K2R w - - 0 1", "", 9, 6, true},       // five men at t
        {"4k3/8/8/8/8/8/P6r/4K2R w - - 0 1", "", 9, 7, false},      // five men beyond t
        {"4k3/8/8/8/8/8/P6r/4K2R w - - 0 1", "", 9, 5, false},      // before t
        {"4k3/8/8/8/8/8/P6r/4K1NR w - - 0 1", "h1h2", 9, 3, true},  // capture to five men
        {"4k3/8/8/8/8/8/P6r/4K1NR w - - 0 1", "h1h2", 9, 7, false},
        {"4k3/8/8/8/8/8/P6r/4K2R w - - 0 1", "h1h2", 9, 1, true},  // capture to four men
        {"4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", "", 9, 5, false},
        {"4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", "", 9, 60, true},       // four men: any height past t
        {"4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", "a2a3", 9, 1, true},    // pawn move
        {"4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", "a1b1", 9, 1, false},   // piece move
        {"4k3/P7/8/8/8/8/8/R3K3 w - - 0 1", "a7a8q", 30, 1, true},  // promotion
        {"4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", "", 1, 0, true},        // t = 0
    };
    bitbases_loaded = 1;
    for (const Case& c : cases) {
        Position pos = position_from(c.fen);
        MoveUndo undo;
        if (*c.move) make_move(pos, text_to_move(c.move, pos), undo);
        EXPECT_EQ(bitbase_probe_wanted(pos, c.depth, c.height), c.probe)
            << c.fen << " " << c.move << " depth " << c.depth << " height " << c.height;
    }
    bitbases_loaded = 0;
    EXPECT_FALSE(bitbase_probe_wanted(position_from(cases[8].fen), 9, 60));
}

}  // namespace

namespace {

// Score of the last best line before the bestmove of one search.
bool search_score(EngineProcess& engine, const std::string& go, int& score) {
    engine.send(go);
    std::vector<std::string> lines;
    std::string bestmove;
    if (!engine.read_until_prefix("bestmove ", bestmove, &lines, 60000)) return false;
    bool found = false;
    for (const std::string& line : lines) {
        size_t at = line.find(" score cp ");
        if (line.rfind("info multipv ", 0) == 0 && at != std::string::npos) {
            score = std::atoi(line.c_str() + at + 10);
            found = true;
        }
    }
    return found;
}

// The engine itself probes the library from its search: a stand-in that
// calls every position a draw turns a won KQ v K into 0, while the same
// search without it sees the win.
TEST(BitbaseEngine, TheSearchProbesALibraryInTheBitbaseFolder) {
    EngineProcess engine;
    std::filesystem::create_directories(engine.path("bb"));
    ASSERT_TRUE(engine.copy_file(engine_fake_library("full"), "bb/" + test_engine_library_name()));
    ASSERT_TRUE(engine.write_file("bb/fake_answers.txt", "-1 -1 -1 -1 -1 -1 -1 -1 -1 0\n"));
    ASSERT_TRUE(engine.start());
    engine.send("setoption name OwnBook value false");
    engine.send("position fen 8/8/8/3k4/8/8/8/KQ6 w - - 0 1");
    int without = 0, with = 0;
    ASSERT_TRUE(search_score(engine, "go depth 6", without));
    EXPECT_GT(without, 500);

    // The default folder failed at start-up, so a new path loads at once.
    engine.send("setoption name Bitbase Path value " + engine.path("bb/"));
    engine.send("ucinewgame");
    engine.send("position fen 8/8/8/3k4/8/8/8/KQ6 w - - 0 1");
    ASSERT_TRUE(search_score(engine, "go depth 6", with));
    EXPECT_EQ(with, 0);
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

// Each load attempt ends with one line saying what it did; a folder named
// without its separator is found; a cache set after the load (the order in
// which GUIs send the options) reaches the library.
TEST(BitbaseEngine, EveryLoadAttemptIsReported) {
    EngineProcess engine;
    std::filesystem::create_directories(engine.path("bb"));
    ASSERT_TRUE(engine.copy_file(engine_fake_library("full"), "bb/" + test_engine_library_name()));
    ASSERT_TRUE(engine.start());
    const std::string library = test_engine_library_name();
    const std::string separator(1, test_engine_separator());
    const std::string bb = engine.path("bb");
    struct Step {
        std::string command, reply;
    } steps[] = {
        {"", "info string bitbase library not loaded: c:/egbb/" + library + " does not exist"},
        {"setoption name Bitbase Path value " + bb + "x",
         "info string bitbase library not loaded: " + bb + "x" + library + " does not exist"},
        {"setoption name Bitbase Path value " + bb,
         "info string bitbase library loaded from " + bb + separator + library},
        {"setoption name Bitbase Path value " + bb + "x", ""},
        {"setoption name Bitbase Cache value 64",
         "info string bitbase library from " + bb + separator + library + " now has a cache of 64 MB"},
        {"setoption name Bitbase Cache value 64", ""},
    };
    for (const Step& step : steps) {
        if (!step.command.empty()) engine.send(step.command);
        engine.send("isready");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.read_until("readyok", lines)) << step.command;
        std::vector<std::string> info;
        for (const std::string& line : lines)
            if (line.rfind("info string bitbase", 0) == 0) info.push_back(line);
        std::vector<std::string> expected;
        if (!step.reply.empty()) expected.push_back(step.reply);
        EXPECT_EQ(info, expected) << step.command;
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

// After a2a4 Black can take en passant, which the probe cannot say: a
// library that calls the position after the double step lost for Black
// (as it is without the capture) must not decide the search.
TEST(BitbaseEngine, TheSearchDoesNotProbeWhereEnPassantIsPossible) {
    EngineProcess engine;
    std::filesystem::create_directories(engine.path("bb"));
    ASSERT_TRUE(engine.copy_file(engine_fake_library("full"), "bb/" + test_engine_library_name()));
    // Black to move, kings a1 and h8, White's pawn a4, Black's b4: lost for Black.
    ASSERT_TRUE(engine.write_file("bb/fake_answers.txt", "1 0 63 6 24 12 25 0 0 -28000\n"));
    ASSERT_TRUE(engine.start());
    engine.send("setoption name OwnBook value false");
    engine.send("setoption name Bitbase Path value " + engine.path("bb/"));
    engine.send("position fen 7k/8/8/8/1p6/8/P7/K7 w - - 0 1");
    int score = 0;
    ASSERT_TRUE(search_score(engine, "go depth 5", score));
    EXPECT_LT(score, 3000);
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

}  // namespace

// The project's own library, its generator making the table files.
namespace {

// A folder with the library and the KQ v K table, as a user would lay it
// out: the library built here, or the one built for the engine the
// child-process tests drive.
std::string real_library_folder(const std::string& dir, bool for_engine = false) {
    std::string folder = dir + "/";
    if (!egbb::generate_table("kqk") || !egbb::write_table(egbb::table_find("kqk"), folder.c_str()))
        return "";
    std::error_code error;
    if (for_engine)
        std::filesystem::copy_file(test_setting("VORMASK_TEST_EGBB_LIBRARY", VORMASK_EGBB_LIBRARY),
                                   folder + test_engine_library_name(), error);
    else
        std::filesystem::copy_file(VORMASK_EGBB_LIBRARY, folder + BITBASE_LIBRARY_NAME, error);
    return error ? "" : folder;
}

TEST_F(BitbaseTest, TheProjectsOwnLibraryAnswersThroughTheBinding) {
    std::string folder = real_library_folder(dir);
    ASSERT_FALSE(folder.empty());
    bitbases_init(true, folder.c_str(), 16);
    ASSERT_EQ(bitbases_loaded, 1);
    enum Expect { WIN, LOSS, DRAW, MATED, UNKNOWN };
    struct Case {
        const char* fen;
        Expect expect;
    } cases[] = {
        {"8/8/8/3k4/8/8/8/KQ6 w - - 0 1", WIN},
        {"8/8/8/3k4/8/8/8/KQ6 b - - 0 1", LOSS},
        {"K7/8/8/8/8/6q1/8/7k b - - 0 1", WIN},  // the queen on the other side
        {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", MATED},
        {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", DRAW},  // stalemate
        {"k7/8/1K6/8/8/8/8/7Q b - - 0 1", LOSS},
        {"8/8/8/3k4/8/8/8/KR6 w - - 0 1", UNKNOWN},  // no table for it here
    };
    for (const Case& c : cases) {
        int value = 12345;
        bool found = bitbase_probe(position_from(c.fen), value);
        EXPECT_EQ(found, c.expect != UNKNOWN) << c.fen;
        if (!found) continue;
        switch (c.expect) {
            case WIN:
                EXPECT_TRUE(value > 3000 && value < 29744) << c.fen << " " << value;
                break;
            case LOSS:
                EXPECT_TRUE(value < -3000 && value > -29744) << c.fen << " " << value;
                break;
            case DRAW:
                EXPECT_EQ(value, 0) << c.fen;
                break;
            case MATED:
                EXPECT_EQ(value, -30000) << c.fen;
                break;
            case UNKNOWN:
                break;
        }
    }
}

// The engine with the project's library in its bitbase folder reads the
// won ending off the tables: a win score (or a mate) from a shallow search.
TEST(BitbaseEngine, TheSearchReadsWinsFromTheProjectsOwnLibrary) {
    EngineProcess engine;
    std::filesystem::create_directories(engine.path("bb"));
    ASSERT_FALSE(real_library_folder(engine.path("bb"), true).empty());
    ASSERT_TRUE(engine.start());
    engine.send("setoption name OwnBook value false");
    engine.send("setoption name Bitbase Path value " + engine.path("bb/"));
    engine.send("position fen 8/8/8/3k4/8/8/8/KQ6 b - - 0 1");
    int score = 0;
    ASSERT_TRUE(search_score(engine, "go depth 5", score));
    EXPECT_LT(score, -3000);
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

}  // namespace
