/*
 * Turns match results into parameter changes, and keeps a run in a text file from which it can go
 * on. For a step k, spsa_points gives the two sets of values to play, and spsa_update, called with
 * the same k, shifts the point by their score. The sign vector is never stored: both calls derive
 * it from the seed, the step and the key's place in the state, so the order of the keys must stay
 * fixed during a run. Loading parses the same lines that spsa_state_text writes and hands over a
 * state only when the whole text has passed.
 */
#include "tuning/spsa.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "params/reader.h"
#include "tuning/tuner.h"

namespace {

// The loader compares the whole first line with this text, so changing it makes existing state
// files unreadable.
constexpr const char* STATE_HEADER = "vormask-gametune-state 1";
constexpr int MAX_STEPS = 1000000;
constexpr int MAX_GAMES_PER_STEP = 100000;

// The SplitMix64 mixing step. The addition comes first because the shifts and multiplications
// alone would map 0 to 0; every stage can be undone, so different inputs give different outputs.
uint64_t mix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Keys that nothing in the engine consults (or, for the table sizes, that
// change only the speed, and null_move_reduction, which the search
// overwrites): playing games over them measures only noise.
constexpr const char* NOT_CONSULTED[] = {
    "king_mobility_opening",
    "king_mobility_endgame",
    "protected_passed_pawn_bonus_opening",
    "protected_passed_pawn_bonus_endgame",
    "king_safety_margin",
    "king_attack_opening",
    "king_attack_opening_1",
    "bad_threshold",
    "trans_table_depth",
    "history_pruning_pv_depth",
    "history_pruning_threshold",
    "futility_pruning_margin",
    "futility_pruning_margin_1",
    "futility_pruning_margin_2",
    "futility_pruning_margin_3",
    "delta_pruning_margin",
    "quiescence_check_nb",
    "quiescence_check_depth",
    "null_move_reduction",
    "pawn_table_size",
    "material_table_size",
};

struct SearchBounds {
    const char* key;
    int lo, hi;
};
// Both ends are allowed values. A key of group 12 or above must have an entry here to be tunable,
// because game_tune_bounds does not fall back on the evaluation bounds for those groups.
constexpr SearchBounds SEARCH_BOUNDS[] = {
    {"short_search_depth", 0, 8},
    {"easy_search_threshold", 0, 2000},
    {"window_size", 1, 500},
    {"null_move_depth", 1, 10},
    {"verification_search_reduction", 1, 12},
    {"iid_depth", 2, 16},
    {"iid_reduction", 1, 8},
    {"razor_depth", 0, 10},
    {"razor_margin", 0, 2000},
    {"history_pruning_depth", 1, 16},
    {"history_pruning_move_nb", 0, 40},
};

// strtod also accepts words such as "nan" and "inf"; this test is what makes read_double turn them
// away.
bool finite_in(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

int key_index(const std::string& name) {
    for (int i = 0; i < PARAM_KEY_COUNT; i++)
        if (name == param_keys[i].key) return i;
    return -1;
}

// Takes the next word as a whole decimal number within lo and hi, both included. A word with
// trailing characters, such as "12x", fails because strtoll stops before its end. On failure v
// keeps its old value.
bool read_long(std::istringstream& in, long lo, long hi, long& v) {
    std::string word;
    if (!(in >> word) || word.empty() || word.size() > 19) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error would fail a good
    // number. Overflow is possible within 19 characters: nineteen nines exceed the largest 64-bit
    // value.
    errno = 0;
    const long long n = std::strtoll(word.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || n < lo || n > hi) return false;
    v = long(n);
    return true;
}

bool read_double(std::istringstream& in, double lo, double hi, double& v) {
    std::string word;
    if (!(in >> word) || word.empty() || word.size() > 40) return false;
    char* end = nullptr;
    v = std::strtod(word.c_str(), &end);
    return *end == '\0' && finite_in(v, lo, hi);
}

}  // namespace

// The tests run from exclusion to fallback: first type and the unconsulted names, then the search
// table, and last the evaluation tuner's bounds for groups below 12. lo and hi are written only
// when the result is true.
bool game_tune_bounds(int index, int& lo, int& hi) {
    if (index < 0 || index >= PARAM_KEY_COUNT) return false;
    const ParamKey& key = param_keys[index];
    if (key.type != PARAM_INT && key.type != PARAM_WEIGHT) return false;
    for (const char* name : NOT_CONSULTED)
        if (std::strcmp(name, key.key) == 0) return false;
    for (const SearchBounds& b : SEARCH_BOUNDS)
        if (std::strcmp(b.key, key.key) == 0) {
            lo = b.lo, hi = b.hi;
            return true;
        }
    // The remaining keys of the search groups have no bounds here: they are
    // flags or reals, or not consulted.
    if (key.group >= 12) return false;
    const TuneKey t = tune_key_for(index);
    lo = t.lo, hi = t.hi;
    return true;
}

double spsa_c(const SpsaState& s, const SpsaKey& key, int k) {
    return key.c_end * std::pow(double(s.steps) / double(std::max(1, k)), s.gamma);
}

// At the last step this comes to rate * c_end per point of net score. big_a damps the early steps:
// with 100 steps, alpha 0.602 and big_a 10, the first a_k is about 4 times the last, where a big_a
// of 0 would make it 16 times.
double spsa_gain(const SpsaState& s, const SpsaKey& key, int k) {
    const double a_k =
        s.rate * key.c_end * key.c_end * std::pow((s.big_a + s.steps) / (s.big_a + k), s.alpha);
    return a_k / spsa_c(s, key, k);
}

// The shift keeps step and key number in separate bits for key numbers below 2^20; without it,
// step 1 key 2 and step 2 key 1 would share a sign. The lowest bit of the mixed word decides.
int spsa_sign(uint64_t seed, int k, int i) {
    return mix64(mix64(seed) ^ (uint64_t(k) << 20) ^ uint64_t(i)) & 1 ? 1 : -1;
}

// Both points are clamped before rounding, so near a bound they are not symmetric: value 1 with a
// perturbation of 3 and bounds 0 to 20 gives 4 and 0. The vectors follow the order of s.keys.
void spsa_points(const SpsaState& s, int k, std::vector<int>& plus, std::vector<int>& minus) {
    plus.clear(), minus.clear();
    for (size_t i = 0; i < s.keys.size(); i++) {
        const SpsaKey& key = s.keys[i];
        const double d = spsa_c(s, key, k) * spsa_sign(s.seed, k, int(i));
        plus.push_back(int(std::lround(std::clamp(key.value + d, key.lo, key.hi))));
        minus.push_back(int(std::lround(std::clamp(key.value - d, key.lo, key.hi))));
    }
}

// Only this copy is rounded. The state keeps the fraction, so that moves much smaller than one
// unit can add up over many steps.
std::vector<int> spsa_current(const SpsaState& s) {
    std::vector<int> v;
    for (const SpsaKey& key : s.keys) v.push_back(int(std::lround(std::clamp(key.value, key.lo, key.hi))));
    return v;
}

// Must run once per step, in order and with the k given to spsa_points, since it derives the same
// signs again. A positive net moves each key towards its plus side: a gain of 0.04, a net of 5 and
// a sign of -1 change the value by -0.2. A level batch moves nothing.
void spsa_update(SpsaState& s, int k, const BatchResult& pm, const BatchResult& check) {
    const double net = double(pm.wins - pm.losses);
    for (size_t i = 0; i < s.keys.size(); i++) {
        SpsaKey& key = s.keys[i];
        // No step moves a key further than its perturbation: a lucky batch in
        // a short run must not throw it across its range.
        const double c = spsa_c(s, key, k);
        const double move = std::clamp(spsa_gain(s, key, k) * net * spsa_sign(s.seed, k, int(i)), -c, c);
        // The value must stay within its bounds here, because the loader refuses a state where it
        // does not.
        key.value = std::clamp(key.value + move, key.lo, key.hi);
    }
    s.totals.add(pm);
    // An entry is added even when no check games are played: the loader wants as many check lines
    // as finished steps.
    s.checks.push_back({check.wins, check.draws, check.losses});
    s.done = k;
}

// Numbers start at 0. With 16 games and 2 check games per step, step 3 begins at game 36.
long spsa_first_game(const SpsaState& s, int k) {
    return long(k - 1) * long(s.games_per_step + s.check_games);
}

std::array<long, 3> spsa_window(const SpsaState& s) {
    std::array<long, 3> sum{0, 0, 0};
    // The sizes are compared before subtracting because they are unsigned. With 40 steps and a
    // window of 25, the sum starts at entry 15.
    const size_t from =
        s.checks.size() > size_t(s.check_window) ? s.checks.size() - size_t(s.check_window) : 0;
    for (size_t i = from; i < s.checks.size(); i++)
        for (int j = 0; j < 3; j++) sum[j] += s.checks[i][j];
    return sum;
}

std::string spsa_state_text(const SpsaState& s) {
    std::ostringstream out;
    // Seventeen significant digits bring a double back exactly, so a resumed run goes on from the
    // same point.
    out.precision(17);
    out << STATE_HEADER << "\n";
    out << "seed " << s.seed << "\nsteps " << s.steps << "\ndone " << s.done << "\ngames-per-step "
        << s.games_per_step << "\ncheck-games " << s.check_games << "\ncheck-window " << s.check_window
        << "\nrate " << s.rate << "\nalpha " << s.alpha << "\ngamma " << s.gamma << "\nbig-a " << s.big_a
        << "\nlimit " << s.limit << "\nopenings " << s.openings << "\n";
    // Keys are written by name, not index, so a state still fits when the order of param_keys
    // changes. The order of the fields must match the reader's.
    for (const SpsaKey& k : s.keys)
        out << "key " << param_keys[k.index].key << " " << k.lo << " " << k.hi << " " << k.c_end << " "
            << k.value << " " << k.start << "\n";
    out << "totals " << format_result_line(s.totals) << "\n";
    for (const auto& c : s.checks) out << "check " << c[0] << " " << c[1] << " " << c[2] << "\n";
    // The base text goes last because the reader takes everything after the "base" line as it
    // stands, without parsing it.
    out << "base\n" << s.base;
    return out.str();
}

// Fills a local state and copies it to out at the very end, so a failed load leaves the caller's
// state as it was. Settings may come in any order before "base".
bool spsa_state_from_text(const std::string& text, SpsaState& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != STATE_HEADER) {
        error = "not a game tuner state (first line)";
        return false;
    }
    SpsaState s;
    s.keys.clear();
    // One flag for each setting that must be present, from seed to openings; the loop after
    // parsing looks for gaps.
    bool have[12] = {};
    int number = 1;
    while (std::getline(in, line)) {
        number++;
        auto fail = [&](const char* what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (line.size() > 4096) return fail("too long");
        if (line == "base") {
            // The rest is the start parameter file.
            std::ostringstream rest;
            rest << in.rdbuf();
            s.base = rest.str();
            if (s.base.size() > (1u << 20)) return fail("base file too long");
            break;
        }
        std::istringstream words(line);
        std::string name;
        words >> name;
        long v = 0;
        double d = 0;
        bool ok = true;
        if (name == "seed") {
            std::string w;
            // The seed uses the full unsigned 64-bit range, which read_long cannot hold. Only
            // digits are let through because strtoull would accept a minus sign.
            ok = bool(words >> w) && !w.empty() && w.size() <= 20 &&
                 w.find_first_not_of("0123456789") == std::string::npos;
            if (ok) s.seed = std::strtoull(w.c_str(), nullptr, 10);
            have[0] = true;
        } else if (name == "steps") {
            // Here and in the branches below, the field is set even when the value is bad; that
            // has no effect, since the line then fails and s is dropped.
            ok = read_long(words, 1, MAX_STEPS, v), s.steps = int(v), have[1] = true;
        } else if (name == "done") {
            ok = read_long(words, 0, MAX_STEPS, v), s.done = int(v), have[2] = true;
        } else if (name == "games-per-step") {
            ok = read_long(words, 2, MAX_GAMES_PER_STEP, v) && v % 2 == 0, s.games_per_step = int(v),
            have[3] = true;
        } else if (name == "check-games") {
            ok = read_long(words, 0, MAX_GAMES_PER_STEP, v) && v % 2 == 0, s.check_games = int(v),
            have[4] = true;
        } else if (name == "check-window") {
            ok = read_long(words, 1, MAX_STEPS, v), s.check_window = int(v), have[5] = true;
        } else if (name == "rate") {
            ok = read_double(words, 0, 1e6, d), s.rate = d, have[6] = true;
        } else if (name == "alpha") {
            ok = read_double(words, 0, 2, d), s.alpha = d, have[7] = true;
        } else if (name == "gamma") {
            ok = read_double(words, 0, 2, d), s.gamma = d, have[8] = true;
        } else if (name == "big-a") {
            ok = read_double(words, 0, 1e7, d), s.big_a = d, have[9] = true;
        } else if (name == "limit") {
            GameLimit limit;
            ok = bool(words >> s.limit) && parse_game_limit(s.limit, limit), have[10] = true;
        } else if (name == "openings") {
            // Takes the rest of the line rather than one word, so that a path with blanks
            // survives.
            const size_t at = line.find(' ');
            s.openings = at == std::string::npos ? "" : line.substr(at + 1);
            ok = !s.openings.empty(), have[11] = true;
        } else if (name == "key") {
            std::string key_name;
            SpsaKey k;
            int lo = 0, hi = 0;
            ok = bool(words >> key_name);
            k.index = ok ? key_index(key_name) : -1;
            if (k.index < 0 || !game_tune_bounds(k.index, lo, hi)) return fail("unknown or untunable key");
            // Two entries for one key would each carry their own sign and value for the same
            // parameter.
            for (const SpsaKey& other : s.keys)
                if (other.index == k.index) return fail("key given twice");
            long start = 0;
            // The lower limit of 0.01 for c_end keeps the division in spsa_gain away from zero.
            ok = read_double(words, -1e7, 1e7, k.lo) && read_double(words, -1e7, 1e7, k.hi) &&
                 read_double(words, 0.01, 1e7, k.c_end) && read_double(words, -1e7, 1e7, k.value) &&
                 read_long(words, -10000000, 10000000, start);
            k.start = int(start);
            if (ok && !(k.lo < k.hi && k.value >= k.lo && k.value <= k.hi))
                return fail("value outside its bounds");
            if (ok) s.keys.push_back(k);
        } else if (name == "totals") {
            ok = parse_result_line(line.substr(7), s.totals);
        } else if (name == "check") {
            std::array<long, 3> c{};
            for (long& x : c) ok = ok && read_long(words, 0, MAX_GAMES_PER_STEP, x);
            ok = ok && c[0] + c[1] + c[2] <= MAX_GAMES_PER_STEP;
            if (ok) s.checks.push_back(c);
        } else {
            return fail("unknown line");
        }
        std::string extra;
        // Words left over make a line bad. The openings and totals lines are exempt because they
        // are read from the line itself, which leaves their words unread in the stream.
        if (!ok || (name != "openings" && name != "totals" && (words >> extra))) return fail("bad value");
    }
    for (bool h : have)
        if (!h) {
            error = "a setting is missing";
            return false;
        }
    if (s.keys.empty()) {
        error = "no key";
        return false;
    }
    if (s.done > s.steps || s.checks.size() != size_t(s.done)) {
        error = "step count and results disagree";
        return false;
    }
    if (s.base.empty()) {
        error = "no base parameter file";
        return false;
    }
    out = s;
    return true;
}

bool save_spsa_state(const std::string& path, const SpsaState& s) {
    const std::string temporary = path + ".new";
    {
        // The inner block closes the file before the rename. Flushing before the test brings out
        // write errors, such as a full disk, that buffering would hide; the old state is then
        // still in place.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << spsa_state_text(s);
        out.flush();
        if (!out) return false;
    }
#ifdef _WIN32
    std::remove(path.c_str());  // Windows' rename does not replace
#endif
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool load_spsa_state(const std::string& path, SpsaState& s, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().size() > (8u << 20)) {
        error = path + " is too large for a state file";
        return false;
    }
    if (!spsa_state_from_text(text.str(), s, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
