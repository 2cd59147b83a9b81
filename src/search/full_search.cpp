#include "search/full_search.h"

#include <algorithm>

#include "bitbase/bitbase.h"
#include "board/attacks.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/see.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "search/draw.h"
#include "search/sort.h"
#include "search/thread.h"
#include "search/trans.h"

namespace {

// Margins and limits of the search that are not parameter-file keys.
// Values are centipawns, depths plies. Piece counts are piece_list_size
// values, which count the king and leave out the pawns.

// A check, or a capture at a PV node, is extended while its exchange
// loses at most a pawn.
constexpr int EXTENSION_SEE_LIMIT = -100;
// At a PV node a capture of a piece is extended while both sides together
// hold at most this many pieces: in so small an ending a trade decides much.
constexpr int CAPTURE_EXTENSION_PIECES = 5;

// The null move needs a piece besides the king: with king and pawns alone
// zugzwang is common, and a pass would overrate the side to move.
constexpr int NULL_MOVE_MIN_PIECES = 2;
// Reduction 3, or 4 from depth 8 on while the side to move has two pieces
// besides its king.
constexpr int NULL_MOVE_REDUCTION = 3;
constexpr int NULL_MOVE_DEEP_REDUCTION = 4;
constexpr int NULL_MOVE_DEEP_DEPTH = 8;
constexpr int NULL_MOVE_DEEP_PIECES = 3;
// With use_verification_search_endgame, a side with this many pieces takes
// the null move's cut-off without verifying it.
constexpr int VERIFICATION_SKIP_PIECES = 4;

// History pruning acts at this depth and below; its threshold falls with
// depth (divided by depth / 3 + 1), and it waits until more moves than the
// depth have been searched.
constexpr int HISTORY_PRUNING_MAX_DEPTH = 4;
// At a cut node the history reduction waits for this many moves more than
// history_pruning_move_nb: the refutation is more likely among the first.
constexpr int HISTORY_REDUCTION_CUT_NODE_DELAY = 3;

// Futility pruning acts at this depth and below. Its margin grows with
// the depth left for the move to win material back.
constexpr int FUTILITY_MAX_DEPTH = 3;
constexpr int FUTILITY_MARGIN_DEPTH_1 = 50;
constexpr int FUTILITY_MARGIN_PER_DEPTH = 50;
constexpr int FUTILITY_MARGIN_BASE = 200;

constexpr int futility_margin(int depth) {
    return depth == 1 ? FUTILITY_MARGIN_DEPTH_1 : FUTILITY_MARGIN_PER_DEPTH * depth + FUTILITY_MARGIN_BASE;
}

// Whether a slider on `from` reaches `target` with `vacated` counted empty.
bool line_is_clear(const Position& board, int from, int target, int vacated) {
    // The two squares must share a line: with a step of 0 the loop below would stand still. A
    // vacated of -1 exempts no square.
    const int step = line_step[target - from];
    for (int sq = from + step; sq != target; sq += step)
        if (board.square[sq] != EMPTY && sq != vacated) return false;
    return true;
}

// Castling, promotions and en passant: made and tested. Out of line, so
// that the common test saves no registers for it.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool special_move_gives_check(Move move, Position& board) {
    const int me = board.turn;
    MoveUndo undo;
    make_move(board, move, undo);
    // After make_move the turn has passed to the opponent, so board.turn names the king to test
    // and me, saved beforehand, the attacker.
    const bool check = is_attacked(board, board.piece_list[board.turn][0], me);
    unmake_move(board, move, undo);
    return check;
}

}  // namespace

