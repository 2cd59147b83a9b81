// The shell's helpers on their own: number reading, the option table and
// setoption parsing, print_line, the input test and library loading.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/console.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "shell/options.h"
#include "shell/uci.h"
#include "test_support.h"

namespace {

// Calls the shell and platform helpers directly and compares what they return, store or print,
// mostly through tables of inputs and expected results. The option table, the two search flags and
// descriptors 0 and 1 belong to the whole process, so tests that change them put them back for
// whatever runs next. Text moves from the number readers through set_option into the table, and
// from there to the typed getters and the hash request. The last test feeds whole command lines to
// the interpreter and looks at both the printed reply and the table.
TEST(ParseInt64, ReadsTheLeadingNumber) {
    const int64_t max = std::numeric_limits<int64_t>::max();
    const int64_t min = std::numeric_limits<int64_t>::min();
    struct Case {
        const char* text;
        int64_t value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"+5", 5},
        {"-17xyz", -17},
        {" \t 12 34", 12},
        {"3.9", 3},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"--5", 0},
        {"- 5", 0},
        {"9223372036854775807", max},
        {"9223372036854775808", max},
        {"123456789012345678901234567890", max},
        {"-9223372036854775808", min},
        {"-99999999999999999999", min},
        {"4000000000", 4000000000LL},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_int64(c.text), c.value) << '"' << c.text << '"';
}

// The two values just past the int limits, 2147483648 and -2147483649, come back as the nearest
// limit rather than wrapped around to the other sign.
TEST(ParseInt, SaturatesAtTheIntRange) {
    EXPECT_EQ(parse_int("2147483647"), std::numeric_limits<int>::max());
    EXPECT_EQ(parse_int("2147483648"), std::numeric_limits<int>::max());
    EXPECT_EQ(parse_int("-2147483649"), std::numeric_limits<int>::min());
    EXPECT_EQ(parse_int(" -12x"), -12);
}

// The option table is global, so it is reset before each test, to start from known defaults, and
// again afterwards, so that tests outside this fixture do not inherit changed values.
class Options : public ::testing::Test {
   protected:
    void SetUp() override { init_options(); }
    void TearDown() override { init_options(); }
};

