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
