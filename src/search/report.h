#pragma once
// The search's protocol lines: every "info" and "bestmove" line, and the
// display records behind the principal variations shown. The driver calls
// in while it searches; the shell prints the best move once it is due.

#include <cstdint>
#include <mutex>

#include "board/move.h"
#include "search/thread.h"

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

extern PvDisplayLine pv_display[MAX_BEST_LINES];
extern std::mutex pv_lock;

// A new search: no record kept, no line shown.
void report_new_search();

void report_depth_start(int depth);
// "info depth .. time .. nodes .. nps ..", all threads counted.
void report_depth_end(int depth);
void report_current_move(Move move, int number);
// The master's line at pv_index changed: its record takes its place among
// the lines of this depth, and the lines are printed unless this is a first
// pass with more lines still to come.
void report_best_line(const BestLine& line, int pv_index);

void print_stats();
// The final statistics and "bestmove", with the search's answer shown as
// the first line first when the GUI has not seen it as such.
void print_bestmove();

// Moves to mate shown for a value; 0 when it is no mate score.
int mate_in_moves(int value);

// Text of a principal variation, whole moves only, within size characters.
void pv_to_text(const Move* pv, char* text, int size);
