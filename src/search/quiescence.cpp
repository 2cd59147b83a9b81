/*
 * Plays out captures, some quiet checks and replies to check until a position can be judged by its
 * static evaluation. quiescence_search first tries the early exits, then takes the static value as
 * a floor unless in check, and then walks a sequence of stages. build_stage fills and orders each
 * stage's list, accept drops illegal or losing moves from it, and what remains is searched
 * recursively with a negated window. Moves come from the generators untested, so each must pass
 * accept before it is made.
 */
#include <algorithm>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/see.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "search/draw.h"
#include "search/full_search.h"
#include "search/sort.h"
#include "search/thread.h"
#include "search/trans.h"

namespace {

// Builds the list of a quiescence stage. Kept out of line so that its
// scratch list does not sit in every quiescence frame.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void build_stage(MoveList& list, int stage, Position& board, const CheckInfo& checks) {
    list.count = 0;
    switch (stage) {
        case STAGE_QS_EVASION:
            gen_evasions(list, board, checks, 0, 0);
            for (int i = 0; i < list.count; i++) {
                const Move move = list.move[i];
                const bool tactical =
                    is_promotion(move) || is_en_passant(move) || board.square[move_to(move)] != EMPTY;
                // Quiet evasions share one order value, so sorting ranks only the tactical ones
                // among themselves.
                list.value[i] = int16_t(tactical ? mvv_lva(move, board) : ORDER_QUIET);
            }
            sort_list(list);
            break;
        case STAGE_QS_CAPTURE:
            gen_captures(list, board);
            if (board.ep_square) gen_ep_captures(list, board, board.ep_square);
            for (int i = 0; i < list.count; i++) list.value[i] = int16_t(mvv_lva(list.move[i], board));
            sort_list(list);
            break;
        // This list stays unsorted and its values unset. Castling is generated apart and joins
        // only when it gives check and there is room.
        case STAGE_QS_CHECK: {
            gen_quiet_checks(list, board);
            MoveList castling;
            castling.count = 0;
            gen_castling(castling, board);
            for (int i = 0; i < castling.count; i++)
                if (list.count < MAX_MOVES && castling_gives_check(board, castling.move[i]))
                    list.move[list.count++] = castling.move[i];
            break;
        }
        default:
            break;
    }
}

// The side to move's pins, found when the first move needs them.
struct Pins {
    uint64_t set;
    // While this is false, set holds nothing usable.
    bool known;
};

// Moves that cannot depend on a pin are tested with an empty set, so many nodes never compute one.
// Once found, the set serves the whole node, because the board is restored after each searched
// move.
inline bool legal(const Position& board, Move move, Pins& pins) {
    if (!pins.known) {
        if (!legality_needs_pins(board, move)) return is_legal_given_pins(board, move, 0);
        pins.set = pinned_set(board, board.turn);
        pins.known = true;
    }
    return is_legal_given_pins(board, move, pins.set);
}

// Decides whether a generated move is searched. Evasions need only be legal: refusing a legal one
// could make the node look like mate.
bool accept(Move move, int stage, const Position& board, Pins& pins) {
    switch (stage) {
        case STAGE_QS_EVASION:
            return legal(board, move, pins);
        case STAGE_QS_CAPTURE:
            if (is_en_passant(move)) return legal(board, move, pins);
            if (is_promotion(move)) {
                // Underpromotions are dropped here; as evasions they still pass.
                if ((move & PROMOTE_QUEEN) != PROMOTE_QUEEN) return false;
                if (board.square[move_to(move)] == EMPTY && !see_at_least(move, board, 0)) return false;
                return legal(board, move, pins);
            }
            // Taking a piece of equal or higher value cannot lose material, so the exchange is
            // worked out only when the victim is worth less than the capturer.
            if (piece_value[board.square[move_to(move)]] < piece_value[board.square[move_from(move)]] &&
                !see_at_least(move, board, 0))
                return false;
            return legal(board, move, pins);
        case STAGE_QS_CHECK:
            return see_at_least(move, board, 0) && legal(board, move, pins);
        default:
            return false;
    }
}

}  // namespace

