#pragma once
// The value bytes of one side to move of a five-man table, packed as runs:
// blocks of RUN_BLOCK entries, each a sequence of canonical Huffman codes
// of (value, run of 2^k entries) or, when the block holds one value,
// nothing but that value. Five-man tables are long stretches of equal
// values, where one code per entry (the four-man packing) would cost far
// more than their content. A probe decodes codes from its block's start
// until it reaches its entry, reading nothing outside the side's bytes
// even from a damaged file; it writes nothing, so probes need no lock.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace egbb {

constexpr uint32_t RUN_BLOCK = 4096;
constexpr int RUN_CLASSES = 13;  // runs of 1 .. 4096 entries
constexpr int RUN_ALPHABET = 256 * RUN_CLASSES;
constexpr int RUN_CODE_BITS = 12;
constexpr uint32_t RUN_CONSTANT = 0x80000000u;  // block flag; the low byte is the value
constexpr size_t RUN_PADDING = 16;              // bytes after the codes, for the bit reader

// As it lies in a file: the code lengths (RUN_ALPHABET bytes), the block
// count and the byte count of the codes (4 bytes each), then per block a
// 4-byte bit offset or RUN_CONSTANT | value, then the codes and
// RUN_PADDING bytes; all little-endian. The bytes from the block words on
// are held in own or lie in a mapped file; lengths and decode are copied.
struct PackedRuns {
    std::vector<uint8_t> lengths;  // RUN_ALPHABET entries
    uint32_t blocks = 0;
    size_t code_bytes = 0;
    const uint8_t* words = nullptr;
    const uint8_t* bits = nullptr;
    std::vector<uint8_t> own;
    std::vector<uint16_t> decode;  // next RUN_CODE_BITS bits -> code * 16 + length, 0 for no code

    size_t data_bytes() const { return size_t(blocks) * 4 + code_bytes + RUN_PADDING; }
    size_t memory_bytes() const { return own.size() + lengths.size() + decode.size() * 2; }
};

// Packs size entries; entries equal to dont_care may decode to any value.
void pack_runs(const uint8_t* values, uint32_t size, uint8_t dont_care, PackedRuns& out);
void append_runs(std::vector<uint8_t>& out, const PackedRuns& runs);
// Reads one packed side at at of a file of size bytes; false when it is
// not sound (at then moves past it otherwise).
bool read_runs(const uint8_t* file, size_t file_size, size_t& at, uint32_t size, PackedRuns& out);
// The value of an entry, or dont_care_value when the block is damaged.
uint8_t runs_value(const PackedRuns& runs, uint32_t index, uint8_t damaged);

}  // namespace egbb
