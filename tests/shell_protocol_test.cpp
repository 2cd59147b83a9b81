// The engine run as a child process through pipes, each in its own fresh
// working directory: what a GUI sees.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

const std::vector<std::string> BANNER = {
    "", "Vormask 1.0", "", "by Ivo Larrend", "based on Quendle and Brask", "Sat Jul 04 21:14:14 2009", "",
};

const std::vector<std::string> DEFAULT_OPTION_LINES = {
    "option name Bitbases type check default true",
    "option name Bitbase Path type string default c:/egbb/",
    "option name Bitbase Cache type spin default 16 min 16 max 1024",
    "option name OwnBook type check default true",
    "option name Book Path type string default book.bin",
    "option name Dynamic Hash type check default true",
    "option name Nodes Per Second type spin default 750000 min 10000 max 10000000",
    "option name Seconds Per Move type spin default 5 min 1 max 3600",
    "option name Hash type spin default 64 min 8 max 1024",
    "option name Log type check default false",
    "option name Max Threads type spin default 16 min 1 max 16",
    "option name MultiPV type spin default 1 min 1 max 10",
    "option name Ponder type check default true",
    "option name Search Time type spin default 0 min 0 max 3600",
    "option name Search Depth type spin default 0 min 0 max 20",
    "option name More Info: type string default https://vormask.example.org/",
};

std::vector<std::string> uci_reply(const std::vector<std::string>& option_lines) {
    std::vector<std::string> reply = {"id name Vormask 1.0", "id author Morvath"};
    reply.insert(reply.end(), option_lines.begin(), option_lines.end());
    reply.push_back("uciok");
    return reply;
}

// Starts the engine and reads past everything it prints before the first
// command: an "isready" answered with "readyok" marks the end of start-up.
void start_and_settle(EngineProcess& engine, std::vector<std::string>* startup = nullptr) {
    ASSERT_TRUE(engine.start());
    ASSERT_TRUE(engine.send("isready"));
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.read_until("readyok", lines));
    if (startup) *startup = lines;
}

TEST(Protocol, BannerComesFirst) {
    EngineProcess engine;
    std::vector<std::string> startup;
    start_and_settle(engine, &startup);
    ASSERT_GE(startup.size(), BANNER.size());
    EXPECT_EQ(std::vector<std::string>(startup.begin(), startup.begin() + BANNER.size()), BANNER);
}

TEST(Protocol, UciListsIdsAndEveryOption) {
    EngineProcess engine;
    start_and_settle(engine);
    engine.send("uci");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.read_until("uciok", lines));
    EXPECT_EQ(lines, uci_reply(DEFAULT_OPTION_LINES));
}

TEST(Protocol, ExitsWithZeroOnQuitAndAtEndOfInput) {
    EngineProcess on_quit;
    start_and_settle(on_quit);
    on_quit.send("quit");
    EXPECT_EQ(on_quit.wait_exit(), 0);

    EngineProcess at_end;
    start_and_settle(at_end);
    at_end.close_input();
    EXPECT_EQ(at_end.wait_exit(), 0);
}

// The uci reply with the named option lines replaced.
std::vector<std::string> options_with(const std::vector<std::pair<int, std::string>>& changed) {
    std::vector<std::string> lines = DEFAULT_OPTION_LINES;
    for (const auto& change : changed) lines[size_t(change.first)] = change.second;
    return lines;
}

TEST(Protocol, SetoptionShowsInTheNextUciReply) {
    EngineProcess engine;
    start_and_settle(engine);
    engine.send("setoption name hash value 128");                          // name in any case
    engine.send("setoption name BOOK PATH value My Books/Main Line.bin");  // blanks and case kept
    engine.send("setoption name Search Depth value 7");
    engine.send("setoption name No Such Option value 3");
    engine.send("uci");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.read_until("uciok", lines));
    ASSERT_GE(lines.size(), 2u);
    // Dynamic Hash is on: the size stays.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2),
              (std::vector<std::string>{"hash: 64 MB", ""}));
    lines.erase(lines.begin(), lines.begin() + 2);
    EXPECT_EQ(lines, uci_reply(options_with({
                         {4, "option name Book Path type string default My Books/Main Line.bin"},
                         {8, "option name Hash type spin default 128 min 8 max 1024"},
                         {14, "option name Search Depth type spin default 7 min 0 max 20"},
                     })));
}

