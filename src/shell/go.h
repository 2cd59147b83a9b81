#pragma once
// The "go" command: its words, the search limits and the time budget drawn
// from them, then the search and its best move (printed or held).

#include "board/movegen.h"
#include "board/position.h"

// Working copies of "Search Depth", "Search Time" (seconds) and "Ponder".
// They start from the option table and then change only by a setoption
// naming them.
extern int go_search_depth;
extern int go_search_time;
extern bool go_ponder;

// Start-up, once the option table holds its defaults: the working copies
// take them, so that "Ponder" behaves as announced (true) even under a GUI
// that never sends an option whose value is its default.
void init_go_settings();

// Called by the setoption handler, each only for its own option, so that
// setting one never takes the working copy of another.
void apply_ponder_option();
void apply_search_depth_option();
void apply_search_time_option();

// What one "go" line said. Numbers stand at -1 when absent, also when a
// keyword ends the line without its value; a clock below zero reads as 0.
struct GoCommand {
    int wtime, btime, winc, binc;  // milliseconds
    int depth, mate, movestogo, movetime;
    bool infinite, ponder;
    bool searchmoves_given;
    MoveList searchmoves;  // at most 256; text that is not a move gives code 0
};

// Reads the words after "go"; move texts are read in pos.
void parse_go(const char* line, const Position& pos, GoCommand& go);

// The limits of one search, in seconds.
struct GoLimits {
    bool depth_limited;
    int depth_limit;
    bool time_limited;
    double time_limit_1;  // normal budget
    double time_limit_2;  // hard limit
    int poll_interval;    // nodes between two polls of every thread
    bool infinite;
};

// Budget for the side to move (white when white_to_move) from the go words
// and the working copies of the options.
GoLimits compute_go_limits(const GoCommand& go, bool white_to_move);

// The whole command: reset every search thread, set the limits, search,
// then print the best move or hold it for "stop" / "ponderhit".
void handle_go(const char* line);
