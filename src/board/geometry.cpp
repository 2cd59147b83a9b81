/*
 * Fills the constant lookup tables behind the mailbox: piece codes to kinds, values and step
 * lists, square differences to attack kinds, line steps and king distance, and squares to their
 * 0..63 numbers. init_geometry_tables runs the stages in order because some read what others
 * wrote: the approach lists need the square numbering and the distances, and init_bitboards
 * follows them all. The delta tables turn a question about two squares into one lookup at target -
 * origin. The rank tables do the same for the ranks of one file packed into eight bits.
 */
#include "board/geometry.h"

#include <cstdlib>
#include <cstring>

#include "board/bitboard.h"

int8_t kind12[256];
int piece_code_of_kind[12];
int8_t list_order[256];
int piece_value[256];
const int* delta_list[256];

const int pawn_code[2] = {WHITE_PAWN, BLACK_PAWN};
const int pawn_push[2] = {16, -16};
const int rank_flip[2] = {0, 15};
const int promotion_piece[4] = {KNIGHT, BISHOP, ROOK, QUEEN};

const int knight_deltas[9] = {-33, -31, -18, -14, 14, 18, 31, 33, 0};
const int bishop_deltas[5] = {-17, -15, 15, 17, 0};
const int rook_deltas[5] = {-16, -1, 1, 16, 0};
// The ascending order matters: first_on_ray takes an index of 4 or more as a positive step and
// picks the lowest bit there, the highest bit otherwise.
const int queen_deltas[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};
const int king_deltas[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};
// Codes without steps point here rather than to null, so a loop over delta_list ends at once
// without a test.
static const int no_deltas[1] = {0};

DeltaTable<uint8_t> attack_mask;
DeltaTable<int8_t> line_step;
DeltaTable<int8_t> move_step;
DeltaTable<int8_t> distance;
StepTable<uint8_t> slider_bits_by_step;

int sq64_to_square[64];
int8_t square_to_sq64[256];
uint8_t back_rank[256];

uint8_t rank_bit[16];
uint8_t ranks_below[16];
uint8_t ranks_upto[16];
uint8_t ranks_above[16];
uint8_t ranks_from[16];
uint8_t rank_next1[16];
uint8_t rank_next2[16];
uint8_t rank_next3[16];
int8_t lowest_row[256];
int8_t highest_row[256];
int8_t bit_count[256];
uint8_t rank_mirror[256];

int8_t approach_type[256];
ApproachTable approach_list[4];
DeltaTable<int8_t> approach_count[4];

static void init_piece_tables() {
    static const int codes[12] = {WHITE_PAWN,   BLACK_PAWN,   WHITE_KNIGHT, BLACK_KNIGHT,
                                  WHITE_BISHOP, BLACK_BISHOP, WHITE_ROOK,   BLACK_ROOK,
                                  WHITE_QUEEN,  BLACK_QUEEN,  WHITE_KING,   BLACK_KING};
    static const int values[6] = {100, 325, 325, 500, 1000, 10000};
    // Every code starts as no man. EDGE equals KNIGHT without a colour bit, so the entries set
    // below for 17 and 18 leave it at these defaults.
    for (int c = 0; c < 256; c++) {
        kind12[c] = -1;
        list_order[c] = -1;
        piece_value[c] = -1;
        approach_type[c] = -1;
        delta_list[c] = no_deltas;
    }
    piece_value[EMPTY] = 0;
    piece_value[EDGE] = 0;
    // Kinds come in pairs of White and Black, so k / 2 drops the colour: rooks are kinds 6 and 7,
    // both give 3 and the value 500.
    for (int k = 0; k < 12; k++) {
        int code = codes[k];
        piece_code_of_kind[k] = code;
        kind12[code] = int8_t(k);
        list_order[code] = int8_t(k / 2);
        piece_value[code] = values[k / 2];
    }
    for (int colour_bit = 1; colour_bit <= 2; colour_bit++) {
        delta_list[KNIGHT | colour_bit] = knight_deltas;
        delta_list[BISHOP | colour_bit] = bishop_deltas;
        delta_list[ROOK | colour_bit] = rook_deltas;
        delta_list[QUEEN | colour_bit] = queen_deltas;
        delta_list[KING | colour_bit] = king_deltas;
        approach_type[KNIGHT | colour_bit] = 0;
        approach_type[BISHOP | colour_bit] = 1;
        approach_type[ROOK | colour_bit] = 2;
        approach_type[QUEEN | colour_bit] = 3;
    }
}

