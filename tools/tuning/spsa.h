#pragma once
// The game tuner's optimiser: simultaneous perturbation stochastic
// approximation over parameter-file keys. Each step plays the current point
// moved by +c and by -c along a random sign vector against each other, and
// moves the point along that vector by the score difference. Everything a
// run needs to go on lives in SpsaState, which is written after every step.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tuning/games.h"

struct SpsaKey {
    int index = 0;  // into param_keys
    double lo = 0, hi = 0;
    double c_end = 1;  // perturbation at the last step, file units
    double value = 0;  // the current point
    int start = 0;
};

struct SpsaState {
    uint64_t seed = 1;
    int steps = 100;  // planned; the gain sequences depend on it
    int done = 0;     // steps finished
    int games_per_step = 16;
    int check_games = 2;    // the current point against the start, per step
    int check_window = 25;  // steps the running estimate looks back
    double rate = 0;        // learning rate at the last step
    double alpha = 0.602, gamma = 0.101;
    double big_a = 10;     // stability constant of the step size
    std::string limit;     // game limit text ("5+0.05", "depth=6")
    std::string openings;  // opening file
    std::vector<SpsaKey> keys;
    BatchResult totals;                       // plus against minus, all steps
    std::vector<std::array<long, 3>> checks;  // per step: W D L of current vs start
    std::string base;                         // the start parameter file, whole
};

// Perturbation and gain at step k (1-based), per key.
double spsa_c(const SpsaState& s, const SpsaKey& key, int k);
double spsa_gain(const SpsaState& s, const SpsaKey& key, int k);  // a_k / c_k
// +1 or -1 for key i at step k, the same on every run with the same seed.
int spsa_sign(uint64_t seed, int k, int i);
// The two points of step k, rounded to whole values within the bounds.
void spsa_points(const SpsaState& s, int k, std::vector<int>& plus, std::vector<int>& minus);
// The current point, rounded.
std::vector<int> spsa_current(const SpsaState& s);
// Moves the point after step k by plus's net score (wins - losses), each
// key by at most its perturbation, and records the step's results.
void spsa_update(SpsaState& s, int k, const BatchResult& plus_vs_minus, const BatchResult& check);
// The game number of the first game of step k: the openings of a run are
// used in order, each once.
long spsa_first_game(const SpsaState& s, int k);
// W D L of the current point against the start over the window.
std::array<long, 3> spsa_window(const SpsaState& s);

// Text form of the state; load checks every field (bounds, counts, keys
// known and tunable) and fails with a message on anything else.
std::string spsa_state_text(const SpsaState& s);
bool spsa_state_from_text(const std::string& text, SpsaState& s, std::string& error);
// Written to a temporary file and renamed, so that a stop mid-write leaves
// the last state whole.
bool save_spsa_state(const std::string& path, const SpsaState& s);
bool load_spsa_state(const std::string& path, SpsaState& s, std::string& error);

// The bounds the game tuner keeps a key within: for the search keys the
// values the search handles sensibly (a depth of 0, a reduction of 0 or an
// empty window would break its rules), for the evaluation keys the
// evaluation tuner's bounds. False for a key the engine does not consult.
bool game_tune_bounds(int index, int& lo, int& hi);
