#include "search/driver.h"

#include "bitbase/bitbase.h"
#include "board/attacks.h"
#include "board/make_move.h"
#include "board/move.h"
#include "eval/params.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "search/full_search.h"
#include "search/report.h"
#include "search/sort.h"
#include "search/thread.h"
#include "search/threads.h"
#include "search/trans.h"

MoveList root_list;
int multipv_last = 0;
void (*search_command_hook)() = nullptr;

namespace {

// A root move that loses at least this much against the last iteration
// counts as a fail low (bad_1).
constexpr int BAD_MARGIN = 50;

int last_search_threads = 1;

// What every thread copies at the start of each pass; written only before
// the workers are woken.
Position root_position;

bool is_master(int thread) { return thread == 0; }

bool is_tactical_root_move(Move move, const Position& board) {
    return board.square[move_to(move)] != EMPTY || is_promotion(move) || is_en_passant(move);
}

// A root pass searches with this thread's window; false once the thread was
// abandoned (the pass's value then means nothing).
bool run_pass(int thread, int depth) {
    SearchThread& st = search_threads[thread];
    int alpha, beta;
    aspiration_window(depth, st.last_value, alpha, beta);
    bool short_mode = params.use_short_search && depth <= params.short_search_depth;
    search_root(thread, depth, alpha, beta, short_mode);
    if (st.aborted) return false;
    update_thread_time(thread);
    return true;
}

// The depth limit ends iterative deepening before an iteration that would
// pass it, in every thread and also while pondering: a depth asked for is
// never searched past, however small the tree. The first depth is always
// searched ("depth 0" stops after it).
bool past_depth_limit(int depth) {
    const SearchLimits& limits = search_limits;
    return limits.depth_limited && depth > 1 && depth > limits.depth_limit;
}

void worker_deepening(int thread) {
    SearchThread& st = search_threads[thread];
    for (int depth = 1; depth <= MAX_DEPTH && !past_depth_limit(depth); depth++) {
        st.depth = depth;
        st.abortable = true;
        st.board = root_position;
        if (!run_pass(thread, depth)) return;
    }
}

void master_deepening() {
    SearchThread& st = search_threads[0];
    for (int depth = 1; depth <= MAX_DEPTH && !past_depth_limit(depth); depth++) {
        st.pv_index = 0;
        if (multipv_last < 0) continue;  // no root move: nothing to search
        if (params.display_depth_start) report_depth_start(depth);
        for (;;) {
            st.depth = depth;
            st.bad_1 = false;
            st.change = false;
            st.board = root_position;
            if (!run_pass(0, depth)) return;

            if (params.display_depth_end && st.pv_index == multipv_last) report_depth_end(depth);

            st.abortable = true;
            if (depth == 1) {
                if (st.root_moves.count >= 2 &&
                    st.root_moves.value[0] >= st.root_moves.value[1] + params.easy_search_threshold)
                    st.easy = true;
            } else if (params.use_bad) {
                st.bad_2 = st.bad_1;
                st.bad_1 = false;
            }
            st.last_value = st.best_lines[0].value;

            const SearchLimits& limits = search_limits;
            if (limits.depth_limited && st.pv_index >= multipv_last && depth >= limits.depth_limit)
                st.stop_now = true;
            if (limits.time_limited) {
                double budget = limits.time_limit_1;
                if (st.elapsed >= budget && !st.bad_2) st.stop_now = true;
                if (params.use_easy && st.elapsed >= budget * params.easy_search_ratio && st.easy)
                    st.stop_now = true;
                if (params.use_early_search && st.elapsed >= budget * params.early_search_ratio &&
                    !st.bad_2 && !st.change)
                    st.stop_now = true;
            }
            if (st.stop_request.load() || (st.stop_now && !limits.infinite.load())) return;

            st.pv_index++;
            if (st.pv_index > multipv_last) break;
        }
    }
}

bool move_in_list(Move move, const MoveList& list) {
    for (int i = 0; i < list.count; i++)
        if (list.move[i] == move) return true;
    return false;
}

// Keep only the listed moves, in their order; a list naming none of the
// root moves is ignored rather than leaving nothing to play.
void keep_searchmoves() {
    int kept = 0;
    for (int i = 0; i < root_list.count; i++)
        if (move_in_list(root_list.move[i], search_limits.searchmoves)) kept++;
    if (kept == 0) return;
    int n = 0;
    for (int i = 0; i < root_list.count; i++)
        if (move_in_list(root_list.move[i], search_limits.searchmoves))
            root_list.move[n++] = root_list.move[i];
    root_list.count = n;
}

// A root the bitbases call won keeps only the moves to the best answer
// they give, a drawn one only the moves that keep the draw. The tables
// may keep distances in coarse steps, and the search, which reads them
// only at its horizon, cannot tell a step back from progress: left to
// itself it went back and forth between two steps until the fifty moves
// ran out. With one line wanted only, and only when every move has an
// answer.
void keep_bitbase_best(int multipv) {
    if (!bitbases_loaded || multipv > 1 || root_position.man_count > 5 || root_list.count < 2) return;
    Position board = root_position;
    int root_value;
    if (!bitbase_probe(board, root_value) || root_value < 0) return;
    int value[MAX_MOVES], best = -VALUE_INFINITE;
    for (int i = 0; i < root_list.count; i++) {
        MoveUndo undo;
        make_move(board, root_list.move[i], undo);
        int child;
        bool known = bitbase_probe(board, child);
        unmake_move(board, root_list.move[i], undo);
        if (!known) return;
        value[i] = -child;
        if (value[i] > best) best = value[i];
    }
    // Moves given by "searchmoves" may all lose a drawn root: then all stay.
    int n = 0;
    for (int i = 0; i < root_list.count; i++)
        if (root_value > 0 ? value[i] == best : value[i] >= 0) root_list.move[n++] = root_list.move[i];
    if (n > 0) root_list.count = n;
}

void build_root_list(int multipv) {
    const Position& pos = root_position;
    CheckInfo checks;
    compute_check_info(checks, pos);
    root_list.count = 0;
    if (checks.checker_count > 0) {
        gen_legal_evasions(root_list, pos, checks);
    } else {
        gen_all_moves(root_list, pos);
        filter_legal(root_list, pos);
    }
    if (search_limits.searchmoves_given) keep_searchmoves();
    keep_bitbase_best(multipv);
}

// Display records, MultiPV and the root every thread copies.
void prepare_search(const Position& root, int multipv) {
    root_position = root;
    report_new_search();
    multipv_last = multipv - 1;
    last_search_threads = thread_count;
    for (int i = 0; i < MAX_SEARCH_THREADS; i++) search_threads[i].pv_index = 0;
}

}  // namespace

