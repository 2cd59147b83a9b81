// The command interpreter's table on its own, in process: which command
// acts in which state.

#include <gtest/gtest.h>

#include <string>

#include "shell/options.h"
#include "shell/uci.h"
#include "test_support.h"

namespace {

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
        searching = c.state == SEARCHING;
        bestmove_owed = c.state == OWED;
        std::string output = capture_stdout([&] { execute_command(c.line); });
        searching = false;
        bestmove_owed = false;
        if (c.output)
            EXPECT_EQ(output, c.output) << c.line << " in state " << c.state;
        else
            EXPECT_NE(output.find("\nuciok\n"), std::string::npos) << c.line << " in state " << c.state;
        EXPECT_STREQ(option_text(OPTION_HASH), c.hash) << c.line << " in state " << c.state;
    }
    init_options();
}

}  // namespace
