/*
 * Measures how well the engine's evaluation predicts recorded results, and converts parameter keys
 * between file units and the engine's own fields. A pass unpacks each position into its thread's
 * scratch board, values it, turns the value to White's view and either stores it or compares it
 * with the recorded score. The parameters and the search threads are global and the scratch boards
 * are reused, so passes must not overlap and parameters must not change during one. tune_init has
 * to come before the first evaluation.
 */
#include "tuning/tuner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "board/geometry.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "eval/pst.h"
#include "search/full_search.h"
#include "search/thread.h"
#include "search/trans.h"

namespace {

// The groups whose keys the evaluation reads (not the table sizes).
constexpr int EVAL_GROUPS[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 11};

// Splits [0, n) into one run per thread and runs f(thread, begin, end) on each.
template <typename F>
void run_parallel(int threads, size_t n, F f) {
    // Small sets stay on the calling thread, as thread 0, where starting threads would cost more
    // than it gains.
    if (threads <= 1 || n < 1024) {
        f(0, size_t(0), n);
        return;
    }
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++) {
        // Each run begins where the one before it ends, so nothing is skipped or done twice: 1030
        // items on 4 threads split at 257, 515 and 772.
        const size_t begin = n * t / threads, end = n * (t + 1) / threads;
        pool.emplace_back(f, t, begin, end);
    }
    // The callers' lambdas refer to their local variables, so all threads must finish before this
    // returns.
    for (std::thread& th : pool) th.join();
}

std::string with_blanks(std::string s) {
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

}  // namespace

// A value of 0 gives 0.5. With k = 1, a value of 400 gives 1 / 1.1, about 0.91, and -400 gives
// about 0.09.
double expected_score(double value, double k) { return 1.0 / (1.0 + std::pow(10.0, -k * value / 400.0)); }

double scale_error(const std::vector<double>& values, const std::vector<double>& results, double k) {
    if (values.empty()) return 0.0;
    double sum = 0;
    for (size_t i = 0; i < values.size(); i++) {
        const double d = results[i] - expected_score(values[i], k);
        sum += d * d;
    }
    return sum / double(values.size());
}

double fit_scale(const std::vector<double>& values, const std::vector<double>& results) {
    // The error need not be convex far out, so bracket the best K of a
    // logarithmic scan before narrowing it down.
    constexpr double LOW = 0.01, HIGH = 10.0;
    // Forty steps over a factor of 1000 make each K about 1.19 times the one before.
    constexpr int SCAN = 40;
    int best = 0;
    double best_error = 1e300;
    auto k_at = [](int i) { return LOW * std::pow(HIGH / LOW, double(i) / SCAN); };
    for (int i = 0; i <= SCAN; i++) {
        const double e = scale_error(values, results, k_at(i));
        if (e < best_error) best_error = e, best = i;
    }
    // The least error lies between the neighbours of the best scan point; at either end of the
    // scan the point itself serves as the bound.
    double a = k_at(std::max(best - 1, 0)), b = k_at(std::min(best + 1, SCAN));
    // With the golden ratio, one inner point of the narrowed bracket falls on an old one, so each
    // round needs only one new pass over the values.
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    double ec = scale_error(values, results, c), ed = scale_error(values, results, d);
    while (b - a > 1e-6) {
        if (ec < ed) {
            b = d, d = c, ed = ec;
            c = b - ratio * (b - a);
            ec = scale_error(values, results, c);
        } else {
            a = c, c = d, ec = ed;
            d = a + ratio * (b - a);
            ed = scale_error(values, results, d);
        }
    }
    return (a + b) / 2;
}