int searched_thread_count() { return last_search_threads; }

void reset_search_state() {
    search_limits.infinite.store(false);
    search_limits.depth_limited = false;
    search_limits.depth_limit = 0;
    search_limits.time_limited = false;
    search_limits.time_limit_1 = 0;
    search_limits.time_limit_2 = 0;
    search_limits.searchmoves_given = false;
    search_limits.searchmoves.count = 0;
    for (int i = 0; i < MAX_SEARCH_THREADS; i++) {
        SearchThread& st = search_threads[i];
        st.pv_index = 0;
        search_thread_reset(i);
        for (BestLine& line : st.best_lines) {
            line.move = line.value = line.bound = line.depth = 0;
            line.pv[0] = 0;
        }
        st.timer_running = false;
    }
    root_list.count = 0;
}

void answer_without_search(const Position& root, Move move, int multipv) {
    prepare_search(root, multipv);
    start_thread_timer(0);
    BestLine& line = search_threads[0].best_lines[0];
    line.move = move;
    line.value = 1;
    line.bound = BOUND_EXACT;
    line.depth = 1;
    line.pv[0] = move;
    line.pv[1] = MOVE_NONE;
    update_pv(0);
}

void start_search(const Position& root, int multipv) {
    prepare_search(root, multipv);
    build_root_list(multipv);

    // Fewer lines than wanted when there are fewer moves; a forced or lost
    // position needs no deep search.
    if (multipv_last >= root_list.count) multipv_last = root_list.count - 1;
    if (root_list.count < 2) {
        search_limits.depth_limited = true;
        search_limits.depth_limit = 4;
    }

    // A new date for the table, then every thread deepens on its own. With
    // nothing on the clock the search is the master's first pass alone:
    // workers woken for it could not help, only delay the move, since the
    // master must wait until each has been given a processor and has seen
    // its stop, which on a busy machine takes many milliseconds.
    trans_new_search();
    bool no_time =
        search_limits.time_limited && search_limits.time_limit_2 <= 0 && !search_limits.infinite.load();
    bool helpers = thread_count > 1 && root_list.count > 0 && !no_time;
    if (helpers) wake_workers();
    iterative_deepening(0);
    if (helpers) stop_and_wait_workers();
}