// Ordinary moves are judged from the tables without being made. The board is not const because the
// special kinds are made and taken back.
bool move_gives_check(Move move, Position& board) {
    const int me = board.turn;
    if (move & MOVE_KIND_MASK) return special_move_gives_check(move, board);
    const int from = move_from(move), to = move_to(move);
    const int piece = board.square[from];
    const int king = board.piece_list[me ^ 1][0];
    // Direct check from the destination.
    const int delta = king - to;
    if (piece & PAWN_BITS) {
        if (attack_mask[delta] & piece & PAWN_BITS) return true;
    } else if (attack_mask[delta] & piece & (KNIGHT | BISHOP | ROOK)) {
        // The move has not been made, so the mover still stands on its origin square and that
        // square must be counted as empty. A knight needs no clear line.
        if ((piece & KNIGHT) || line_is_clear(board, to, king, from)) return true;
    }
    // Discovered check: the mover leaves a line between the king and an own slider.
    const int step = line_step[king - from];
    // A step of 0 means the origin shares no line with the king. An equal step from the
    // destination means the mover stays on that line and still blocks it: with king - from = 64
    // and king - to = 48, both steps are 16.
    if (step == 0 || line_step[king - to] == step) return false;
    if (!line_is_clear(board, from, king, -1)) return false;
    // Walks away from the king to the first square that is not EMPTY. There may be no piece behind
    // the mover, so the loop relies on the board's border holding something other than EMPTY.
    int sq = from - step;
    while (board.square[sq] == EMPTY) sq -= step;
    const int slider = board.square[sq];
    // The piece found must be the mover's own and of a kind that slides along this step; a rook
    // behind a diagonal gives no check.
    return (slider & colour_bit(me)) && (slider & slider_bits_by_step[step]) != 0;
}

// Reads the pawn from its origin square, so it must be asked before the move is made. It says
// whether the pawn would be passed on its destination, with no own pawn in front of it either.
bool pawn_move_to_passed_square(Move move, const Position& board) {
    const int from = move_from(move);
    const int piece = board.square[from];
    if (!(piece & PAWN_BITS)) return false;
    const int me = board.turn, other = me ^ 1;
    const int to = move_to(move);
    const int row = row_of(to), column = column_of(to);
    // Each side's pawn_file bits are numbered from its own end of the board, hence one flip per
    // side. What lies ahead of the pawn is above it in its own view and below it in the enemy's.
    const uint8_t own_ahead = ranks_above[row ^ rank_flip[me]];
    const uint8_t enemy_ahead = ranks_below[row ^ rank_flip[other]];
    if (board.pawn_file[me][column] & own_ahead) return false;
    if ((board.pawn_file[other][column] | board.pawn_file[other][column - 1] |
         board.pawn_file[other][column + 1]) &
        enemy_ahead)
        return false;
    return true;
}

namespace {

// Most moves are no pawn moves: only those ask the full test, out of line.
inline bool passed_pawn_move(Move move, const Position& board) {
    return (board.square[move_from(move)] & PAWN_BITS) && pawn_move_to_passed_square(move, board);
}

// new_depth, also telling whether it found the move to give check: 1 or 0,
// or -1 when it did not need to know. Inlined: it is asked for every move.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline int
new_depth_and_check(int depth, Move move, Position& board, bool single_reply, bool pv_node,
                    bool capture_extension, bool& child_flag, int& gives_check) {
    child_flag = false;
    gives_check = -1;
    const int victim = board.square[move_to(move)];
    const bool capture = victim != EMPTY || is_en_passant(move);
    if (pv_node && board.piece_list_size[WHITE] + board.piece_list_size[BLACK] <= CAPTURE_EXTENSION_PIECES &&
        victim != EMPTY && !(victim & PAWN_BITS))
        return depth;
    if (single_reply) return depth;
    gives_check = move_gives_check(move, board) ? 1 : 0;
    if (gives_check) {
        if (pv_node) return depth;
        return see_at_least(move, board, EXTENSION_SEE_LIMIT) ? depth : depth - 1;
    }
    if (!pv_node) return depth - 1;
    if (passed_pawn_move(move, board)) return depth;
    if (capture) {
        if (capture_extension) return depth - 1;
        if (see_at_least(move, board, EXTENSION_SEE_LIMIT)) {
            child_flag = true;
            return depth;
        }
        return depth - 1;
    }
    return depth - 1;
}

// Whether no value this node can still reach lies inside its window: it is
// mated two plies on at the soonest, and mates at the next ply at best.
// Mate-distance pruning ends such a node before its moves; without it
// (use_distance_pruning off), the node is searched but not extended: checks
// and single replies would otherwise keep the depth of every line after a
// mate is found, down to the height cap, and the tree would explode.
inline bool window_out_of_reach(int alpha, int beta, int height) {
    return alpha >= mate_in(height + 1) || beta <= mated_in(height + 2);
}

// A child without depth left is a quiescence node: asked directly, it does
// not set up a full-width frame only to pass the call on.
inline int child_search(Position& board, int alpha, int beta, int depth, int height, Move* pv, int node_type,
                        bool capture_extension, int thread) {
    if (depth <= 0) return quiescence_search(board, alpha, beta, 0, height, pv, thread);
    return full_search(board, alpha, beta, depth, height, pv, node_type, capture_extension, thread);
}

}  // namespace

