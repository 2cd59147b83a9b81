#pragma once
// Pawn shelter, pawn storm and piece attack around each king; opening only.
#include "eval/material.h"

struct Position;

void eval_king(const Position& pos, const MaterialEntry& material, int& op, int& eg);
