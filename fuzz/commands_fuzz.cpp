// The command interpreter fed arbitrary bytes as its standard input, after
// the engine's own start-up. Standard input is a pipe holding the input and
// a closing "stop"; the interpreter reads it exactly as it reads a GUI, also
// from inside a running search, so every search ends once it has read the
// input. What the engine prints goes to a file, and every move it names
// (best move, ponder move, current move, principal variation) must be legal
// in the position it was searching.
//
// Lines dropped before they reach the engine, so that one run stays short
// and inside its directory: "quit" (it ends the process), setoption lines
// naming a path (a path may name this very pipe) or a hash size (a gigabyte
// table per run would only measure the allocator).

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board_test_support.h"
#include "book/book.h"
#include "eval/params.h"
#include "fuzz_common.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "search/driver.h"
#include "search/threads.h"
#include "shell/go.h"
#include "shell/options.h"
#include "shell/position_command.h"
#include "shell/startup.h"
#include "shell/uci.h"

namespace {

int input_writer = -1;  // write end of the pipe that is standard input
int output_fd = -1;     // the file that is standard output
off_t output_read = 0;  // how much of it has been checked

std::string lower_text(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool dropped(const std::string& line) {
    if (line == "quit") return true;
    if (line.compare(0, 10, "setoption ") != 0) return false;
    std::string text = lower_text(line);
    return text.find("path") != std::string::npos || text.find("hash") != std::string::npos ||
           text.find("per second") != std::string::npos || text.find("per move") != std::string::npos;
}

// The input cut the way the engine reads it: at newlines and after every
// 65535 characters.
std::vector<std::string> pieces_of(const uint8_t* data, size_t size) {
    std::vector<std::string> pieces;
    std::string piece;
    for (size_t i = 0; i < size; i++) {
        piece += char(data[i]);
        if (data[i] == '\n' || piece.size() == size_t(MAX_LINE_LENGTH)) {
            pieces.push_back(piece);
            piece.clear();
        }
    }
    if (!piece.empty()) pieces.push_back(piece + "\n");
    return pieces;
}

void write_input(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(input_writer, text.data() + done, text.size() - done);
        if (n <= 0) abort();
        done += size_t(n);
    }
}

[[noreturn]] void fail(const char* what, const std::string& line) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, line.c_str());
    abort();
}

// Plays the move text on pos when it is legal there; false otherwise.
bool play_legal(Position& pos, const std::string& text) {
    for (Move move : reference_legal_moves(pos))
        if (move_text(move) == text) {
            MoveUndo undo;
            make_move(pos, move, undo);
            return true;
        }
    return false;
}

// Every move named in the lines printed since the last look, against the
// position that was searched.
void check_output() {
    off_t end = lseek(output_fd, 0, SEEK_END);
    std::string text(size_t(end - output_read), '\0');
    if (end > output_read && pread(output_fd, &text[0], text.size(), output_read) != ssize_t(text.size()))
        abort();
    output_read = end;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "bestmove") {
            std::string best, keyword, ponder;
            words >> best >> keyword >> ponder;
            if (best == "0000") continue;
            Position pos = game_position;
            if (!play_legal(pos, best)) fail("illegal best move", line);
            if (keyword == "ponder" && !play_legal(pos, ponder)) fail("illegal ponder move", line);
        } else if (word == "info") {
            Position pos = game_position;
            bool in_pv = false;
            while (words >> word) {
                if (word == "currmove") {
                    words >> word;
                    Position copy = game_position;
                    if (!play_legal(copy, word)) fail("illegal current move", line);
                } else if (word == "pv") {
                    in_pv = true;
                } else if (in_pv && !play_legal(pos, word)) {
                    fail("illegal move in a principal variation", line);
                }
            }
        }
    }
}

// Two search threads and a table of 8 MB: enough for the threads to meet,
// small enough to clear between runs.
void small_engine_options() {
    set_option("Max Threads", "2");
    set_option("Hash", "8");
    set_option("Dynamic Hash", "false");
}

// What a new game looks like to the interpreter: the start-up values.
void fresh_engine_state() {
    init_options();
    small_engine_options();
    log_enabled = false;
    init_go_settings();  // working copies as at start-up
    set_thread_count(option_int(OPTION_MAX_THREADS));
    book_open(option_bool(OPTION_OWN_BOOK), option_text(OPTION_BOOK_PATH));
    reset_eval_params(params);
    searching = hold_bestmove = bestmove_owed = false;
    reset_search_state();
    set_position_from_fen(game_position, START_FEN);
    refused_position_fault = nullptr;
    std::remove("vormask.log");
    std::remove("vormask.cfg");
    if (ftruncate(output_fd, 0) != 0) abort();
    output_read = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_private_directory();

    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) abort();
    fcntl(pipe_fds[1], F_SETPIPE_SZ, 1 << 20);
    dup2(pipe_fds[0], 0);
    close(pipe_fds[0]);
    input_writer = pipe_fds[1];
    output_fd = open("output.txt", O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (output_fd < 0) abort();
    std::fflush(stdout);
    dup2(output_fd, 1);

    // The program's own start-up, with two search threads and a small table.
    start_engine(small_engine_options);
    fuzz_end_without_teardown();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200000) return 0;  // the pipe holds a megabyte; this leaves room
    fresh_engine_state();
    std::string input;
    for (const std::string& piece : pieces_of(data, size)) {
        std::string line = piece.substr(0, piece.find('\n'));
        if (!dropped(line)) input += piece;
    }
    // The closing "stop" ends a search that is still running when the
    // input is used up.
    write_input(input + "stop\n");
    while (input_available()) {
        process_command();
        // A random parameter file may switch the input polling off; a search
        // without polling would then never see the closing "stop".
        params.use_event = true;
        check_output();
    }
    return 0;
}
