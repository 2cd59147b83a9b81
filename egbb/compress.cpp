/*
 * Turns an array of byte values into blocks of Huffman codes and reads single entries back.
 * pack_side runs over the values twice, first to settle the don't-care entries and count
 * frequencies, then to write the codes. Packed and mapped sides share one reading path: once
 * blocks and bit_bytes are set, view_side places the pointers and build_decoder fills the decode
 * table. packed_value checks nothing itself, so data from a file has to pass build_decoder and
 * offsets_are_sound first.
 */
#include "compress.h"

#include <algorithm>
#include <cstring>

namespace egbb {

namespace {

uint32_t load_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t load_le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

void store_le(std::vector<uint8_t>& out, size_t at, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; k++) out[at + k] = uint8_t(v >> (8 * k));
}

uint64_t load_le64(const uint8_t* p) {
    uint64_t v;
    // p can have any alignment, since reads start at arbitrary byte offsets; memcpy allows that
    // where a cast to uint64_t* would not.
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

// Huffman code lengths for the counts, none longer than MAX_CODE_BITS: the
// counts are flattened until the longest code fits.
void code_lengths(const uint64_t* counts, uint8_t* lengths) {
    std::vector<uint64_t> weight(counts, counts + 256);
    for (;;) {
        std::memset(lengths, 0, 256);
        std::vector<int> used;
        for (int v = 0; v < 256; v++)
            if (weight[v]) used.push_back(v);
        if (used.empty()) return;
        if (used.size() == 1) {
            // A lone leaf has depth 0, which would mark the value as unused, so it gets one bit.
            lengths[used[0]] = 1;
            return;
        }
        // Nodes 0..255 are leaves, the rest inner nodes; parent links give depths.
        std::vector<uint64_t> w(512, 0);
        std::vector<int> parent(512, -1);
        std::vector<int> live = used;
        for (int v : used) w[v] = weight[v];
        int next = 256;
        while (live.size() > 1) {
            // The two lightest nodes end up at the back. On equal weight the lower number is taken
            // first, so leaves are joined before inner nodes, which keeps the tree shallow and the
            // result the same on each run.
            std::sort(live.begin(), live.end(),
                      [&](int a, int b) { return w[a] != w[b] ? w[a] > w[b] : a > b; });
            int a = live.back();
            live.pop_back();
            int b = live.back();
            live.pop_back();
            w[next] = w[a] + w[b];
            parent[a] = parent[b] = next;
            live.push_back(next++);
        }
        int longest = 0;
        for (int v : used) {
            int depth = 0;
            for (int n = v; parent[n] >= 0; n = parent[n]) depth++;
            lengths[v] = uint8_t(depth);
            longest = std::max(longest, depth);
        }
        if (longest <= MAX_CODE_BITS) return;
        // Rounding up keeps each used weight at 1 or more, so no value loses its code: 1 and 1000
        // become 1 and 500. Repeated halving ends at equal weights, where 256 leaves need only 8
        // bits, so the loop terminates.
        for (int v : used) weight[v] = (weight[v] + 1) / 2;
    }
}

// Canonical codes, already bit-reversed for writing and reading lowest bit first.
void canonical_codes(const uint8_t* lengths, uint32_t* codes) {
    uint32_t code = 0;
    for (int len = 1; len <= MAX_CODE_BITS; len++) {
        for (int v = 0; v < 256; v++) {
            if (lengths[v] != len) continue;
            uint32_t reversed = 0;
            for (int b = 0; b < len; b++) reversed |= ((code >> b) & 1) << (len - 1 - b);
            codes[v] = reversed;
            code++;
        }
        // Moving to the next length appends a zero bit. Lengths 1, 2, 2 give the codes 0, 10 and
        // 11, stored reversed as 0, 1 and 3.
        code <<= 1;
    }
}

}  // namespace

void pack_side(const uint8_t* values, uint32_t size, uint8_t dont_care, PackedSide& out) {
    uint32_t blocks = (size + BLOCK_ENTRIES - 1) / BLOCK_ENTRIES;
    // Each block's don't-care entries take the block's most frequent value.
    std::vector<uint8_t> filled(values, values + size);
    std::vector<uint8_t> constant(blocks, 0);  // 1 when the block needs no codes
    uint64_t counts[256] = {};
    for (uint32_t b = 0; b < blocks; b++) {
        uint32_t begin = b * BLOCK_ENTRIES, end = std::min(size, begin + BLOCK_ENTRIES);
        uint32_t seen[256] = {};
        // A block with nothing but don't-care entries keeps mode 0 and distinct 0, and so becomes
        // a constant block of value 0.
        int distinct = 0, mode = 0;
        for (uint32_t i = begin; i < end; i++) {
            if (values[i] == dont_care) continue;
            distinct += seen[values[i]]++ == 0;
            if (seen[values[i]] > seen[mode]) mode = values[i];
        }
        for (uint32_t i = begin; i < end; i++)
            if (values[i] == dont_care) filled[i] = uint8_t(mode);
        constant[b] = distinct <= 1;
        if (!constant[b])
            for (uint32_t i = begin; i < end; i++) counts[filled[i]]++;
    }
    code_lengths(counts, out.lengths);
    uint32_t codes[256] = {};
    canonical_codes(out.lengths, codes);
    std::vector<uint32_t> offsets(blocks, 0);
    std::vector<uint16_t> starts(size_t(blocks) * (PARTS - 1), 0);
    std::vector<uint8_t> bits;
    uint64_t acc = 0, bit_count = 0;
    int pending = 0;
    for (uint32_t b = 0; b < blocks; b++) {
        uint32_t begin = b * BLOCK_ENTRIES, end = std::min(size, begin + BLOCK_ENTRIES);
        if (constant[b]) {
            offsets[b] = CONSTANT_BLOCK | filled[begin];
            continue;
        }
        offsets[b] = uint32_t(bit_count);
        for (uint32_t i = begin; i < end; i++) {
            uint32_t part = (i - begin) / PART_ENTRIES;
            // Part 0 starts at the block offset and needs no entry. The largest start is 96 codes
            // of 12 bits, 1152, which fits in 16 bits.
            if (part && (i - begin) % PART_ENTRIES == 0)
                starts[size_t(b) * (PARTS - 1) + part - 1] = uint16_t(bit_count - offsets[b]);
            // Fewer than 8 bits are pending here, so acc holds at most 7 + 12 = 19 bits after the
            // code is added.
            acc |= uint64_t(codes[filled[i]]) << pending;
            pending += out.lengths[filled[i]];
            bit_count += out.lengths[filled[i]];
            while (pending >= 8) {
                bits.push_back(uint8_t(acc));
                acc >>= 8;
                pending -= 8;
            }
        }
    }
    if (pending) bits.push_back(uint8_t(acc));
    out.blocks = blocks;
    out.bit_bytes = bits.size() + PACK_PADDING;
    out.own.assign(out.data_bytes(), 0);
    size_t at = 0;
    for (uint32_t offset : offsets) store_le(out.own, at, offset, 4), at += 4;
    for (uint16_t start : starts) store_le(out.own, at, start, 2), at += 2;
    std::copy(bits.begin(), bits.end(), out.own.begin() + at);
    // The pointers are taken only once own has its final size, since a later reallocation would
    // leave them dangling.
    view_side(out, out.own.data());
    build_decoder(out);
}

void view_side(PackedSide& side, const uint8_t* data) {
    side.offsets = data;
    side.starts = data + size_t(side.blocks) * 4;
    side.bits = side.starts + size_t(side.blocks) * (PARTS - 1) * 2;
}

bool build_decoder(PackedSide& side) {
    // Kraft sum in units of 2^-MAX_CODE_BITS: a valid prefix code never exceeds one.
    uint32_t kraft = 0;
    for (int v = 0; v < 256; v++) {
        if (side.lengths[v] > MAX_CODE_BITS) return false;
        if (side.lengths[v]) kraft += 1u << (MAX_CODE_BITS - side.lengths[v]);
    }
    if (kraft > (1u << MAX_CODE_BITS)) return false;
    // Bit patterns no code starts with read as a draw of length 1; they only
    // arise from damaged files and still stay inside the buffer.
    for (uint16_t& e : side.decode) e = 1;
    uint32_t codes[256] = {};
    canonical_codes(side.lengths, codes);
    for (int v = 0; v < 256; v++) {
        int len = side.lengths[v];
        if (!len) continue;
        // The table is indexed by 12 bits, so a shorter code fills a slot for each pattern of the
        // bits after it: a 2-bit code takes 1024 slots.
        for (uint32_t high = 0; high < (1u << (MAX_CODE_BITS - len)); high++)
            side.decode[codes[v] | (high << len)] = uint16_t(v * 16 + len);
    }
    return true;
}

bool offsets_are_sound(const PackedSide& side, uint32_t size) {
    if (side.blocks != (size + BLOCK_ENTRIES - 1) / BLOCK_ENTRIES) return false;
    if (side.bit_bytes < PACK_PADDING) return false;
    uint64_t code_bits = uint64_t(side.bit_bytes - PACK_PADDING) * 8;
    for (uint32_t b = 0; b < side.blocks; b++) {
        uint32_t offset = load_le32(side.offsets + size_t(b) * 4);
        if (offset & CONSTANT_BLOCK) continue;
        for (uint32_t part = 0; part < PARTS; part++) {
            uint64_t start = part ? load_le16(side.starts + (size_t(b) * (PARTS - 1) + part - 1) * 2) : 0;
            // From a start within the codes a probe decodes at most 32 codes of 12 bits, 48 bytes,
            // and PACK_PADDING of 208 bytes covers that and the 8-byte load.
            if (offset + start > code_bits) return false;
        }
    }
    return true;
}

uint8_t packed_value(const PackedSide& side, uint32_t index) {
    // Index 300 lies in block 2 at entry 44, so in part 1, with 300 % 32 = 12 codes to skip before
    // its own.
    uint32_t block = index / BLOCK_ENTRIES, part = index % BLOCK_ENTRIES / PART_ENTRIES;
    uint32_t offset = load_le32(side.offsets + size_t(block) * 4);
    if (offset & CONSTANT_BLOCK) return uint8_t(offset);
    const uint8_t* bits = side.bits;
    uint64_t pos =
        offset + (part ? load_le16(side.starts + (size_t(block) * (PARTS - 1) + part - 1) * 2) : 0u);
    uint64_t window = load_le64(bits + (pos >> 3)) >> (pos & 7);
    int available = 64 - int(pos & 7);
    for (uint32_t skip = index % PART_ENTRIES;; skip--) {
        // A lookup needs 12 real bits; reloading at pos gives at least 57, enough for several
        // codes before the next load.
        if (available < MAX_CODE_BITS) {
            window = load_le64(bits + (pos >> 3)) >> (pos & 7);
            available = 64 - int(pos & 7);
        }
        uint16_t e = side.decode[window & ((1u << MAX_CODE_BITS) - 1)];
        if (skip == 0) return uint8_t(e >> 4);
        int len = e & 15;
        window >>= len;
        available -= len;
        pos += uint64_t(len);
    }
}

}  // namespace egbb
