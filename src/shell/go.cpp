#include "shell/go.h"

#include <cstring>

#include "board/move.h"
#include "book/book.h"
#include "params/reader.h"
#include "platform/console.h"
#include "search/driver.h"
#include "search/report.h"
#include "search/thread.h"
#include "search/threads.h"
#include "shell/options.h"
#include "shell/position_command.h"
#include "shell/uci.h"

int go_search_depth = 0;
int go_search_time = 0;
bool go_ponder = true;

namespace {

// A fixed move time is cut by this much (at most half of it) so that the
// best move reaches the GUI inside the time it gave: the clock is read only
// every few thousand nodes and the workers still have to stop.
constexpr double MOVE_TIME_MARGIN = 0.060;

// mate n asks for 2n - 1 plies; far beyond the deepest iteration anyway.
constexpr int MAX_MATE_MOVES = 1000;

// A clock keeps 5 % plus a reserve back. From FULL_RESERVE_CLOCK on the
// reserve is a whole second; below it the reserve shrinks with the clock
// down to CLOCK_MARGIN, which covers what every move costs beyond the
// search (the GUI's and the system's delays, the last poll, the stop of
// the workers). A fixed second would leave nothing to spend of a clock
// under about a second, not even the increment.
constexpr double FULL_RESERVE_CLOCK = 20.0;
constexpr double CLOCK_RESERVE = 1.0;
constexpr double CLOCK_MARGIN = 0.030;

// The clock is read at the polls; between two of them a short budget
// would be overrun by more than it holds. Polls are spaced to about 2 % of
// the budget at a million nodes a second, and never closer than
// MIN_POLL_INTERVAL nodes, where reading the clock and the input would
// start to cost search time.
constexpr double POLL_NODES_PER_SECOND = 20000;
constexpr int MIN_POLL_INTERVAL = 200;

double clock_reserve(double time) {
    if (time >= FULL_RESERVE_CLOCK) return CLOCK_RESERVE;
    if (time <= 0) return CLOCK_MARGIN;
    return CLOCK_MARGIN + (CLOCK_RESERVE - CLOCK_MARGIN) * time / FULL_RESERVE_CLOCK;
}

int poll_interval_for(double budget) {
    double nodes = budget * POLL_NODES_PER_SECOND;
    if (nodes >= POLL_INTERVAL) return POLL_INTERVAL;
    if (nodes <= MIN_POLL_INTERVAL) return MIN_POLL_INTERVAL;
    return int(nodes);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Next word of text from *at: sets begin/length and moves *at past it.
// False at the end of the text.
bool next_word(const char*& at, const char*& begin, size_t& length) {
    while (is_blank(*at)) at++;
    if (!*at) return false;
    begin = at;
    while (*at && !is_blank(*at)) at++;
    length = size_t(at - begin);
    return true;
}

bool word_is(const char* begin, size_t length, const char* keyword) {
    return std::strlen(keyword) == length && std::strncmp(begin, keyword, length) == 0;
}

// The moves after "searchmoves": four characters each, a fifth when it is
// not a blank, converted in pos; more than the list holds are dropped.
void read_searchmoves(const char* at, const Position& pos, MoveList& list) {
    list.count = 0;
    for (;;) {
        while (is_blank(*at)) at++;
        if (!*at) return;
        char text[6] = {0};
        int n = 0;
        while (n < 4 && at[n]) {
            text[n] = at[n];
            n++;
        }
        if (n == 4 && at[4] && !is_blank(at[4])) {
            text[4] = at[4];
            n = 5;
        }
        at += n;
        if (list.count < MAX_MOVES) {
            list.move[list.count] = text_to_move(text, pos);
            list.value[list.count] = 0;
            list.count++;
        }
    }
}

}  // namespace

void init_go_settings() {
    apply_ponder_option();
    apply_search_depth_option();
    apply_search_time_option();
}

void apply_ponder_option() { go_ponder = option_bool(OPTION_PONDER); }
void apply_search_depth_option() { go_search_depth = option_int(OPTION_SEARCH_DEPTH); }
void apply_search_time_option() { go_search_time = option_int(OPTION_SEARCH_TIME); }

void parse_go(const char* line, const Position& pos, GoCommand& go) {
    go.wtime = go.btime = go.winc = go.binc = -1;
    go.depth = go.mate = go.movestogo = go.movetime = -1;
    go.infinite = go.ponder = false;
    go.searchmoves_given = false;
    go.searchmoves.count = 0;

    struct NumberWord {
        const char* keyword;
        int* value;
    };
    const NumberWord numbers[] = {
        {"binc", &go.binc},           {"btime", &go.btime},       {"depth", &go.depth}, {"mate", &go.mate},
        {"movestogo", &go.movestogo}, {"movetime", &go.movetime}, {"winc", &go.winc},   {"wtime", &go.wtime},
    };

    const char* at = line;
    const char* word;
    size_t length;
    if (!next_word(at, word, length)) return;  // "go" itself
    // "go" alone asks for a search until "stop", as "go infinite" does: a
    // client that sends it must get its best move at the "stop".
    const char* rest = at;
    if (!next_word(rest, word, length)) {
        go.infinite = true;
        return;
    }
    while (next_word(at, word, length)) {
        if (word_is(word, length, "infinite")) {
            go.infinite = true;
        } else if (word_is(word, length, "ponder")) {
            go.ponder = true;
        } else if (word_is(word, length, "searchmoves")) {
            go.searchmoves_given = true;
            read_searchmoves(at, pos, go.searchmoves);
            // The words go on being read over the moves: a keyword written
            // after them still counts.
        } else if (word_is(word, length, "nodes")) {
            const char* value;
            size_t value_length;
            next_word(at, value, value_length);  // no node limit: read and dropped
        } else {
            for (const NumberWord& number : numbers) {
                if (!word_is(word, length, number.keyword)) continue;
                const char* value;
                size_t value_length;
                if (next_word(at, value, value_length)) *number.value = parse_int(value);
                // A GUI that lets a move overdraw the clock sends it below
                // zero: that clock is empty, not absent, or the search would
                // run without a limit on no time at all.
                if ((number.value == &go.wtime || number.value == &go.btime) && *number.value < 0)
                    *number.value = 0;
                break;
            }
        }
    }
}

GoLimits compute_go_limits(const GoCommand& go, bool white_to_move) {
    GoLimits limits{};

    // Depth: "Search Depth" overrides the line; mate n means 2n - 1 plies.
    int depth = go_search_depth > 0 ? go_search_depth : go.depth;
    if (depth >= 0) {
        limits.depth_limited = true;
        limits.depth_limit = depth;
    } else if (go.mate >= 0) {
        limits.depth_limited = true;
        limits.depth_limit = 2 * (go.mate < MAX_MATE_MOVES ? go.mate : MAX_MATE_MOVES) - 1;
    }

    double time = (white_to_move ? go.wtime : go.btime) / 1000.0;
    double inc = (white_to_move ? go.winc : go.binc) / 1000.0;
    bool time_given = (white_to_move ? go.wtime : go.btime) >= 0;
    int moves_to_go = go.movestogo >= 1 && go.movestogo <= 30 ? go.movestogo : 30;

    double move_time = go_search_time > 0 ? double(go_search_time) : go.movetime / 1000.0;
    bool move_time_given = go_search_time > 0 || go.movetime >= 0;
    if (move_time_given) {
        double margin = move_time / 2 < MOVE_TIME_MARGIN ? move_time / 2 : MOVE_TIME_MARGIN;
        limits.time_limited = true;
        limits.time_limit_2 = move_time - margin;
        limits.time_limit_1 = 5 * move_time;
    } else if (time_given) {
        double tmax = 0.95 * time - clock_reserve(time);
        if (tmax < 0) tmax = 0;
        if (inc < 0) inc = 0;
        double total = tmax + (moves_to_go - 1) * inc;
        double alloc = total / moves_to_go;
        if (go_ponder) alloc *= 1.25;
        limits.time_limit_1 = alloc < tmax ? alloc : tmax;
        double half = total / 2;
        double longest = limits.time_limit_1 > half ? limits.time_limit_1 : half;
        limits.time_limit_2 = tmax < longest ? tmax : longest;
        limits.time_limited = true;
    }

    limits.poll_interval = POLL_INTERVAL;
    if (limits.time_limited) {
        double budget = limits.time_limit_1 < limits.time_limit_2 ? limits.time_limit_1 : limits.time_limit_2;
        limits.poll_interval = poll_interval_for(budget);
    }

    limits.infinite = go.infinite || go.ponder;
    return limits;
}

void handle_go(const char* line) {
    static GoCommand go;  // holds a move list: kept off the stack
    parse_go(line, game_position, go);

    // The reset clears the best line at each thread's PV index; after a
    // MultiPV search that would leave the master's first line from the last
    // search, and a root without moves would then "play" it.
    for (int i = 0; i < MAX_SEARCH_THREADS; i++) {
        search_threads[i].pv_index = 0;
        search_thread_reset(i);
    }

    GoLimits limits = compute_go_limits(go, game_position.turn == WHITE);

    // The GUI's position was refused: a move of the previous one would be a
    // move of another game, often for the other side. Answer the null move,
    // held like any best move of an infinite or ponder search.
    if (refused_position_fault) {
        print_line("info string no search: the last position was refused (%s)", refused_position_fault);
        bestmove_owed = limits.infinite;
        hold_bestmove = false;
        if (!bestmove_owed) print_line("bestmove 0000");
        return;
    }

    search_limits.depth_limited = limits.depth_limited;
    search_limits.depth_limit = limits.depth_limit;
    search_limits.time_limited = limits.time_limited;
    search_limits.time_limit_1 = limits.time_limit_1;
    search_limits.time_limit_2 = limits.time_limit_2;
    search_limits.searchmoves_given = go.searchmoves_given;
    search_limits.searchmoves = go.searchmoves;
    search_limits.infinite = limits.infinite;
    for (int i = 0; i < MAX_SEARCH_THREADS; i++) {
        search_threads[i].poll_interval = limits.poll_interval;
        search_threads[i].poll_countdown = limits.poll_interval;
    }

    searching = true;
    bestmove_owed = false;
    hold_bestmove = limits.infinite;

    // A book move ends the search at once (never while pondering).
    const int multipv = option_int(OPTION_MULTIPV);
    const Move book = option_bool(OPTION_OWN_BOOK) && !limits.infinite ? book_move(game_position) : MOVE_NONE;
    if (book != MOVE_NONE)
        answer_without_search(game_position, book, multipv);
    else
        start_search(game_position, multipv);

    for (int i = 0; i < searched_thread_count(); i++) update_thread_time(i);

    searching = false;
    // A "default" or "random" during the search wrote its file; read it now.
    finish_pending_parameter_read();
    bestmove_owed = hold_bestmove;
    if (!bestmove_owed) print_bestmove();
}
