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

struct PawnTable {
    PawnEntry* entries;  // null: computed on every probe
    uint32_t size;
    uint32_t mask;
};

extern PawnTable pawn_tables[EVAL_THREADS];

// Start-up only: the switch and size are taken from the parameters once.
void pawn_table_init();
PawnEntry pawn_probe(const Position& pos, int thread);
PawnEntry pawn_compute(const Position& pos);  // every field but lock