void iterative_deepening(int thread) {
    SearchThread& st = search_threads[thread];
    st.aborted = false;
    if (!is_master(thread) && st.poll_interval > WORKER_POLL_INTERVAL) {
        st.poll_interval = WORKER_POLL_INTERVAL;
        st.poll_countdown = WORKER_POLL_INTERVAL;
    }
    st.root_moves = root_list;
    st.board = root_position;
    start_thread_timer(thread);
    clear_ordering_tables(thread);
    order_root_moves(thread);

    if (is_master(thread)) {
        // Until the first root move has its value, the best move is the
        // first in the list: a search stopped that early still plays a
        // legal move. Depth 0 marks it as not searched.
        BestLine& line = st.best_lines[0];
        if (st.root_moves.count > 0) {
            line.move = st.root_moves.move[0];
            line.value = line.bound = line.depth = 0;
            line.pv[0] = st.root_moves.move[0];
            line.pv[1] = MOVE_NONE;
        }
        master_deepening();
    } else {
        worker_deepening(thread);
    }
    // After an abort the time of the abandoned pass still counts.
    update_thread_time(thread);
}

void order_root_moves(int thread) {
    SearchThread& st = search_threads[thread];
    MoveList& list = st.root_moves;
    const Position& board = st.board;
    // Ascending from-square, to-square, promotion piece.
    for (int i = 0; i < list.count; i++)
        list.value[i] = int16_t(-((list.move[i] & 0x0FFF) * 4 + ((list.move[i] >> 12) & 3)));
    sort_root_moves(list);
    if (list.count < 2) return;

    int hash_move = params.use_trans_table ? trans_probe_move(board.key) : 0;
    for (int i = 0; i < list.count; i++) {
        Move move = list.move[i];
        int value;
        if (move == hash_move)
            value = ORDER_TRANS_MOVE;
        else if (is_tactical_root_move(move, board))
            value = capture_order_value(move, board);
        else if (move == st.killers[0][0])
            value = ORDER_KILLER_1;
        else if (move == st.killers[0][1])
            value = ORDER_KILLER_2;
        else
            value = st.history[history_index(move, board)] + ORDER_QUIET;
        list.value[i] = int16_t(value);
    }
    sort_root_moves(list);
}

void aspiration_window(int depth, int last_value, int& alpha, int& beta) {
    if (depth < 3) {
        alpha = -VALUE_INFINITE;
        beta = VALUE_INFINITE;
    } else if (last_value == 0) {
        alpha = -1;
        beta = 1;
    } else {
        alpha = last_value - params.window_size;
        beta = last_value + params.window_size;
    }
}

