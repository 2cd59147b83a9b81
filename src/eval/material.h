#pragma once
// Material: everything the evaluation derives from the counts of men alone,
// cached per search thread by the position's material key.
#include <cstdint>

#include "eval/cache.h"

struct Position;

// MaterialEntry::flags
constexpr uint8_t MAT_RECOGNIZABLE = 1;   // the search may recognise a draw here
constexpr uint8_t MAT_BISHOP_ENDING = 2;  // one bishop each, no other piece

// MaterialEntry::side_flags[colour]
constexpr uint8_t MAT_PAWNS_BISHOPS = 1;
constexpr uint8_t MAT_ONE_BISHOP_VS_PIECES = 2;
constexpr uint8_t MAT_KNIGHT_PAWN_VS_PIECES = 4;
constexpr uint8_t MAT_ENEMY_QUEEN_ATTACK = 8;  // enemy has a queen and one more piece

// Recognised material configurations (White's men first).
enum Recognizer : uint8_t {
    REC_NONE = 0,
    REC_KK = 1,
    REC_KBK = 2,
    REC_KKB = 3,
    REC_KNK = 4,
    REC_KKN = 5,
    REC_KPK = 6,
    REC_KKP = 7,
    REC_KQKQ = 8,
    REC_KQKP = 9,
    REC_KPKQ = 10,
    REC_KRKR = 11,
    REC_KRKP = 12,
    REC_KPKR = 13,
    REC_KBKB = 14,
    REC_KBKP = 15,
    REC_KPKB = 16,
    REC_KBPK = 17,
    REC_KKBP = 18,
    REC_KNKN = 19,
    REC_KNKP = 20,
    REC_KPKN = 21,
    REC_KNPK = 22,
    REC_KKNP = 23,
    REC_KRPKR = 24,
    REC_KRKRP = 25,
    REC_KBPKB = 26,
    REC_KBKBP = 27,
};

// 16 bytes, so that a probe hit is one small copy.
struct MaterialEntry {
    uint32_t lock;  // high half of the material key; 0 in an unused slot
    uint8_t recognizer;
    uint8_t flags;
    uint8_t side_flags[2];  // White first
    uint8_t scale[2];       // 0..16, applied to the side that is ahead
    int16_t phase;          // 0 with every piece on, 268 with none
    int16_t opening;        // White minus Black, already weighted
    int16_t endgame;
};

// Weighted score stored in a 16-bit field: x * weight / 256 truncated toward
// zero, saturated so that extreme parameter values never wrap round to the
// other side's advantage.
inline int16_t weighted_score16(int x, int weight) {
    const int64_t v = int64_t(x) * weight / 256;
    return int16_t(v > 32767 ? 32767 : v < -32767 ? -32767 : v);
}

// Indexed by the low half of the material key. Built by eval_init from
// use_material_table and material_table_size.
using MaterialTable = HashCache<MaterialEntry>;
extern MaterialTable material_tables[EVAL_THREADS];

MaterialEntry material_probe(const Position& pos, int thread);
MaterialEntry material_compute(const Position& pos);  // every field but lock
