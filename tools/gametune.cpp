// vormask-tools gametune --state FILE ...: tunes parameter-file keys, search
// keys included, by games of the engine against itself (SPSA, see
// tuning/spsa.h). The state file is written after every step: the same
// command with only --state (and session options) goes on where a stopped
// run ended. Each step plays the two perturbed points against each other
// and, for the progress line's running Elo, the current point against the
// start; the games run here on --concurrency slots, or through --batch, a
// command that plays the step's batch lines elsewhere and prints their
// result lines.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "board/position.h"
#include "eval/params.h"
#include "params/reader.h"
#include "params/writers.h"
#include "platform/platform.h"
#include "tools.h"
#include "tuning/games.h"
#include "tuning/spsa.h"
#include "tuning/tuner.h"

namespace {

// The search keys the engine consults, and the one evaluation margin that
// only the search's cut-offs feel.
constexpr const char* DEFAULT_KEYS =
    "lazy_eval_margin,window_size,null_move_depth,verification_search_reduction,iid_depth,iid_reduction,"
    "razor_depth,razor_margin,history_pruning_depth,history_pruning_move_nb,easy_search_threshold";

// The command line as parsed. A new run copies steps, games, check settings, seed, rate, limit and
// openings into SpsaState through new_state, and after that only the state's copies count. The
// engine, concurrency, batch, work, out and stop-after settings are read from here in each
// session, resumed ones included.
struct Options {
    // Empty strings carry meaning: no start file takes the built-in values, no batch command plays
    // the games in this process, and run_gametune fills in an empty engine or work folder.
    std::string state, keys = DEFAULT_KEYS, start, openings, out = "vormask.cfg", engine, batch, work;
    std::string limit = "5+0.05", perturb;
    int steps = 100, games_per_step = 16, check_games = 2, check_window = 25;
    // Zero concurrency becomes the processor count, and zero stop_after sets no limit on the
    // session. The parser accepts neither zero from the user.
    int concurrency = 0, stop_after = 0, batch_games = 2;
    long seed = 1;
    // Zero asks new_state to derive the rate from the length of the run.
    double rate = 0;
};

int usage() {
    std::fprintf(
        stderr,
        "usage: vormask-tools gametune --state FILE [--openings FILE] [--params KEYS] [--start FILE]\n"
        "       [--steps N] [--games-per-step G] [--tc BASE+INC | --tc depth=D] [--seed S]\n"
        "       [--rate R] [--perturb KEY=C,...] [--check-games N] [--check-window N]\n"
        "       [--concurrency C] [--out FILE] [--engine PROG] [--stop-after N]\n"
        "       [--batch 'COMMAND {jobs}'] [--batch-games B] [--work DIR]\n");
    return 2;
}

// Fills o and checks ranges only; key names, the time limit and the perturbation list are checked
// later by new_state. The first bad option is named on stderr. The game counts must be even,
// because games are played in pairs.
bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        auto number = [&](long lo, long hi, long& v) { return flag_value(argc, argv, i, lo, hi, v); };
        auto integer = [&](int lo, int hi, int& v) { return flag_value(argc, argv, i, lo, hi, v); };
        auto text = [&](std::string& v) { return flag_value(argc, argv, i, v); };
        bool ok = true;
        if (a == "--state")
            ok = text(o.state);
        else if (a == "--params")
            ok = text(o.keys);
        else if (a == "--start")
            ok = text(o.start);
        else if (a == "--openings")
            ok = text(o.openings);
        else if (a == "--out")
            ok = text(o.out);
        else if (a == "--engine")
            ok = text(o.engine);
        else if (a == "--batch")
            ok = text(o.batch);
        else if (a == "--work")
            ok = text(o.work);
        else if (a == "--tc")
            ok = text(o.limit);
        else if (a == "--perturb")
            ok = text(o.perturb);
        else if (a == "--steps")
            ok = integer(1, 1000000, o.steps);
        else if (a == "--games-per-step")
            ok = integer(2, 100000, o.games_per_step) && o.games_per_step % 2 == 0;
        else if (a == "--check-games")
            ok = integer(0, 100000, o.check_games) && o.check_games % 2 == 0;
        else if (a == "--check-window")
            ok = integer(1, 1000000, o.check_window);
        else if (a == "--concurrency")
            ok = integer(1, 64, o.concurrency);
        else if (a == "--stop-after")
            ok = integer(1, 1000000, o.stop_after);
        else if (a == "--batch-games")
            ok = integer(1, 100000, o.batch_games);
        else if (a == "--seed")
            ok = number(0, 2000000000, o.seed);
        else if (a == "--rate") {
            // The order of the chain matters: text must succeed first, then strtod sets both the
            // rate and end, and only then is end looked at. Text such as 0.01x stops at the x and
            // is refused. Zero is refused too, since it stands for a derived rate.
            std::string r;
            char* end = nullptr;
            ok = text(r) && (o.rate = std::strtod(r.c_str(), &end), *end == '\0') && o.rate > 0 &&
                 o.rate < 1e6;
        } else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "vormask-tools: bad or incomplete option %s\n", a.c_str());
            return false;
        }
    }
    // Only --state is required here. A new run also needs --openings, but a resumed one has them
    // in its state, so new_state makes that check.
    return !o.state.empty();
}

