#include "shell/uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/console.h"
#include "params/writers.h"
#include "shell/options.h"

bool searching = false;
bool hold_bestmove = false;
bool bestmove_owed = false;
std::atomic<bool> quit_requested{false};

namespace {

// Nothing is torn down: worker threads may still sleep on their locks, so
// running the static destructors could only do harm. Output is unbuffered
// and the log is closed after every line, so nothing is lost.
[[noreturn]] void end_process() {
    std::fflush(stdout);
    std::_Exit(0);
}

void ignore_line(const char*) {}

void command_isready(const char*) { print_line("readyok"); }

void command_quit(const char*) {
    quit_requested = true;
    // Wake every worker thread here, so that they see quit_requested (search).
    end_process();
}

void command_uci(const char*) {
    print_line("id name Vormask 1.0");
    print_line("id author Morvath");
    announce_options();
    print_line("uciok");
}

void command_setoption(const char* line) { handle_setoption(line); }

// During a search the file is written at once and read when the search ends.
void command_default(const char*) { run_parameter_command(false, searching); }
void command_random(const char*) { run_parameter_command(true, searching); }

struct CommandRow {
    const char* text;
    bool prefix;                       // true: the line starts with text; false: it equals text
    bool dropped_when_owed;            // ignored while a held bestmove waits for "stop"/"ponderhit"
    void (*when_idle)(const char*);    // called with the whole line
    void (*when_searching)(const char*);  // nullptr: dropped while searching
};

// First match wins, so the order matters. "go", "position", "ucinewgame",
// "stop", "ponderhit", "default" and "random" are added by their subsystems.
const CommandRow COMMANDS[] = {
    {"debug ", true, false, ignore_line, ignore_line},
    {"default", false, false, command_default, command_default},
    {"random", false, false, command_random, command_random},
    // "go ": the go handler (search).
    {"isready", false, false, command_isready, command_isready},
    // "ponderhit" (search).
    // "position ": handle_position (board).
    {"quit", false, false, command_quit, command_quit},
    {"setoption ", true, true, command_setoption, nullptr},
    // "stop" (search).
    {"uci", false, false, command_uci, command_uci},
    // "ucinewgame": clear the transposition table (search).
};

bool matches(const CommandRow& row, const char* line) {
    if (row.prefix) return std::strncmp(line, row.text, std::strlen(row.text)) == 0;
    return std::strcmp(line, row.text) == 0;
}

// One buffer per nesting level: a command read during a search must not
// overwrite the "go" line that started it.
constexpr int MAX_NESTING = 2;
char line_buffers[MAX_NESTING][MAX_LINE_LENGTH + 1];
int nesting = 0;

}  // namespace

void execute_command(const char* line) {
    for (const CommandRow& row : COMMANDS) {
        if (!matches(row, line)) continue;
        if (searching) {
            if (row.when_searching) row.when_searching(line);
        } else if (!(bestmove_owed && row.dropped_when_owed)) {
            row.when_idle(line);
        }
        return;
    }
}

void process_command() {
    char* line = line_buffers[nesting < MAX_NESTING ? nesting : MAX_NESTING - 1];
    // A line longer than the buffer comes in pieces, each handled as a line.
    // A read error is treated like the end of input: nothing more will come.
    if (!std::fgets(line, MAX_LINE_LENGTH + 1, stdin)) end_process();
    // Only the newline goes; a carriage return stays part of the line.
    if (char* newline = std::strchr(line, '\n')) *newline = '\0';
    log_line(line);
    nesting++;
    execute_command(line);
    nesting--;
}
