#pragma once
// The value bytes of one side to move, packed for memory and disk: blocks of
// BLOCK_ENTRIES entries, each a run of canonical Huffman codes (one code set
// per side of a table) or, when every position of the block has the same
// value, nothing but that value. Any entry can be read by decoding at most one
// block, without writing anything, so probes need no lock.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t BLOCK_ENTRIES = 128;
constexpr uint32_t PART_ENTRIES = 32;  // a block's parts, so that a probe decodes at most 31 codes
constexpr uint32_t PARTS = BLOCK_ENTRIES / PART_ENTRIES;
constexpr int MAX_CODE_BITS = 12;
constexpr uint32_t CONSTANT_BLOCK = 0x80000000u;  // offset flag; the low byte is the value
// Zero bytes after the codes, so that a block decoded from any offset that
// passed the load checks stays inside the buffer.
constexpr size_t PACK_PADDING = BLOCK_ENTRIES * MAX_CODE_BITS / 8 + 16;

struct PackedSide {
    uint8_t lengths[256] = {};            // code length of each value, 0 when unused
    std::vector<uint32_t> offsets;        // per block: bit offset, or CONSTANT_BLOCK | value
    std::vector<uint16_t> starts;         // per block, parts 1 to 3: bit offset from the block start
    std::vector<uint8_t> bits;            // the codes, then PACK_PADDING zero bytes
    uint16_t decode[1 << MAX_CODE_BITS];  // next MAX_CODE_BITS bits -> value * 16 + length

    size_t memory_bytes() const {
        return offsets.size() * 4 + starts.size() * 2 + bits.size() + sizeof decode + sizeof lengths;
    }
};

// Packs size entries; entries equal to dont_care may decode to any value.
void pack_side(const uint8_t* values, uint32_t size, uint8_t dont_care, PackedSide& out);
// Builds the decode table from lengths; false when the lengths are no valid code.
bool build_decoder(PackedSide& side);
// Checks offsets and starts against the buffer; false when a block could read outside it.
bool offsets_are_sound(const PackedSide& side, uint32_t size);
uint8_t packed_value(const PackedSide& side, uint32_t index);
