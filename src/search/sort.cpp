#include "search/sort.h"

#include "board/make_move.h"
#include "board/see.h"
#include "search/thread.h"

const int stage_sequence[15] = {STAGE_EVASION,    STAGE_END,        STAGE_TRANS,       STAGE_GOOD_CAPTURE,
                                STAGE_KILLER,     STAGE_QUIET,      STAGE_BAD_CAPTURE, STAGE_END,
                                STAGE_QS_EVASION, STAGE_END,        STAGE_QS_CAPTURE,  STAGE_QS_CHECK,
                                STAGE_END,        STAGE_QS_CAPTURE, STAGE_END};

namespace {

constexpr int PIECE_KIND_BITS = KNIGHT | BISHOP | ROOK | KING;

inline int own_bit(const Position& board) { return colour_bit(board.turn); }

// A normal (not castling, promotion or en passant) move of the side to move,
// playable here by its man's move pattern. With allow_capture the
// destination may hold an enemy man; otherwise it must be empty.
bool normal_move_playable(Move move, const Position& board, bool allow_capture) {
    if (move & MOVE_KIND_MASK) return false;
    const int from = move_from(move), to = move_to(move);
    const int piece = board.square[from];
    const int own = own_bit(board);
    if (!(piece & own)) return false;
    const int target = board.square[to];
    if (target != EMPTY) {
        if (!allow_capture || (target & own) || (target & KING)) return false;
    }
    if (piece & PAWN_BITS) {
        if (back_rank[to]) return false;  // such moves carry the promotion flag
        const int push = pawn_push[board.turn];
        if (target == EMPTY) {
            if (to == from + push) return true;
            return to == from + 2 * push && board.square[from + push] == EMPTY &&
                   row_of(from) == (board.turn == WHITE ? 5 : 10);
        }
        return to == from + push - 1 || to == from + push + 1;
    }
    const int delta = to - from;
    if (!(attack_mask[delta] & piece & PIECE_KIND_BITS)) return false;
    if (piece & (KNIGHT | KING)) return true;
    const int step = line_step[delta];
    for (int sq = from + step; sq != to; sq += step)
        if (board.square[sq] != EMPTY) return false;
    return true;
}

bool in_legal_moves(Move move, const Position& board) {
    MoveList list;
    list.count = 0;
    gen_legal_moves(list, board);
    return list_contains(list, move) != 0;
}

// A castling move among the legal moves, the side to move not in check (the
// table's and the killers' stages run only then): what the legal generator
// keeps of gen_castling, without generating the rest.
bool castling_is_playable(Move move, const Position& board) {
    MoveList list;
    list.count = 0;
    gen_castling(list, board);
    return list_contains(list, move) && !is_attacked(board, move_to(move), board.turn ^ 1);
}

// The killer stage: only quiet moves.
bool killer_is_playable(Move move, const Position& board) {
    if (is_castling(move)) return castling_is_playable(move, board);
    if (move & MOVE_KIND_MASK) return false;
    return normal_move_playable(move, board, false) && is_legal(board, move);
}

// is_legal, the pins found once for the node.
inline bool legal_here(SortState& sort, Move move) {
    if (!sort.pins_known) {
        if (!legality_needs_pins(*sort.board, move)) return is_legal_given_pins(*sort.board, move, 0);
        sort.pinned = pinned_set(*sort.board, sort.board->turn);
        sort.pins_known = true;
    }
    return is_legal_given_pins(*sort.board, move, sort.pinned);
}

}  // namespace

int history_index(Move move, const Position& board) {
    return kind12[board.square[move_from(move)]] * 64 + (move & 63);
}

bool move_is_quiet(Move move, const Position& board) {
    if (is_promotion(move) || is_en_passant(move)) return false;
    return is_castling(move) || board.square[move_to(move)] == EMPTY;
}

bool move_is_tactical(Move move, const Position& board) { return !move_is_quiet(move, board); }

int capture_order_value(Move move, const Position& board) {
    const int b = mvv_lva(move, board);
    // En passant, a queen promotion that captures and a capture of a man
    // worth at least the mover cannot lose material; under-promotions go
    // last; only the rest needs the exchange evaluator.
    if (is_en_passant(move)) return b + ORDER_GOOD_CAPTURE;
    const bool capture = board.square[move_to(move)] != EMPTY;
    if (is_promotion(move)) {
        if ((move & PROMOTE_QUEEN) != PROMOTE_QUEEN) return b + ORDER_BAD_CAPTURE;
        if (capture) return b + ORDER_GOOD_CAPTURE;
    } else if (piece_value[board.square[move_to(move)]] >= piece_value[board.square[move_from(move)]]) {
        return b + ORDER_GOOD_CAPTURE;
    }
    return see_at_least(move, board, 0) ? b + ORDER_GOOD_CAPTURE : b + ORDER_BAD_CAPTURE;
}