// Runs f with standard output sent nowhere: the parameter reader and writer
// echo every line, which would bury the progress lines.
template <typename F>
void quietly(F f) {
    // Text already buffered must leave for the real output first, or it would be flushed into
    // /dev/null later.
    std::fflush(stdout);
#ifndef _WIN32
    // Keeps a second descriptor for the real output so that it can be put back. Descriptor 1
    // belongs to the whole process, so output from any other thread would vanish meanwhile;
    // run_gametune joins its checker thread before it writes files again.
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) dup2(null, 1);
    f();
    // Flushed while descriptor 1 still leads nowhere; otherwise the echo left in the buffer would
    // appear once the real output is back.
    std::fflush(stdout);
    if (saved >= 0) dup2(saved, 1), close(saved);
    if (null >= 0) close(null);
#else
    // No redirection on Windows, so the echo of the reader and writer is shown there.
    f();
#endif
}

// Lays the lines over the global params without clearing them first. Both callers reset params
// beforehand, so keys the text does not name keep their built-in values. Lines of 256 characters
// or more are passed over.
void apply_text(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    quietly([&] {
        while (std::getline(in, line))
            if (line.size() < 256) apply_parameter_line(line.c_str());
    });
}

// The complete file of the base with the keys at the given values.
bool write_point(const SpsaState& s, const std::vector<int>& values, const std::string& path) {
    // The order is built-in values, then the base text, then the tuned keys, each layer overriding
    // the one before. Starting from a reset keeps the values of the last point written out of this
    // one, since all points pass through the same global params.
    reset_eval_params(params);
    apply_text(s.base);
    // values runs parallel to s.keys: entry i belongs to key i.
    for (size_t i = 0; i < s.keys.size(); i++) set_key_value(param_keys[s.keys[i].index], values[i]);
    bool ok = false;
    quietly([&] { ok = write_parameter_file(path.c_str(), false); });
    return ok;
}

