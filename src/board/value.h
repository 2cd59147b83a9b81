#pragma once
// The value scale shared by the evaluation, the searches, the table and the
// bitbases: centipawns from the side to move's view.

// Being mated at height h scores h - VALUE_MATE, mating scores VALUE_MATE - h.
constexpr int VALUE_MATE = 30000;
constexpr int VALUE_MATE_BOUND = 29744;  // beyond: mate scores; the evaluation stays within
constexpr int VALUE_WIN_BOUND = 3000;    // between this and the mate bound: distance-adjusted wins
constexpr int VALUE_NONE = -32767;       // no value found yet
constexpr int VALUE_INFINITE = 30000;    // window bound

constexpr int mated_in(int height) { return height - VALUE_MATE; }
constexpr int mate_in(int height) { return VALUE_MATE - height; }
