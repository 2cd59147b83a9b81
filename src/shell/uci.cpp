#include "shell/uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "params/writers.h"
#include "platform/console.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "search/driver.h"
#include "search/report.h"
#include "search/thread.h"
#include "search/threads.h"
#include "search/trans.h"
#include "shell/go.h"
#include "shell/options.h"
#include "shell/position_command.h"

#ifdef VORMASK_COVERAGE
extern "C" void __gcov_dump();
#endif

bool searching = false;
bool hold_bestmove = false;
bool bestmove_owed = false;

namespace {

// Nothing is torn down: worker threads may still sleep on their locks, so
// running the static destructors could only do harm. Output is unbuffered
// and the log is closed after every line, so nothing is lost. Only the
// coverage counts, which exit would write, are written by hand.
[[noreturn]] void end_process() {
    std::fflush(stdout);
#ifdef VORMASK_COVERAGE
    __gcov_dump();
#endif
    exit_process(0);
}

void ignore_line(const char*) {}

void command_isready(const char*) { print_line("readyok"); }

void command_quit(const char*) {
    quit_requested = true;
    wake_workers();
    end_process();
}

void command_uci(const char*) {
    print_line("id name Vormask 1.0");
    print_line("id author Morvath");
    announce_options();
    print_line("uciok");
}

void command_setoption(const char* line) { handle_setoption(line); }

void command_go(const char* line) { handle_go(line); }

// Idle, "stop" and "ponderhit" release a held best move, if any.
void release_bestmove(const char*) {
    if (!bestmove_owed) return;
    bestmove_owed = false;
    print_bestmove();
}

// The search goes on under its normal rules, and its best move is no
// longer held back.
void ponderhit_searching(const char*) {
    search_limits.infinite.store(false);
    hold_bestmove = false;
}

void stop_searching(const char*) {
    for (SearchThread& st : search_threads) st.stop_request.store(true);
    hold_bestmove = false;
}

void command_ucinewgame(const char*) { trans_clear(); }

// During a search the file is written at once and read when the search ends.
void command_default(const char*) { run_parameter_command(false, searching); }
void command_random(const char*) { run_parameter_command(true, searching); }

struct CommandRow {
    const char* text;
    bool prefix;                          // true: the line starts with text; false: it equals text
    bool dropped_when_owed;               // ignored while a held bestmove waits for "stop"/"ponderhit"
    void (*when_idle)(const char*);       // called with the whole line
    void (*when_searching)(const char*);  // nullptr: dropped while searching
};

// First match wins, so the order matters. "position" is added by its
// subsystem.
const CommandRow COMMANDS[] = {
    {"debug ", true, false, ignore_line, ignore_line},
    {"default", false, false, command_default, command_default},
    {"random", false, false, command_random, command_random},
    {"go ", true, true, command_go, nullptr},
    {"go\t", true, true, command_go, nullptr},
    {"go", false, true, command_go, nullptr},  // a bare "go": searches until "stop"
    {"isready", false, false, command_isready, command_isready},
    {"ponderhit", false, false, release_bestmove, ponderhit_searching},
    {"position ", true, true, handle_position, nullptr},
    {"quit", false, false, command_quit, command_quit},
    {"setoption ", true, true, command_setoption, nullptr},
    {"stop", false, false, release_bestmove, stop_searching},
    {"uci", false, false, command_uci, command_uci},
    {"ucinewgame", false, true, command_ucinewgame, nullptr},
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
    static_assert(MAX_LINE_LENGTH == INPUT_PIECE_LENGTH, "the input test counts pieces of a line");
    if (!input_read_line(line, MAX_LINE_LENGTH + 1)) end_process();
    // The newline goes, and one carriage return before it: a GUI or a script
    // that ends its lines with CR LF means the same commands.
    if (char* newline = std::strchr(line, '\n')) *newline = '\0';
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\r') line[length - 1] = '\0';
    log_line(line);
    nesting++;
    execute_command(line);
    nesting--;
}