int search_root(int thread, int depth, int alpha, int beta, bool short_mode) {
    SearchThread& st = search_threads[thread];
    Position& board = st.board;
    MoveList& list = st.root_moves;

    // The root node counts; it never polls.
    count_node(st);
    st.poll_countdown--;

    // The first pass of an iteration forgets the values of the last one.
    if (st.pv_index == 0)
        for (int i = 0; i < list.count; i++) list.value[i] = int16_t(VALUE_NONE);
    int best = VALUE_NONE;
    int old_alpha = alpha;

    CheckInfo checks;
    compute_check_info(checks, board);
    bool in_check = checks.checker_count > 0;

    Move child_pv[MAX_PV];
    for (int p = 0; p < list.count; p++) {
        Move move = list.move[p];

        // Lines already chosen in earlier passes are not searched again.
        bool taken = false;
        for (int k = 0; k < st.pv_index; k++)
            if (st.best_lines[k].pv[0] == move) taken = true;
        if (taken) continue;

        // Where the root stands, for the periodic check and the display.
        st.root_depth = depth;
        st.root_move = move;
        st.root_move_pos = p;
        st.root_move_count = list.count;
        if (is_master(thread) && params.display_currmove) {
            update_thread_time(thread);
            if (st.elapsed >= 1.0) report_current_move(move, p + 1);
        }

        // Extensions, then the late-move reduction.
        bool single_reply = in_check && list.count == 1;
        bool child_flag = false;
        int child_depth = new_depth(depth, move, board, single_reply, true, false, child_flag);
        bool reduced = false;
        if (p >= 11 && !short_mode && depth >= 3 && child_depth < depth &&
            board.square[move_to(move)] == EMPTY && !is_promotion(move) && !is_en_passant(move)) {
            child_depth--;
            reduced = true;
        }

        // The first move (and every move in short mode) with the whole window,
        // searched again with an open side when it falls outside; the others
        // with a null window first, and again when they beat alpha.
        MoveUndo undo;
        make_move(board, move, undo);
        child_pv[0] = 0;
        int value;
        if (best == VALUE_NONE || short_mode) {
            value = -full_search(board, -beta, -alpha, child_depth, 1, child_pv, NODE_PV, child_flag, thread);
            if (!st.aborted) {
                if (value <= alpha) {
                    value = -full_search(board, -alpha, VALUE_INFINITE, child_depth, 1, child_pv, NODE_PV,
                                         child_flag, thread);
                    alpha = -VALUE_INFINITE;
                    old_alpha = -VALUE_INFINITE;
                } else if (value >= beta) {
                    value = -full_search(board, -VALUE_INFINITE, -beta, child_depth, 1, child_pv, NODE_PV,
                                         child_flag, thread);
                    beta = VALUE_INFINITE;
                }
            }
        } else {
            value = -full_search(board, -alpha - 1, -alpha, child_depth, 1, child_pv, NODE_CUT, child_flag,
                                 thread);
            if (!st.aborted && value > alpha) {
                st.change = true;
                st.easy = false;
                st.stop_now = false;
                value = -full_search(board, -VALUE_INFINITE, -alpha, child_depth + (reduced ? 1 : 0), 1,
                                     child_pv, NODE_PV, child_flag, thread);
                if (value >= beta) beta = VALUE_INFINITE;
            }
        }

        // An abandoned search leaves the best lines as they were.
        unmake_move(board, move, undo);
        if (st.aborted) return best;
        list.value[p] = int16_t(value);

        // A new best move of this pass becomes the line at pv_index.
        if (value > best) {
            if (best == VALUE_NONE || value > alpha) {
                BestLine& line = st.best_lines[st.pv_index];
                line.move = move;
                line.value = value;
                line.bound = value >= beta ? BOUND_LOWER : value <= alpha ? BOUND_UPPER : BOUND_EXACT;
                line.depth = depth;
                set_pv(line.pv, move, child_pv);
                update_pv(thread);
            }
            best = value;
            if (value > alpha && !short_mode) alpha = value;
        }
    }

    // Best first for the next pass; the line into the table, and a quiet
    // best move of this depth into the history.
    sort_root_moves(list);
    if (params.use_trans_table && old_alpha < best && best < beta)
        store_pv_line(st.best_lines[st.pv_index].pv, board, thread);
    Move best_move = Move(st.best_lines[0].move);
    if (best_move && st.best_lines[0].depth == depth && !is_tactical_root_move(best_move, board))
        history_good(best_move, board, depth, 0, thread);
    return best;
}

