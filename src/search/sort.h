#pragma once
// Move ordering: the staged move picker of the full-width search, the
// one-shot ordering values, and the killer and history updates.
#include <cstdint>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/position.h"

constexpr int STAGE_EVASION = 1;
constexpr int STAGE_TRANS = 2;
constexpr int STAGE_GOOD_CAPTURE = 3;
constexpr int STAGE_BAD_CAPTURE = 4;
constexpr int STAGE_KILLER = 5;
constexpr int STAGE_QUIET = 6;
constexpr int STAGE_QS_EVASION = 7;
constexpr int STAGE_QS_CAPTURE = 8;
constexpr int STAGE_QS_CHECK = 9;
constexpr int STAGE_END = 10;

// Where each sequence starts in stage_sequence.
constexpr int SEQUENCE_EVASION = 0;
constexpr int SEQUENCE_FULL = 2;
constexpr int SEQUENCE_QS_EVASION = 8;
constexpr int SEQUENCE_QS_CHECKS = 10;
constexpr int SEQUENCE_QS_CAPTURES = 13;

extern const int stage_sequence[15];

constexpr int HIST_RATE_ONE = 16384;  // success rate 100 %

// One-shot ordering values, in 16 bits and in this order: the table's move,
// captures that do not lose (by mvv_lva), the two killers, quiet moves by
// their history (below HIST_RATE_ONE, so they stay under the killers),
// losing captures and under-promotions last.
constexpr int ORDER_TRANS_MOVE = 32766;
constexpr int ORDER_GOOD_CAPTURE = 4000;  // plus mvv_lva
constexpr int ORDER_KILLER_1 = 4;
constexpr int ORDER_KILLER_2 = 3;
constexpr int ORDER_QUIET = -24000;        // plus the history value
constexpr int ORDER_BAD_CAPTURE = -28000;  // plus mvv_lva

struct SortState {
    int depth;
    int height;
    int trans_move;
    Move killer1;
    Move killer2;
    int stage_index;
    int stage;
    int list_pos;
    int hist_rate;
    const Position* board;
    const CheckInfo* checks;
    uint64_t pinned;  // the side to move's pinned men, once pins_known
    bool pins_known;
    MoveList list;
    MoveList bad_list;
};

// History table index of a move: kind12 of the moving man * 64 + sq64 of
// the destination.
int history_index(Move move, const Position& board);

// Quiet: no promotion and an empty destination (castling is quiet).
bool move_is_quiet(Move move, const Position& board);
// A capture or a promotion (en passant included).
bool move_is_tactical(Move move, const Position& board);

// Inline: it is asked for every capture of every generated list.
inline int mvv_lva(Move move, const Position& board) {
    if (is_en_passant(move)) return 5;
    const int victim = board.square[move_to(move)];
    if (victim != EMPTY) {
        const int mover = is_promotion(move) ? 0 : list_order[board.square[move_from(move)]];
        return list_order[victim] * 6 - mover + 5;
    }
    if (is_promotion(move)) return list_order[promotion_code(move)] - 5;
    return 0;
}
int capture_order_value(Move move, const Position& board);
int move_order_value(Move move, const Position& board, int trans_move, int height, int thread);

// Sorts the list by descending value, keeping generation order among equals.
void sort_list(MoveList& list);

void sort_init(SortState& sort, const Position& board, const CheckInfo& checks, int depth, int height,
               int trans_move, int thread);
// The next legal move, 0 when there is none left.
Move next_move(SortState& sort, int thread);

// Only for quiet moves (the caller tests).
void history_good(Move move, const Position& board, int depth, int height, int thread);
// played[0 .. played_count-1] are the moves tried before best.
void history_stats_update(Move best, const Move* played, int played_count, const Position& board, int thread);
