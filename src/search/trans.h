#pragma once
// The shared transposition table: clusters of 4 slots of 16 bytes, probed
// and stored by every search thread without a lock. Each slot is two 64-bit
// words accessed with relaxed atomics, so no access is a data race. The
// first word holds the key XOR the data word: a slot half-written by another
// thread (new data with the old key word, or the reverse) fails the key
// check and reads as a miss, on 32-bit builds too. The search still treats
// every entry as a hint and tests its move for legality before playing it.
#include <atomic>
#include <cstdint>

#include "board/move.h"
#include "board/value.h"

constexpr int DEPTH_MOVE_ONLY = -127;
constexpr int DEPTH_EMPTY = -128;

// Search threads that count their stores apart (one per possible thread).
constexpr int TRANS_THREADS = 16;

constexpr int BOUND_NONE = 0;
constexpr int BOUND_UPPER = 1;
constexpr int BOUND_LOWER = 2;
constexpr int BOUND_EXACT = 3;

// One slot: `key` (the position key XOR `data`), then a data word holding, from the low bits, move (16),
// depth (8, signed), date_bound (8: date in bits 4-7, bound in bits 0-1),
// value (16, signed), reserved (16).
struct TransEntry {
    std::atomic<uint64_t> key;
    std::atomic<uint64_t> data;
};

struct TransTable {
    TransEntry* entries;   // inside allocation, on a large-page boundary when there are large pages
    void* allocation;      // what malloc gave, for free
    uint32_t entry_count;  // 2^k + 3
    uint32_t mask;         // 2^k - 1
    int date;              // 0..15
    int age[16];
    // Slots stamped in this search, counted by each thread on a cache line
    // of its own: one counter shared by all threads was written from every
    // core at most stores, and at 8 threads those contended writes took
    // most of the store's time. The sum is only read for "info hashfull".
    struct alignas(64) FillCount {
        std::atomic<int32_t> slots;
    };
    FillCount filled[TRANS_THREADS];
};

extern TransTable trans_table;

// The decoded fields of one slot.
struct TransData {
    int move;
    int depth;
    int date;
    int bound;
    int value;
};

// Slots (a power of two, before the 3 extra) of the table for a request:
// clamped to 8..1024 MB comparing as unsigned, then rounded down to a
// power of two.
uint64_t trans_slots_for(int64_t megabytes);
// Clamps to 8..1024 (as unsigned), allocates the largest power-of-two table
// not above it (halving while the allocation fails), prints "hash: %d MB"
// and clears it, so that every page of it is in place before a search.
void trans_resize(int64_t megabytes);
void trans_clear();
void trans_new_search();

bool trans_probe(uint64_t key, TransData& found);
// Starts loading the cluster of key into the cache, so that a probe made a
// little later does not wait for memory. Changes nothing.
inline void trans_prefetch(uint64_t key) {
#if defined(__GNUC__)
    if (!trans_table.entries) return;
    // A cluster starts on any slot, so it may straddle two cache lines.
    const char* cluster =
        reinterpret_cast<const char*>(trans_table.entries + (uint32_t(key) & trans_table.mask));
    __builtin_prefetch(cluster);
    __builtin_prefetch(cluster + 63);
#else
    (void)key;
#endif
}
int trans_probe_move(uint64_t key);
// value already in stored form (value_to_trans). The thread storing counts
// the slot when it is new to this search; outside a search that is thread 0.
void trans_store(uint64_t key, int move, int depth, int bound, int value, int thread = 0);

int value_to_trans(int value, int height);
int value_from_trans(int stored, int height);

// Slots written during the current search, by all threads together, and
// their per mille of the table.
int32_t trans_filled();
double trans_hashfull();
