#include "pack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace egbb {

namespace {

constexpr uint32_t NEIGHBOUR[PACK_NEIGHBOURS] = {1, 8, 64, 512};
constexpr int WDL_DRAW = 0, WDL_WIN = PACK_WDL_CONTEXTS;
constexpr int RESULT_BASE = 2 * PACK_WDL_CONTEXTS;
constexpr int RESULT_SIZE = (PACK_MODEL_SIZE - RESULT_BASE) / 2;
constexpr int SAME = 0, PLUS = 2 * PACK_DISTANCE_CONTEXTS, MINUS = PLUS + PACK_DISTANCE_CONTEXTS,
              TREE = MINUS + PACK_DISTANCE_CONTEXTS;
constexpr int PROB_BITS = 12;
constexpr uint32_t PROB_ONE = 1u << PROB_BITS;
constexpr uint32_t TOP = 1u << 24;

inline int result_class(uint8_t s) { return s == 0 ? 0 : s < PACK_LOSS_FIRST ? 1 : 2; }
inline int distance_class(uint8_t s) { return s < PACK_LOSS_FIRST ? s : s - PACK_LOSS_FIRST; }
inline int clamp_class(int b) { return std::min(b, PACK_DISTANCE_CONTEXTS - 1); }

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; k++) out.push_back(uint8_t(v >> (8 * k)));
}

// The neighbour context of entry j of a block: the results of the entries
// NEIGHBOUR[k] before it (a draw before the block's start).
inline int wdl_context(const uint8_t* cls, uint32_t j) {
    int c = 0;
    for (int k = 0; k < PACK_NEIGHBOURS; k++) c = c * 3 + (j >= NEIGHBOUR[k] ? cls[j - NEIGHBOUR[k]] : 0);
    return c;
}

// The distance class to start from: the entry before, else the one 64
// before, when it has the same result. src is -1 when neither has.
inline void reference(const uint8_t* buf, const uint8_t* cls, uint32_t j, int result, int& src, int& ref) {
    src = -1, ref = 0;
    if (j >= 1 && cls[j - 1] == result)
        src = 0, ref = distance_class(buf[j - 1]);
    else if (j >= 64 && cls[j - 64] == result)
        src = 1, ref = distance_class(buf[j - 64]);
}

// The decisions that code symbol s, in order, as f(model index, bit).
template <class F>
void symbol_decisions(uint8_t s, int wdl_ctx, const uint8_t* buf, const uint8_t* cls, uint32_t j, F f) {
    int result = result_class(s);
    f(WDL_DRAW + wdl_ctx, result != 0);
    if (result == 0) return;
    f(WDL_WIN + wdl_ctx, result == 2);
    int base = RESULT_BASE + (result - 1) * RESULT_SIZE;
    int b = distance_class(s), src, ref;
    reference(buf, cls, j, result, src, ref);
    int lowest = result == 1 ? 1 : 0, highest = 126;
    if (src >= 0) {
        f(base + SAME + src * PACK_DISTANCE_CONTEXTS + clamp_class(ref), b != ref);
        if (b == ref) return;
        if (ref + 1 <= highest) {
            f(base + PLUS + clamp_class(ref), b != ref + 1);
            if (b == ref + 1) return;
        }
        if (ref - 1 >= lowest) {
            f(base + MINUS + clamp_class(ref), b != ref - 1);
            if (b == ref - 1) return;
        }
    }
    for (int k = 6, node = 1; k >= 0; k--) {
        int bit = (b >> k) & 1;
        f(base + TREE + node, bit);
        node = node * 2 + bit;
    }
}

// Binary range coder: a 32-bit range over a 64-bit low with carries
// pushed into the bytes already written.
struct Encoder {
    std::vector<uint8_t>& out;
    uint64_t low = 0;
    uint32_t range = 0xffffffffu;
    uint8_t cache = 0;
    uint64_t pending = 1;
    explicit Encoder(std::vector<uint8_t>& o) : out(o) {}
    void shift() {
        if (uint32_t(low) < 0xff000000u || (low >> 32) != 0) {
            uint8_t carry = uint8_t(low >> 32);
            uint8_t b = cache;
            do {
                out.push_back(uint8_t(b + carry));
                b = 0xff;
            } while (--pending != 0);
            cache = uint8_t(low >> 24);
        }
        pending++;
        low = (low & 0x00ffffffu) << 8;
    }
    void bit(uint32_t p0, int b) {
        uint32_t bound = (range >> PROB_BITS) * p0;
        if (!b) {
            range = bound;
        } else {
            low += bound;
            range -= bound;
        }
        while (range < TOP) range <<= 8, shift();
    }
    // Ends on the value of the final range with the most zero bytes at its
    // end and writes none of them: the decoder reads zeros past the end.
    // The first byte out is always 0 (no carry reaches it) and is dropped
    // too; the decoder starts one byte later.
    void finish() {
        low = (low + 0xffffffu) & ~uint64_t(0xffffffu);  // within the range, as range >= 2^24
        shift();
        shift();
        while (!out.empty() && out.back() == 0) out.pop_back();
        if (!out.empty()) out.erase(out.begin());
    }
};

