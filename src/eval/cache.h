#pragma once
// The evaluation's per-thread caches (pawn structure, material, whole
// evaluations): one power-of-two array of entries each, indexed by the low
// bits of a key. How an entry recognises its key is the entry's business.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Caches exist for every possible search thread, indexed by thread number:
// "Max Threads" can raise the count after start-up, and the caches are
// only reallocated by eval_init.
constexpr int EVAL_THREADS = 16;

// Most slots of one thread's pawn or material table (16 MiB of entries):
// a larger size from the parameter file is held to this.
constexpr uint32_t EVAL_TABLE_MAX_SIZE = uint32_t(1) << 20;
// Slots of a pawn or material table for a size from the parameter file: the
// largest power of two not above it, at least 1 and at most the cap.
inline uint32_t eval_table_slots(int n) {
    if (n < 1) return 1;
    if (static_cast<uint32_t>(n) > EVAL_TABLE_MAX_SIZE) return EVAL_TABLE_MAX_SIZE;
    uint32_t size = 1;
    while (size <= static_cast<uint32_t>(n) / 2) size <<= 1;
    return size;
}

constexpr size_t CACHE_LINE_BYTES = 64;

template <typename Entry>
struct HashCache {
    Entry* entries = nullptr;    // null: nothing is cached, every probe computes afresh
    void* allocation = nullptr;  // what calloc gave, for free
    uint32_t size = 0;
    uint32_t mask = 0;

    // Gives the old entries back and takes `slots` (a power of two) zeroed
    // ones. With 0 slots, or when the allocation fails, the cache holds none.
    // The entries start on a cache line and a spare line follows them: the
    // caches of the threads are allocated one after another, and a line
    // shared at the seam would be written by two threads.
    void resize(uint32_t slots) {
        std::free(allocation);
        allocation = nullptr;
        entries = nullptr;
        size = mask = 0;
        if (slots == 0) return;
        allocation = std::calloc(size_t(slots) * sizeof(Entry) + 2 * CACHE_LINE_BYTES, 1);
        if (!allocation) return;
        const uintptr_t start = (reinterpret_cast<uintptr_t>(allocation) + CACHE_LINE_BYTES - 1) &
                                ~uintptr_t(CACHE_LINE_BYTES - 1);
        entries = reinterpret_cast<Entry*>(start);
        size = slots;
        mask = slots - 1;
    }

    void clear() {
        if (entries) std::memset(static_cast<void*>(entries), 0, size_t(size) * sizeof(Entry));
    }

    // Only while entries is set.
    Entry& slot(uint64_t key) const { return entries[uint32_t(key) & mask]; }

    // The entry of key, computed and kept on a miss; the key's high half is
    // its lock. Without entries every call computes.
    template <typename Compute>
    Entry probe(uint64_t key, Compute compute) const {
        if (!entries) return compute();
        const uint32_t lock = static_cast<uint32_t>(key >> 32);
        Entry& kept = slot(key);
        if (kept.lock == lock) return kept;
        Entry e = compute();
        e.lock = lock;
        kept = e;
        return e;
    }
};