// For callers with no use for the check result. The same preconditions hold: the move must not
// have been made yet.
int new_depth(int depth, Move move, Position& board, bool single_reply, bool pv_node, bool capture_extension,
              bool& child_flag) {
    int gives_check;
    return new_depth_and_check(depth, move, board, single_reply, pv_node, capture_extension, child_flag,
                               gives_check);
}

int verification_search(Position& board, int alpha, int beta, int depth, int height, Move* pv, int trans_move,
                        Move& best_move, int thread) {
    SearchThread& st = search_threads[thread];
    count_node(st);
    poll(thread);
    pv[0] = 0;
    best_move = MOVE_NONE;
    if (st.aborted) return 0;

    CheckInfo checks;
    compute_check_info(checks, board);
    SortState sort;
    sort_init(sort, board, checks, depth, height, trans_move, thread);
    Move child_pv[MAX_PV];
    int best = VALUE_NONE;
    while (Move move = next_move(sort, thread)) {
        bool child_flag;
        int d = new_depth(depth, move, board, false, false, false, child_flag);
        if (d == depth && window_out_of_reach(alpha, beta, height)) {
            d--;
            child_flag = false;
        }
        MoveUndo undo;
        make_move(board, move, undo);
        const int v =
            -child_search(board, -beta, -alpha, d, height + 1, child_pv, NODE_ALL, child_flag, thread);
        unmake_move(board, move, undo);
        if (st.aborted) return 0;
        if (v > best) {
            best = v;
            set_pv(pv, move, child_pv);
            if (v > alpha) {
                alpha = v;
                best_move = move;
                if (v >= beta) return v;
            }
        }
    }
    return best == VALUE_NONE ? 0 : best;
}

// Mate-distance pruning, shared with the quiescence search: narrows the
// window to the mates still possible at this height; true when it closes,
// and alpha then holds the node's value.
bool mate_distance_prune(const Position& board, int height, int& alpha, int& beta) {
    // Not mated here, the side to move is mated two plies on at the soonest.
    if (alpha < mated_in(height + 2)) {
        // is_mate is asked only when alpha is low enough for the answer to matter. Both bounds are
        // references, so the narrowed window stays in force for the rest of the caller's node.
        if (is_mate(board)) {
            if (mated_in(height) > alpha) alpha = mated_in(height);
        } else {
            alpha = mated_in(height + 2);
        }
        if (alpha >= beta) return true;
    }
    // The soonest mate the side to move can give is with its next move, one ply on, so a beta
    // above that value is lowered to it.
    if (mate_in(height + 1) < beta) {
        beta = mate_in(height + 1);
        if (alpha >= beta) {
            alpha = beta;
            return true;
        }
    }
    return false;
}

