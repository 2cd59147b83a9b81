#pragma once
// Small endings that the material balance misjudges: lowers the scale of a
// side that cannot win, both scales for a recognised draw.
#include <cstdint>

#include "eval/material.h"
#include "eval/pawns.h"

struct Position;

void apply_draw_rules(const Position& pos, const MaterialEntry& material, const PawnEntry& pawns,
                      int scale[2]);
