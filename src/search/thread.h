#pragma once
// Per-thread search state, the shared search limits, the thread timer and
// the per-node poll.
//
// How a search is abandoned: by flag, not by a jump. abort_search(thread)
// sets the thread's `aborted` flag. Every search function (full_search,
// verification_search, quiescence_search, and the driver's root search)
// tests the flag after each call that may poll, and when it is set returns
// at once, after unmaking the move it made, without storing anything in the
// transposition table, the killers, the history or the best lines, and
// without using the value returned (it is meaningless). So every C++ frame
// is left normally and the thread's board is back at the root position
// when iterative_deepening sees the flag. iterative_deepening clears
// `aborted` when it starts and, when the flag is set after a root pass,
// refreshes the thread time and returns.
#include <atomic>
#include <cstdint>

#include "board/movegen.h"
#include "board/position.h"

constexpr int MAX_SEARCH_THREADS = 16;
constexpr int MAX_BEST_LINES = 10;
constexpr int MAX_PV = 256;  // moves in a principal-variation buffer, the 0 included
constexpr int MAX_HEIGHT = 256;
// Nodes between two polls; the go handler spaces them closer for a short
// time budget.
constexpr int POLL_INTERVAL = 10000;
// A worker's poll only tests its stop request, which costs next to
// nothing, so workers poll this often at most: the master waits for them at
// the end of every search.
constexpr int WORKER_POLL_INTERVAL = 500;
constexpr int HISTORY_SIZE = 768;  // kind12 * 64 + sq64

// Writes move followed by the child's line into pv, 0-terminated, within
// MAX_PV moves.
inline void set_pv(Move* pv, Move move, const Move* child) {
    pv[0] = move;
    int i = 0;
    while (child[i] && i < MAX_PV - 2) {
        pv[i + 1] = child[i];
        i++;
    }
    pv[i + 1] = 0;
}

struct BestLine {
    int32_t move;
    int32_t value;
    int32_t bound;  // 1 upper, 2 lower, 3 exact
    int32_t depth;
    Move pv[MAX_PV];  // pv[0] is the root move; ends with 0
};

// Cache-line aligned: the counters at the start of one thread's record
// must not share a line with the tables at the end of its neighbour's.
struct alignas(64) SearchThread {
    // Set by abort_search; see the top of this file.
    bool aborted;
    bool abortable;
    std::atomic<bool> stop_request;
    std::atomic<bool> finished;
    // The countdown starts the owner's hot line: the main thread reads
    // `finished` above while it waits for the worker to stop.
    alignas(64) int32_t poll_countdown;
    int32_t poll_interval;
    double last_stats_time;

    Position board;

    double timer_start_real;
    double timer_start_cpu;
    double timer_elapsed_real;
    double timer_elapsed_cpu;
    bool timer_running;

    int32_t depth;
    int32_t pv_index;
    // Written only by the owning thread; other threads read them as
    // statistics (relaxed).
    std::atomic<uint64_t> nodes;
    double elapsed;
    std::atomic<double> nps;

    MoveList root_moves;
    int32_t root_depth;
    int32_t root_move;
    int32_t root_move_pos;
    int32_t root_move_count;
    int32_t last_value;
    bool bad_1, bad_2, change, easy, stop_now;

    BestLine best_lines[MAX_BEST_LINES];

    Move killers[MAX_HEIGHT][2];
    uint16_t history[HISTORY_SIZE];
    uint16_t history_hits[HISTORY_SIZE];
    uint16_t history_total[HISTORY_SIZE];
};

extern SearchThread search_threads[MAX_SEARCH_THREADS];

struct SearchLimits {
    std::atomic<bool> infinite;  // cleared by "ponderhit" while the master searches
    bool depth_limited;
    int32_t depth_limit;
    bool time_limited;
    double time_limit_1;  // normal budget, seconds
    double time_limit_2;  // hard limit, seconds
    bool searchmoves_given;
    MoveList searchmoves;
};

extern SearchLimits search_limits;

// One node more for the thread; cheap, no atomic read-modify-write.
inline void count_node(SearchThread& st) {
    st.nodes.store(st.nodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// The go reset of one thread: flags, counters, root fields, and the best
// line at its current pv_index.
void search_thread_reset(int thread);

// Killers 0, history 0, hits and totals 1: the start of every search.
void clear_ordering_tables(int thread);

void start_thread_timer(int thread);
void update_thread_time(int thread);

// Every node: counts down the poll; when it runs out, thread 0 runs
// periodic_check(0) and a worker with its stop_request set aborts. After it
// the caller tests search_threads[thread].aborted.
inline void poll(int thread);

// Marks the thread's search as abandoned (see the top of this file).
void abort_search(int thread);

// The master's periodic check; defined by the search driver.
void periodic_check(int thread);

inline void poll(int thread) {
    SearchThread& st = search_threads[thread];
    if (--st.poll_countdown > 0) return;
    st.poll_countdown += st.poll_interval;
    if (thread == 0) {
        periodic_check(0);
    } else if (st.stop_request.load(std::memory_order_relaxed)) {
        abort_search(thread);
    }
}
