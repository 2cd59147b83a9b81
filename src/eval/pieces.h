#pragma once
// Piece activity (mobility, outposts, files, seventh rank, queen tropism,
// pieces in the enemy half) and fixed-square patterns.
#include "eval/material.h"
#include "eval/pawns.h"

struct Position;

// Trapped and shut-in bishops, rooks blocked by their own king. Runs before
// the lazy cut-off, so it stays cheap: a few square tests.
void eval_patterns(const Position& pos, int& op, int& eg);

void eval_pieces(const Position& pos, const MaterialEntry& material, const PawnEntry& pawns, int& op,
                 int& eg);
