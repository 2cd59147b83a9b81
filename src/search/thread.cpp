#include "search/thread.h"

#include <cstring>

#include "eval/cache.h"
#include "eval/params.h"
#include "platform/platform.h"

// The evaluation caches are indexed by search thread.
static_assert(EVAL_THREADS == MAX_SEARCH_THREADS, "evaluation caches for every search thread");

SearchThread search_threads[MAX_SEARCH_THREADS];
SearchLimits search_limits;

void search_thread_reset(int thread) {
    SearchThread& st = search_threads[thread];
    st.aborted = false;
    st.last_stats_time = 0;
    st.abortable = false;
    st.stop_request.store(false);
    // Must be false before the worker is woken: a flag left true would let stop_and_wait_workers
    // return while the worker still searches.
    st.finished.store(false);
    st.poll_countdown = POLL_INTERVAL;
    st.poll_interval = POLL_INTERVAL;
    st.elapsed = 0;
    st.nps.store(0, std::memory_order_relaxed);
    st.root_depth = st.root_move = st.root_move_pos = st.root_move_count = st.last_value = 0;
    st.bad_1 = st.bad_2 = st.change = st.easy = st.stop_now = false;
    st.nodes.store(0, std::memory_order_relaxed);
    // The line at the current pv_index, and always the first one: a search
    // may end with pv_index past 0, and a root without legal moves runs no
    // pass, so a stale first line would be sent as its best move.
    int index = st.pv_index;
    if (index < 0 || index >= MAX_BEST_LINES) index = 0;
    const int cleared[2] = {0, index};
    for (int i : cleared) {
        BestLine& line = st.best_lines[i];
        line.move = line.value = line.bound = line.depth = 0;
        line.pv[0] = 0;
    }
}

void clear_ordering_tables(int thread) {
    SearchThread& st = search_threads[thread];
    std::memset(st.killers, 0, sizeof st.killers);
    for (int i = 0; i < HISTORY_SIZE; i++) {
        st.history[i] = 0;
        st.history_hits[i] = 1;
        st.history_total[i] = 1;
    }
}

void start_thread_timer(int thread) {
    SearchThread& st = search_threads[thread];
    st.timer_elapsed_real = 0;
    st.timer_elapsed_cpu = 0;
    st.timer_running = true;
    st.timer_start_real = wall_clock_seconds();
    st.timer_start_cpu = cpu_clock_seconds();
}

void update_thread_time(int thread) {
    SearchThread& st = search_threads[thread];
    double t;
    if (params.use_cpu_time) {
        t = st.timer_elapsed_cpu;
        if (st.timer_running) t += cpu_clock_seconds() - st.timer_start_cpu;
    } else {
        t = st.timer_elapsed_real;
        if (st.timer_running) t += wall_clock_seconds() - st.timer_start_real;
    }
    if (t < 0) t = 0;
    double nodes = double(st.nodes.load(std::memory_order_relaxed));
    st.nps.store(t > 0 ? nodes / t : 0.0, std::memory_order_relaxed);
    st.elapsed = t;
}

void abort_search(int thread) { search_threads[thread].aborted = true; }
