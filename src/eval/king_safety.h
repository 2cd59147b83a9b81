#pragma once
// Pawn shelter, pawn storm and piece attack around each king; opening only.
#include <cstdint>

#include "eval/cache.h"
#include "eval/material.h"

struct Position;

// A side's shelter and storm penalty follows from the pawns, its king's
// square and castling rights and whether the enemy has a queen; those change
// far less often than the pieces, so each thread keeps the penalties.
struct ShelterEntry {
    uint32_t lock;  // high half of the key, low bit set; 0 in an unused slot
    int32_t value;
};
using ShelterTable = HashCache<ShelterEntry>;
constexpr uint32_t SHELTER_TABLE_SIZE = 4096;
extern ShelterTable shelter_tables[EVAL_THREADS];

// With a thread number the shelter penalties come from that thread's table;
// with none (or an empty table) they are computed afresh. The table holds
// values, not inputs: clear it whenever the parameters change.
void eval_king(const Position& pos, const MaterialEntry& material, int& op, int& eg, int thread = -1);
