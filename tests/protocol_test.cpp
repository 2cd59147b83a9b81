// The engine run as a child process through pipes, each in its own fresh
// working directory: what a GUI sees.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"

namespace {

// The expected first seven lines of output, compared one for one, so the blank lines at both ends
// and between the texts count as much as the words.
const std::vector<std::string> BANNER = {
    "", "Vormask 1.0", "", "by Ivo Larrend", "based on Quendle and Brask", "Sat Jul 04 21:14:14 2009", "",
};

// Whole lines in the order the engine must print them: the vector is compared as one, so a new,
// dropped or moved option, or a changed default or range, needs the same edit here.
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

// Ends with "uciok" because read_until keeps the line it waited for in the lines it hands back.
std::vector<std::string> uci_reply(const std::vector<std::string>& option_lines) {
    std::vector<std::string> reply = {"id name Vormask 1.0", "id author Morvath"};
    reply.insert(reply.end(), option_lines.begin(), option_lines.end());
    reply.push_back("uciok");
    return reply;
}

// Starts the engine and reads past everything it prints before the first
// command: an "isready" answered with "readyok" marks the end of start-up.
void start_and_settle(EngineProcess& engine, std::vector<std::string>* startup = nullptr) {
    // ASSERT macros can only return from a void function, so the start-up lines go out through the
    // pointer; null means the caller doesn't want them.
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
    // Checked first, since the range below would run past the end of a shorter vector. Start-up
    // lines after the banner are not compared.
    ASSERT_GE(startup.size(), BANNER.size());
    EXPECT_EQ(std::vector<std::string>(startup.begin(), startup.begin() + BANNER.size()), BANNER);
}

TEST(Protocol, UciListsIdsAndEveryOption) {
    EngineProcess engine;
    start_and_settle(engine);
    engine.send("uci");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.read_until("uciok", lines));
    // An exact match works only because start_and_settle has already read the start-up lines up to
    // "readyok"; any left over would come first here.
    EXPECT_EQ(lines, uci_reply(DEFAULT_OPTION_LINES));
}

TEST(Protocol, ExitsWithZeroOnQuitAndAtEndOfInput) {
    EngineProcess on_quit;
    start_and_settle(on_quit);
    on_quit.send("quit");
    EXPECT_EQ(on_quit.wait_exit(), 0);

    EngineProcess at_end;
    start_and_settle(at_end);
    // No "quit" is sent: the end of input alone must make the engine leave, with the same exit
    // code.
    at_end.close_input();
    EXPECT_EQ(at_end.wait_exit(), 0);
}

}  // namespace