// A file that cannot be opened gives an empty string, the same as an empty file; new_state treats
// both as unreadable.
std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// A new run's state from the options.
bool new_state(const Options& o, SpsaState& s) {
    s = SpsaState();
    s.seed = uint64_t(o.seed);
    s.steps = o.steps;
    s.games_per_step = o.games_per_step;
    s.check_games = o.check_games;
    s.check_window = o.check_window;
    // Without --rate the rate shrinks as the total number of games grows: the default 100 steps of
    // 16 games give 50 / 1600 = 0.03125.
    s.rate = o.rate > 0 ? o.rate : 50.0 / (double(o.steps) * o.games_per_step);
    // A tenth of the planned steps, 10 for a run of 100. In SPSA this constant is added to the
    // step number in the gain's divisor and so damps the early steps.
    s.big_a = 0.1 * o.steps;
    s.limit = o.limit;
    // Parsed only to refuse a bad limit before a state exists. The state keeps the text, which
    // run_gametune parses again and run_batches copies into its job lines.
    GameLimit limit;
    if (!parse_game_limit(o.limit, limit)) {
        std::fprintf(stderr, "vormask-tools: --tc %s is neither BASE+INC nor depth=D\n", o.limit.c_str());
        return false;
    }
    if (o.openings.empty()) {
        std::fprintf(stderr, "vormask-tools: a new run needs --openings\n");
        return false;
    }
    s.openings = o.openings;
    // The starting values of the keys are read from params further down, so params must hold
    // exactly the built-in values or the start file laid over them by then.
    reset_eval_params(params);
    if (!o.start.empty()) {
        s.base = read_whole(o.start);
        if (s.base.empty() || s.base.size() > (1u << 20)) {
            std::fprintf(stderr, "vormask-tools: cannot read %s\n", o.start.c_str());
            return false;
        }
        apply_text(s.base);
    } else {
        // The built-in values, written as "default" writes them.
        const std::string path = o.state + ".base";
        // The writer works on a path, so the text goes through a temporary file beside the state
        // file and is read back into the base. From here on a run without a start file looks the
        // same as one with it.
        quietly([&] { write_parameter_file(path.c_str(), false); });
        s.base = read_whole(path);
        std::remove(path.c_str());
    }
    std::vector<TuneKey> chosen;
    std::string error;
    if (!select_tune_keys(o.keys, chosen, error)) {
        std::fprintf(stderr, "vormask-tools: %s\n", error.c_str());
        return false;
    }
    for (const TuneKey& t : chosen) {
        SpsaKey k;
        k.index = t.index;
        int lo = 0, hi = 0;
        // A key the engine does not consult is dropped with a note and is not an error. If that
        // empties the list, the check at the end refuses the run.
        if (!game_tune_bounds(t.index, lo, hi)) {
            std::printf("%s: not consulted by the engine, left out\n", param_keys[t.index].key);
            continue;
        }
        k.start = key_value(param_keys[t.index]);
        // Widens the bounds where needed so that the start lies inside: bounds 0 .. 100 with a
        // start of 120 become 0 .. 120.
        k.lo = std::min(lo, k.start), k.hi = std::max(hi, k.start);
        k.value = k.start;
        // The final perturbation is 8 % of the start value, at most an eighth of the range and at
        // least 0.6. A start of 200 in 0 .. 400 gives min(16, 50) = 16; a start of 2 in 0 .. 8
        // gives 0.16, raised to 0.6. Points are whole numbers, and value plus and minus 0.6 lie
        // 1.2 apart, too far for rounding to the nearest to merge them.
        k.c_end = std::max(0.6, std::min(0.08 * std::fabs(double(k.start)), (k.hi - k.lo) / 8.0));
        s.keys.push_back(k);
    }
    // Perturbations given by hand: KEY=C,...
    std::istringstream list(o.perturb);
    std::string item;
    // An empty --perturb yields no items, so the derived perturbations stand.
    while (std::getline(list, item, ',')) {
        const size_t eq = item.find('=');
        bool found = false;
        if (eq != std::string::npos)
            for (SpsaKey& k : s.keys)
                if (item.substr(0, eq) == param_keys[k.index].key) {
                    char* end = nullptr;
                    const double c = std::strtod(item.c_str() + eq + 1, &end);
                    // The whole rest of the item must be a number from 0.5 to 1e6. A refused
                    // number leaves found false just as an unknown key does, which is why the
                    // message below names both causes.
                    if (*end == '\0' && c >= 0.5 && c <= 1e6) k.c_end = c, found = true;
                }
        if (!found) {
            std::fprintf(stderr,
                         "vormask-tools: --perturb %s: no such tuned key or a perturbation below 0.5\n",
                         item.c_str());
            return false;
        }
    }
    if (s.keys.empty()) {
        std::fprintf(stderr, "vormask-tools: no key to tune\n");
        return false;
    }
    return true;
}

