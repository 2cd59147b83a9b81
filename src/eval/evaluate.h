#pragma once
// Static evaluation in centipawns from the side to move's view.
#include "eval/material.h"
#include "eval/pawns.h"

struct Position;

// The evaluation never leaves this range, so it never looks like a mate.
constexpr int EVAL_BOUND = 29744;

// alpha and beta serve only the lazy cut-off; thread selects the caches.
int evaluate(const Position& pos, int alpha, int beta, int thread);

// Start-up step after the parameter file is read: the per-thread pawn and
// material caches. Later re-reads of the file do not resize them.
void eval_caches_init();
// Forgets every cached whole evaluation. Call it whenever the parameters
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
