#include "search/report.h"

#include <cstring>

#include "eval/params.h"
#include "platform/console.h"
#include "search/driver.h"
#include "search/trans.h"

PvDisplayLine pv_display[MAX_BEST_LINES];
std::mutex pv_lock;

namespace {

// The line last shown as "multipv 1", and the bound it was shown with: the
// best move is checked against it before it is printed.
PvDisplayLine shown_first;
int shown_first_bound = 0;
bool first_shown = false;

uint64_t total_nodes() {
    uint64_t sum = 0;
    for (int i = 0; i < searched_thread_count(); i++)
        sum += search_threads[i].nodes.load(std::memory_order_relaxed);
    return sum;
}

// The nodes of all threads over the search's time as shown (the master's):
// the workers' own rates date from their last pass, and a GUI divides the
// two figures of the line it shows.
double nodes_per_second(uint64_t nodes) {
    const double elapsed = search_threads[0].elapsed;
    return elapsed > 0 ? double(nodes) / elapsed : 0.0;
}

void print_pv_line(int multipv, const PvDisplayLine& r, int bound) {
    const char* bound_text = bound == BOUND_LOWER ? " lowerbound" : bound == BOUND_UPPER ? " upperbound" : "";
    if (r.mate != 0)
        print_line("info multipv %d depth %d score mate %d%s time %.0f nodes %lld pv %s", multipv,
                   int(r.depth), int(r.mate), bound_text, r.time_ms, (long long)r.nodes, r.text);
    else
        print_line("info multipv %d depth %d score cp %d%s time %.0f nodes %lld pv %s", multipv, int(r.depth),
                   int(r.value), bound_text, r.time_ms, (long long)r.nodes, r.text);
}

void print_pv_record(int k, int bound) {
    print_pv_line(k + 1, pv_display[k], bound);
    if (k == 0) {
        shown_first = pv_display[0];
        shown_first_bound = bound;
        first_shown = true;
    }
}

// The display record of a best line, stamped with the search's time and
// the nodes of all its threads.
void make_display_record(const BestLine& line, PvDisplayLine& record) {
    pv_to_text(line.pv, record.text, PV_TEXT_SIZE);
    record.mate = mate_in_moves(line.value);
    record.depth = line.depth;
    record.value = line.value;
    record.time_ms = search_threads[0].elapsed * 1000;
    record.nodes = total_nodes();
}

}  // namespace

void report_new_search() {
    std::memset(pv_display, 0, sizeof pv_display);
    first_shown = false;
}

void report_depth_start(int depth) { print_line("info depth %d", depth); }

void report_depth_end(int depth) {
    const uint64_t nodes = total_nodes();
    print_line("info depth %d time %.0f nodes %lld nps %.0f", depth, search_threads[0].elapsed * 1000,
               (long long)nodes, nodes_per_second(nodes));
}

void report_current_move(Move move, int number) {
    char text[8];
    move_to_text(move, text, sizeof text);
    print_line("info currmove %s currmovenumber %d", text, number);
}

void report_best_line(const BestLine& line, int pv_index) {
    std::lock_guard<std::mutex> lock(pv_lock);
    PvDisplayLine record;
    make_display_record(line, record);

    int index = pv_index;
    if (index > 0) {
        int at = index;
        for (int k = 0; k < index; k++)
            if (pv_display[k].value < record.value) {
                at = k;
                break;
            }
        for (int k = index; k > at; k--) pv_display[k] = pv_display[k - 1];
        index = at;
    }
    pv_display[index] = record;

    if (line.depth > 1 || pv_index == multipv_last)
        for (int k = 0; k <= multipv_last; k++) print_pv_record(k, line.bound);
}

int mate_in_moves(int value) {
    if (value < -VALUE_MATE_BOUND) return -((value + VALUE_MATE + (value < -VALUE_MATE ? 1 : 0)) >> 1);
    if (value > VALUE_MATE_BOUND) return (VALUE_MATE + 1 - value) / 2;
    return 0;
}

void pv_to_text(const Move* pv, char* text, int size) {
    int used = 0;
    text[0] = '\0';
    for (int i = 0; i < MAX_PV && pv[i] != MOVE_NONE && pv[i] != MOVE_NULL; i++) {
        // A move is written only when 6 characters of room remain.
        if (size - used < 6 + (used > 0 ? 1 : 0)) break;
        if (used > 0) text[used++] = ' ';
        move_to_text(pv[i], text + used, size - used);
        used += int(std::strlen(text + used));
    }
    text[used] = '\0';
}

void print_stats() {
    const uint64_t nodes = total_nodes();
    print_line("info time %.0f nodes %lld nps %.0f", search_threads[0].elapsed * 1000, (long long)nodes,
               nodes_per_second(nodes));
    print_line("info hashfull %.0f", trans_hashfull());
}

void print_bestmove() {
    const BestLine& line = search_result();
    // A GUI records the score and line shown last with the move played. A
    // worker's line, or the first pass's line under a better later one with
    // MultiPV, was never shown as the first line: show it now.
    if (line.move != MOVE_NONE && line.depth > 0 && params.display_best) {
        PvDisplayLine record;
        make_display_record(line, record);
        bool shown = first_shown && shown_first_bound == line.bound && shown_first.depth == record.depth &&
                     shown_first.value == record.value && std::strcmp(shown_first.text, record.text) == 0;
        if (!shown) print_pv_line(1, record, line.bound);
    }
    print_stats();
    if (line.move == MOVE_NONE) {
        // No legal move at the root: the protocol's null move.
        print_line("bestmove 0000");
        return;
    }
    char best[8], ponder[8];
    move_to_text(Move(line.move), best, sizeof best);
    if (line.pv[0] == line.move && line.pv[1] != MOVE_NONE && line.pv[1] != MOVE_NULL) {
        move_to_text(line.pv[1], ponder, sizeof ponder);
        print_line("bestmove %s ponder %s", best, ponder);
    } else {
        print_line("bestmove %s", best);
    }
}
