#pragma once
// Pawn shelter, pawn storm and piece attack around each king; opening only.
#include <cstdint>

#include "board/bitboard.h"
#include "eval/cache.h"
#include "eval/material.h"

struct Position;

// The enemy pieces bearing on the squares around each side's king (indexed
// by the king's colour): their king-attack weights summed, and their number.
// eval_pieces finds them on its way, as it holds every piece's reach then;
// eval_king scores them.
struct KingAttackers {
    int weight[2];
    int count[2];
};

// Does a slider of approach type `type` (1 to 3) on sq64 `xs` with the
// attack set `reach` bear on the zone around the king on `king` (mailbox,
// sq64 `ks`)? Only along the lines of its approach list, up to the first
// man; a reach that misses the zone is answered without the list. A knight
// counts where knight_approach_bits says so.
inline bool slider_reaches_king_zone(int type, int xs, int king, int ks, Bitboard reach) {
    const Bitboard near = reach & king_zone_bits[ks];
    if (!near) return false;
    for (const int8_t* list = approach_list[type][king - sq64_to_square[xs]]; *list != 0; list++)
        if (near & ray_bits[ray_index[line_step[*list]]][xs]) return true;
    return false;
}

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
// with -1 (or an empty table) they are computed afresh. The table holds
// values, not inputs: clear it whenever the parameters change. The attack on
// each king is the one eval_pieces found for the same position.
void eval_king(const Position& pos, const MaterialEntry& material, int& op, int& eg, int thread,
               const KingAttackers& attackers);