// Reads nothing outside [at, end): past the end it reads zeros, so a
// damaged block decodes to some symbols and stops.
struct Decoder {
    const uint8_t* at;
    const uint8_t* end;
    uint32_t range = 0xffffffffu, code = 0;
    Decoder(const uint8_t* begin, const uint8_t* stop) : at(begin), end(stop) {
        for (int k = 0; k < 4; k++) code = code << 8 | next();
    }
    uint8_t next() { return at < end ? *at++ : 0; }
    int bit(uint32_t p0) {
        uint32_t bound = (range >> PROB_BITS) * p0;
        int b;
        if (code < bound) {
            range = bound, b = 0;
        } else {
            code -= bound, range -= bound, b = 1;
        }
        while (range < TOP) range <<= 8, code = code << 8 | next();
        return b;
    }
};

uint8_t decode_symbol(Decoder& d, const uint16_t* model, int wdl_ctx, const uint8_t* buf, const uint8_t* cls,
                      uint32_t j) {
    if (!d.bit(model[WDL_DRAW + wdl_ctx])) return 0;
    int result = d.bit(model[WDL_WIN + wdl_ctx]) ? 2 : 1;
    int base = RESULT_BASE + (result - 1) * RESULT_SIZE;
    int src, ref;
    reference(buf, cls, j, result, src, ref);
    int lowest = result == 1 ? 1 : 0, highest = 126;
    int b = -1;
    if (src >= 0) {
        if (!d.bit(model[base + SAME + src * PACK_DISTANCE_CONTEXTS + clamp_class(ref)]))
            b = ref;
        else if (ref + 1 <= highest && !d.bit(model[base + PLUS + clamp_class(ref)]))
            b = ref + 1;
        else if (ref - 1 >= lowest && !d.bit(model[base + MINUS + clamp_class(ref)]))
            b = ref - 1;
    }
    if (b < 0) {
        int node = 1;
        for (int k = 0; k < 7; k++) node = node * 2 + d.bit(model[base + TREE + node]);
        b = std::max(lowest, std::min(highest, node - 128));
    }
    return uint8_t(result == 1 ? b : PACK_LOSS_FIRST + b);
}

// Runs f(block) for every block on threads threads.
template <class F>
void for_blocks(uint32_t blocks, int threads, F f) {
    std::atomic<uint32_t> next{0};
    auto work = [&] {
        for (uint32_t b; (b = next++) < blocks;) f(b);
    };
    std::vector<std::thread> pool;
    for (int k = 1; k < std::max(1, threads); k++) pool.emplace_back(work);
    work();
    for (std::thread& th : pool) th.join();
}

struct Costs {
    float bits[PROB_ONE + 1];
    Costs() {
        for (uint32_t p = 1; p <= PROB_ONE; p++) bits[p] = float(-std::log2(double(p) / PROB_ONE));
        bits[0] = 64;
    }
};
const Costs costs;

// The bits symbol s costs under model at entry j.
float symbol_cost(const uint16_t* model, uint8_t s, int wdl_ctx, const uint8_t* buf, const uint8_t* cls,
                  uint32_t j) {
    float c = 0;
    symbol_decisions(s, wdl_ctx, buf, cls, j,
                     [&](int m, int bit) { c += costs.bits[bit ? PROB_ONE - model[m] : model[m]]; });
    return c;
}

// Fills the don't-care entries of one block: with a model, the allowed
// symbol among draw and the neighbours' that costs least; without, the
// entry before's when allowed.
void fill_block(const uint8_t* symbols, const uint8_t* freedom, uint32_t n, const uint16_t* model,
                uint8_t* buf, uint8_t* cls) {
    for (uint32_t j = 0; j < n; j++) {
        uint8_t s = symbols[j];
        if (freedom[j] != PACK_FIXED) {
            bool any = freedom[j] == PACK_ANY;
            auto allowed = [&](uint8_t x) { return any || x == 0 || x >= PACK_LOSS_FIRST; };
            if (!model) {
                s = j && allowed(buf[j - 1]) ? buf[j - 1] : 0;
            } else {
                int ctx = wdl_context(cls, j);
                uint8_t candidates[4] = {0, j >= 1 ? buf[j - 1] : uint8_t(0),
                                         j >= 64 ? buf[j - 64] : uint8_t(0),
                                         j >= 8 ? buf[j - 8] : uint8_t(0)};
                float best = 1e30f;
                for (uint8_t x : candidates) {
                    if (!allowed(x)) continue;
                    float c = symbol_cost(model, x, ctx, buf, cls, j);
                    if (c < best) best = c, s = x;
                }
            }
        }
        buf[j] = s;
        cls[j] = uint8_t(result_class(s));
    }
}

