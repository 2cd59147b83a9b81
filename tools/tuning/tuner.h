#pragma once
// Fitting the evaluation to game results: the expected score of a value is
// 1 / (1 + 10^(-K * value / 400)); K is fitted first, then the parameters
// are changed to lower the mean squared difference between the results and
// the expected scores of the positions' values.
#include <string>
#include <vector>

#include "params/reader.h"
#include "tuning/labelled.h"

double expected_score(double value, double k);

// Mean of (result - expected_score(value, k))^2.
double scale_error(const std::vector<double>& values, const std::vector<double>& results, double k);

// The K in [0.01, 10] with the least scale_error (a scan, then a golden
// section search).
double fit_scale(const std::vector<double>& values, const std::vector<double>& results);

// One key the tuner may change, in file units (percent for weights), and
// the bounds it keeps the key within: the key's random range widened to at
// least the key's size on either side (and 10 at least), never below 0 for
// a key that cannot be negative.
struct TuneKey {
    int index;  // into param_keys
    int lo, hi;
    int step;
};

TuneKey tune_key_for(int index);
int key_value(const ParamKey& key);  // file units
void set_key_value(const ParamKey& key, int value);

// Keys named by a comma-separated list of group names (as in the file's
// comment lines, with '_' for a blank) and single keys; "eval" or an empty
// list names every evaluation group. Only integer and weight keys are
// tuned. Returns false and names the bad word in error.
bool select_tune_keys(const std::string& list, std::vector<TuneKey>& keys, std::string& error);

// How a position's value is taken.
enum TuneValue { VALUE_STATIC, VALUE_QUIESCENCE };

// Values of positions under the current parameters, on up to 16 threads
// (each uses its own evaluation caches). Call eval_params_changed() after
// changing a parameter and before the next pass.
class TuneSet {
   public:
    TuneSet(int threads, TuneValue how);
    ~TuneSet();

    // White's view.
    void values(const std::vector<PackedPosition>& set, std::vector<double>& out);
    double error(const std::vector<PackedPosition>& set, double k);
    // Keeps only positions with no check and an empty quiescence line (the
    // static value stands); returns how many were dropped.
    long keep_quiet(std::vector<PackedPosition>& set);

    int threads() const { return thread_count; }

   private:
    int thread_count;
    TuneValue how;
    struct Scratch;
    Scratch* scratch;
};

// Sets up the tables and caches the tuner's evaluations need (start-up's
// steps, without the parameter file).
void tune_init();
