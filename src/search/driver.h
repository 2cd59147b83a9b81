#pragma once
// The search driver: one "go" turned into a best move. It builds the root
// list, runs iterative deepening in every search thread (the master with
// MultiPV passes and the stopping rules) and searches the root moves itself.
// What it shows on the way goes through search/report.h.

#include "board/movegen.h"
#include "board/position.h"
#include "search/thread.h"

constexpr int MAX_DEPTH = 64;

extern MoveList root_list;
extern int multipv_last;  // lines wanted minus one

// Installed by the shell: reads one line of standard input and carries it
// out ("stop", "ponderhit", "isready", ...). The master's periodic check
// calls it while input is waiting; while it is null, no input is read.
extern void (*search_command_hook)();

// Start-up: limits off, every thread's flags, counters and best lines clear.
void reset_search_state();

// Runs one search of root with the limits already set and multipv lines
// wanted. Returns when every thread has stopped; the result is in the best
// lines.
void start_search(const Position& root, int multipv);

// Ends a search at once with move as the master's best line (a book move),
// shown as a search's first line would be.
void answer_without_search(const Position& root, Move move, int multipv);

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
void store_pv_line(const Move* pv, Position& board, int thread);

// Stable insertion sort, descending by value.
void sort_root_moves(MoveList& list);

// Thread count of the last search started (statistics, best-move choice).
int searched_thread_count();

// The search's answer: of the threads of the last search, the first line of
// the deepest one; then of the greater value; then of the lower thread. A
// thread stopped before any line is passed over. The master's line holds
// its first root move at depth 0 until its first root move has a value.
const BestLine& search_result();