void count_block(const uint8_t* buf, const uint8_t* cls, uint32_t n, uint64_t (*counts)[2]) {
    for (uint32_t j = 0; j < n; j++)
        symbol_decisions(buf[j], wdl_context(cls, j), buf, cls, j, [&](int m, int bit) { counts[m][bit]++; });
}

void model_of_counts(const std::vector<uint64_t>& counts, uint16_t* model) {
    for (int m = 0; m < PACK_MODEL_SIZE; m++) {
        double zeros = double(counts[2 * m]), ones = double(counts[2 * m + 1]);
        double p = (zeros + 0.4) / (zeros + ones + 0.8);
        model[m] = uint16_t(std::max<long>(1, std::min<long>(PROB_ONE - 1, std::lround(p * PROB_ONE))));
    }
}

}  // namespace

void pack_symbols(const uint8_t* symbols, const uint8_t* freedom, uint32_t size, int threads,
                  std::vector<uint8_t>& out, std::vector<uint8_t>* filled) {
    uint32_t blocks = (size + PACK_BLOCK - 1) / PACK_BLOCK;
    std::vector<uint8_t> buf(size), cls(size), bound(size);
    for_blocks(blocks, threads, [&](uint32_t b) {
        for (uint32_t i = b * PACK_BLOCK, to = std::min(size, i + PACK_BLOCK); i < to; i++)
            bound[i] = symbols[i] >= PACK_SYMBOLS ? uint8_t(PACK_ANY) : freedom[i];  // no symbol: no position
    });
    freedom = bound.data();
    uint16_t model[PACK_MODEL_SIZE];
    // Two rounds: fill without a model and count; fill with that model and count again.
    for (int round = 0; round < 2; round++) {
        std::vector<uint64_t> counts(2 * size_t(PACK_MODEL_SIZE), 0);
        std::mutex lock;
        for_blocks(blocks, threads, [&](uint32_t b) {
            uint32_t from = b * PACK_BLOCK, n = std::min(PACK_BLOCK, size - from);
            fill_block(symbols + from, freedom + from, n, round ? model : nullptr, &buf[from], &cls[from]);
            std::vector<uint64_t> mine(2 * size_t(PACK_MODEL_SIZE), 0);
            count_block(&buf[from], &cls[from], n, reinterpret_cast<uint64_t(*)[2]>(mine.data()));
            std::lock_guard<std::mutex> guard(lock);
            for (size_t k = 0; k < mine.size(); k++) counts[k] += mine[k];
        });
        model_of_counts(counts, model);
    }
    std::vector<std::vector<uint8_t>> coded(blocks);
    for_blocks(blocks, threads, [&](uint32_t b) {
        uint32_t from = b * PACK_BLOCK, n = std::min(PACK_BLOCK, size - from);
        const uint8_t* bb = &buf[from];
        const uint8_t* cb = &cls[from];
        Encoder e(coded[b]);
        for (uint32_t j = 0; j < n; j++)
            symbol_decisions(bb[j], wdl_context(cb, j), bb, cb, j,
                             [&](int m, int bit) { e.bit(model[m], bit); });
        e.finish();
    });
    for (int m = 0; m < PACK_MODEL_SIZE; m++)
        out.push_back(uint8_t(model[m])), out.push_back(uint8_t(model[m] >> 8));
    size_t data_bytes = 0;
    for (const auto& c : coded) data_bytes += c.size();
    put32(out, blocks);
    put32(out, uint32_t(data_bytes));
    uint32_t offset = 0;
    for (const auto& c : coded) put32(out, offset), offset += uint32_t(c.size());
    put32(out, offset);
    for (const auto& c : coded) out.insert(out.end(), c.begin(), c.end());
    if (filled) filled->swap(buf);
}

namespace {
std::atomic<uint64_t> serials{0};
}

