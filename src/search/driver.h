#pragma once
// The search driver: one "go" turned into a best move. It builds the root
// list, may answer from the book, runs iterative deepening in every search
// thread (the master with MultiPV passes, output and the stopping rules),
// searches the root moves itself and prints every info and bestmove line.

#include <cstdint>
#include <mutex>

#include "board/movegen.h"
#include "board/position.h"

constexpr int MAX_DEPTH = 64;
constexpr int PV_TEXT_SIZE = 512;

// One line as last shown, kept in descending order of value.
struct PvDisplayLine {
    int32_t mate;  // moves to mate, signed; 0 when the value is no mate score
    int32_t depth;
    int32_t value;
    double time_ms;
    uint64_t nodes;
    char text[PV_TEXT_SIZE];
};

extern MoveList root_list;
extern int multipv_last;  // lines wanted minus one
extern PvDisplayLine pv_display[10];
extern std::mutex pv_lock;

// Start-up: limits off, every thread's flags, counters and best lines clear.
void reset_search_state();

// Runs one search from game_position with the limits already set. Returns
// when every thread has stopped; the result is in the best lines.
void start_search();

// One thread's search: thread 0 is the master.
void iterative_deepening(int thread);

// The ordering of the thread's root moves made once per search.
void order_root_moves(int thread);

// The aspiration window of an iteration around the last value.
void aspiration_window(int depth, int last_value, int& alpha, int& beta);

// Every root move once at depth; the best value of the current PV index.
int search_root(int thread, int depth, int alpha, int beta, bool short_mode);

// Called when a root move becomes the best of its pass.
void update_pv(int thread);

// Writes the moves of pv into the transposition table, last move first;
// board comes back unchanged.
void store_pv_line(const Move* pv, Position& board);

// Stable insertion sort, descending by value.
void sort_root_moves(MoveList& list);

// Moves to mate shown for a value; 0 when it is no mate score.
int mate_in_moves(int value);

// Text of a principal variation, whole moves only, within size characters.
void pv_to_text(const Move* pv, char* text, int size);

void print_stats();
void print_bestmove();

// Thread count of the last search started (statistics, best-move choice).
int searched_thread_count();
