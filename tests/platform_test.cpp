// The platform layer and the console helpers on their own: number reading,
// print_line, the input test, library loading, the program's folder and the
// clocks.

#include "platform/platform.h"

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
#include "test_support.h"

namespace {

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

TEST(ParseInt, SaturatesAtTheIntRange) {
    EXPECT_EQ(parse_int("2147483647"), std::numeric_limits<int>::max());
    EXPECT_EQ(parse_int("2147483648"), std::numeric_limits<int>::max());
    EXPECT_EQ(parse_int("-2147483649"), std::numeric_limits<int>::min());
    EXPECT_EQ(parse_int(" -12x"), -12);
}

TEST(PrintLine, FormatsAddsTheNewlineAndCutsLongLines) {
    EXPECT_EQ(capture_stdout([] { print_line("info depth %d score cp %d", 7, -35); }),
              "info depth 7 score cp -35\n");
    std::string long_text(5000, 'x');
    EXPECT_EQ(capture_stdout([&] { print_line("%s", long_text.c_str()); }), std::string(4095, 'x') + "\n");
}

TEST(InputAvailable, SeesWaitingBytesWithoutBlocking) {
#ifdef VORMASK_INPUT_READER
    GTEST_SKIP() << "built to read standard input in a thread: the poll is not used";
#endif
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    int saved = dup(0);
    dup2(pipe_fds[0], 0);
    close(pipe_fds[0]);
    bool before = input_available();
    ASSERT_EQ(write(pipe_fds[1], "stop\n", 5), 5);
    bool after = input_available();
    close(pipe_fds[1]);
    dup2(saved, 0);
    close(saved);
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
}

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
    usleep(60000);
    double wall_slept = wall_clock_seconds() - wall_start;
    double cpu_slept = cpu_clock_seconds() - cpu_start;
    EXPECT_GE(wall_slept, 0.05);
    EXPECT_LT(wall_slept, 5.0);
    EXPECT_GE(cpu_slept, 0.0);
    EXPECT_LT(cpu_slept, 0.04);

    cpu_start = cpu_clock_seconds();
    volatile uint64_t sink = 0;
    while (cpu_clock_seconds() - cpu_start < 0.02) sink = sink + 1;
    EXPECT_GT(sink, 0u);
}

// The search times moves of a few milliseconds at bullet speed: a clock
// that steps by 10 or 16 ms (the Windows tick count) cannot. Nor may it go
// back, or a search could measure a negative time.
TEST(WallClock, StepsFinerThanAMillisecondAndNeverBack) {
    double last = wall_clock_seconds();
    double finest = 1.0;
    for (int i = 0; i < 2000000 && finest >= 0.0005; i++) {
        double now = wall_clock_seconds();
        ASSERT_GE(now, last);
        if (now > last) finest = std::min(finest, now - last);
        last = now;
    }
    EXPECT_LT(finest, 0.0005);
}

}  // namespace