// The step's games through the batch command: one "games" line per batch in
// a jobs file, the command run with {jobs} replaced by its path, every
// result line of its output added up.
bool run_batches(const Options& o, const SpsaState& s, const std::string& jobs_path, const std::string& first,
                 const std::string& second, long first_game, long games, BatchResult& total) {
    // Full paths: the lines may run in another folder or on another machine.
    auto full = [](const std::string& path) {
        // The overload with an error code does not throw; on failure the path is used as it was
        // given.
        std::error_code error;
        const std::filesystem::path p = std::filesystem::absolute(path, error);
        return error ? path : p.string();
    };
    // This program by its own folder: argv[0] may be a bare name found on PATH.
    const std::string folder = program_folder();
    // Takes only the file name from tools_program_path and puts the program's own folder before
    // it. Without a known folder, the path is made absolute from the current one.
    const std::string tools = folder.empty()
                                  ? full(tools_program_path)
                                  : folder + std::filesystem::path(tools_program_path).filename().string();
    {
        // The enclosing block closes the stream, and so writes out its buffer, before the command
        // below opens the file.
        std::ofstream jobs(jobs_path, std::ios::trunc);
        // The last batch takes what is left: 16 games in batches of 5 give 5, 5, 5 and 1, starting
        // at first_game + 0, 5, 10 and 15, so no game number is given out twice.
        for (long g = 0; g < games; g += o.batch_games) {
            jobs << quoted(tools) << " games " << quoted(full(first)) << " " << quoted(full(second))
                 << " --openings " << quoted(full(s.openings)) << " --first " << first_game + g << " --games "
                 << std::min<long>(o.batch_games, games - g) << " --tc " << s.limit << " --engine "
                 << quoted(full(o.engine)) << "\n";
        }
        if (!jobs) return false;
    }
    std::string command = o.batch;
    // Only the first {jobs} is replaced, the 6 below being its length. A command without it gets
    // the path as a last argument, so both "parallel < {jobs}" and a script that takes a file name
    // work.
    const size_t at = command.find("{jobs}");
    if (at == std::string::npos)
        command += " " + quoted(jobs_path);
    else
        command.replace(at, 6, quoted(jobs_path));
#ifdef _WIN32
    std::FILE* pipe = _popen(command.c_str(), "r");
#else
    std::FILE* pipe = popen(command.c_str(), "r");
#endif
    if (!pipe) return false;
    total = BatchResult();
    char line[512];
    // Lines that are not result lines are ignored, so the command may print its own messages
    // between them. The results are added up, so the order in which batches finish does not
    // matter.
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        BatchResult r;
        if (parse_result_line(text, r)) total.add(r);
    }
#ifdef _WIN32
    _pclose(pipe);
#else
    pclose(pipe);
#endif
    // The number of games decides success: a batch that failed leaves too few, a repeated line too
    // many. The caller then stops before spsa_update, so the state file still holds the last
    // finished step and the same command plays this one again.
    if (total.games() != games) {
        std::fprintf(stderr, "vormask-tools: the batches of %s returned %ld of %ld games\n",
                     jobs_path.c_str(), total.games(), games);
        return false;
    }
    return true;
}

