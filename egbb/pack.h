#pragma once
// The symbols of one side to move of a five-man table (one byte each: 0
// draw, 1 .. 126 a win by distance class, 127 .. 253 a loss), packed by a
// binary arithmetic coder in blocks of PACK_BLOCK entries. Each entry is
// coded with fixed probabilities, kept with the table, chosen by the
// results of the entries one square back for the men that vary fastest in
// the index (1, 8, 64 and 512 entries before it, within its block): a
// table's results change where a man crosses a line of attack, so
// neighbours in the index predict each other far better than runs do.
// A distance class is coded as "the same as the neighbour's", one more,
// one less, or in full.
//
// Entries whose value does not matter (no position; a capture that the
// probe tries first decides it) are set to whatever costs least.
//
// Blocks are small because a probe decodes a whole block: the search's
// probes jump between king squares, and with blocks of 65536 entries the
// engine searched 30 times slower in five-man endings (4096 cost about
// half as much again on disk as 65536 in KRB v KR and KRN v KR).
//
// A probe decodes its block into a cache shared by the probing threads
// (or a block of its own when the cache is taken); reading a file, even a
// damaged one, never leaves the packed bytes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace egbb {

constexpr int PACK_BLOCK_BITS = 12;
constexpr uint32_t PACK_BLOCK = 1u << PACK_BLOCK_BITS;
constexpr int PACK_NEIGHBOURS = 4;
constexpr int PACK_WDL_CONTEXTS = 81;  // 3 ^ PACK_NEIGHBOURS
constexpr int PACK_DISTANCE_CONTEXTS = 17;
// Probabilities of a 0 for each decision, 12 bits: "draw?" and "win?" per
// neighbour context, then per result (win, loss) "as the reference?" (by
// where the reference came from and its class), "one more?", "one less?"
// and the 127 nodes of the 7-bit class.
constexpr int PACK_MODEL_SIZE =
    2 * PACK_WDL_CONTEXTS + 2 * (2 * PACK_DISTANCE_CONTEXTS + 2 * PACK_DISTANCE_CONTEXTS + 128);

constexpr uint8_t PACK_WIN_FIRST = 1, PACK_LOSS_FIRST = 127, PACK_SYMBOLS = 254;

// How much an entry's symbol is bound: exactly, to a draw or any loss (a
// capture draws, so the probe answers a draw for either), or not at all.
enum : uint8_t { PACK_FIXED = 0, PACK_DRAW_OR_LOSS = 1, PACK_ANY = 2 };

struct PackedSymbols {
    uint32_t size = 0;  // entries
    uint32_t blocks = 0;
    uint16_t model[PACK_MODEL_SIZE];
    const uint8_t* offsets = nullptr;  // blocks + 1 byte offsets into data, 4 bytes each
    const uint8_t* data = nullptr;
    size_t data_bytes = 0;
    uint64_t serial = 0;  // tells this table's blocks apart in the cache
};

// Packs size symbols (freedom per entry as above) on threads threads and
// appends the packed side to out: the model (2 bytes a probability), the
// block count and data bytes (4 bytes each), the block offsets, the data;
// little-endian. filled receives the symbols as packed (don't-care entries
// set), when not null.
void pack_symbols(const uint8_t* symbols, const uint8_t* freedom, uint32_t size, int threads,
                  std::vector<uint8_t>& out, std::vector<uint8_t>* filled = nullptr);
// Reads a packed side of size entries at at of a file of file_size bytes;
// false when it is not sound (the offsets must rise to the data's end).
bool read_packed(const uint8_t* file, size_t file_size, size_t& at, uint32_t size, PackedSymbols& out);
// The entries of one block (PACK_BLOCK, fewer in the last).
void unpack_block(const PackedSymbols& p, uint32_t block, uint8_t* out);
// One entry, through the cache.
uint8_t packed_symbol(const PackedSymbols& p, uint32_t index);

// The shared cache of decoded blocks: at least one block; set while no probe runs.
void pack_cache_configure(size_t bytes);

}  // namespace egbb