int move_order_value(Move move, const Position& board, int trans_move, int height, int thread) {
    if (move == trans_move) return ORDER_TRANS_MOVE;
    if (is_promotion(move) || is_en_passant(move) || board.square[move_to(move)] != EMPTY)
        return capture_order_value(move, board);
    const SearchThread& st = search_threads[thread];
    if (height >= 0 && height < MAX_HEIGHT) {
        if (move == st.killers[height][0]) return ORDER_KILLER_1;
        if (move == st.killers[height][1]) return ORDER_KILLER_2;
    }
    return st.history[history_index(move, board)] + ORDER_QUIET;
}

void sort_list(MoveList& list) {
    for (int i = 1; i < list.count; i++) {
        const int16_t value = list.value[i];
        // Most moves already stand behind a better or equal one.
        if (list.value[i - 1] >= value) continue;
        const Move move = list.move[i];
        int j = i;
        do {
            list.move[j] = list.move[j - 1];
            list.value[j] = list.value[j - 1];
            j--;
        } while (j > 0 && list.value[j - 1] < value);
        list.move[j] = move;
        list.value[j] = value;
    }
}

void sort_init(SortState& sort, const Position& board, const CheckInfo& checks, int depth, int height,
               int trans_move, int thread) {
    const SearchThread& st = search_threads[thread];
    sort.depth = depth;
    sort.height = height;
    sort.trans_move = trans_move;
    const int h = height < 0 ? 0 : height >= MAX_HEIGHT ? MAX_HEIGHT - 1 : height;
    sort.killer1 = st.killers[h][0];
    sort.killer2 = st.killers[h][1];
    sort.hist_rate = HIST_RATE_ONE;
    sort.board = &board;
    sort.checks = &checks;
    sort.pins_known = false;
    sort.list_pos = 0;
    sort.list.count = 0;
    sort.bad_list.count = 0;
    if (checks.checker_count > 0) {
        gen_legal_evasions(sort.list, board, checks);
        for (int i = 0; i < sort.list.count; i++)
            sort.list.value[i] =
                int16_t(move_order_value(sort.list.move[i], board, trans_move, height, thread));
        sort_list(sort.list);
        sort.stage = STAGE_EVASION;
        sort.stage_index = SEQUENCE_EVASION + 1;
    } else {
        sort.stage = STAGE_END;
        sort.stage_index = SEQUENCE_FULL;
    }
}

