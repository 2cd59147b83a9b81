#pragma once
// Developer commands of vormask-tools. Each command lives in its own source
// file and registers itself with a static ToolCommand object; the help
// lists it in its group of GROUPS in tools.cpp (board, evaluation, search,
// bitbases, tuning), or under "other" until it is given one.

#include <string>

struct ToolCommand {
    const char* name;
    const char* usage;                  // "ARGS: what it does", one line
    int (*run)(int argc, char** argv);  // argv[0] is the command name
    ToolCommand(const char* name, const char* usage, int (*run)(int, char**));
};

// The program's own path as it was started, for commands that start copies
// of it.
extern const char* tools_program_path;

// The engine's search start-up for a command that searches without the GUI
// loop: board and key tables, a table of hash_megabytes, the thread count,
// the evaluation tables from the parameters in force, the workers, and no
// search output or input polling (they do not change what is searched).
// Load any parameter file before.
void start_tool_search(int hash_megabytes, int threads);

// The value after the flag at argv[i], moving i on to it: false when there
// is none, or a number is not whole or lies outside lo .. hi.
bool flag_value(int argc, char** argv, int& i, long lo, long hi, long& v);
bool flag_value(int argc, char** argv, int& i, int lo, int hi, int& v);  // v kept on a refusal
bool flag_value(int argc, char** argv, int& i, std::string& v);