// The table is sized from "Hash" only with "Dynamic Hash" off; otherwise
// from 750000 nodes/s x 5 s x 32 bytes (about 114 MB, held as 64 MB). Every
// resize says the size held.
TEST(Protocol, HashOptionsResizeTheTable) {
    EngineProcess engine;
    std::vector<std::string> startup;
    start_and_settle(engine, &startup);
    auto hash_line = std::find(startup.begin(), startup.end(), "hash: 64 MB");
    ASSERT_NE(hash_line, startup.end());
    ASSERT_NE(hash_line + 1, startup.end());
    EXPECT_EQ(*(hash_line + 1), "");  // the hash line is followed by an empty line
    struct Step {
        const char* line;
        const char* reply;
    } steps[] = {
        {"setoption name Hash value 128", "hash: 64 MB"},
        {"setoption name Seconds Per Move value 20", "hash: 256 MB"},
        {"setoption name dynamic hash value false", "hash: 128 MB"},
        {"setoption name Hash value 4", "hash: 8 MB"},  // held to the announced range
        {"setoption name Hash value 100000", "hash: 1024 MB"},
        {"setoption name Hash value 16", "hash: 16 MB"},
        {"setoption name Nodes Per Second value 1", "hash: 16 MB"},  // not used while off
    };
    for (const Step& step : steps) {
        engine.send(step.line);
        engine.send("isready");
        std::vector<std::string> lines;
        // A gigabyte table takes a while to clear in a sanitizer build.
        ASSERT_TRUE(engine.read_until("readyok", lines, 120000)) << step.line;
        EXPECT_EQ(lines, (std::vector<std::string>{step.reply, "", "readyok"})) << step.line;
    }
}

// The option line of DEFAULT_OPTION_LINES[row] with another value shown.
std::string option_line_with(int row, const std::string& value) {
    const std::string& line = DEFAULT_OPTION_LINES[size_t(row)];
    size_t begin = line.find(" default ") + 9;
    size_t end = line.find(' ', begin);
    return line.substr(0, begin) + value + (end == std::string::npos ? "" : line.substr(end));
}

// Every spin holds to the range it announces: a value below it reads as the
// minimum, above it as the maximum, and text that is not a number keeps the
// value before it. The "uci" reply shows what is in force, and the table
// size shows it where the hash options are read.
TEST(Protocol, SpinOptionsHoldToTheirAnnouncedRange) {
    struct Case {
        const char* name;
        int row;
        const char* valid;  // a value in range, not the default
        const char* below;
        const char* min;
        const char* above;
        const char* max;
        // Lines after the valid, below, negative, above and huge values.
        std::vector<std::vector<std::string>> replies;
    };
    const std::vector<std::string> none;
    auto hash = [](const char* mb) {
        return std::vector<std::string>{std::string("hash: ") + mb + " MB", ""};
    };
    const Case cases[] = {
        {"Bitbase Cache", 2, "64", "15", "16", "1025", "1024", {none, none, none, none, none}},
        // "Dynamic Hash" is off (below): the table keeps the size "Hash" gives.
        {"Nodes Per Second",
         6,
         "20000",
         "9999",
         "10000",
         "10000001",
         "10000000",
         {hash("64"), hash("64"), hash("64"), hash("64"), hash("64")}},
        {"Seconds Per Move",
         7,
         "2",
         "0",
         "1",
         "3601",
         "3600",
         {hash("64"), hash("64"), hash("64"), hash("64"), hash("64")}},
        {"Hash",
         8,
         "16",
         "7",
         "8",
         "1025",
         "1024",
         {hash("16"), hash("8"), hash("8"), hash("1024"), hash("1024")}},
        {"Max Threads", 10, "2", "0", "1", "17", "16", {none, none, none, none, none}},
        {"MultiPV", 11, "3", "0", "1", "11", "10", {none, none, none, none, none}},
        {"Search Time", 13, "5", "-1", "0", "3601", "3600", {none, none, none, none, none}},
        {"Search Depth", 14, "7", "-1", "0", "21", "20", {none, none, none, none, none}},
    };
    EngineProcess engine;
    ASSERT_TRUE(engine.start());
    engine.send("setoption name Bitbases value false");  // no loading attempts from here on
    engine.send("setoption name Dynamic Hash value false");
    engine.send("isready");
    std::vector<std::string> startup;
    ASSERT_TRUE(engine.read_until("readyok", startup));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Step {
            const char* value;
            const char* stored;
            const std::vector<std::string>* reply;
        } steps[] = {
            {c.valid, c.valid, &c.replies[0]},
            {"abc", c.valid, &none},
            {"12abc", c.valid, &none},
            {c.below, c.min, &c.replies[1]},
            {"-5", c.min, &c.replies[2]},
            {c.above, c.max, &c.replies[3]},
            {"99999999999999999999", c.max, &c.replies[4]},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.value);
            engine.send(std::string("setoption name ") + c.name + " value " + step.value);
            engine.send("isready");
            std::vector<std::string> lines;
            // A gigabyte table takes a while to clear in a sanitizer build.
            ASSERT_TRUE(engine.read_until("readyok", lines, 120000));
            lines.pop_back();
            EXPECT_EQ(lines, *step.reply);
            engine.send("uci");
            lines.clear();
            ASSERT_TRUE(engine.read_until("uciok", lines));
            ASSERT_EQ(lines.size(), DEFAULT_OPTION_LINES.size() + 3);
            EXPECT_EQ(lines[size_t(c.row) + 2], option_line_with(c.row, step.stored));
        }
    }
}

