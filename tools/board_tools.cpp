// Move-path counts for checking the generators and make/unmake:
//   perft DEPTH [FEN] | perft FEN DEPTH     node count (start position by default)
//   divide DEPTH [FEN] | divide FEN DEPTH   node count per root move
//   perftsuite FILE [MAXDEPTH]              every ";Dn count" of an EPD file
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/geometry.h"
#include "board/make_move.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "tools.h"

namespace {

// Counts move paths from a given position and, for a suite file, compares them with expected
// numbers. The commands share this one position: each calls init_tables first, then set_up to
// overwrite it from a FEN, and then perft, which plays moves on it in place. Since nothing copies
// it, make and unmake must leave it exactly as it was, or later counts start from the wrong board.
// Usage errors return 2, other failures 1.
Position position;  // large: kept off the stack

void init_tables() {
    init_board_tables();
    eval_init();
}

bool is_number(const char* text) {
    if (!*text) return false;
    // The cast matters because isdigit is undefined for negative values, which a plain char can
    // hold. Signs and spaces fail the test, so "-3" is not a number here.
    for (const char* c = text; *c; c++)
        if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
    return true;
}

// Puts back together a FEN that the shell split at its spaces; with n of 0 the result is empty.
std::string join(char** words, int n) {
    std::string text;
    for (int i = 0; i < n; i++) {
        if (i) text += ' ';
        text += words[i];
    }
    return text;
}

// Reads "DEPTH [FEN...]" or "FEN... DEPTH"; the FEN may be one argument or
// its separate fields. Returns false on a usage error.
bool read_depth_and_fen(int argc, char** argv, int& depth, std::string& fen) {
    if (argc < 2) return false;
    // The first word decides the form, since a FEN's board field contains slashes and can't be all
    // digits. "perft 5" takes the start position; "perft 5 FEN" joins everything from argv[2] on.
    if (is_number(argv[1])) {
        depth = std::atoi(argv[1]);
        fen = argc > 2 ? join(argv + 2, argc - 2) : START_FEN;
    } else {
        // Here the last word is taken as the depth, so it has to follow the move counters: a FEN
        // ending in "0 1" and then 4 gives depth 4 and keeps "0 1" in the FEN.
        if (argc < 3 || !is_number(argv[argc - 1])) return false;
        depth = std::atoi(argv[argc - 1]);
        fen = join(argv + 1, argc - 2);
    }
    // is_number lets no minus sign through, so just the upper bound is tested. Depth 0 passes, and
    // run_divide refuses it itself.
    return depth <= 64;
}

bool set_up(const std::string& fen) {
    if (const char* fault = set_position_from_fen(position, fen.c_str())) {
        std::fprintf(stderr, "vormask-tools: %s: %s\n", fault, fen.c_str());
        return false;
    }
    return true;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int run_perft(int argc, char** argv) {
    int depth;
    std::string fen;
    if (!read_depth_and_fen(argc, argv, depth, fen)) {
        std::fprintf(stderr, "usage: vormask-tools perft DEPTH [FEN]\n");
        return 2;
    }
    init_tables();
    if (!set_up(fen)) return 1;
    auto start = std::chrono::steady_clock::now();
    uint64_t nodes = perft(position, depth);
    double secs = seconds_since(start);
    // The bare count goes to stdout and the timing to stderr, so a script can capture the number
    // alone.
    std::printf("%" PRIu64 "\n", nodes);
    std::fprintf(stderr, "depth %d: %" PRIu64 " nodes in %.3f s (%.0f nodes/s)\n", depth, nodes, secs,
                 secs > 0 ? double(nodes) / secs : 0.0);
    return 0;
}

int run_divide(int argc, char** argv) {
    int depth;
    std::string fen;
    // Depth 0 is refused because the loop below calls perft with depth - 1.
    if (!read_depth_and_fen(argc, argv, depth, fen) || depth < 1) {
        std::fprintf(stderr, "usage: vormask-tools divide DEPTH [FEN]\n");
        return 2;
    }
    init_tables();
    if (!set_up(fen)) return 1;
    MoveList list;
    // The list is made once and used for the whole loop, so its moves stay valid only while each
    // unmake_move restores the position fully.
    gen_legal_moves(list, position);
    uint64_t total = 0;
    for (int i = 0; i < list.count; i++) {
        MoveUndo undo;
        make_move(position, list.move[i], undo);
        uint64_t nodes = perft(position, depth - 1);
        unmake_move(position, list.move[i], undo);
        char text[8];
        move_to_text(list.move[i], text, sizeof text);
        std::printf("%s %" PRIu64 "\n", text, nodes);
        total += nodes;
    }
    // The total should equal perft at the same depth. From the start position, divide 2 lists 20
    // moves with 20 nodes each and ends with "moves 20 nodes 400".
    std::printf("moves %d nodes %" PRIu64 "\n", list.count, total);
    return 0;
}

// One EPD line: the FEN, then ";D1 n ;D2 n ...". Prints one line per depth
// tested and returns the number of mismatches.
int run_suite_line(const std::string& line, int max_depth, uint64_t& total_nodes) {
    size_t semi = line.find(';');
    // A line without any ";" has nothing to check and counts as no failure.
    if (semi == std::string::npos) return 0;
    std::string fen = line.substr(0, semi);
    while (!fen.empty() && fen.back() == ' ') fen.pop_back();
    // A refused FEN counts as one failure, however many depths the line lists.
    if (!set_up(fen)) return 1;
    int failures = 0;
    // Steps from one semicolon to the next. For ";D1 20 ;D2 400 ;D3 8902" with max_depth 2, it
    // tests the first two entries and skips the third.
    for (size_t at = semi; at != std::string::npos; at = line.find(';', at + 1)) {
        int depth = 0;
        unsigned long long expected = 0;
        // Both numbers must be read; an entry of another form is passed over without counting as a
        // failure.
        if (std::sscanf(line.c_str() + at, ";D%d %llu", &depth, &expected) != 2) continue;
        if (depth < 1 || depth > max_depth) continue;
        // Each depth starts from the same position without a new set_up, so this relies on the
        // previous perft having undone all its moves.
        uint64_t nodes = perft(position, depth);
        total_nodes += nodes;
        bool ok = nodes == expected;
        if (!ok) failures++;
        std::printf("%s D%d %" PRIu64 " %s\n", ok ? "ok  " : "FAIL", depth, nodes, fen.c_str());
        if (!ok) std::printf("     expected %llu\n", expected);
    }
    return failures;
}

int run_perftsuite(int argc, char** argv) {
    if (argc < 2 || (argc > 2 && !is_number(argv[2]))) {
        std::fprintf(stderr, "usage: vormask-tools perftsuite FILE [MAXDEPTH]\n");
        return 2;
    }
    int max_depth = argc > 2 ? std::atoi(argv[2]) : 64;
    FILE* file = std::fopen(argv[1], "r");
    if (!file) {
        std::fprintf(stderr, "vormask-tools: cannot open %s\n", argv[1]);
        return 1;
    }
    init_tables();
    auto start = std::chrono::steady_clock::now();
    int failures = 0;
    uint64_t nodes = 0;
    std::string line;
    // c is an int so that EOF stays distinct from every byte. EOF also ends a line, so a last line
    // without a newline is still tested before the loop stops, and dropping '\r' lets files with
    // Windows line ends work.
    for (int c = std::fgetc(file);; c = std::fgetc(file)) {
        if (c == EOF || c == '\n') {
            if (!line.empty() && line[0] != '#') failures += run_suite_line(line, max_depth, nodes);
            line.clear();
            if (c == EOF) break;
        } else if (c != '\r') {
            line += char(c);
        }
    }
    std::fclose(file);
    double secs = seconds_since(start);
    std::printf("%s: %d failures, %" PRIu64 " nodes in %.3f s\n", failures ? "FAILED" : "passed", failures,
                nodes, secs);
    // The number of failures is reduced to 1, as exit statuses can be cut to 8 bits and 256
    // failures would then look like success.
    return failures ? 1 : 0;
}

// The handlers are local to this namespace and nothing above calls them; these objects pass them
// on together with their names and help texts.
const ToolCommand perft_command("perft", "DEPTH [FEN]: count the move paths of DEPTH plies", run_perft);
const ToolCommand divide_command("divide", "DEPTH [FEN]: the path count below each root move", run_divide);
const ToolCommand suite_command("perftsuite", "FILE [MAXDEPTH]: check every ;Dn count of an EPD file",
                                run_perftsuite);

}  // namespace