// A row matches when the whole name agrees apart from case. Nothing is trimmed, so a blank before
// or after "Hash" makes it another name, and the colon in "More Info:" is part of the name.
TEST_F(Options, FindIgnoresCaseButNeedsTheWholeName) {
    struct Case {
        const char* name;
        const char* found;  // nullptr: no row
    } cases[] = {
        {"Hash", "Hash"},
        {"hash", "Hash"},
        {"HASH", "Hash"},
        {"bitbase path", "Bitbase Path"},
        {"More Info:", "More Info:"},
        {"Has", nullptr},
        {"Hash ", nullptr},
        {" Hash", nullptr},
        {"Hashes", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const UciOption* option = find_option(c.name);
        if (c.found) {
            ASSERT_NE(option, nullptr) << c.name;
            EXPECT_STREQ(option->name, c.found);
        } else {
            EXPECT_EQ(option, nullptr) << c.name;
        }
    }
}

// "true", "yes" and "1" read as true in upper or lower case. Other text is accepted by set_option
// too but reads as false, even near misses such as "truex" or " true".
TEST_F(Options, BooleanReading) {
    struct Case {
        const char* value;
        bool reading;
    } cases[] = {
        {"true", true}, {"TRUE", true},   {"True", true},   {"yes", true}, {"YeS", true},
        {"1", true},    {"false", false}, {"no", false},    {"0", false},  {"", false},
        {"on", false},  {"truex", false}, {" true", false}, {"11", false}, {"y", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(set_option("Ponder", c.value));
        EXPECT_EQ(option_bool(OPTION_PONDER), c.reading) << '"' << c.value << '"';
    }
}

// A spin stores a number held to its announced range; text that is not a
// number keeps the value before it (each case starts from the defaults).
TEST_F(Options, SpinValuesAreHeldToTheAnnouncedRange) {
    struct Case {
        OptionId id;
        const char* value;
        const char* stored;
    } cases[] = {
        {OPTION_HASH, "128", "128"},
        {OPTION_HASH, "  -3 ", "8"},
        {OPTION_HASH, "12abc", "64"},
        {OPTION_HASH, "abc", "64"},
        {OPTION_HASH, "99999", "1024"},
        {OPTION_HASH, "+16", "16"},
        {OPTION_HASH, "", "64"},
        {OPTION_HASH, "3.5", "64"},
        {OPTION_MULTIPV, "0", "1"},
        {OPTION_MULTIPV, "11", "10"},
        {OPTION_MULTIPV, "4", "4"},
        {OPTION_MAX_THREADS, "-2", "1"},
        {OPTION_MAX_THREADS, "99", "16"},
        {OPTION_MAX_THREADS, "", "16"},
        {OPTION_SEARCH_TIME, "0", "0"},
        {OPTION_SEARCH_DEPTH, "99999999999999999999", "20"},
        {OPTION_SECONDS_PER_MOVE, "0", "1"},
        {OPTION_NODES_PER_SECOND, "-750000", "10000"},
        {OPTION_BITBASE_CACHE, "2000", "1024"},
    };
    for (const Case& c : cases) {
        // Starting from the defaults makes a kept value visible: "12abc" must leave Hash at 64,
        // whatever the case before it stored.
        init_options();
        const char* name = options[c.id].name;
        ASSERT_TRUE(set_option(name, c.value));
        EXPECT_STREQ(option_text(c.id), c.stored) << name << " = \"" << c.value << '"';
        EXPECT_EQ(option_int(c.id), std::atoi(c.stored)) << name << " = \"" << c.value << '"';
    }
    // Other rows keep any text.
    ASSERT_TRUE(set_option("Book Path", " 12abc "));
    EXPECT_STREQ(option_text(OPTION_BOOK_PATH), " 12abc ");
    EXPECT_FALSE(set_option("No Such Option", "1"));
}

TEST_F(Options, HashRequestFromTheOptions) {
    // The request is nodes per second times seconds times 32 bytes, in whole megabytes: 750000 x 5
    // x 32 is 120000000 bytes, and divided by 1048576 that is 114.4, cut to 114. The next one is
    // 320000000 bytes, or 305.
    EXPECT_EQ(requested_hash_megabytes(), 114);  // 750000 nodes per second, 5 seconds
    set_option("Nodes Per Second", "1000000");
    set_option("Seconds Per Move", "10");
    EXPECT_EQ(requested_hash_megabytes(), 305);
    set_option("Dynamic Hash", "false");
    set_option("Hash", "48");
    // With "Dynamic Hash" off the "Hash" value is returned as it stands, here 48, and the speed
    // and time set above no longer count.
    EXPECT_EQ(requested_hash_megabytes(), 48);
}

// The name runs from "name " to the first " value ", and the rest of the line is the value. So "1
// value 2" survives whole, and of two blanks after "value" the first separates while the second is
// kept. An extra blank beside the name becomes part of it, and no row matches.
TEST_F(Options, SetoptionParsing) {
    struct Case {
        const char* line;
        OptionId option;    // row to look at afterwards
        const char* value;  // its expected value
    } cases[] = {
        {"setoption name Hash value 128", OPTION_HASH, "128"},
        {"setoption name hAsH value 12", OPTION_HASH, "12"},
        {"setoption name Book Path value C:/My Books/Main.bin", OPTION_BOOK_PATH, "C:/My Books/Main.bin"},
        {"setoption name Book Path value  two  blanks ", OPTION_BOOK_PATH, " two  blanks "},
        {"setoption name Book Path value ", OPTION_BOOK_PATH, ""},  // "value " with nothing after it
        {"setoption name Hash value ", OPTION_HASH, "64"},          // not a number: kept
        {"setoption name Book Path value 1 value 2", OPTION_BOOK_PATH, "1 value 2"},
        {"setoption name Hash", OPTION_HASH, "64"},            // no value: ignored
        {"setoption value 99 name Hash", OPTION_HASH, "64"},   // value before name: ignored
        {"setoption Hash value 99", OPTION_HASH, "64"},        // no "name ": ignored
        {"setoption name value 99", OPTION_HASH, "64"},        // empty name matches nothing
        {"setoption name  Hash value 99", OPTION_HASH, "64"},  // the blank belongs to the name
        {"setoption name Hash  value 99", OPTION_HASH, "64"},
        {"setoption name MultiPV value 99", OPTION_MULTIPV, "10"},  // held to its range
    };
    for (const Case& c : cases) {
        init_options();
        handle_setoption(c.line);
        EXPECT_STREQ(option_text(c.option), c.value) << c.line;
    }
}

TEST(PrintLine, FormatsAddsTheNewlineAndCutsLongLines) {
    EXPECT_EQ(capture_stdout([] { print_line("info depth %d score cp %d", 7, -35); }),
              "info depth 7 score cp -35\n");
    // The text is cut to 4095 characters and the newline is added after the cut, so even an
    // overlong line still ends properly.
    std::string long_text(5000, 'x');
    EXPECT_EQ(capture_stdout([&] { print_line("%s", long_text.c_str()); }), std::string(4095, 'x') + "\n");
}

TEST(InputAvailable, SeesWaitingBytesWithoutBlocking) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    // The read end of a pipe takes the place of standard input, with the real one kept in a
    // duplicate to be put back below.
    int saved = dup(0);
    dup2(pipe_fds[0], 0);
    close(pipe_fds[0]);
    // The write end is still open here, so the pipe is empty but not at end of input, and the
    // answer must be false without waiting for a byte.
    bool before = input_available();
    ASSERT_EQ(write(pipe_fds[1], "stop\n", 5), 5);
    bool after = input_available();
    close(pipe_fds[1]);
    dup2(saved, 0);
    close(saved);
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
}

// Failures come back as null pointers: a library that does not exist, a null handle, and a name
// the library does not hold.
TEST(Library, LoadsAndFindsFunctions) {
    EXPECT_EQ(library_load("./no-such-library.so"), nullptr);
    EXPECT_EQ(library_function(nullptr, "strlen"), nullptr);
    void* libc = library_load("libc.so.6");
    ASSERT_NE(libc, nullptr);
    EXPECT_EQ(library_function(libc, "no_such_function_here"), nullptr);
    auto length = reinterpret_cast<size_t (*)(const char*)>(library_function(libc, "strlen"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("vormask"), 7u);
}

TEST(ProgramFolder, NamesTheFolderOfTheRunningProgram) {
    std::string folder = program_folder();
    ASSERT_FALSE(folder.empty());
    // Callers append a file name directly, as the next line does, so the folder must end in a
    // slash.
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(folder + "vormask_tests")) << folder;
    for (const char* relative : {"book.bin", "books/main.bin", "./book.bin", "../book.bin", ""})
        EXPECT_TRUE(path_is_relative(relative)) << relative;
    EXPECT_FALSE(path_is_relative("/usr/share/book.bin"));
}

// Both clocks move forward; a sleep costs wall time and next to no CPU
// time, a busy loop costs CPU time. The bounds are loose on purpose.
TEST(Clock, WallAndCpuTime) {
    double wall_start = wall_clock_seconds();
    double cpu_start = cpu_clock_seconds();
    // The sleep lasts 60 ms. At least 50 ms of it must show on the wall clock, and less than 40 ms
    // on the CPU clock.
    usleep(60000);
    double wall_slept = wall_clock_seconds() - wall_start;
    double cpu_slept = cpu_clock_seconds() - cpu_start;
    EXPECT_GE(wall_slept, 0.05);
    EXPECT_LT(wall_slept, 5.0);
    EXPECT_GE(cpu_slept, 0.0);
    EXPECT_LT(cpu_slept, 0.04);

    cpu_start = cpu_clock_seconds();
    // Being volatile keeps the increments in the program, so the loop has real work to do until 20
    // ms of CPU time have passed.
    volatile uint64_t sink = 0;
    while (cpu_clock_seconds() - cpu_start < 0.02) sink = sink + 1;
    EXPECT_GT(sink, 0u);
}

// The search times moves of a few milliseconds at bullet speed: a clock
// that steps by 10 or 16 ms (the Windows tick count) cannot. Nor may it go
// back, or a search could measure a negative time.
TEST(WallClock, StepsFinerThanAMillisecondAndNeverBack) {
    double last = wall_clock_seconds();
    // Starts far above the limit, so a clock that never moves during the loop fails the final
    // check.
    double finest = 1.0;
    for (int i = 0; i < 2000000 && finest >= 0.0005; i++) {
        double now = wall_clock_seconds();
        ASSERT_GE(now, last);
        // Equal readings are allowed but not counted as steps; a zero difference would otherwise
        // pass as the finest step.
        if (now > last) finest = std::min(finest, now - last);
        last = now;
    }
    EXPECT_LT(finest, 0.0005);
}

// The command table in each of its three states. "quit" is left out: it
// ends the process (the protocol tests cover it).
TEST(CommandTable, EachStateActsOrDrops) {
    enum State { IDLE, SEARCHING, OWED };
    struct Case {
        State state;
        const char* line;
        const char* output;  // what it prints
        const char* hash;    // "Hash" afterwards
    } cases[] = {
        {IDLE, "isready", "readyok\n", "64"},
        {SEARCHING, "isready", "readyok\n", "64"},
        {OWED, "isready", "readyok\n", "64"},
        {IDLE, "setoption name Hash value 32", "hash: 64 MB\n\n", "32"},
        {SEARCHING, "setoption name Hash value 32", "", "64"},
        {OWED, "setoption name Hash value 32", "", "64"},
        {SEARCHING, "debug on", "", "64"},
        {IDLE, "isready\r", "", "64"},
        {SEARCHING, "uci", nullptr, "64"},  // answered in full, checked below
    };
    for (const Case& c : cases) {
        init_options();
        // The two flags select the state, and with both false the interpreter is idle. They are
        // cleared again after the command so that later tests do not run as if a search were going
        // on.
        searching = c.state == SEARCHING;
        bestmove_owed = c.state == OWED;
        std::string output = capture_stdout([&] { execute_command(c.line); });
        searching = false;
        bestmove_owed = false;
        if (c.output)
            EXPECT_EQ(output, c.output) << c.line << " in state " << c.state;
        else
            EXPECT_NE(output.find("\nuciok\n"), std::string::npos) << c.line << " in state " << c.state;
        // A dropped setoption must leave the default 64. The idle one stores 32 although it prints
        // 64 MB, because "Dynamic Hash" is on after the reset and the table size does not come
        // from "Hash".
        EXPECT_STREQ(option_text(OPTION_HASH), c.hash) << c.line << " in state " << c.state;
    }
    init_options();
}

}  // namespace
