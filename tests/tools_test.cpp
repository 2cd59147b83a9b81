// The tools program's command list, run as a child process: the help in
// each of its spellings, and the same list after a missing or unknown
// command.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct ToolsRun {
    std::string out, err;
    int status = -1;
};

ToolsRun run_tools(const std::string& args, const std::string& scratch) {
    ToolsRun run;
    const std::string err_file = scratch + "/stderr.txt";
    const std::string command = std::string(VORMASK_TOOLS_PATH) + " " + args + " 2>" + err_file;
    FILE* out = popen(command.c_str(), "r");
    if (!out) return run;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out)) run.out += buffer;
    const int status = pclose(out);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = read_text(err_file);
    return run;
}

// The list read back: group titles in order, with the command names under
// each. Every line is a title ("board:"), a command ("  NAME ARGS  what"),
// the rest of a long command on its own line (deeper), or blank.
struct Listing {
    std::vector<std::string> groups;
    std::map<std::string, std::vector<std::string>> commands;
    std::vector<std::string> odd_lines;
};

Listing read_listing(const std::string& text) {
    Listing listing;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the usage line
    while (std::getline(lines, line)) {
        if (line.empty() || line.compare(0, 4, "    ") == 0) continue;
        if (line[0] != ' ' && line.back() == ':') {
            listing.groups.push_back(line.substr(0, line.size() - 1));
        } else if (line.compare(0, 2, "  ") == 0 && line[2] != ' ' && !listing.groups.empty()) {
            listing.commands[listing.groups.back()].push_back(line.substr(2, line.find(' ', 2) - 2));
        } else {
            listing.odd_lines.push_back(line);
        }
    }
    return listing;
}

TEST(ToolsHelp, ListsEveryCommandOnceInItsGroup) {
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.dir().empty());
    const ToolsRun help = run_tools("help", scratch.dir());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.compare(0, 37, "usage: vormask-tools COMMAND [ARGS]\n\n"), 0) << help.out;

    const Listing listing = read_listing(help.out);
    EXPECT_TRUE(listing.odd_lines.empty()) << listing.odd_lines.front();
    // No command left out of the groups: a new one belongs in one of them.
    const std::vector<std::string> groups = {"board", "evaluation", "search", "bitbases", "tuning"};
    EXPECT_EQ(listing.groups, groups);
    const std::map<std::string, std::vector<std::string>> expected = {
        {"board", {"perft", "divide", "perftsuite", "key"}},
        {"evaluation", {"eval", "evalbench"}},
        {"search", {"bench"}},
        {"bitbases", {"bitbases", "bitbase-diff", "bitbase-bench"}},
        {"tuning", {"selfplay", "openings", "tune", "gametune", "games"}},
    };
    for (const auto& [group, names] : expected) {
        const auto found = listing.commands.find(group);
        ASSERT_NE(found, listing.commands.end()) << group;
        for (const std::string& name : names) {
            int times = 0;
            for (const auto& [g, listed] : listing.commands)
                for (const std::string& n : listed) times += n == name;
            EXPECT_EQ(times, 1) << name;
            EXPECT_TRUE(std::find(found->second.begin(), found->second.end(), name) != found->second.end())
                << name << " not under " << group;
        }
    }
}

TEST(ToolsHelp, EverySpellingAndEveryMistakeShowsTheSameList) {
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.dir().empty());
    const std::string list = run_tools("help", scratch.dir()).out;
    ASSERT_FALSE(list.empty());
    struct Case {
        const char* args;
        int status;
        const char* err;
    } cases[] = {
        {"--help", 0, ""},
        {"-h", 0, ""},
        {"", 2, ""},
        {"no-such-command", 2, "vormask-tools: unknown command 'no-such-command'\n"},
        {"Help", 2, "vormask-tools: unknown command 'Help'\n"},
    };
    for (const Case& c : cases) {
        const ToolsRun run = run_tools(c.args, scratch.dir());
        EXPECT_EQ(run.status, c.status) << '"' << c.args << '"';
        EXPECT_EQ(run.out, list) << '"' << c.args << '"';
        EXPECT_EQ(run.err, c.err) << '"' << c.args << '"';
    }
}

}  // namespace
