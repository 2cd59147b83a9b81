/*
 * Keeps search results in a hash table that all search threads share without locks. The low bits
 * of a position's key pick a first slot, and probe and store look at four slots from there. Each
 * slot holds its data in one word and the key XORed with that data in the other, so halves from
 * two different writes do not pass for a match. A date that advances with each search lets stores
 * replace old results first and lets the fill counts cover the current search only. Resizing and
 * clearing must not overlap with searching.
 */
#include "search/trans.h"

#include <cstdint>
#include <cstdlib>

#include "platform/console.h"
#include "platform/platform.h"
#include "search/thread.h"

static_assert(sizeof(TransEntry) == 16, "a slot is 16 bytes");
static_assert(TRANS_THREADS == MAX_SEARCH_THREADS, "a fill count for every search thread");

TransTable trans_table;

namespace {

constexpr uint64_t MEGABYTE = uint64_t(1) << 20;
constexpr int CLUSTER = 4;

// The depth byte is kept XOR 0x80, so that an all-zero slot is an empty one
// (depth -128) and clearing is a plain fill with zeros.
inline uint64_t pack(int move, int depth, int date_bound, int value) {
    // Bits 0-15 hold the move, 16-23 the depth, 24-31 date * 16 + bound, 32-47 the signed value.
    // Depth 5 is kept as 0x85.
    return uint64_t(uint16_t(move)) | uint64_t(uint8_t(int8_t(depth)) ^ 0x80) << 16 |
           uint64_t(uint8_t(date_bound)) << 24 | uint64_t(uint16_t(int16_t(value))) << 32;
}
inline int data_move(uint64_t d) { return int(d & 0xFFFF); }
inline int data_depth(uint64_t d) { return int8_t(uint8_t(d >> 16) ^ 0x80); }
inline int data_date_bound(uint64_t d) { return int(uint8_t(d >> 24)); }
inline int data_value(uint64_t d) { return int16_t(uint16_t(d >> 32)); }

constexpr uint64_t EMPTY_DATA = 0;

// Any slot can start a cluster, so neighbouring clusters overlap. The last start, slots - 1,
// reaches slots + 2, which is why tables carry 3 extra slots.
inline TransEntry* cluster_of(uint64_t key) {
    return trans_table.entries + (uint32_t(key) & trans_table.mask);
}

// Age is the number of searches since date d, modulo 16: at date 2, d = 1 gives 1 and d = 15 gives
// -13 + 16 = 3. It must be rebuilt after every change of date.
void rebuild_age() {
    for (int d = 0; d < 16; d++) {
        int age = trans_table.date - d;
        trans_table.age[d] = age < 0 ? age + 16 : age;
    }
}

void reset_filled() {
    for (TransTable::FillCount& count : trans_table.filled) count.slots.store(0, std::memory_order_relaxed);
}

void reset_dates() {
    trans_table.date = 0;
    rebuild_age();
    reset_filled();
}

// Only the storing thread writes its count, so no read-modify-write is
// needed.
inline void count_filled(int thread) {
    std::atomic<int32_t>& slots = trans_table.filled[thread].slots;
    slots.store(slots.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Used when not even the smallest table can be allocated.
TransEntry fallback_entries[CLUSTER + 3];

}  // namespace

// Rounds down to a power of two, because cluster_of masks the key with slots - 1: 100 MB becomes
// 64 MB, or 4,194,304 slots.
uint64_t trans_slots_for(int64_t megabytes) {
    uint64_t wanted = uint64_t(megabytes);
    if (wanted < 8) wanted = 8;
    if (wanted > 1024) wanted = 1024;
    uint64_t bytes = 1;
    while (bytes * 2 <= wanted * MEGABYTE) bytes *= 2;
    return bytes / 16;
}

void trans_resize(int64_t megabytes) {
    // The old table goes first, so that both need not fit in memory together; its contents are
    // lost.
    std::free(trans_table.allocation);
    trans_table.allocation = nullptr;
    trans_table.entries = nullptr;
    // Halve the size until the allocation succeeds; the hash line shows
    // the size really held. The table starts on a large-page boundary, so
    // that the system can back it with large pages.
    const size_t page = large_page_size();
    uint64_t slots = trans_slots_for(megabytes);
    while (slots >= CLUSTER) {
        const size_t bytes = size_t(slots + 3) * sizeof(TransEntry);
        // One page more than needed leaves room to move the start up to a boundary. The unmoved
        // pointer stays in allocation, since free needs that one.
        trans_table.allocation = std::malloc(bytes + page);
        if (trans_table.allocation) {
            uintptr_t start = reinterpret_cast<uintptr_t>(trans_table.allocation);
            if (page) {
                // Rounds up to a multiple of page, a power of two: with page 0x200000, 0x12345678
                // becomes 0x12400000.
                start = (start + page - 1) & ~uintptr_t(page - 1);
                advise_large_pages(reinterpret_cast<void*>(start), bytes / page * page);
            }
            trans_table.entries = reinterpret_cast<TransEntry*>(start);
            break;
        }
        slots /= 2;
    }
    if (!trans_table.entries) {
        trans_table.entries = fallback_entries;
        // Mask 3 starts clusters at 0 to 3, so the last slot touched is 6, within the 7 of the
        // fallback.
        slots = CLUSTER;
    }
    trans_table.entry_count = uint32_t(slots + 3);
    trans_table.mask = uint32_t(slots - 1);
    print_line("hash: %d MB\n", int(uint64_t(trans_table.entry_count) * 16 / MEGABYTE));
    // Clearing writes every page now, at start-up or at the setoption that
    // resized the table, instead of inside the first search, where the
    // system would have to supply the pages one fault at a time.
    trans_clear();
}

void trans_clear() {
    reset_dates();
    for (uint32_t i = 0; i < trans_table.entry_count; i++) {
        trans_table.entries[i].key.store(0, std::memory_order_relaxed);
        trans_table.entries[i].data.store(EMPTY_DATA, std::memory_order_relaxed);
    }
}

// Old entries stay usable and merely age by one; the date wraps at 16 because it has four bits.
void trans_new_search() {
    trans_table.date = (trans_table.date + 1) % 16;
    rebuild_age();
    reset_filled();
}

bool trans_probe(uint64_t key, TransData& found) {
    if (!trans_table.entries) return false;
    TransEntry* entry = cluster_of(key);
    for (int i = 0; i < CLUSTER; i++, entry++) {
        uint64_t d = entry->data.load(std::memory_order_relaxed);
        // All fields are decoded from the one copy d that passed this test, never from a second
        // load.
        if ((entry->key.load(std::memory_order_relaxed) ^ d) != key) continue;
        found.move = data_move(d);
        found.depth = data_depth(d);
        found.date = data_date_bound(d) >> 4;
        found.bound = data_date_bound(d) & 3;
        found.value = data_value(d);
        return true;
    }
    return false;
}

// 0 means either no entry or an entry without a move.
int trans_probe_move(uint64_t key) {
    TransData found;
    return trans_probe(key, found) ? found.move : 0;
}

void trans_store(uint64_t key, int move, int depth, int bound, int value, int thread) {
    if (!trans_table.entries) return;
    const int date = trans_table.date;
    TransEntry* entry = cluster_of(key);
    for (int i = 0; i < CLUSTER; i++) {
        uint64_t d = entry[i].data.load(std::memory_order_relaxed);
        if ((entry[i].key.load(std::memory_order_relaxed) ^ d) != key) continue;
        int old_date_bound = data_date_bound(d);
        // A slot counts once per search, when it first takes the current date.
        if ((old_date_bound >> 4) != date) count_filled(thread);
        int old_move = data_move(d);
        if (depth < data_depth(d)) {
            // A shallower result only fills in a missing move and the date.
            d = pack(old_move ? old_move : move, data_depth(d), date * 16 + (old_date_bound & 3),
                     data_value(d));
        } else {
            // At equal or greater depth the new result wins, but a known move survives a store
            // that brings none.
            d = pack(move ? move : old_move, depth, date * 16 + bound, value);
        }
        entry[i].data.store(d, std::memory_order_relaxed);
        entry[i].key.store(key ^ d, std::memory_order_relaxed);
        return;
    }
    // Replace the slot of greatest age, then shallowest, then weakest bound.
    int best = 0, best_score = -1000000;
    for (int i = 0; i < CLUSTER; i++) {
        uint64_t d = entry[i].data.load(std::memory_order_relaxed);
        int date_bound = data_date_bound(d);
        // Age outweighs everything else: depths -128 to 127 span 1020 and bounds 3, together less
        // than 1024. Age 1, depth 10, bound 3 scores 981, while age 0, depth 2, bound 1 scores -9,
        // so the older slot goes although it is deeper. Ties keep the first slot.
        int score = trans_table.age[date_bound >> 4] * 1024 - data_depth(d) * 4 - (date_bound & 3);
        if (score > best_score) {
            best_score = score;
            best = i;
        }
    }
    uint64_t old = entry[best].data.load(std::memory_order_relaxed);
    if ((data_date_bound(old) >> 4) != date) count_filled(thread);
    const uint64_t d = pack(move, depth, date * 16 + bound, value);
    entry[best].data.store(d, std::memory_order_relaxed);
    entry[best].key.store(key ^ d, std::memory_order_relaxed);
}

// Values in the outer bands depend on the height, so they are stored relative to the node: 1 per
// ply beyond the mate bound, 40 per ply between the win and mate bounds. Others pass unchanged.
int value_to_trans(int value, int height) {
    if (value > VALUE_MATE_BOUND) return value + height;
    if (value > VALUE_WIN_BOUND && value < VALUE_MATE_BOUND) return value + 40 * height;
    if (value < -VALUE_WIN_BOUND && value > -VALUE_MATE_BOUND) return value - 40 * height;
    if (value < -VALUE_MATE_BOUND) return value - height;
    return value;
}

// Applies the reader's own height: a mate-range value v stored at height 5 as v + 5 reads as v - 3
// at height 8.
int value_from_trans(int stored, int height) {
    if (stored > VALUE_MATE_BOUND) return stored - height;
    if (stored > VALUE_WIN_BOUND && stored < VALUE_MATE_BOUND) return stored - 40 * height;
    if (stored < -VALUE_WIN_BOUND && stored > -VALUE_MATE_BOUND) return stored + 40 * height;
    if (stored < -VALUE_MATE_BOUND) return stored + height;
    return stored;
}

int32_t trans_filled() {
    int32_t sum = 0;
    for (const TransTable::FillCount& count : trans_table.filled)
        sum += count.slots.load(std::memory_order_relaxed);
    return sum;
}

// In thousandths of all slots; the count is 0 before the first trans_resize, hence the test.
double trans_hashfull() {
    if (trans_table.entry_count == 0) return 0;
    return double(trans_filled()) / trans_table.entry_count * 1000.0;
}
