#pragma once
// The worker search threads. Thread 0, the master, is the main thread; the
// workers 1 .. N-1 are created once at start-up and sleep between searches.
// Each runs its own iterative deepening on the same root; they help each
// other only through the shared transposition table.
#include <atomic>

// Threads that take part in the next search (1 .. 16). Written by
// the main thread only while no search runs.
extern int thread_count;

// Set only by "quit"; the workers read it when they wake.
extern std::atomic<bool> quit_requested;

// thread_count = min(wanted ("Max Threads"), processors the process may run
// on, 16). At start-up and on every setoption of "Max Threads"; it takes
// effect at the next "go".
void set_thread_count(int wanted);

// Start-up: workers 1 .. thread_count-1, asleep. Later thread counts never
// exceed this one (they are capped by the same processor count).
void create_workers();

// Gives every worker of the search one wake-up (every created worker after
// "quit"); a wake-up given before a worker has gone back to sleep is
// counted, never lost. The master wakes two workers, and each woken worker
// wakes two more before it searches.
void wake_workers();

// Raises the stop request of every worker of this search and waits until
// each one has finished its iterative deepening.
void stop_and_wait_workers();