static void init_delta_tables() {
    std::memset(&attack_mask, 0, sizeof attack_mask);
    std::memset(&line_step, 0, sizeof line_step);
    std::memset(&move_step, 0, sizeof move_step);
    std::memset(&slider_bits_by_step, 0, sizeof slider_bits_by_step);
    // A pawn of White captures one row up and one column aside: from e2 (88) the steps 15 and 17
    // reach d3 (103) and f3 (105). Black's steps are the negatives.
    attack_mask[15] |= WHITE_PAWN_BIT;
    attack_mask[17] |= WHITE_PAWN_BIT;
    attack_mask[-15] |= BLACK_PAWN_BIT;
    attack_mask[-17] |= BLACK_PAWN_BIT;
    for (const int* k = knight_deltas; *k; k++) {
        move_step[*k] = int8_t(*k);
        attack_mask[*k] |= KNIGHT;
    }
    for (const int* d = bishop_deltas; *d; d++) {
        slider_bits_by_step[*d] |= BISHOP;
        // Seven steps span the board, and 7 * 17 = 119 is just the last index of a DeltaTable. No
        // two directions share a multiple in this range, so a difference such as 51 = 3 * 17 has
        // the one unit step 17. Queens need no pass of their own, since their code holds both the
        // BISHOP and the ROOK bit.
        for (int k = 1; k <= 7; k++) {
            line_step[k * *d] = move_step[k * *d] = int8_t(*d);
            attack_mask[k * *d] |= BISHOP;
        }
    }
    for (const int* d = rook_deltas; *d; d++) {
        slider_bits_by_step[*d] |= ROOK;
        for (int k = 1; k <= 7; k++) {
            line_step[k * *d] = move_step[k * *d] = int8_t(*d);
            attack_mask[k * *d] |= ROOK;
        }
    }
    for (const int* d = king_deltas; *d; d++) attack_mask[*d] |= KING;

    for (int i = -119; i <= 119; i++) distance[i] = -1;
    // With columns differing by at most 7, each pair (i, k) has its own index: 29 is 2 rows up and
    // 3 columns back, distance 3. Differences such as 8, which no two board squares have, keep -1.
    for (int i = -7; i <= 7; i++)
        for (int k = -7; k <= 7; k++)
            distance[16 * i + k] = int8_t(std::abs(i) > std::abs(k) ? std::abs(i) : std::abs(k));
}

static void init_square_tables() {
    for (int s = 0; s < 256; s++) {
        square_to_sq64[s] = -1;
        back_rank[s] = 0;
    }
    for (int i = 0; i < 64; i++) {
        // Example: i = 28 gives row 4 + 3 = 7 and column 4 + 4 = 8, the square 120, which is e4.
        int s = make_square(FIRST_ROW + i / 8, FIRST_COLUMN + i % 8);
        sq64_to_square[i] = s;
        square_to_sq64[s] = int8_t(i);
        if (i < 8 || i >= 56) back_rank[s] = 1;
    }
}

