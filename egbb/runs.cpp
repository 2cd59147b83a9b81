/*
 * Packs the value bytes of a table side into Huffman-coded runs and reads single entries back.
 * pack_runs fills the don't-care entries, counts the run codes, derives code lengths and writes
 * the codes; append_runs adds the result to a file image. read_runs checks such an image and
 * points into it, and runs_value decodes one block up to the wanted entry. Writer and reader both
 * rebuild the codes from the lengths alone, through canonical_codes.
 */
#include "runs.h"

#include <algorithm>
#include <cstring>
#include <queue>

namespace egbb {

namespace {

// Assembled byte by byte, so little-endian data reads alike at any alignment on any host.
uint32_t load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t load64(const uint8_t* p) {
    uint64_t v = 0;
    for (int k = 7; k >= 0; k--) v = v << 8 | p[k];
    return v;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; k++) out.push_back(uint8_t(v >> (8 * k)));
}

// Huffman code lengths, none longer than RUN_CODE_BITS: the counts are
// flattened until the longest code fits.
void code_lengths(const std::vector<uint64_t>& counts, std::vector<uint8_t>& lengths) {
    // Each round builds a Huffman tree and takes the depth of each leaf as its length. Leaves keep
    // their symbol number and inner nodes count up from n, so 2n slots hold both.
    size_t n = counts.size();
    std::vector<uint64_t> weight = counts;
    for (;;) {
        lengths.assign(n, 0);
        std::vector<int> used;
        for (size_t v = 0; v < n; v++)
            if (weight[v]) used.push_back(int(v));
        if (used.empty()) return;
        // A lone symbol would sit at depth 0 and get no code, so it is given one bit.
        if (used.size() == 1) {
            lengths[used[0]] = 1;
            return;
        }
        std::vector<int> parent(2 * n, -1);
        typedef std::pair<uint64_t, int> Node;
        std::priority_queue<Node, std::vector<Node>, std::greater<Node>> heap;
        for (int v : used) heap.push({weight[v], v});
        int next = int(n);
        while (heap.size() > 1) {
            Node a = heap.top();
            heap.pop();
            Node b = heap.top();
            heap.pop();
            parent[a.second] = parent[b.second] = next;
            heap.push({a.first + b.first, next++});
        }
        int longest = 0;
        for (int v : used) {
            int depth = 0;
            for (int k = v; parent[k] >= 0; k = parent[k]) depth++;
            lengths[v] = uint8_t(depth);
            longest = std::max(longest, depth);
        }
        if (longest <= RUN_CODE_BITS) return;
        // Rounding up keeps used weights at 1 or more, so no symbol loses its code. Halving ends
        // at equal weights, where even all 3328 symbols fit in 12 bits.
        for (int v : used) weight[v] = (weight[v] + 1) / 2;
    }
}

// Canonical codes, bit-reversed for writing and reading lowest bit first.
std::vector<uint32_t> canonical_codes(const std::vector<uint8_t>& lengths) {
    std::vector<uint32_t> codes(lengths.size(), 0);
    // Codes are dealt out by length, then by symbol: lengths 1, 2, 2 give 0, 10 and 11, stored
    // reversed as 0, 01 and 11.
    uint32_t code = 0;
    for (int len = 1; len <= RUN_CODE_BITS; len++) {
        for (size_t v = 0; v < lengths.size(); v++) {
            if (lengths[v] != len) continue;
            uint32_t reversed = 0;
            for (int b = 0; b < len; b++) reversed |= ((code >> b) & 1) << (len - 1 - b);
            codes[v] = reversed;
            code++;
        }
        code <<= 1;
    }
    return codes;
}

bool build_decoder(PackedRuns& runs) {
    // A code of len bits takes 2^(12 - len) of the 4096 decoder slots. A sum above 4096 cannot be
    // a prefix code and could index past the table; a smaller one is accepted, and the slots left
    // over stay 0.
    uint32_t kraft = 0;
    for (uint8_t len : runs.lengths) {
        if (len > RUN_CODE_BITS) return false;
        if (len) kraft += 1u << (RUN_CODE_BITS - len);
    }
    if (kraft > (1u << RUN_CODE_BITS)) return false;
    runs.decode.assign(1u << RUN_CODE_BITS, 0);
    std::vector<uint32_t> codes = canonical_codes(runs.lengths);
    for (size_t v = 0; v < runs.lengths.size(); v++) {
        int len = runs.lengths[v];
        if (!len) continue;
        // The code sits in the low bits, so its entry is repeated for every pattern of the bits
        // above it.
        for (uint32_t high = 0; high < (1u << (RUN_CODE_BITS - len)); high++)
            runs.decode[codes[v] | (high << len)] = uint16_t(v * 16 + len);
    }
    return true;
}

// Calls f(value, run class) for the codes of one block of filled values.
template <class F>
void block_codes(const uint8_t* v, uint32_t n, F f) {
    for (uint32_t i = 0; i < n;) {
        uint32_t j = i;
        while (j < n && v[j] == v[i]) j++;
        // The set bits of the length give the codes, longest first: a run of 13 becomes 8, 4 and
        // 1.
        uint32_t run = j - i;
        for (int k = RUN_CLASSES - 1; k >= 0; k--)
            if (run & (1u << k)) f(v[i], k);
        i = j;
    }
}

}  // namespace