// A random range of 20 to 60 has centre 40 and half width 40, which gives bounds 0 to 80 and step
// 5. A range of 0 to 4 gets the minimum half width of 10, hence -8 to 12, and the cut at zero
// leaves 0 to 12 with step 1.
TuneKey tune_key_for(int index) {
    const ParamKey& key = param_keys[index];
    const double centre = (key.random_min + key.random_max) / 2.0;
    // Wide: the last fit stopped 22 keys on bounds of half this width.
    const double half = std::max({(key.random_max - key.random_min) / 2.0, std::fabs(centre), 10.0});
    TuneKey t;
    t.index = index;
    t.lo = std::min(int(std::floor(centre - half)), key.random_min);
    t.hi = std::max(int(std::ceil(centre + half)), key.random_max);
    if (key.random_min >= 0) t.lo = std::max(t.lo, 0);
    t.step = std::max(1, (t.hi - t.lo) / 16);
    return t;
}

// Weights are held in 256ths and given in percent. Negative values are negated around the
// division, which truncates towards zero, so that both signs round alike.
int key_value(const ParamKey& key) {
    const int v = *static_cast<const int*>(key.field);
    if (key.type != PARAM_WEIGHT) return v;
    // As the default writer rounds it, so that the file reads back the same.
    const long long n = (long long)v * 100;
    return int(n >= 0 ? (n + 128) / 256 : -((-n + 128) / 256));
}

// Truncation loses less than one 256th, under 0.4 percent, so key_value rounds back to the same
// number: 33 is stored as 84 and reads as 33.
void set_key_value(const ParamKey& key, int value) {
    int* field = static_cast<int*>(key.field);
    *field = key.type == PARAM_WEIGHT ? int((long long)value * 256 / 100) : value;
}

// Words only set flags, so a key named twice, or alone and through its group, appears once, and
// keys come out in param_keys order. An unknown word leaves keys untouched.
bool select_tune_keys(const std::string& list, std::vector<TuneKey>& keys, std::string& error) {
    std::vector<bool> chosen(PARAM_KEY_COUNT, false);
    auto tunable = [](const ParamKey& k) { return k.type == PARAM_INT || k.type == PARAM_WEIGHT; };
    auto choose_group = [&](int group) {
        for (int i = 0; i < PARAM_KEY_COUNT; i++)
            if (param_keys[i].group == group && tunable(param_keys[i])) chosen[i] = true;
    };
    size_t pos = 0;
    do {
        const size_t comma = list.find(',', pos);
        const std::string word =
            list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        // Going past the end stops the loop. The test comes last so that an empty list still gets
        // one round, with an empty word.
        pos = comma == std::string::npos ? list.size() + 1 : comma + 1;
        // An empty word between commas is skipped; it stands for the evaluation groups only when
        // the whole list is empty.
        if (word.empty() || word == "eval") {
            if (!word.empty() || list.empty())
                for (int g : EVAL_GROUPS) choose_group(g);
            continue;
        }
        bool found = false;
        for (int g = 0; g < PARAM_GROUP_COUNT; g++)
            if (with_blanks(word) == param_group_names[g]) choose_group(g), found = true;
        for (int i = 0; i < PARAM_KEY_COUNT && !found; i++) {
            if (word != param_keys[i].key) continue;
            // A group passes over its untunable keys silently, but naming one directly is an
            // error.
            if (!tunable(param_keys[i])) {
                error = word + " is not an integer or weight key";
                return false;
            }
            chosen[i] = found = true;
        }
        if (!found) {
            error = word + " is neither a group nor a key";
            return false;
        }
    } while (pos <= list.size());
    keys.clear();
    for (int i = 0; i < PARAM_KEY_COUNT; i++)
        if (chosen[i]) keys.push_back(tune_key_for(i));
    if (keys.empty()) {
        error = "no key to tune";
        return false;
    }
    return true;
}

struct TuneSet::Scratch {
    Position pos;
};

// The count is limited because the thread number also selects the evaluation's and the search's
// own data for that thread.
TuneSet::TuneSet(int threads, TuneValue value_kind)
    : thread_count(std::clamp(threads, 1, EVAL_THREADS)), how(value_kind) {
    scratch = new Scratch[thread_count];
    // The board's edge squares, which unpack_position leaves alone.
    for (int t = 0; t < thread_count; t++) set_position_from_fen(scratch[t].pos, START_FEN);
}

