#include "search/threads.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/platform.h"
#include "search/driver.h"
#include "search/thread.h"

int thread_count = 1;
std::atomic<bool> quit_requested{false};

namespace {

// Wake-up record of one worker: a counter of pending wake-ups guarded by
// its own mutex, so a wake-up given while the worker is still running is
// seen when it goes back to wait.
struct Worker {
    std::mutex wake_mutex;
    std::condition_variable wake_cond;
    int wake_count = 0;
};

// Never destroyed: the workers may still sleep on their conditions when the
// process exits, so no destructor may run under them.
Worker* const workers = new Worker[MAX_SEARCH_THREADS];
int created = 0;
bool creation_done = false;  // later thread counts are capped by `created`

// Workers are searching for thread_count of the search that woke them.
// Written by the main thread before it wakes any; a woken worker reads it
// after taking its wake_mutex, so the write is seen through that lock.
int active_workers = 0;

// One more wake-up for worker i. Signalled after the unlock, so that the
// woken worker does not run only to wait for the mutex still held here.
void wake_one(int i) {
    {
        std::lock_guard<std::mutex> lock(workers[i].wake_mutex);
        workers[i].wake_count++;
    }
    workers[i].wake_cond.notify_one();
}

// The workers are woken as a tree: thread i wakes 2i+1 and 2i+2. Each
// wake-up is a system call, and on a busy machine may hand the caller's
// processor to the woken thread; this way the master makes two of them
// instead of one per worker, and the rest are made by workers in parallel.
void wake_children(int i) {
    for (int child = 2 * i + 1; child <= 2 * i + 2 && child <= active_workers; child++) wake_one(child);
}

void worker_main(int i) {
    Worker& worker = workers[i];
    std::unique_lock<std::mutex> lock(worker.wake_mutex);
    for (;;) {
        worker.wake_cond.wait(lock, [&] { return worker.wake_count > 0; });
        worker.wake_count--;
        lock.unlock();
        if (quit_requested.load()) return;
        wake_children(i);
        iterative_deepening(i);
        search_threads[i].finished.store(true);
        lock.lock();
    }
}

}  // namespace

void set_thread_count(int wanted) {
    int n = wanted;
    int processors = processor_count();
    if (n > processors) n = processors;
    if (n > MAX_SEARCH_THREADS) n = MAX_SEARCH_THREADS;
    if (n < 1) n = 1;
    if (creation_done && n > created + 1) n = created + 1;
    thread_count = n;
}

void create_workers() {
    for (int i = 1; i < thread_count; i++) {
        workers[i].wake_count = 0;
        // Never joined: the process exit ends them. A thread the system
        // cannot give (no memory left for its stack) ends the creation:
        // the engine searches with the threads it has.
        try {
            std::thread(worker_main, i).detach();
        } catch (const std::system_error&) {
            break;
        }
        created = i;
    }
    creation_done = true;
    if (thread_count > created + 1) thread_count = created + 1;
}

void wake_workers() {
    // Quit wakes every created worker at once, a search only those taking
    // part, through the tree.
    if (quit_requested.load()) {
        for (int i = 1; i <= created; i++) wake_one(i);
        return;
    }
    active_workers = thread_count - 1;
    wake_children(0);
}

void stop_and_wait_workers() {
    for (int i = 1; i <= active_workers; i++) search_threads[i].stop_request.store(true);
    for (int i = 1; i <= active_workers; i++)
        while (!search_threads[i].finished.load()) std::this_thread::yield();
    active_workers = 0;
}