int full_search(Position& board, int alpha, int beta, int depth, int height, Move* pv, int node_type,
                bool capture_extension, int thread) {
    // 1. Leaves.
    if (depth <= 0) return quiescence_search(board, alpha, beta, 0, height, pv, thread);

    // 2. Count and poll.
    SearchThread& st = search_threads[thread];
    count_node(st);
    pv[0] = 0;
    poll(thread);
    if (st.aborted) return 0;

    // 3. Draws by rule.
    if (draw_by_rule(board)) return 0;

    // 4. Bitbases.
    if (bitbase_probe_wanted(board, st.depth, height)) {
        int value;
        if (bitbase_probe(board, value)) {
            if (value != 0 && is_mate(board)) return value < 0 ? height - VALUE_MATE : VALUE_MATE - height;
            return value_from_trans(value, height);
        }
    }

    // 5. Recognised draws.
    if (board.man_count <= RECOGNIZER_MAX_MEN && recognize_draw(board, thread)) return 0;

    // 6. Mate-distance pruning.
    if (params.use_distance_pruning && mate_distance_prune(board, height, alpha, beta)) return alpha;

    // 7. Transposition table.
    int trans_move = 0, trans_depth = 0;
    if (params.use_trans_table) {
        TransData entry;
        if (trans_probe(board.key, entry)) {
            trans_move = entry.move;
            trans_depth = entry.depth;
            if (node_type != NODE_PV) {
                int d = entry.depth, bound = entry.bound;
                if (params.use_mate_values && d < depth) {
                    if (entry.value < -VALUE_MATE_BOUND && (bound & BOUND_UPPER)) {
                        d = depth;
                        bound = BOUND_UPPER;
                    } else if (entry.value > VALUE_MATE_BOUND && (bound & BOUND_LOWER)) {
                        d = depth;
                        bound = BOUND_LOWER;
                    }
                }
                if (d >= depth) {
                    const int v = value_from_trans(entry.value, height);
                    if (params.use_exact && bound == BOUND_EXACT) return v;
                    if ((bound & BOUND_LOWER) && v >= beta) return v;
                    if ((bound & BOUND_UPPER) && v <= alpha) return v;
                }
            }
        }
    }

    // 8. Height cap.
    if (height >= MAX_HEIGHT - 1) return evaluate(board, alpha, beta, thread);

    // 9. Window and checks.
    const int old_alpha = alpha;
    CheckInfo checks;
    compute_check_info(checks, board);
    const bool in_check = checks.checker_count > 0;

    Move child_pv[MAX_PV];
    Move played[MAX_MOVES];
    int played_count = 0;
    int best = VALUE_NONE;
    Move best_move = MOVE_NONE;
    const int me = board.turn;

    // 10. Null move, razoring, internal iterative deepening.
    if (params.use_null_move && depth >= params.null_move_depth && node_type != NODE_PV && !in_check &&
        beta >= -VALUE_MATE_BOUND && beta <= VALUE_MATE_BOUND &&
        board.piece_list_size[me] >= NULL_MOVE_MIN_PIECES) {
        bool give_up = false;
        if (params.use_null_move_eval &&
            depth > params.null_move_reduction.load(std::memory_order_relaxed) + 1 &&
            evaluate(board, alpha, beta, thread) < beta)
            give_up = true;
        if (!give_up) {
            const int reduction =
                depth >= NULL_MOVE_DEEP_DEPTH && board.piece_list_size[me] >= NULL_MOVE_DEEP_PIECES
                    ? NULL_MOVE_DEEP_REDUCTION
                    : NULL_MOVE_REDUCTION;
            // Shared by all threads: write only on a change, so that the
            // cache line is not written at every null move.
            if (params.null_move_reduction.load(std::memory_order_relaxed) != reduction)
                params.null_move_reduction.store(reduction, std::memory_order_relaxed);
            NullMoveUndo saved;
            make_null_move(board, saved);
            trans_prefetch(board.key);
            const int v = -child_search(board, -beta, -beta + 1, depth - reduction - 1, height + 1, child_pv,
                                        -node_type, false, thread);
            unmake_null_move(board, saved);
            if (st.aborted) return 0;
            if (params.use_verification_search && depth > params.verification_search_reduction) {
                if (v >= beta) {
                    if (params.use_verification_search_endgame &&
                        board.piece_list_size[me] >= VERIFICATION_SKIP_PIECES) {
                        best = std::min(v, VALUE_MATE_BOUND);
                        goto store;
                    }
                    Move m;
                    const int w =
                        verification_search(board, alpha, beta, depth - params.verification_search_reduction,
                                            height, pv, trans_move, m, thread);
                    if (st.aborted) return 0;
                    best = std::min(v, w);
                    played[played_count++] = m;
                    best_move = m;
                    goto bookkeeping;
                }
            } else if (v >= beta) {
                best = std::min(v, VALUE_MATE_BOUND);
                goto store;
            }
        }
    } else if (!params.use_null_move || depth < params.null_move_depth) {
        if (params.use_razoring && node_type != NODE_PV && depth <= params.razor_depth &&
            evaluate(board, alpha, beta, thread) < beta - params.razor_margin) {
            const int q = quiescence_search(board, alpha, beta, 0, height, pv, thread);
            if (st.aborted) return 0;
            if (q < beta) return q;
        }
    }
    if (params.use_iid && depth >= params.iid_depth && node_type == NODE_PV && trans_move == 0) {
        const int d2 = std::min(depth / 2, depth - params.iid_reduction);
        const int v = full_search(board, alpha, beta, d2, height, child_pv, NODE_PV, false, thread);
        if (st.aborted) return 0;
        if (v <= alpha) {
            full_search(board, -VALUE_INFINITE, beta, d2, height, child_pv, NODE_PV, false, thread);
            if (st.aborted) return 0;
        }
        trans_move = child_pv[0];
    }

    {
        // 11. Move picking.
        SortState sort;
        sort_init(sort, board, checks, depth, height, trans_move, thread);
        const bool single_reply = in_check && sort.list.count == 1;

        // 12, 13. The moves.
        bool all_tactical = true;
        bool futility_known = false;
        int futility = 0;
        while (Move move = next_move(sort, thread)) {
            bool child_flag;
            int gives_check;
            int d = new_depth_and_check(depth, move, board, single_reply, node_type == NODE_PV,
                                        capture_extension, child_flag, gives_check);
            if (d == depth && window_out_of_reach(alpha, beta, height)) {
                d--;
                child_flag = false;
            }
            const bool reducible = !in_check && d < depth && !passed_pawn_move(move, board);
            const bool tactical = move_is_tactical(move, board);

            if (params.use_history_pruning && reducible && depth <= HISTORY_PRUNING_MAX_DEPTH &&
                node_type != NODE_PV && sort.hist_rate < HISTORY_PRUNING_THRESHOLD / (depth / 3 + 1) &&
                played_count > depth)
                continue;

            if (params.use_futility_pruning && reducible && node_type != NODE_PV &&
                depth <= FUTILITY_MAX_DEPTH && !tactical &&
                !(gives_check >= 0 ? gives_check : move_gives_check(move, board))) {
                if (!futility_known) {
                    // The inverted window takes the lazy value whenever it may.
                    futility = evaluate(board, 32768, -32768, thread) + futility_margin(depth);
                    futility_known = true;
                }
                if (futility <= alpha) {
                    if (futility > best) {
                        best = futility;
                        pv[0] = 0;
                    }
                    continue;
                }
            }

            if (!tactical) all_tactical = false;

            bool reduced = false;
            if (params.use_history_pruning && reducible && played_count >= params.history_pruning_move_nb &&
                depth >= params.history_pruning_depth && !all_tactical &&
                (node_type == NODE_ALL ||
                 played_count >= params.history_pruning_move_nb + HISTORY_REDUCTION_CUT_NODE_DELAY)) {
                d--;
                reduced = true;
            }

            MoveUndo undo;
            make_move(board, move, undo);
            if (d > 0) trans_prefetch(board.key);
            int v;
            if (node_type == NODE_PV) {
                if (best == VALUE_NONE) {
                    v = -child_search(board, -beta, -alpha, d, height + 1, child_pv, NODE_PV, child_flag,
                                      thread);
                } else {
                    v = -child_search(board, -alpha - 1, -alpha, d, height + 1, child_pv, NODE_CUT,
                                      child_flag, thread);
                    if (!st.aborted && v > alpha)
                        v = -child_search(board, -beta, -alpha, reduced ? d + 1 : d, height + 1, child_pv,
                                          NODE_PV, child_flag, thread);
                }
            } else {
                v = -child_search(board, -beta, -alpha, d, height + 1, child_pv, -node_type, child_flag,
                                  thread);
                if (!st.aborted && v > alpha && reduced)
                    v = -child_search(board, -beta, -alpha, d + 1, height + 1, child_pv, -node_type,
                                      child_flag, thread);
            }
            unmake_move(board, move, undo);
            if (st.aborted) return 0;
            played[played_count++] = move;

            if (v > best) {
                best = v;
                set_pv(pv, move, child_pv);
                if (v > alpha) {
                    alpha = v;
                    best_move = move;
                    if (v >= beta) break;
                }
            }
        }

        // 14. Mate or stalemate.
        if (best == VALUE_NONE) return in_check ? height - VALUE_MATE : 0;
    }

bookkeeping:
    // 15. Killers and history.
    if (best_move != MOVE_NONE && move_is_quiet(best_move, board)) {
        history_good(best_move, board, depth, height, thread);
        if (best >= beta) history_stats_update(best_move, played, played_count - 1, board, thread);
    }

store:
    // 16. Transposition table.
    if (params.use_trans_table && depth >= trans_depth) {
        const int bound = (best > old_alpha ? BOUND_LOWER : 0) + (best < beta ? BOUND_UPPER : 0);
        trans_store(board.key, best_move, depth, bound, value_to_trans(best, height), thread);
    }
    return best;
}