void update_pv(int thread) {
    SearchThread& st = search_threads[thread];
    update_thread_time(thread);
    const BestLine& line = st.best_lines[st.pv_index];
    if (is_master(thread) && params.display_best) report_best_line(line, st.pv_index);

    if (is_master(thread) && params.use_bad && line.depth > 1) {
        if (line.value <= st.last_value - BAD_MARGIN) {
            st.bad_1 = true;
            st.easy = false;
            st.stop_now = false;
        } else {
            st.bad_1 = false;
        }
    }
}

void store_pv_line(const Move* pv, Position& board, int thread) {
    Move move = pv[0];
    if (move == MOVE_NONE || move == MOVE_NULL) return;
    MoveUndo undo;
    make_move(board, move, undo);
    store_pv_line(pv + 1, board, thread);
    unmake_move(board, move, undo);
    trans_store(board.key, move, DEPTH_MOVE_ONLY, BOUND_NONE, -VALUE_MATE, thread);
}

void sort_root_moves(MoveList& list) {
    int n = list.count;
    if (n < 2) return;
    // Insertion from the second-to-last element down to the first: each
    // element moves right past the strictly greater ones. The bound test
    // stands in for a -32768 guard after the last move, for which a full
    // list has no room.
    for (int i = n - 2; i >= 0; i--) {
        Move move = list.move[i];
        int16_t value = list.value[i];
        int j = i;
        while (j + 1 < n && list.value[j + 1] > value) {
            list.move[j] = list.move[j + 1];
            list.value[j] = list.value[j + 1];
            j++;
        }
        list.move[j] = move;
        list.value[j] = value;
    }
}

void periodic_check(int thread) {
    SearchThread& st = search_threads[thread];
    // Statistics once a second.
    update_thread_time(thread);
    if (params.display_stats && st.elapsed >= st.last_stats_time + 1.0) {
        st.last_stats_time = st.elapsed;
        print_stats();
    }

    // Commands that arrived meanwhile ("stop", "ponderhit", "isready", ...).
    if (search_command_hook && params.use_event && !st.stop_request.load())
        while (input_available()) {
            search_command_hook();
            if (st.stop_request.load()) break;
        }

    // The depth limit, the hard time limit, and the normal budget unless the
    // last value fell or the first root move is still being searched.
    const SearchLimits& limits = search_limits;
    if (limits.depth_limited && st.root_depth > limits.depth_limit) st.stop_now = true;
    if (limits.time_limited) {
        if (st.elapsed >= limits.time_limit_2) st.stop_now = true;
        if (st.elapsed >= limits.time_limit_1 && !st.bad_1 && !st.bad_2 &&
            (!params.use_extension || st.root_move_pos == 0))
            st.stop_now = true;
    }

    // "stop" and "quit" end the search at once, and so does the hard limit
    // of a search that may end by itself, also inside the first pass: its
    // tree can be large (and a GUI waits for the move). Lines after "stop"
    // are then read by the command loop, after the best move. The other
    // rules wait until the first pass is complete.
    const bool may_end = !limits.infinite.load();
    const bool hard_limit = limits.time_limited && st.elapsed >= limits.time_limit_2;
    if (st.stop_request.load() || (may_end && (st.abortable ? st.stop_now : hard_limit)))
        abort_search(thread);
}

const BestLine& search_result() {
    int chosen = 0;
    for (int i = 1; i < last_search_threads; i++) {
        const BestLine& a = search_threads[i].best_lines[0];
        const BestLine& b = search_threads[chosen].best_lines[0];
        // A thread stopped before its first root move has no line at all.
        if (a.move == MOVE_NONE) continue;
        if (b.move == MOVE_NONE || a.depth > b.depth || (a.depth == b.depth && a.value > b.value)) chosen = i;
    }
    return search_threads[chosen].best_lines[0];
}
