#pragma once
// Piece activity (mobility, outposts, files, seventh rank, queen tropism,
// pieces in the enemy half) and fixed-square patterns.
#include "eval/king_safety.h"
#include "eval/material.h"
#include "eval/pawns.h"

struct Position;

// Trapped and shut-in bishops, rooks blocked by their own king. Runs before
// the lazy cut-off, so it stays cheap: a few square tests.
void eval_patterns(const Position& pos, int& op, int& eg);

// With attackers, also finds the pieces bearing on each king for eval_king,
// for the sides whose king attack counts (use_king_attack and
// MAT_ENEMY_QUEEN_ATTACK); the other side's entry is left as it was.
void eval_pieces(const Position& pos, const MaterialEntry& material, const PawnEntry& pawns, int& op, int& eg,
                 KingAttackers* attackers = nullptr);
