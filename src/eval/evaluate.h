#pragma once
// Static evaluation in centipawns from the side to move's view.
#include "board/value.h"
#include "eval/material.h"
#include "eval/pawns.h"

struct Position;

// The evaluation never leaves this range, so it never looks like a mate.
constexpr int EVAL_BOUND = VALUE_MATE_BOUND;

// alpha and beta serve only the lazy cut-off; thread selects the caches.
int evaluate(const Position& pos, int alpha, int beta, int thread);

// Builds everything the evaluation derives from the parameters: the tables
// of eval/pst.h (the board's piece-square table among them) and the
// per-thread pawn, material and evaluation caches, allocated anew and
// empty. Needs the board tables. The engine calls it once, after reading the
// parameter file (a later re-read does not rebuild anything); a tuner calls
// it again after each change. No search may run meanwhile, and positions
// set up before a change must be set up again for their piece-square sums.
void eval_init();
// Forgets every cached whole evaluation and king shelter. Call it whenever the parameters
// change (the whole-evaluation cache holds values, not inputs); no search
// may be running.
void eval_cache_clear();
// For tools that change the parameters in place (the tuner): rebuilds the
// tables derived from them and forgets every cached pawn, material and
// whole evaluation. Positions set up before keep their old piece-square
// sums: set them up again. No search may be running.
void eval_params_changed();

// Passed pawns: per-colour opening and endgame sums, before their weight.
void eval_passers(const Position& pos, const PawnEntry& pawns, int po[2], int pe[2]);

// One evaluation taken apart, White's view, for explaining a value.
enum EvalTerm {
    TERM_MATERIAL,
    TERM_PIECE_SQUARE,
    TERM_PAWNS,
    TERM_TEMPO,
    TERM_PATTERNS,
    TERM_PASSERS,
    TERM_PIECES,
    TERM_KING,
    TERM_COUNT
};

struct EvalTrace {
    int opening[TERM_COUNT];
    int endgame[TERM_COUNT];
    int phase;
    int scale[2];  // after the draw rules and the bishop ending
    bool drawn;    // both scales 0: returned 0 at once
    bool lazy;     // returned by the lazy cut-off
    int blended;   // White's view before scaling
    int value;     // what evaluate returns (side to move's view)
};

// The same computation as evaluate, recording each term on the way.
int evaluate_traced(const Position& pos, int alpha, int beta, int thread, EvalTrace& trace);