// The table is written when it is allocated, at start-up or at the
// setoption that resizes it, so that the first search does not stall while
// the system supplies its pages: they are resident before the first "go".
TEST(Protocol, HashTableIsInMemoryBeforeTheFirstSearch) {
    const uint64_t MB = uint64_t(1) << 20;
    EngineProcess engine;
    start_and_settle(engine);
    EXPECT_GE(engine.resident_bytes(), 64 * MB);
    engine.send("setoption name Dynamic Hash value false");
    engine.send("setoption name Hash value 256");
    engine.send("isready");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.read_until("readyok", lines, 120000));
    EXPECT_GE(engine.resident_bytes(), 256 * MB);
}

// Lines that must change nothing and print nothing: afterwards the uci reply
// is still the start-up one and comes with no stray line before it.
TEST(Protocol, BadInputIsIgnored) {
    const std::string ignored[] = {
        "UCI",
        " uci",
        "isready ",
        "",
        "debug",
        "debug on",
        "position",
        "stop",
        "ponderhit",
        "setoption name Hash",
        "setoption value 99 name Hash",
        "setoption Hash value 99",
        "setoption",
        "setoption name value 99",
        std::string("\0isready", 8),
        std::string("uc\0i", 4),
        "\x01\x02\xff\xfe\x80garbage\x7f",
        "quit now",
        "xyzzy",
    };
    EngineProcess engine;
    start_and_settle(engine);
    for (const std::string& line : ignored) ASSERT_TRUE(engine.send(line)) << line;

    // A long run of bytes of every value, newlines included.
    std::string noise;
    uint32_t state = 12345;
    for (int i = 0; i < 300000; i++) {
        state = state * 1103515245u + 12345u;
        noise += char(state >> 24);
    }
    ASSERT_TRUE(engine.send(noise));

    engine.send("uci");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.read_until("uciok", lines));
    EXPECT_EQ(lines, uci_reply(DEFAULT_OPTION_LINES));
    engine.close_input();
    EXPECT_EQ(engine.wait_exit(), 0);
}

// A line is read in pieces of 65535 characters, each handled as a line of
// its own; a piece that is a command is carried out.
TEST(Protocol, OverlongLineIsHandledInPieces) {
    EngineProcess engine;
    start_and_settle(engine);
    engine.send(std::string(65535, ' ') + "isready");      // second piece: "isready"
    engine.send(std::string(2 * 65535, 'x') + "isready");  // third piece: "isready"
    engine.send(std::string(65534, ' ') + "isready");      // pieces "   ...i" and "sready"
    engine.send(std::string(65535, 'u') + "uc");           // pieces "uuu..." and "uc"
    engine.send("uci");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.read_until("uciok", lines));
    std::vector<std::string> expected = {"readyok", "readyok"};
    std::vector<std::string> reply = uci_reply(DEFAULT_OPTION_LINES);
    expected.insert(expected.end(), reply.begin(), reply.end());
    EXPECT_EQ(lines, expected);
}

TEST(Protocol, PartialLastLineIsStillHandled) {
    EngineProcess engine;
    start_and_settle(engine);
    engine.send_raw("isready");
    engine.close_input();
    std::string rest;
    EXPECT_TRUE(engine.read_all(rest));
    EXPECT_EQ(rest, "readyok\n");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(Protocol, QuitEndsAtOnceWithoutReadingFurther) {
    EngineProcess engine;
    start_and_settle(engine);
    engine.send("quit\nisready\nuci");
    std::string rest;
    EXPECT_TRUE(engine.read_all(rest));
    EXPECT_EQ(rest, "");
    EXPECT_EQ(engine.wait_exit(), 0);
}

// Logging copies input and output lines from the line after the setoption
// that turns it on, up to and including the setoption that turns it off.
TEST(Protocol, LogHoldsTheLinesBetweenOnAndOff) {
    EngineProcess engine;
    start_and_settle(engine);
    EXPECT_FALSE(engine.file_exists("vormask.log"));  // off at start-up
    engine.send("setoption name Log value true");
    engine.send("isready");
    engine.send("xyzzy");
    engine.send("setoption name log value FALSE");
    engine.send("isready");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.read_until("readyok", lines));
    ASSERT_TRUE(engine.read_until("readyok", lines));
    EXPECT_EQ(engine.read_file("vormask.log"), "isready\nreadyok\nxyzzy\nsetoption name log value FALSE\n");

    // Turned on again, it appends. The log is read after the exit, since the
    // copy of a printed line is written just after the line itself.
    engine.send("setoption name Log value yes");
    engine.send("isready");
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
    EXPECT_EQ(engine.read_file("vormask.log"),
              "isready\nreadyok\nxyzzy\nsetoption name log value FALSE\nisready\nreadyok\nquit\n");
}

TEST(Protocol, LogThatCannotBeOpenedOnlyLosesTheCopy) {
    EngineProcess engine;
    ASSERT_TRUE(std::filesystem::create_directory(engine.path("vormask.log")));
    start_and_settle(engine);
    engine.send("setoption name Log value true");
    engine.send("uci");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.read_until("uciok", lines));
    EXPECT_EQ(lines, uci_reply(options_with({{9, "option name Log type check default true"}})));
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

}  // namespace
