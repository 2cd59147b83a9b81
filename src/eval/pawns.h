#pragma once
// Pawn structure, cached per search thread by the position's pawn key.
#include <cstdint>

#include "eval/material.h"

struct Position;

// 16 bytes, so that a probe hit is one small copy.
struct PawnEntry {
    uint32_t lock;    // high half of the pawn key; 0 in an unused slot
    int16_t opening;  // White minus Black, already weighted
    int16_t endgame;
    uint8_t second_rank[2];         // bit 0: a pawn still on its own second rank
    uint8_t passed_files[2];        // bit (column - 4) per file with a passed pawn
    uint8_t single_file_square[2];  // relative row * 16 + column, or 0
};

// Indexed by the low half of the pawn key. Built by eval_init from
// use_pawn_table and pawn_table_size.
using PawnTable = HashCache<PawnEntry>;
extern PawnTable pawn_tables[EVAL_THREADS];

PawnEntry pawn_probe(const Position& pos, int thread);
PawnEntry pawn_compute(const Position& pos);  // every field but lock
