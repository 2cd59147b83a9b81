#pragma once
// Square and piece numbering and the constant geometry tables. Every table is
// built once by init_board_tables() (board/position.h) at start-up and only
// read afterwards, so all search threads share them without a lock.
//
// The board is a 16 x 16 mailbox: square = row * 16 + column, the playing
// area is rows 4..11 (ranks 1..8) and columns 4..11 (files a..h); a1 = 68.
// The edge squares around it hold the code EDGE, which stops every walk
// along a line without a bounds test.
#include <cstdint>

// The playing area of the mailbox.
constexpr int FIRST_ROW = 4;     // rank 1
constexpr int LAST_ROW = 11;     // rank 8
constexpr int FIRST_COLUMN = 4;  // file a
constexpr int LAST_COLUMN = 11;  // file h
// Rows as the side to move sees them (row ^ rank_flip[side], so that
// Black's rank 7 reads as row 5): pawns start on PAWN_START_ROW, a push from
// PROMOTION_ROW promotes, and a capture en passant lands on EN_PASSANT_ROW.
constexpr int PAWN_START_ROW = 5;  // rank 2
constexpr int EN_PASSANT_ROW = 9;  // rank 6
constexpr int PROMOTION_ROW = 10;  // rank 7
// The row of rank 1..8.
constexpr int row_of_rank(int rank) { return FIRST_ROW + rank - 1; }

// Colours (the value of Position::turn).
constexpr int WHITE = 0;
constexpr int BLACK = 1;

// Piece code bits.
constexpr int WHITE_BIT = 1;
constexpr int BLACK_BIT = 2;
constexpr int WHITE_PAWN_BIT = 4;
constexpr int BLACK_PAWN_BIT = 8;
constexpr int PAWN_BITS = 12;  // a man is a pawn when code & PAWN_BITS
constexpr int KNIGHT = 16;
constexpr int BISHOP = 32;  // also set for queens: diagonal slider
constexpr int ROOK = 64;    // also set for queens: straight slider
constexpr int QUEEN = 96;
constexpr int KING = 128;

// Square contents.
constexpr int EMPTY = 0;
constexpr int EDGE = 16;  // no colour bit: never empty, never a man of either side
constexpr int WHITE_PAWN = 5;
constexpr int BLACK_PAWN = 10;
constexpr int WHITE_KNIGHT = 17;
constexpr int BLACK_KNIGHT = 18;
constexpr int WHITE_BISHOP = 33;
constexpr int BLACK_BISHOP = 34;
constexpr int WHITE_ROOK = 65;
constexpr int BLACK_ROOK = 66;
constexpr int WHITE_QUEEN = 97;
constexpr int BLACK_QUEEN = 98;
constexpr int WHITE_KING = 129;
constexpr int BLACK_KING = 130;

// kind12 numbers, in the order of PIECE_LETTERS.
constexpr int KIND_WHITE_PAWN = 0, KIND_BLACK_PAWN = 1, KIND_WHITE_KNIGHT = 2, KIND_BLACK_KNIGHT = 3,
              KIND_WHITE_BISHOP = 4, KIND_BLACK_BISHOP = 5, KIND_WHITE_ROOK = 6, KIND_BLACK_ROOK = 7,
              KIND_WHITE_QUEEN = 8, KIND_BLACK_QUEEN = 9, KIND_WHITE_KING = 10, KIND_BLACK_KING = 11;
constexpr const char* PIECE_LETTERS = "PpNnBbRrQqKk";

// Mailbox squares.
enum Square : int {
    SQ_A1 = 68,
    SQ_B1,
    SQ_C1,
    SQ_D1,
    SQ_E1,
    SQ_F1,
    SQ_G1,
    SQ_H1,
    SQ_A2 = 84,
    SQ_B2,
    SQ_C2,
    SQ_D2,
    SQ_E2,
    SQ_F2,
    SQ_G2,
    SQ_H2,
    SQ_A3 = 100,
    SQ_B3,
    SQ_C3,
    SQ_D3,
    SQ_E3,
    SQ_F3,
    SQ_G3,
    SQ_H3,
    SQ_A4 = 116,
    SQ_B4,
    SQ_C4,
    SQ_D4,
    SQ_E4,
    SQ_F4,
    SQ_G4,
    SQ_H4,
    SQ_A5 = 132,
    SQ_B5,
    SQ_C5,
    SQ_D5,
    SQ_E5,
    SQ_F5,
    SQ_G5,
    SQ_H5,
    SQ_A6 = 148,
    SQ_B6,
    SQ_C6,
    SQ_D6,
    SQ_E6,
    SQ_F6,
    SQ_G6,
    SQ_H6,
    SQ_A7 = 164,
    SQ_B7,
    SQ_C7,
    SQ_D7,
    SQ_E7,
    SQ_F7,
    SQ_G7,
    SQ_H7,
    SQ_A8 = 180,
    SQ_B8,
    SQ_C8,
    SQ_D8,
    SQ_E8,
    SQ_F8,
    SQ_G8,
    SQ_H8,
};