TuneSet::~TuneSet() { delete[] scratch; }

namespace {

// Evaluation and search answer for the side to move, so the sign is turned when Black is to move.
int white_value(Position& pos, int thread, TuneValue how) {
    int v;
    if (how == VALUE_QUIESCENCE) {
        SearchThread& st = search_threads[thread];
        // Never reaches the periodic check, which belongs to a real search.
        st.poll_countdown = 1 << 30;
        st.aborted = false;
        Move pv[MAX_PV];
        v = quiescence_search(pos, -VALUE_MATE, VALUE_MATE, 0, 0, pv, thread);
    } else {
        // A window no value leaves: no lazy cut-off.
        v = evaluate(pos, -VALUE_MATE, VALUE_MATE, thread);
    }
    return pos.turn == WHITE ? v : -v;
}

}  // namespace

// out gets its full size first; each thread then writes only its own elements and needs no lock.
void TuneSet::values(const std::vector<PackedPosition>& set, std::vector<double>& out) {
    out.assign(set.size(), 0.0);
    run_parallel(thread_count, set.size(), [&](int t, size_t begin, size_t end) {
        Position& pos = scratch[t].pos;
        for (size_t i = begin; i < end; i++) {
            unpack_position(set[i], pos);
            out[i] = white_value(pos, t, how);
        }
    });
}

// Values every position afresh, so it shows the effect of changed parameters. Each thread sums
// locally and stores once; slots of threads that did not run stay 0.
double TuneSet::error(const std::vector<PackedPosition>& set, double k) {
    if (set.empty()) return 0.0;
    std::vector<double> sums(thread_count, 0.0);
    run_parallel(thread_count, set.size(), [&](int t, size_t begin, size_t end) {
        Position& pos = scratch[t].pos;
        double sum = 0;
        for (size_t i = begin; i < end; i++) {
            unpack_position(set[i], pos);
            const double d = packed_score(set[i]) - expected_score(white_value(pos, t, how), k);
            sum += d * d;
        }
        sums[t] = sum;
    });
    double total = 0;
    for (double s : sums) total += s;
    return total / double(set.size());
}

// Runs the quiescence search whatever value kind the set was built with. Positions in check are
// skipped and keep their 0 flag, so they are dropped.
long TuneSet::keep_quiet(std::vector<PackedPosition>& set) {
    // char rather than bool, because vector<bool> packs neighbours into one word and threads
    // writing there would race.
    std::vector<char> quiet(set.size(), 0);
    run_parallel(thread_count, set.size(), [&](int t, size_t begin, size_t end) {
        Position& pos = scratch[t].pos;
        for (size_t i = begin; i < end; i++) {
            unpack_position(set[i], pos);
            if (side_in_check(pos)) continue;
            SearchThread& st = search_threads[t];
            st.poll_countdown = 1 << 30;
            st.aborted = false;
            Move pv[MAX_PV];
            quiescence_search(pos, -VALUE_MATE, VALUE_MATE, 0, 0, pv, t);
            quiet[i] = pv[0] == MOVE_NONE;
        }
    });
    // Kept entries move forward in order, never past the one being read: flags 1, 0, 1 move the
    // third entry to the second place and return 1.
    size_t kept = 0;
    for (size_t i = 0; i < set.size(); i++)
        if (quiet[i]) set[kept++] = set[i];
    const long dropped = long(set.size() - kept);
    set.resize(kept);
    return dropped;
}

void tune_init() {
    init_board_tables();
    eval_init();
    // Resets every search thread, since the thread count of a later TuneSet is not known here.
    for (int t = 0; t < MAX_SEARCH_THREADS; t++) search_thread_reset(t);
}