void pack_runs(const uint8_t* values, uint32_t size, uint8_t dont_care, PackedRuns& out) {
    uint32_t blocks = (size + RUN_BLOCK - 1) / RUN_BLOCK;
    // Don't-care entries extend the run before them (or, at a block's
    // start, the one after).
    std::vector<uint8_t> filled(values, values + size);
    std::vector<uint8_t> constant(blocks, 0);
    std::vector<uint64_t> counts(RUN_ALPHABET, 0);
    for (uint32_t b = 0; b < blocks; b++) {
        uint32_t begin = b * RUN_BLOCK, end = std::min(size, begin + RUN_BLOCK);
        // The first real value of the block serves the don't-care entries before it; a block
        // without one becomes a constant 0.
        uint8_t current = 0;
        for (uint32_t i = begin; i < end; i++)
            if (values[i] != dont_care) {
                current = values[i];
                break;
            }
        bool same = true;
        for (uint32_t i = begin; i < end; i++) {
            if (values[i] != dont_care) current = values[i];
            filled[i] = current;
            same = same && filled[i] == filled[begin];
        }
        constant[b] = same;
        if (!same)
            block_codes(&filled[begin], end - begin,
                        [&](uint8_t v, int k) { counts[v * RUN_CLASSES + k]++; });
    }
    code_lengths(counts, out.lengths);
    std::vector<uint32_t> codes = canonical_codes(out.lengths);
    std::vector<uint32_t> words(blocks, 0);
    std::vector<uint8_t> bits;
    uint64_t acc = 0, bit_count = 0;
    int pending = 0;
    for (uint32_t b = 0; b < blocks; b++) {
        uint32_t begin = b * RUN_BLOCK, end = std::min(size, begin + RUN_BLOCK);
        if (constant[b]) {
            words[b] = RUN_CONSTANT | filled[begin];
            continue;
        }
        words[b] = uint32_t(bit_count);
        block_codes(&filled[begin], end - begin, [&](uint8_t v, int k) {
            int symbol = v * RUN_CLASSES + k;
            // At most 7 bits stay pending between codes and a code adds at most 12, so acc has
            // room to spare.
            acc |= uint64_t(codes[symbol]) << pending;
            pending += out.lengths[symbol];
            bit_count += out.lengths[symbol];
            while (pending >= 8) {
                bits.push_back(uint8_t(acc));
                acc >>= 8;
                pending -= 8;
            }
        });
    }
    if (pending) bits.push_back(uint8_t(acc));
    out.blocks = blocks;
    out.code_bytes = bits.size();
    out.own.clear();
    for (uint32_t w : words) put32(out.own, w);
    out.own.insert(out.own.end(), bits.begin(), bits.end());
    out.own.resize(out.own.size() + RUN_PADDING, 0);
    // Both point into own, so they are set after its last resize.
    out.words = out.own.data();
    out.bits = out.own.data() + size_t(blocks) * 4;
    build_decoder(out);
}

// The data comes from own, which read_runs leaves empty, so only runs made by pack_runs can be
// written.
void append_runs(std::vector<uint8_t>& out, const PackedRuns& runs) {
    out.insert(out.end(), runs.lengths.begin(), runs.lengths.end());
    put32(out, runs.blocks);
    put32(out, uint32_t(runs.code_bytes));
    out.insert(out.end(), runs.own.begin(), runs.own.end());
}

// On success out points into file, which must outlive it. On failure at is unmoved, but out may be
// partly filled.
bool read_runs(const uint8_t* file, size_t file_size, size_t& at, uint32_t size, PackedRuns& out) {
    if (at > file_size || file_size - at < size_t(RUN_ALPHABET) + 8) return false;
    const uint8_t* p = file + at;
    out.lengths.assign(p, p + RUN_ALPHABET);
    out.blocks = load32(p + RUN_ALPHABET);
    out.code_bytes = load32(p + RUN_ALPHABET + 4);
    size_t left = file_size - at - RUN_ALPHABET - 8;
    if (out.blocks != (size + RUN_BLOCK - 1) / RUN_BLOCK || out.data_bytes() > left || !build_decoder(out))
        return false;
    out.own.clear();
    out.words = p + RUN_ALPHABET + 8;
    out.bits = out.words + size_t(out.blocks) * 4;
    at += RUN_ALPHABET + 8 + out.data_bytes();
    return true;
}

uint8_t runs_value(const PackedRuns& runs, uint32_t index, uint8_t damaged) {
    uint32_t block = index / RUN_BLOCK;
    if (block >= runs.blocks) return damaged;
    uint32_t word = load32(runs.words + size_t(block) * 4);
    if (word & RUN_CONSTANT) return uint8_t(word);
    // read_runs does not check the block words, so the bound is kept here: a load starts below
    // end, and the padding covers the rest of its 8 bytes.
    uint64_t pos = word, end = uint64_t(runs.code_bytes) * 8;
    uint32_t target = index % RUN_BLOCK, reached = 0;
    // Every code covers at least one entry, so the loop ends within a block.
    while (pos < end) {
        uint64_t window = load64(runs.bits + (pos >> 3)) >> (pos & 7);
        uint16_t e = runs.decode[window & ((1u << RUN_CODE_BITS) - 1)];
        if (!e) return damaged;
        int symbol = e >> 4;
        // With runs of 8 and 4, target 9 passes the first (reached 8) and stops at the second
        // (reached 12).
        reached += 1u << (symbol % RUN_CLASSES);
        if (target < reached) return uint8_t(symbol / RUN_CLASSES);
        pos += e & 15;
    }
    return damaged;
}

}  // namespace egbb
