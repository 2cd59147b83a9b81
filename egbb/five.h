#pragma once
// The five-man tables: every ending of three men besides the kings (three
// against none, two against one), the side with more men as White; the
// other colouring is probed by turning the board.
//
// Each position holds its result and its distance to zeroing: the plies
// until the next capture or pawn move (checkmate counts as one) under best
// play, the winner hastening it with a move that keeps the win, the loser
// delaying it. Zeroing moves are irreversible, so a winner that always
// takes such a move when one keeps the win, and otherwise lowers the
// distance, wins; the probe's score says so (see five_score).
//
// Index of a pawnless table: the king pair up to the board's symmetries
// (462), then the pieces. Of a pawn table: a slice per pawn configuration
// up to the left-right mirror, in order of decreasing advancement, so that
// every pawn move leads to an earlier slice; within a slice both kings
// (64 x 64) and the pieces. Identical pieces take one digit for their set
// of squares (C(64, 2) or C(64, 3) values), others 64 each. An index whose
// decoding is no legal canonical position (the symmetric image stored
// elsewhere, men of a kind out of order, ...) holds V_ILLEGAL.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mapping.h"
#include "pack.h"
#include "rules.h"

namespace egbb {

constexpr int FIVE_COUNT = 110;
constexpr int FIVE_PIECES = 3;  // men besides the kings
constexpr uint32_t NO_SLICE = 0xffffffffu;

// Values while generating, per entry and side to move: a win in d plies to
// zeroing is d (1 .. V_LOSS - 1), a loss is V_LOSS + d (d 0 for checkmate).
constexpr uint16_t V_DRAW = 0;
constexpr uint16_t V_LOSS = 0x4000;
constexpr uint16_t V_CANDIDATE = 0xfffc;  // while generating: to be looked at for a loss
constexpr uint16_t V_UNKNOWN = 0xfffd;    // no result yet; every zeroing move loses
constexpr uint16_t V_NO_LOSS = 0xfffe;    // no result yet; a zeroing move draws
constexpr uint16_t V_ILLEGAL = 0xffff;

inline bool v_wins(uint16_t v) { return v != V_DRAW && v < V_LOSS; }
inline bool v_loses(uint16_t v) { return v >= V_LOSS && v < V_CANDIDATE; }
inline bool v_final(uint16_t v) { return v < V_CANDIDATE; }

// File symbols (one byte): 0 draw, then wins from SYMBOL_WIN and losses
// from SYMBOL_LOSS by distance, exact up to EXACT_DISTANCE plies and in
// steps of DISTANCE_STEP beyond (the value read back is the step's first
// distance). A position where a capture wins is left to the probe, which
// tries the captures before it reads the file: don't care, like the
// entries of no position.
constexpr int EXACT_DISTANCE = 1;
constexpr int DISTANCE_STEP = 8;
constexpr uint8_t SYMBOL_WIN = 0;     // + distance, 1 .. 126
constexpr uint8_t SYMBOL_LOSS = 127;  // + distance, 0 .. 126
constexpr uint8_t SYMBOL_DONT_CARE = 255;
uint8_t symbol_of_value(uint16_t v);
uint16_t value_of_symbol(uint8_t s);  // V_ILLEGAL for don't care
// The value as the file keeps it (distances in steps), for comparisons.
inline uint16_t value_as_filed(uint16_t v) { return value_of_symbol(symbol_of_value(v)); }

struct FiveTable {
    char name[8];  // "krpkr": White's men after the first k, Black's after the second
    int pawns;     // men 0 .. pawns - 1 are the pawns
    uint8_t type[FIVE_PIECES], colour[FIVE_PIECES];
    uint32_t slices, slice_size, size;  // size = slices * slice_size entries per side to move
    // The pieces (men pawns .. 2) as groups of identical men, each one
    // digit: the rank of its set of squares among the sets of that size.
    int groups, group_first[FIVE_PIECES], group_size[FIVE_PIECES];
    uint32_t piece_radix;  // the number of piece digit combinations
    // Pawn configuration (a digit of base 48 per pawn, square - 8) to its
    // slice, NO_SLICE when it is not canonical; and back.
    std::vector<uint32_t> slice_of_config;
    std::vector<uint32_t> config_of_slice;
    // Slices of equal advancement, which no move joins: [group[i], group[i + 1]).
    std::vector<uint32_t> group;
    // Tables that a promotion without capture leads to.
    std::vector<int> promotes_to;

