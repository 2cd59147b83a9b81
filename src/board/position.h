#pragma once
// The position record, the FEN reader and the hash keys. The keys are those
// of the published opening-book format, so the position key finds book
// entries and also serves as the transposition-table key.
//
// A Position is a fixed-size value with no pointers: a thread's copy is one
// block copy. Every redundant field exists so that make and unmake can keep
// it up to date in constant time.
#include <cstdint>

#include "board/geometry.h"

constexpr int PIECE_LIST_SIZE = 32;  // per side, the terminating 0 included
constexpr int PAWN_LIST_SIZE = 16;
constexpr int KEY_HISTORY_SIZE = 4096;
// A FEN half-move clock is cut to this; any value above 100 counts the same.
constexpr int FEN_CLOCK_LIMIT = 1024;
// A game may fill key_history up to here; the rest is room for a search line.
constexpr int GAME_HISTORY_LIMIT = KEY_HISTORY_SIZE - 512;

// Castling rights (castle_flags).
constexpr int CASTLE_WHITE_KING = 1;
constexpr int CASTLE_WHITE_QUEEN = 2;
constexpr int CASTLE_BLACK_KING = 4;
constexpr int CASTLE_BLACK_QUEEN = 8;

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct Position {
    int32_t material[2];                     // kings not counted
    int32_t square[256];                     // piece code per mailbox square
    int32_t square_index[256];               // index of the man in its list, -1 elsewhere
    int32_t piece_list[2][PIECE_LIST_SIZE];  // king first, then descending list_order; 0-terminated
    int32_t piece_list_size[2];
    int32_t pawn_list[2][PAWN_LIST_SIZE];  // 0-terminated
    int32_t pawn_list_size[2];
    int32_t man_count;
    int32_t kind_count[12];
    int32_t pawn_file[2][16];  // per column: relative ranks holding own pawns
    int32_t history_size;
    // From turn to material_key: the state that make saves and unmake puts
    // back as one block (MoveUndo), so these stay together and in this order.
    int32_t turn;
    int32_t castle_flags;
    int32_t ep_square;  // only set when a capture onto it is possible
    int32_t ply_clock;
    int32_t last_capture_square;
    int32_t last_moved_piece;
    int32_t pst_opening;  // White minus Black
    int32_t pst_endgame;
    uint64_t key;
    uint64_t pawn_key;
    uint64_t material_key;
    // sq64 bit sets of the men of each colour and of each kind12, kept in
    // step with square[] by the three elementary updates of make and unmake.
    uint64_t colour_set[2];
    uint64_t kind_set[12];
    uint64_t key_history[KEY_HISTORY_SIZE];  // key before each move made since set-up
};

// The book format's random table: 0..767 men, 768..771 castling rights,
// 772..779 en-passant files, 780 white to move.
extern const uint64_t Random64[781];
constexpr int RANDOM_CASTLE = 768;
constexpr int RANDOM_EP = 772;
constexpr int RANDOM_TURN = 780;

extern uint64_t castle_key[16];  // per castle_flags value
extern int castle_mask[256];     // castle_flags &= mask[from] & mask[to]

// Builds every table of the board folder, once, before anything reads one:
// the geometry, attack and bitboard tables, then castle_key and castle_mask.
// The engine, the tools, the tests and the fuzz targets all start with it.
void init_board_tables();

// Key entry of a man on a square (the book numbers black pawn 0, white pawn 1, ...).
inline uint64_t man_key(int code, int square) {
    return Random64[64 * (kind12[code] ^ 1) + square_to_sq64[square]];
}
// Key entry of the en-passant file of a square.
inline uint64_t ep_key(int square) { return Random64[768 + (square & 15)]; }

// Sets pos from FEN text. The position is always complete and safe to use,
// whatever the text. Returns nullptr when it is playable, otherwise a short
// description of the fault (no king, a king too many, no side to move, the
// side not to move in check, more men than the lists hold).
const char* set_position_from_fen(Position& pos, const char* text);
// The fault returned when only the side not to move being in check is
// wrong; the position is still complete (evaluation tests may use it).
extern const char* const FEN_FAULT_NOT_TO_MOVE_IN_CHECK;

// Derives every field from square, turn, castle_flags, ep_square and ply_clock.
void complete_position(Position& pos);

uint64_t compute_key(const Position& pos);
uint64_t compute_pawn_key(const Position& pos);
uint64_t compute_material_key(const Position& pos);
// The colour and kind bit sets of the men on square[].
void compute_sets(const Position& pos, uint64_t colour_set[2], uint64_t kind_set[12]);

// Debug and test check: every redundant field equals a fresh recomputation
// from the squares and the state fields (list order within a kind aside).
bool position_is_ok(const Position& pos);

// Makes room on key_history for a long game: keeps the last keep keys and
// cuts ply_clock to keep, so a repetition scan never reaches below entry 0.
void trim_key_history(Position& pos, int keep);