bool read_packed(const uint8_t* file, size_t file_size, size_t& at, uint32_t size, PackedSymbols& out) {
    size_t need = size_t(PACK_MODEL_SIZE) * 2 + 8;
    if (at > file_size || file_size - at < need) return false;
    const uint8_t* p = file + at;
    for (int m = 0; m < PACK_MODEL_SIZE; m++) {
        out.model[m] = uint16_t(p[2 * m] | p[2 * m + 1] << 8);
        if (out.model[m] == 0 || out.model[m] >= PROB_ONE) return false;
    }
    p += 2 * PACK_MODEL_SIZE;
    uint32_t blocks = get32(p), data_bytes = get32(p + 4);
    if (blocks != (uint64_t(size) + PACK_BLOCK - 1) / PACK_BLOCK) return false;
    size_t rest = file_size - at - need;
    if (rest < (size_t(blocks) + 1) * 4 || rest - (size_t(blocks) + 1) * 4 < data_bytes) return false;
    const uint8_t* offsets = p + 8;
    uint32_t last = 0;
    for (uint32_t b = 0; b <= blocks; b++) {
        uint32_t o = get32(offsets + 4 * size_t(b));
        if (o < last || (b == 0 && o != 0)) return false;
        last = o;
    }
    if (last != data_bytes) return false;
    out.size = size;
    out.blocks = blocks;
    out.offsets = offsets;
    out.data = offsets + (size_t(blocks) + 1) * 4;
    out.data_bytes = data_bytes;
    out.serial = ++serials;
    at += need + (size_t(blocks) + 1) * 4 + data_bytes;
    return true;
}

void unpack_block(const PackedSymbols& p, uint32_t block, uint8_t* out) {
    uint32_t from = block * PACK_BLOCK, n = std::min(PACK_BLOCK, p.size - from);
    // The offsets were checked to rise within the data when the file was read.
    uint32_t begin = get32(p.offsets + 4 * size_t(block)), end = get32(p.offsets + 4 * size_t(block) + 4);
    Decoder d(p.data + begin, p.data + end);
    uint8_t cls[PACK_BLOCK];
    for (uint32_t j = 0; j < n; j++) {
        out[j] = decode_symbol(d, p.model, wdl_context(cls, j), out, cls, j);
        cls[j] = uint8_t(result_class(out[j]));
    }
}

namespace {

// A slot holds one decoded block under its key (the table's serial and the
// block); a writer marks it busy while it fills it, and a reader trusts
// what it read only when the key is the same before and after.
constexpr uint64_t BUSY = 1ull << 63;
constexpr size_t WORDS = PACK_BLOCK / 8;

struct Slot {
    std::atomic<uint64_t> key{0};
    uint64_t words[WORDS];
};

std::unique_ptr<Slot[]> slots;
size_t slot_count = 0;

uint64_t key_of(const PackedSymbols& p, uint32_t block) { return (p.serial << 24 | block) & ~BUSY; }

struct Own {
    uint64_t key = 0;
    uint8_t bytes[PACK_BLOCK];
};

}  // namespace

void pack_cache_configure(size_t bytes) {
    size_t count = std::max<size_t>(1, bytes / sizeof(Slot));
    if (count == slot_count) {
        for (size_t k = 0; k < slot_count; k++) slots[k].key.store(0, std::memory_order_relaxed);
        return;
    }
    slots.reset(new Slot[count]);
    slot_count = count;
}

uint8_t packed_symbol(const PackedSymbols& p, uint32_t index) {
    uint32_t block = index >> PACK_BLOCK_BITS, j = index & (PACK_BLOCK - 1);
    if (block >= p.blocks || index >= p.size) return 0;
    uint64_t key = key_of(p, block);
    thread_local std::unique_ptr<Own> own;
    if (own && own->key == key) return own->bytes[j];
    // Probes before any load_egbb_5men (the tools, the tests) get a cache of 8 MB.
    static std::once_flag first;
    std::call_once(first, [] {
        if (!slots) pack_cache_configure(size_t(8) << 20);
    });
    Slot& slot = slots[(key * 0x9E3779B97F4A7C15ull >> 40) % slot_count];
    if (slot.key.load(std::memory_order_acquire) == key) {
        uint64_t w = __atomic_load_n(&slot.words[j / 8], __ATOMIC_RELAXED);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot.key.load(std::memory_order_relaxed) == key) return uint8_t(w >> (8 * (j % 8)));
    }
    if (!own) own.reset(new Own);
    unpack_block(p, block, own->bytes);
    own->key = key;
    uint64_t old = slot.key.load(std::memory_order_relaxed);
    if (!(old & BUSY) && slot.key.compare_exchange_strong(old, BUSY, std::memory_order_acq_rel)) {
        std::atomic_thread_fence(std::memory_order_release);
        for (size_t w = 0; w < WORDS; w++) {
            uint64_t v;
            std::memcpy(&v, own->bytes + 8 * w, 8);
            __atomic_store_n(&slot.words[w], v, __ATOMIC_RELAXED);
        }
        slot.key.store(key, std::memory_order_release);
    }
    return own->bytes[j];
}

}  // namespace egbb
