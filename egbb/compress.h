#pragma once
// The value bytes of one side to move, packed for memory and disk: blocks of
// BLOCK_ENTRIES entries, each a run of canonical Huffman codes (one code set
// per side of a table) or, when every position of the block has the same
// value, nothing but that value. Any entry can be read by decoding at most one
// block, without writing anything, so probes need no lock.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace egbb {

constexpr uint32_t BLOCK_ENTRIES = 128;
constexpr uint32_t PART_ENTRIES = 32;  // a block's parts, so that a probe decodes at most 31 codes
constexpr uint32_t PARTS = BLOCK_ENTRIES / PART_ENTRIES;
constexpr int MAX_CODE_BITS = 12;
constexpr uint32_t CONSTANT_BLOCK = 0x80000000u;  // offset flag; the low byte is the value
// Bytes after the codes, so that a block decoded from any offset that
// passed the load checks stays inside the side's bytes; they are part of
// the file, so a mapped file needs nothing beyond its end.
constexpr size_t PACK_PADDING = BLOCK_ENTRIES * MAX_CODE_BITS / 8 + 16;

// One side as it lies in a file after its code lengths and counts: per
// block a 4-byte bit offset (or CONSTANT_BLOCK | value), then per block the
// 2-byte starts of parts 1 to 3 (bit offsets from the block start), then
// the codes and PACK_PADDING bytes; all little-endian. Those bytes are
// either held in own or lie in a mapped file; only the code lengths and
// the decode table are ever copied.
struct PackedSide {
    uint8_t lengths[256] = {};  // code length of each value, 0 when unused
    uint32_t blocks = 0;
    const uint8_t* offsets = nullptr;
    const uint8_t* starts = nullptr;
    const uint8_t* bits = nullptr;
    size_t bit_bytes = 0;                 // the codes and the padding
    std::vector<uint8_t> own;             // the bytes from offsets on, when packed in memory
    uint16_t decode[1 << MAX_CODE_BITS];  // next MAX_CODE_BITS bits -> value * 16 + length

    PackedSide() = default;
    PackedSide(const PackedSide&) = delete;  // the views point into own
    PackedSide& operator=(const PackedSide&) = delete;

    // Bytes after offsets: offsets, starts, codes and padding.
    size_t data_bytes() const { return size_t(blocks) * (4 + 2 * (PARTS - 1)) + bit_bytes; }
    // What the side costs beyond a mapped file.
    size_t memory_bytes() const { return own.size() + sizeof decode + sizeof lengths; }
};

// Packs size entries into own; entries equal to dont_care may decode to any value.
void pack_side(const uint8_t* values, uint32_t size, uint8_t dont_care, PackedSide& out);
// Points the side at data_bytes() bytes laid out as above (blocks and
// bit_bytes already set).
void view_side(PackedSide& side, const uint8_t* data);
// Builds the decode table from lengths; false when the lengths are no valid code.
bool build_decoder(PackedSide& side);
// Checks offsets and starts against the codes; false when a block could read outside them.
bool offsets_are_sound(const PackedSide& side, uint32_t size);
uint8_t packed_value(const PackedSide& side, uint32_t index);

}  // namespace egbb