Move next_move(SortState& sort, int thread) {
    const Position& board = *sort.board;
    for (;;) {
        while (sort.list_pos < sort.list.count) {
            const Move move = sort.list.move[sort.list_pos++];
            sort.hist_rate = HIST_RATE_ONE;
            switch (sort.stage) {
                case STAGE_EVASION:
                    return move;
                case STAGE_TRANS:
                    // The table's move may belong to another position (a
                    // shared key slot, another thread's write): it is tested
                    // as a move of this one before it is played.
                    if (is_castling(move)) {
                        if (castling_is_playable(move, board)) return move;
                    } else if (move & MOVE_KIND_MASK) {
                        if (in_legal_moves(move, board)) return move;
                    } else if (normal_move_playable(move, board, true) && is_legal(board, move)) {
                        return move;
                    }
                    break;
                case STAGE_GOOD_CAPTURE: {
                    if (move == sort.trans_move) break;
                    bool good;
                    if (is_en_passant(move)) {
                        good = true;
                    } else if (is_promotion(move)) {
                        if ((move & PROMOTE_QUEEN) != PROMOTE_QUEEN)
                            good = false;
                        else
                            good = board.square[move_to(move)] != EMPTY || see_at_least(move, board, 0);
                    } else {
                        good = piece_value[board.square[move_to(move)]] >=
                                   piece_value[board.square[move_from(move)]] ||
                               see_at_least(move, board, 0);
                    }
                    // A capture that loses material waits until after the
                    // quiet moves.
                    if (!good) {
                        if (sort.bad_list.count < MAX_MOVES) sort.bad_list.move[sort.bad_list.count++] = move;
                        break;
                    }
                    if (legal_here(sort, move)) return move;
                    break;
                }
                case STAGE_KILLER:
                    // Killers come from other nodes at this height.
                    if (move == sort.trans_move) break;
                    if (killer_is_playable(move, board)) return move;
                    break;
                case STAGE_QUIET: {
                    if (move == sort.trans_move || move == sort.killer1 || move == sort.killer2) break;
                    if (!legal_here(sort, move)) break;
                    // How often this move cut off when it was tried: history
                    // pruning reads it.
                    const SearchThread& st = search_threads[thread];
                    const int index = history_index(move, board);
                    sort.hist_rate = st.history_hits[index] * HIST_RATE_ONE / st.history_total[index];
                    return move;
                }
                case STAGE_BAD_CAPTURE:
                    if (legal_here(sort, move)) return move;
                    break;
                default:
                    break;
            }
        }
        if (sort.stage_index < 0 || sort.stage_index >= 15) return MOVE_NONE;
        const int stage = stage_sequence[sort.stage_index++];
        sort.stage = stage;
        sort.list_pos = 0;
        sort.list.count = 0;
        switch (stage) {
            case STAGE_TRANS:
                if (sort.trans_move) {
                    sort.list.move[0] = Move(sort.trans_move);
                    sort.list.value[0] = 0;
                    sort.list.count = 1;
                }
                break;
            case STAGE_GOOD_CAPTURE:
                gen_captures(sort.list, board);
                if (board.ep_square) gen_ep_captures(sort.list, board, board.ep_square);
                for (int i = 0; i < sort.list.count; i++)
                    sort.list.value[i] = int16_t(mvv_lva(sort.list.move[i], board));
                sort_list(sort.list);
                sort.bad_list.count = 0;
                break;
            case STAGE_KILLER:
                if (sort.killer1) sort.list.move[sort.list.count++] = sort.killer1;
                if (sort.killer2) sort.list.move[sort.list.count++] = sort.killer2;
                break;
            case STAGE_QUIET: {
                gen_quiet_moves(sort.list, board);
                gen_castling(sort.list, board);
                const SearchThread& st = search_threads[thread];
                for (int i = 0; i < sort.list.count; i++)
                    sort.list.value[i] =
                        int16_t(st.history[history_index(sort.list.move[i], board)] + ORDER_QUIET);
                sort_list(sort.list);
                break;
            }
            case STAGE_BAD_CAPTURE:
                // Only the filled part: a whole list is a kilobyte.
                for (int i = 0; i < sort.bad_list.count; i++) sort.list.move[i] = sort.bad_list.move[i];
                sort.list.count = sort.bad_list.count;
                break;
            default:
                return MOVE_NONE;
        }
    }
}

// Deeper cut-offs weigh more (depth squared). When a value reaches the
// scale, the whole table is halved, so that old successes fade and the
// values keep fitting the ordering's 16 bits.
void history_good(Move move, const Position& board, int depth, int height, int thread) {
    SearchThread& st = search_threads[thread];
    if (height >= 0 && height < MAX_HEIGHT && st.killers[height][0] != move) {
        st.killers[height][1] = st.killers[height][0];
        st.killers[height][0] = move;
    }
    const int index = history_index(move, board);
    const int value = st.history[index] + depth * depth;
    if (value >= HIST_RATE_ONE) {
        st.history[index] = uint16_t(value > 65535 ? 65535 : value);
        for (int i = 0; i < HISTORY_SIZE; i++) st.history[i] = uint16_t((st.history[i] + 1) / 2);
    } else {
        st.history[index] = uint16_t(value);
    }
}

// Every quiet move tried before the cut-off counts as tried, the one that
// cut off as tried and successful; both counts halve together near the
// scale, so the rate stays and recent results weigh more.
void history_stats_update(Move best, const Move* played, int played_count, const Position& board,
                          int thread) {
    SearchThread& st = search_threads[thread];
    for (int i = 0; i < played_count; i++) {
        const Move move = played[i];
        if (!move_is_quiet(move, board)) continue;
        const int index = history_index(move, board);
        const int total = st.history_total[index] + 1;
        if (total >= HIST_RATE_ONE) {
            st.history_hits[index] = uint16_t((st.history_hits[index] + 1) / 2);
            st.history_total[index] = uint16_t((total + 1) / 2);
        } else {
            st.history_total[index] = uint16_t(total);
        }
    }
    const int index = history_index(best, board);
    const int hits = st.history_hits[index] + 1;
    const int total = st.history_total[index] + 1;
    if (total >= HIST_RATE_ONE) {
        st.history_hits[index] = uint16_t((hits + 1) / 2);
        st.history_total[index] = uint16_t((total + 1) / 2);
    } else {
        st.history_hits[index] = uint16_t(hits);
        st.history_total[index] = uint16_t(total);
    }
}