// Table indexed by a square difference (target - origin), -119..+119.
template <typename T>
struct DeltaTable {
    T data[239];
    T& operator[](int delta) { return data[delta + 119]; }
    const T& operator[](int delta) const { return data[delta + 119]; }
};

// Table indexed by a unit step -17..+17.
template <typename T>
struct StepTable {
    T data[35];
    T& operator[](int step) { return data[step + 17]; }
    const T& operator[](int step) const { return data[step + 17]; }
};

// Per piece code.
extern int8_t kind12[256];  // -1 for codes that are not men
extern int piece_code_of_kind[12];
extern int8_t list_order[256];      // pawn 0 .. king 5, -1 otherwise
extern int piece_value[256];        // kings 10000, empty/edge 0, others -1
extern const int* delta_list[256];  // 0-terminated, or an empty list

// Per colour.
extern const int pawn_code[2];
extern const int pawn_push[2];
extern const int rank_flip[2];  // 0 and 15: row ^ 15 mirrors the rows FIRST_ROW..LAST_ROW
// By the 2-bit promotion field; the colour bit comes from the target row.
extern const int promotion_piece[4];

// Move directions, each ending with 0.
extern const int knight_deltas[9];
extern const int bishop_deltas[5];
extern const int rook_deltas[5];
extern const int queen_deltas[9];
extern const int king_deltas[9];

// Delta tables.
extern DeltaTable<uint8_t> attack_mask;         // kind bits of men that reach s + delta from s
extern DeltaTable<int8_t> line_step;            // unit step of a queen line, else 0
extern DeltaTable<int8_t> move_step;            // line_step plus the knight jumps themselves
extern DeltaTable<int8_t> distance;             // king distance, -1 off the 15 x 15 window
extern StepTable<uint8_t> slider_bits_by_step;  // BISHOP on diagonal steps, ROOK on straight ones

// Per square.
extern int sq64_to_square[64];
extern int8_t square_to_sq64[256];  // -1 off the board
extern uint8_t back_rank[256];      // 1 on ranks 1 and 8

// Bit sets over the ranks of one file (bit r - 1 = rank r), indexed by row.
extern uint8_t rank_bit[16];
extern uint8_t ranks_below[16];
extern uint8_t ranks_upto[16];
extern uint8_t ranks_above[16];
extern uint8_t ranks_from[16];
extern uint8_t rank_next1[16];
extern uint8_t rank_next2[16];
extern uint8_t rank_next3[16];
// Over any 8-bit rank set.
extern int8_t lowest_row[256];   // LAST_ROW for the empty set
extern int8_t highest_row[256];  // 4 for the empty set
extern int8_t bit_count[256];
extern uint8_t rank_mirror[256];

// King-approach lists: for a knight (0), bishop (1), rook (2) or queen (3)
// on origin and a king on origin + delta, the first two displacements found
// that reach a square next to the king in one move. 0-terminated.
extern int8_t approach_type[256];  // -1 for other codes
struct ApproachTable {
    int8_t list[239][3];
    const int8_t* operator[](int delta) const { return list[delta + 119]; }
    int8_t* operator[](int delta) { return list[delta + 119]; }
};
extern ApproachTable approach_list[4];
extern DeltaTable<int8_t> approach_count[4];

// Builds every table above; the distance table comes before the approach
// lists. Called by init_board_tables (board/position.h).
void init_geometry_tables();

// Counted from a1, a square of the playing area has row and column offsets
// 0..7, the bits of 0x77.
inline bool is_on_board(int square) { return ((square - SQ_A1) & ~0x77) == 0; }
inline int row_of(int square) { return square >> 4; }
inline int column_of(int square) { return square & 15; }
inline int make_square(int row, int column) { return row * 16 + column; }
inline int file_of_char(int c) { return c - 'a' + FIRST_COLUMN; }
inline int row_of_char(int c) { return c - '1' + FIRST_ROW; }
inline char piece_letter(int code) { return PIECE_LETTERS[kind12[code]]; }
inline int colour_bit(int colour) { return colour + 1; }
// WHITE or BLACK for the code of a man; not for EMPTY or EDGE.
inline int colour_of(int code) { return (code >> 1) & 1; }