    // While generating: both sides to move.
    std::vector<uint16_t> value[2];
    // The best result of the side to move's captures, found by the first
    // look, so that packing need not search them again: 2 bits an entry
    // (capture_result + 2, 0 for none or no position).
    std::vector<uint8_t> captures[2];
    MappedFile wdl_file{nullptr, 0};  // a work file: see five_wdl
    // The file's side to move, the one of the two that packs smaller; the
    // other is answered by trying its moves.
    int stored = WHITE;
    PackedSymbols* packed = nullptr;
    MappedFile file{nullptr, 0};
};

extern FiveTable five_tables[FIVE_COUNT];

int five_find(const char* name);
// Table of a position of five men and whether its colours must be swapped
// to reach it; -1 for a material of other counts.
int five_table_of(const EgPosition& pos, bool& swap_colours);
// The position as the table has it: colours swapped if asked, men in table order.
void five_position_for_table(const EgPosition& pos, int table, bool swap_colours, EgPosition& out);
// Canonical index of a position in table order (legal or not).
uint32_t five_index(const FiveTable& t, const EgPosition& pos);
// The index of near, a position one quiet move (or unmove) from pos, the
// canonical position of index: the frame of the kings and pawns is kept
// when it can be, and only the pieces' digits are made again.
uint32_t five_index_near(const FiveTable& t, uint32_t index, const EgPosition& pos, const EgPosition& near);
// The position of an index; false when the index holds no legal canonical
// position. Without check the index must be known to hold one.
bool five_decode(const FiveTable& t, uint32_t index, int side, EgPosition& pos, bool check = true);
// Men besides the kings as progress: a pawn counts its steps (0 .. 5), a
// piece 6. Every pawn move raises it, a capture leaves five men.
int five_progress(const EgPosition& pos);

// Result of a position of any count up to five for its side to move, from
// the tables in memory or mapped: wdl 1 win, 0 draw, -1 loss, with the
// distance (to mate for four men or fewer, to zeroing for five). False when
// a table is missing or the position impossible.
bool five_probe(const EgPosition& pos, int& wdl, int& distance);
// The probe's score for a five-man result: won beyond 3000 and below every
// four-man mate score, higher progress always higher, and within one
// progress a shorter distance higher.
int32_t five_score(int wdl, int distance, int progress);

// Work files of generation: 2 bits an entry and side (0 draw, 1 win, 2
// loss, 3 none), both sides, for the tables that others promote into.
bool five_wdl_save(const FiveTable& t, const char* folder, int threads = 1);
bool five_wdl_map(FiveTable& t, const char* folder);
int five_wdl(const FiveTable& t, int side, uint32_t index);  // 1, 0, -1; 2 for no position

// The best result of the side to move's captures (1 win, 0 draw, -1 loss,
// -2 none); known is false when a four-man table it leads to is missing.
int capture_result(const EgPosition& pos, bool& known);
inline bool capture_wins(const EgPosition& pos, bool& known) { return capture_result(pos, known) == 1; }

// The file's symbol of a position of the stored side and how much it is
// bound (see pack.h): a position where a capture wins is left to the probe,
// which tries the captures first; where one draws, a draw may be read as a
// loss. Positions of no index are free.
void five_symbol(const FiveTable& t, uint32_t index, int side, uint16_t value, uint8_t& symbol,
                 uint8_t& freedom);
// The same with the captures' best result (capture_result) already known.
void five_symbol_of(uint16_t value, int capture, uint8_t& symbol, uint8_t& freedom);

// Table files: "<name>.vbb" in a folder: a header (the side to move kept
// and the distance step among it) and that side's symbols, packed.
bool five_save(const FiveTable& t, const char* folder, int side, const std::vector<uint8_t>& packed);
bool five_load(FiveTable& t, const char* folder, size_t max_bytes, size_t& used);
bool five_file_valid(const FiveTable& t, const char* folder);
void five_release(FiveTable& t);
size_t five_load_all(const char* folder, size_t max_bytes, size_t used);
void five_release_all();

}  // namespace egbb