// Loads or creates the state, then for each step writes the points, plays the games, updates,
// saves the state and writes the current point. Returns 2 for bad options and 1 when a file or the
// games fail.
int run_gametune(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) return usage();
    if (o.engine.empty()) o.engine = program_folder() + "vormask";
    if (o.concurrency == 0) o.concurrency = std::max(1, processor_count());
    if (o.work.empty()) o.work = o.state + ".d";
    init_board_tables();

    SpsaState s;
    std::string error;
    // The mere presence of the state file decides between resuming and starting. When resuming,
    // options such as --params, --steps, --tc and --seed are parsed but not used, so changing them
    // takes a new state file.
    if (path_exists(o.state.c_str())) {
        if (!load_spsa_state(o.state, s, error)) {
            std::fprintf(stderr, "vormask-tools: %s\n", error.c_str());
            return 1;
        }
        std::printf("resuming %s after step %d of %d (the run's settings come from the state)\n",
                    o.state.c_str(), s.done, s.steps);
    } else {
        if (!new_state(o, s)) return 2;
        // Saved before any game is played, so a run stopped during its first step can be resumed
        // with the same settings.
        if (!save_spsa_state(o.state, s)) {
            std::fprintf(stderr, "vormask-tools: cannot write %s\n", o.state.c_str());
            return 1;
        }
        std::printf("new run %s: %zu keys, %d steps of %d games (+%d against the start), %s, rate %.4g\n",
                    o.state.c_str(), s.keys.size(), s.steps, s.games_per_step, s.check_games, s.limit.c_str(),
                    s.rate);
        for (const SpsaKey& k : s.keys)
            std::printf("  %-32s start %6d, bounds %g .. %g, perturbation %.3g down to %.3g\n",
                        param_keys[k.index].key, k.start, k.lo, k.hi, spsa_c(s, k, 1), k.c_end);
    }
    std::fflush(stdout);
    std::vector<std::string> openings;
    if (!read_openings(s.openings, openings, error)) {
        std::fprintf(stderr, "vormask-tools: %s\n", error.c_str());
        return 1;
    }
    // One opening serves a pair of games, hence the half. The defaults need 100 * (16 + 2) / 2 =
    // 900 openings. The first factor is widened to long before the product.
    const long needed = long(s.steps) * (s.games_per_step + s.check_games) / 2;
    if (needed > long(openings.size()))
        std::printf("note: %ld openings for %ld pairs of games: openings repeat\n", long(openings.size()),
                    needed);
    MatchSettings settings;
    settings.engine = o.engine;
    // The result is not tested here because new_state refused a bad limit before the state was
    // first saved.
    parse_game_limit(s.limit, settings.limit);
    std::error_code mkdir_error;
    // The error code only keeps this from throwing; the folder test that follows decides, and it
    // also passes for a folder that existed before.
    std::filesystem::create_directories(o.work, mkdir_error);
    if (!path_is_folder(o.work.c_str())) {
        std::fprintf(stderr, "vormask-tools: cannot make %s\n", o.work.c_str());
        return 1;
    }
    const std::string plus_path = o.work + "/plus.cfg", minus_path = o.work + "/minus.cfg";
    const std::string current_path = o.work + "/current.cfg", start_path = o.work + "/start.cfg";
    std::vector<int> start_values;
    for (const SpsaKey& k : s.keys) start_values.push_back(k.start);

    int played = 0;
    // The first test counts steps over the whole run, the second over this session only: a run of
    // 100 steps with 40 done and --stop-after 10 ends at step 50.
    while (s.done < s.steps && (o.stop_after == 0 || played < o.stop_after)) {
        const auto step_start = std::chrono::steady_clock::now();
        // Steps count from 1. Nothing in this loop raises s.done directly, so it relies on
        // spsa_update to move it on.
        const int k = s.done + 1;
        std::vector<int> plus, minus;
        spsa_points(s, k, plus, minus);
        // All four files are rewritten at each step, the unchanging start point too, so nothing
        // depends on what an earlier session left in the work folder.
        if (!write_point(s, plus, plus_path) || !write_point(s, minus, minus_path) ||
            !write_point(s, spsa_current(s), current_path) || !write_point(s, start_values, start_path)) {
            std::fprintf(stderr, "vormask-tools: cannot write the step's files in %s\n", o.work.c_str());
            return 1;
        }
        const long first = spsa_first_game(s, k);
        BatchResult pm, check;
        // In either branch the check games are numbered straight after the step's own: with 16
        // games from number 0, the check games are 16 and 17, so the two groups do not share game
        // numbers.
        if (!o.batch.empty()) {
            if (!run_batches(o, s, o.work + "/step.jobs", plus_path, minus_path, first, s.games_per_step,
                             pm) ||
                (s.check_games > 0 && !run_batches(o, s, o.work + "/check.jobs", current_path, start_path,
                                                   first + s.games_per_step, s.check_games, check)))
                return 1;
        } else {
            // Read before the checker thread starts; after that both threads only read these
            // strings.
            const std::string texts[4] = {read_whole(plus_path), read_whole(minus_path),
                                          read_whole(current_path), read_whole(start_path)};
            // Two copies, so that each batch can have its own concurrency: 8 slots become 7 for
            // the step and 1 for the check. A single slot is not lowered, as the step's games need
            // at least one.
            MatchSettings main = settings, side = settings;
            // The check games take one slot beside the step's games.
            main.concurrency = s.check_games > 0 && o.concurrency > 1 ? o.concurrency - 1 : o.concurrency;
            side.concurrency = 1;
            // Declared outside the if so that it outlives it; without check games it stays empty
            // and joinable is false.
            std::thread checker;
            if (s.check_games > 0)
                checker = std::thread([&] {
                    check = play_batch(side, texts[2], texts[3], openings, first + s.games_per_step,
                                       s.check_games, nullptr, nullptr);
                });
            // The step's games run on this thread while the checker writes only check. The join
            // must come before spsa_update, which reads both results.
            pm = play_batch(main, texts[0], texts[1], openings, first, s.games_per_step, nullptr, nullptr);
            if (checker.joinable()) checker.join();
        }
        spsa_update(s, k, pm, check);
        // The state goes to disk before the output file, so a stop after this point loses no
        // games. A stop earlier costs just the step in progress.
        if (!save_spsa_state(o.state, s)) {
            std::fprintf(stderr, "vormask-tools: cannot write %s\n", o.state.c_str());
            return 1;
        }
        // The output holds the complete base with the tuned keys at their current values, so it is
        // a usable parameter file after each step and not only at the end.
        if (!write_point(s, spsa_current(s), o.out)) {
            std::fprintf(stderr, "vormask-tools: cannot write %s\n", o.out.c_str());
            return 1;
        }
        played++;
        const auto window = spsa_window(s);
        const EloEstimate elo = elo_estimate(window[0], window[1], window[2]);
        std::string values;
        // Shows the values with a decimal, so drift smaller than one unit can be seen although the
        // files hold whole numbers.
        for (const SpsaKey& key : s.keys) {
            char one[96];
            std::snprintf(one, sizeof one, "%s%s %.1f", values.empty() ? "" : ", ", param_keys[key.index].key,
                          key.value);
            values += one;
        }
        // Adds the check games, stored as wins, draws and losses per entry, to the plus-minus
        // games for the total over the run and not just this session.
        const long games = s.totals.games() + [&] {
            long n = 0;
            for (const auto& c : s.checks) n += c[0] + c[1] + c[2];
            return n;
        }();
        std::printf(
            "step %d/%d, %ld games: %s; plus-minus +%ld =%ld -%ld; current vs start (last %d steps) "
            "+%ld =%ld -%ld, Elo %+.0f (%+.0f .. %+.0f); %.0f s\n",
            k, s.steps, games, values.c_str(), pm.wins, pm.draws, pm.losses, s.check_window, window[0],
            window[1], window[2], elo.elo, elo.low, elo.high,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - step_start).count());
        std::fflush(stdout);
    }
    // A session ended by --stop-after with steps left also returns 0 but does not print this line.
    if (s.done >= s.steps) std::printf("done: %s holds the last point\n", o.out.c_str());
    return 0;
}

const ToolCommand gametune_command("gametune",
                                   "--state FILE --openings FILE [--params KEYS] [--tc T] ...: tune keys "
                                   "by games (SPSA), resumable",
                                   run_gametune);

}  // namespace