static void init_rank_tables() {
    for (int row = 0; row < 16; row++) {
        rank_bit[row] = ranks_below[row] = ranks_upto[row] = ranks_above[row] = ranks_from[row] = 0;
        rank_next1[row] = rank_next2[row] = rank_next3[row] = 0;
    }
    // This loop must finish before the next one, which reads the bits of other rows as well. For
    // row 6 the results are rank_bit 4, ranks_below 3, ranks_upto 7, ranks_above 0xF8 and
    // ranks_from 0xFC.
    for (int row = FIRST_ROW; row <= LAST_ROW; row++) rank_bit[row] = uint8_t(1 << (row - FIRST_ROW));
    for (int row = FIRST_ROW; row <= LAST_ROW; row++) {
        for (int r = FIRST_ROW; r <= LAST_ROW; r++) {
            if (r < row) ranks_below[row] |= rank_bit[r];
            if (r <= row) ranks_upto[row] |= rank_bit[r];
            if (r > row) ranks_above[row] |= rank_bit[r];
            if (r >= row) ranks_from[row] |= rank_bit[r];
        }
        // rank_bit is 0 beyond LAST_ROW, which clips the sets there.
        rank_next1[row] = rank_bit[row + 1];
        rank_next2[row] = uint8_t(rank_next1[row] | (row + 2 < 16 ? rank_bit[row + 2] : 0));
        rank_next3[row] = uint8_t(rank_next2[row] | (row + 3 < 16 ? rank_bit[row + 3] : 0));
    }
    // Example: m = 6 holds rows 5 and 6, so the lowest row is 5, the highest 6 and the count 2;
    // the mirrored rows 10 and 9 give 0x60.
    for (int m = 0; m < 256; m++) {
        int lowest = LAST_ROW, highest = FIRST_ROW, count = 0, mirror = 0;
        bool any = false;
        for (int row = FIRST_ROW; row <= LAST_ROW; row++) {
            if (!(m & rank_bit[row])) continue;
            mirror |= rank_bit[row ^ 15];
            count++;
            if (!any) lowest = row;
            highest = row;
            any = true;
        }
        lowest_row[m] = int8_t(lowest);
        highest_row[m] = int8_t(highest);
        bit_count[m] = int8_t(count);
        rank_mirror[m] = uint8_t(mirror);
    }
}

// A list keeps the first two distinct values offered, in scan order.
static void offer_approach(int type, int delta, int value) {
    int8_t* list = approach_list[type][delta];
    int8_t& count = approach_count[type][delta];
    // The same difference turns up from many origins, and all of them share one list. A
    // displacement kept for one origin can therefore leave the board from another: test the target
    // before using it.
    for (int i = 0; i < count; i++)
        if (list[i] == value) return;
    if (count >= 2) return;
    // The third slot stays 0 as the terminator. The longest displacement is 119, so int8_t holds
    // it.
    list[count++] = int8_t(value);
}

static void init_approach_lists() {
    static const int* const slider_dirs[4] = {nullptr, bishop_deltas, rook_deltas, queen_deltas};
    std::memset(approach_list, 0, sizeof approach_list);
    std::memset(approach_count, 0, sizeof approach_count);
    for (int ti = 0; ti < 64; ti++) {
        int i = sq64_to_square[ti];
        for (int tj = 0; tj < 64; tj++) {
            int j = sq64_to_square[tj];
            int delta = i - j;
            for (const int* k = knight_deltas; *k; k++)
                if (is_on_board(j + *k) && distance[i - (j + *k)] == 1) offer_approach(0, delta, *k);
            for (int type = 1; type <= 3; type++) {
                for (const int* d = slider_dirs[type]; *d; d++) {
                    // The walk sees an empty board: men in the way are left to the user of the
                    // lists. It stops at the first square next to the king, so a direction offers
                    // at most one displacement for a pair of squares.
                    for (int e = j + *d; is_on_board(e); e += *d) {
                        if (distance[i - e] == 1) {
                            offer_approach(type, delta, e - j);
                            break;
                        }
                    }
                }
            }
        }
    }
    // The lists were zeroed, so each is already 0-terminated behind its values.
}

void init_geometry_tables() {
    init_piece_tables();
    init_square_tables();
    init_delta_tables();
    init_rank_tables();
    init_approach_lists();
    init_bitboards();
}
