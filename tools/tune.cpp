// vormask-tools tune DATA...: fits the logistic scale K to the positions'
// results, then the chosen parameters by a coordinate search over the
// static (or quiescence) values, and writes a complete parameter file in
// the layout of "default". A held-back tenth of the data decides when to
// stop: the parameters of its lowest error are the ones written.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "eval/evaluate.h"
#include "eval/params.h"
#include "params/reader.h"
#include "params/writers.h"
#include "tools.h"
#include "tuning/labelled.h"
#include "tuning/tuner.h"

namespace {

struct TuneOptions {
    std::vector<std::string> data;
    std::string groups;
    std::string out = "vormask.cfg";
    std::string start;
    // 0 means that the number is taken from the machine.
    int threads = 0;
    int iterations = 100;
    int patience = 5;
    bool quiescence = false;
    bool filter = true;
    bool list = false;
};

int usage() {
    std::fprintf(stderr,
                 "usage: vormask-tools tune DATA... [--params GROUPS] [--threads N] [--iterations N]\n"
                 "       [--out FILE] [--start FILE] [--patience N] [--qsearch] [--no-filter] [--list]\n");
    return 2;
}

bool parse_options(int argc, char** argv, TuneOptions& o) {
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        auto number = [&](int lo, int hi, int& v) { return flag_value(argc, argv, i, lo, hi, v); };
        auto text = [&](std::string& v) { return flag_value(argc, argv, i, v); };
        // Stays true for the plain switches; only a flag with a bad or missing value, or an
        // unknown one, clears it.
        bool ok = true;
        if (a == "--params")
            ok = text(o.groups);
        else if (a == "--out")
            ok = text(o.out);
        else if (a == "--start")
            ok = text(o.start);
        else if (a == "--threads")
            ok = number(1, 16, o.threads);
        else if (a == "--iterations")
            ok = number(0, 100000, o.iterations);
        else if (a == "--patience")
            ok = number(1, 1000, o.patience);
        else if (a == "--qsearch")
            o.quiescence = true;
        else if (a == "--no-filter")
            o.filter = false;
        else if (a == "--list")
            o.list = true;
        else if (!a.empty() && a[0] != '-')
            o.data.push_back(a);
        else
            ok = false;
        if (!ok) return false;
    }
    // --list needs no data, since it ends before any file is read.
    return o.list || !o.data.empty();
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sets one key and rebuilds at once, for trying single steps. Where many keys are set together,
// the loops call set_key_value for each and eval_params_changed once at the end.
void set_and_rebuild(const TuneKey& key, int value) {
    set_key_value(param_keys[key.index], value);
    eval_params_changed();
}

int run_tune(int argc, char** argv) {
    TuneOptions o;
    if (!parse_options(argc, argv, o)) return usage();
    const auto start = std::chrono::steady_clock::now();

    tune_init();
    // Loaded before the keys are listed or clamped, so both work from the values of this file.
    if (!o.start.empty()) {
        if (!load_parameter_file(o.start.c_str())) return 1;
        eval_params_changed();
    }
    std::vector<TuneKey> keys;
    std::string error;
    if (!select_tune_keys(o.groups, keys, error)) {
        std::fprintf(stderr, "vormask-tools: %s\n", error.c_str());
        return 2;
    }
    if (o.list) {
        std::printf("%-40s %-14s %6s %6s %6s %4s\n", "key", "group", "value", "low", "high", "step");
        for (const TuneKey& k : keys)
            std::printf("%-40s %-14s %6d %6d %6d %4d\n", param_keys[k.index].key,
                        param_group_names[param_keys[k.index].group], key_value(param_keys[k.index]), k.lo,
                        k.hi, k.step);
        return 0;
    }

    // 1. Data.
    std::vector<PackedPosition> all;
    for (const std::string& path : o.data) {
        LabelledReadStats stats;
        if (!read_labelled_file(path.c_str(), all, stats)) {
            std::fprintf(stderr, "vormask-tools: cannot read %s\n", path.c_str());
            return 1;
        }
        std::printf("%s: %ld positions read, %ld bad lines skipped\n", path.c_str(), stats.read, stats.bad);
    }
    // hardware_concurrency may return 0 when it cannot tell, and the outer max makes that 1. A
    // machine with 24 threads gets 16.
    const int threads =
        o.threads > 0 ? o.threads : std::max(1, std::min(16, int(std::thread::hardware_concurrency())));
    TuneSet tuner(threads, o.quiescence ? VALUE_QUIESCENCE : VALUE_STATIC);
    if (o.filter) {
        // Removes the unquiet positions from all itself, so its size afterwards is the number
        // kept.
        const long dropped = tuner.keep_quiet(all);
        std::printf("%zu quiet positions kept, %ld with a check or a capture pending dropped\n", all.size(),
                    dropped);
    }
    // Blocks of consecutive positions, so that one game's positions mostly
    // fall on one side.
    std::vector<PackedPosition> train, held;
    // Each block has 64 positions and every tenth block is held back: indices 576 to 639, then
    // 1216 to 1279. With 576 positions or fewer nothing is held back and the run ends below.
    for (size_t i = 0; i < all.size(); i++) (i / 64 % 10 == 9 ? held : train).push_back(all[i]);
    all.clear();
    all.shrink_to_fit();
    if (train.empty() || held.empty()) {
        std::fprintf(stderr, "vormask-tools: too few positions to tune\n");
        return 1;
    }
    std::printf("%zu training and %zu held-back positions, %d threads, %s values\n", train.size(),
                held.size(), tuner.threads(), o.quiescence ? "quiescence" : "static");

    // 2. The scale, with the parameters as they start.
    for (TuneKey& k : keys) {
        const int v = key_value(param_keys[k.index]);
        if (v < k.lo || v > k.hi) set_key_value(param_keys[k.index], v < k.lo ? k.lo : k.hi);
    }
    eval_params_changed();
    std::vector<double> values, results;
    // values and results follow the order of train, so equal indices belong to the same position.
    tuner.values(train, values);
    for (const PackedPosition& p : train) results.push_back(packed_score(p));
    // Fitted once, on the training part, and then held fixed. Errors of different iterations can
    // be compared only under the same scale.
    const double k = fit_scale(values, results);
    double train_error = tuner.error(train, k);
    double held_error = tuner.error(held, k);
    std::printf("K = %.4f, training error %.6f, held-back error %.6f, %.1f s\n", k, train_error, held_error,
                seconds_since(start));
    std::fflush(stdout);

    // 3. Coordinate search: each key a step up or down while the training
    // error falls; a step that helps neither way is halved.
    std::vector<int> first(keys.size()), best(keys.size());
    for (size_t i = 0; i < keys.size(); i++) first[i] = best[i] = key_value(param_keys[keys[i].index]);
    // The way that last helped is tried first, which saves an evaluation of the whole training set
    // when a key keeps moving the same way.
    std::vector<int> direction(keys.size(), 1);
    std::vector<bool> active(keys.size(), true);
    // The starting parameters count as iteration 0. If no iteration beats them, or --iterations is
    // 0, they are the ones written.
    double best_held = held_error;
    int best_iteration = 0, worse = 0;
    for (int it = 1; it <= o.iterations; it++) {
        const auto it_start = std::chrono::steady_clock::now();
        // moving counts the keys that improved or had their step halved. At 0 another round would
        // repeat the same trials.
        int changed = 0, moving = 0;
        for (size_t i = 0; i < keys.size(); i++) {
            if (!active[i]) continue;
            TuneKey& key = keys[i];
            const int v = key_value(param_keys[key.index]);
            bool improved = false, inert = true;
            for (int d : {direction[i], -direction[i]}) {
                // A step is cut off at the range: 98 with a step of 8 and a high of 100 tries 100.
                // Once at 100 the way up gives w == v and is skipped.
                const int w = std::max(key.lo, std::min(key.hi, v + d * key.step));
                if (w == v) continue;
                set_and_rebuild(key, w);
                const double e = tuner.error(train, k);
                if (e != train_error) inert = false;
                // The first way that lowers the error is taken and the other is not tried. The new
                // value stays set, so the keys after it are measured against it.
                if (e < train_error) {
                    train_error = e;
                    direction[i] = d;
                    improved = true;
                    break;
                }
            }
            if (improved) {
                changed++;
                moving++;
                continue;
            }
            // Neither way helped, and the last trial is still set, so the old value has to be put
            // back before the next key.
            set_and_rebuild(key, v);
            // A key that moves no value at all (unused, or outside these
            // positions) is left alone from now on.
            if (inert) active[i] = false;
            // A step of 8 goes to 4, 2 and 1. At 1 the key no longer counts as moving, but while
            // active it is tried again each round, as changes to other keys can make it useful.
            if (key.step > 1) {
                key.step = std::max(1, key.step / 2);
                moving++;
            }
        }
        // Measured once a round and never used to choose a step, so it shows when the fit stops
        // carrying over to other positions.
        held_error = tuner.error(held, k);
        std::printf("iteration %d: training %.6f, held-back %.6f, %d keys changed, %.1f s (total %.1f s)\n",
                    it, train_error, held_error, changed, seconds_since(it_start), seconds_since(start));
        std::fflush(stdout);
        if (held_error < best_held) {
            best_held = held_error;
            best_iteration = it;
            worse = 0;
            // A copy of all keys, since the rounds that follow may move them away from this best
            // point.
            for (size_t i = 0; i < keys.size(); i++) best[i] = key_value(param_keys[keys[i].index]);
        } else if (++worse >= o.patience) {
            std::printf("held-back error no better for %d iterations: stopping\n", worse);
            break;
        }
        if (moving == 0) {
            std::printf("no key moves any more: stopping\n");
            break;
        }
    }

    // 4. The best parameters by the held-back error.
    for (size_t i = 0; i < keys.size(); i++) set_key_value(param_keys[keys[i].index], best[i]);
    eval_params_changed();
    std::printf("best held-back error %.6f after iteration %d; changed keys:\n", best_held, best_iteration);
    for (size_t i = 0; i < keys.size(); i++)
        if (best[i] != first[i])
            std::printf("  %-40s %6d -> %6d\n", param_keys[keys[i].index].key, first[i], best[i]);
    if (!write_parameter_file(o.out.c_str(), false)) return 1;
    std::printf("%s written, %.1f s\n", o.out.c_str(), seconds_since(start));
    return 0;
}

const ToolCommand tune_command("tune",
                               "DATA... [--params GROUPS] [--threads N] [--iterations N] [--out FILE]: "
                               "fit the evaluation to labelled positions",
                               run_tune);

}  // namespace