int quiescence_search(Position& board, int alpha, int beta, int depth, int height, Move* pv, int thread) {
    // 1. Count and poll.
    SearchThread& st = search_threads[thread];
    count_node(st);
    // The caller reuses one child_pv for all its moves, so it must be cleared before any early
    // return, or a sibling's line would be copied.
    pv[0] = 0;
    poll(thread);
    if (st.aborted) return 0;

    // 2, 3. Draws.
    if (draw_by_rule(board)) return 0;
    if (board.man_count <= RECOGNIZER_MAX_MEN && recognize_draw(board, thread)) return 0;

    // 4. Mate-distance pruning.
    if (params.use_distance_pruning && mate_distance_prune(board, height, alpha, beta)) return alpha;
    const int entry_alpha = alpha;

    // 5, 6. Checks, and the height cap.
    CheckInfo checks;
    compute_check_info(checks, board);
    const bool in_check = checks.checker_count > 0;
    if (height >= MAX_HEIGHT - 1) return evaluate(board, alpha, beta, thread);

    // 7, 8. Stand pat.
    int best = VALUE_NONE;
    int delta_base = VALUE_MATE;
    const int me = board.turn;
    if (in_check) {
        // An evasion uses up no depth: entered at 0, the node becomes 1 and its children get 0
        // again.
        depth++;
    } else {
        // A list size of 1 is a bare king, pawns not being counted. This comes before standing
        // pat, which would score the stalemate as an ordinary position.
        if (board.piece_list_size[me] == 1 && cornered_king_stalemate(board, me)) return 0;
        const int v = evaluate(board, alpha, beta, thread);
        best = v;
        if (v > alpha) {
            if (v >= beta) return v;
            alpha = v;
        }
        if (params.use_delta_pruning) delta_base = v + 50;
    }

    // 9. The stages: evasions in check; captures and quiet checks near the
    //    horizon (one ply further in a PV node); captures only beyond.
    int index;
    // The window is tested after standing pat may have raised alpha. With (10, 50) and a static
    // value of 49 it is now (49, 50), so quiet checks need depth 0 rather than -1.
    if (in_check)
        index = SEQUENCE_QS_EVASION;
    else if (alpha + 1 < beta ? depth >= -1 : depth >= 0)
        index = SEQUENCE_QS_CHECKS;
    else
        index = SEQUENCE_QS_CAPTURES;

    // Only a null window such as (30, 31) qualifies. In check there is no static value to build
    // on.
    const bool delta_allowed = params.use_delta_pruning && beta == entry_alpha + 1 && !in_check;
    const int other = me ^ 1;
    MoveList list;
    Move child_pv[MAX_PV];
    Pins pins{0, false};
    for (int stage = stage_sequence[index]; stage != STAGE_END; stage = stage_sequence[++index]) {
        build_stage(list, stage, board, checks);
        for (int i = 0; i < list.count; i++) {
            const Move move = list.move[i];

            // Delta pruning: d is what the move may bring at most.
            bool delta_prunable = false;
            int d = 0;
            if (delta_allowed) {
                const int to = move_to(move);
                const int victim = board.square[to];
                const int mover = board.square[move_from(move)];
                const int to_relative_row = row_of(to) ^ rank_flip[me];
                const bool pawn_to_7_or_8 = (mover & PAWN_BITS) && to_relative_row >= PROMOTION_ROW;
                const bool victim_queen = (victim & QUEEN) == QUEEN;
                const bool victim_pawn_7th =
                    (victim & PAWN_BITS) && (row_of(to) ^ rank_flip[other]) == PROMOTION_ROW;
                // These moves can swing more than the victim's value suggests, so they are never
                // delta-pruned.
                if (!pawn_to_7_or_8 && !victim_queen && !victim_pawn_7th) {
                    // The target square of an en passant capture is empty, hence the fixed 100.
                    // With a static value of -200 the base is -150 and d is -50, prunable at alpha
                    // 0.
                    d = delta_base + (is_en_passant(move) ? 100 : piece_value[victim]);
                    if (is_promotion(move)) d += 900;
                    // Breaking up a pair of bishops may gain a little more than the piece itself.
                    if ((victim & BISHOP) && !(victim & ROOK) && board.kind_count[kind12[victim]] >= 2)
                        d += 50;
                    delta_prunable = d <= alpha;
                }
            }
            if (delta_prunable && d <= best && stage == STAGE_QS_CAPTURE) {
                // Pruned or refused, the capture changes nothing here: only a
                // check is searched, so the costly acceptance test waits for it.
                if (!move_gives_check(move, board)) continue;
                if (!accept(move, stage, board, pins)) continue;
            } else {
                if (!accept(move, stage, board, pins)) continue;
                // A check is never pruned; asked last, as it costs the most.
                if (delta_prunable && !move_gives_check(move, board)) {
                    // The skipped move might have brought up to d, so the fail-soft result must
                    // not be lower. This needs a move already accepted, since an illegal one must
                    // not raise best. As d is at most alpha, alpha stays as it is.
                    if (d > best) {
                        best = d;
                        pv[0] = 0;
                    }
                    continue;
                }
            }

            MoveUndo undo;
            make_move(board, move, undo);
            const int v = -quiescence_search(board, -beta, -alpha, depth - 1, height + 1, child_pv, thread);
            // Taken back before the abort test, so that the board is restored on that path too.
            unmake_move(board, move, undo);
            if (st.aborted) return 0;
            if (v > best) {
                best = v;
                set_pv(pv, move, child_pv);
                if (v > alpha) {
                    alpha = v;
                    if (v >= beta) return v;
                }
            }
        }
    }
    // Out of check, best holds at least the static value, so this means no legal evasion: mate.
    // Adding height makes a later mate less bad for the mated side.
    if (best == VALUE_NONE) return height - VALUE_MATE;
    return best;
}
