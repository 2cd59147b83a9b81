#pragma once
// Materials, position indexing, the table registry and probing.
//
// One table per material with the stronger side as White; the other colouring
// is probed by turning the board. Each side to move has one byte per index:
//   0       draw
//   1..253  distance to mate in plies + 1 (odd distance: the side to move wins)
//   255     no such position (overlap, touching kings, side not to move in check,
//           or a mirror image stored under another index)

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compress.h"
#include "egbb.h"
#include "mapping.h"
#include "rules.h"

namespace egbb {

constexpr uint8_t CODE_DRAW = 0;
constexpr uint8_t CODE_UNKNOWN = 254;  // missing table or a position being generated
constexpr uint8_t CODE_ILLEGAL = 255;
constexpr int MAX_DTM = 252;

constexpr int TABLE_COUNT = 35;
constexpr int32_t PROBE_UNKNOWN = EGBB_UNKNOWN;
constexpr int32_t WIN_SCORE = 29000;  // a win in n plies scores WIN_SCORE - 40 n
constexpr int32_t SCORE_PER_PLY = 40;

struct Table {
    char name[8];     // "kqkr": White's men after the first k, Black's after the second
    int men;          // men other than the kings, 1 or 2
    uint8_t type[2];  // in index order: White's men by type, then Black's
    uint8_t colour[2];
    bool pawns;
    bool mirrored;          // one man each of the same type: either colouring is this table
    uint32_t size;          // entries per side to move
    uint8_t* data[2];       // per side to move while generating; null when not held
    PackedSide* packed[2];  // per side to move as loaded from a file; null when not held
    MappedFile file;        // the loaded file, which the packed sides point into
};

inline bool table_held(const Table& t) { return t.data[0] || t.data[1] || t.packed[0] || t.packed[1]; }

extern Table tables[TABLE_COUNT];

inline bool code_is_value(uint8_t c) { return c < CODE_UNKNOWN; }
inline bool code_wins(uint8_t c) { return c != CODE_DRAW && code_is_value(c) && (c - 1) % 2 == 1; }
inline bool code_loses(uint8_t c) { return c != CODE_DRAW && code_is_value(c) && (c - 1) % 2 == 0; }
// The value of a position seen from the side that moved into it.
inline uint8_t code_from_parent(uint8_t child) { return child == CODE_DRAW ? CODE_DRAW : uint8_t(child + 1); }
// Orders values for the side to move: quicker wins first, slower losses last.
inline int code_rank(uint8_t c) {
    if (c == CODE_DRAW) return 0;
    int dtm = c - 1;
    return dtm % 2 ? 1000 - dtm : dtm - 1000;
}

int table_find(const char* name);

// The board's symmetries (bit 0 mirrors files, bit 1 ranks, bit 2 swaps
// them) and the 462 king pairs they leave, shared with the five-man tables.
int square_symmetry(int symmetry, int square);
// The pair's number and the one or two symmetries that take it there (the
// second -1 when there is one); -1 for touching kings.
int king_pair_of(int white_king, int black_king, int symmetries[2]);
void king_pair_squares(int pair, int& white_king, int& black_king);
constexpr int KING_PAIRS = 462;

// One packed side in a table file: appended to out, or read from a mapped
// file at at (checked so that no probe can read outside it; at moves past it).
void append_packed_side(std::vector<uint8_t>& out, const uint8_t* values, uint32_t size, uint8_t dont_care);
PackedSide* read_packed_side(const MappedFile& file, size_t& at, uint32_t size);
// Writes bytes to a new file beside path and renames it over path, so that
// neither a library holding the old file mapped nor an interrupted run ever
// sees a half file.
bool replace_file(const char* path, const std::vector<uint8_t>& bytes);
void join_table_path(char* out, size_t cap, const char* folder, const char* name, const char* extension);
// Table of a position's material and whether the colours must be swapped to
// reach it; -1 for kings alone or a material without a table.
int table_of(const EgPosition& pos, bool& swap_colours);
// The position as the table indexes it: colours swapped if asked, men in
// table order. Returns false when its men do not match the table.
bool position_for_table(const EgPosition& pos, int table, bool swap_colours, EgPosition& out);

// pos must already be in table order (men 2.. as in the table).
uint32_t table_index(const Table& t, const EgPosition& pos, bool& valid);
// The canonical position of an index; false for entries that hold no position.
// Without check, the index must be known to hold one.
bool table_decode(const Table& t, uint32_t index, int side, EgPosition& pos, bool check = true);

// The value code of any position of at most four men for its side to move.
// Sides not held are found by trying every move; missing tables give
// CODE_UNKNOWN, impossible positions CODE_ILLEGAL.
uint8_t probe_code(const EgPosition& pos);
// The value code of child, for its side to move, when pos reached it by
// move. A table holds every position without an en-passant square, but after
// a double step the capture en passant is there too and may be the best reply.
uint8_t probe_code_after(const EgPosition& pos, const EgMove& move, const EgPosition& child);
// child's value code without en passant, raised to its best en-passant
// capture of the pawn (the man that has just stepped twice) when that is
// better; CODE_UNKNOWN when a capture leads to a missing table.
uint8_t code_with_en_passant(const EgPosition& child, int pawn, uint8_t code);
// Score for the engine: 0 draw, wins above 3000, losses below -3000, 99999 unknown.
int32_t code_to_score(uint8_t code);

void table_release(Table& t);
void tables_release_all();

// Table files: "<name>.vbb" in a folder, holding the packed sides (bit 0
// White to move, bit 1 Black) of the table generated in memory. Loading maps
// the file read-only and copies only the code lengths and decode tables of
// its sides (about 8 KB each); it loads a file only when those fit, with
// what is already held, within max_bytes. used grows by the bytes copied.
bool table_save(const Table& t, const char* folder, int sides);
bool table_load(Table& t, const char* folder, size_t max_bytes, size_t& used);
// Loads every table file found, in table order, within max_bytes; returns
// the bytes copied.
size_t tables_load_all(const char* folder, size_t max_bytes);
size_t table_memory_bytes(const Table& t);  // held in memory, mapped files left out
size_t table_mapped_bytes(const Table& t);
size_t table_file_size(const Table& t, const char* folder);  // 0 when missing

}  // namespace egbb
