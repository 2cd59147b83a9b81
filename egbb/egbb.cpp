// The two exports of the bitbase library. load_egbb_5men maps the table
// files (again at every call, so a new cache size takes effect); afterwards
// probes read the mappings and share a cache of decoded five-man blocks
// that they fill without a lock, so any number of threads may probe at once.

#include <cstdint>

#define EGBB_PROVIDE_EXPORTS
#include "egbb.h"
#include "five.h"
#include "pack.h"
#include "tables.h"

using namespace egbb;

namespace {

// Probe piece numbers: 2..6 White's queen, rook, bishop, knight, pawn; 8..12 Black's.
bool man_of_number(int number, uint8_t& type, uint8_t& colour) {
    static const uint8_t TYPES[5] = {QUEEN, ROOK, BISHOP, KNIGHT, PAWN};
    if (number >= 2 && number <= 6) {
        type = TYPES[number - 2];
        colour = WHITE;
        return true;
    }
    if (number >= 8 && number <= 12) {
        type = TYPES[number - 8];
        colour = BLACK;
        return true;
    }
    return false;
}

}  // namespace

// mode is accepted for the caller's sake; every mode loads the same way.
int EGBB_CALL load_egbb_5men(const char* path, int cache_bytes, int mode) {
    (void)mode;
    tables_release_all();
    five_release_all();
    if (!path || cache_bytes <= 0) return 0;
    // Half for decoded five-man blocks, half for what the tables copy, so
    // that together they keep within cache_bytes.
    size_t blocks = size_t(cache_bytes) / 2, copies = size_t(cache_bytes) - blocks;
    pack_cache_configure(blocks);
    size_t used = tables_load_all(path, copies);
    used = five_load_all(path, copies, used);
    return used > 0 ? 1 : 0;
}

int EGBB_CALL probe_egbb_5men(int side, int white_king, int black_king, int piece1, int square1, int piece2,
                              int square2, int piece3, int square3) {
    if (side < 0 || side > 1 || white_king < 0 || white_king > 63 || black_king < 0 || black_king > 63)
        return PROBE_UNKNOWN;
    EgPosition pos;
    pos.count = 2;
    pos.side = side;
    pos.type[0] = pos.type[1] = KING;
    pos.colour[0] = WHITE, pos.colour[1] = BLACK;
    pos.square[0] = uint8_t(white_king), pos.square[1] = uint8_t(black_king);
    const int pieces[3] = {piece1, piece2, piece3};
    const int squares[3] = {square1, square2, square3};
    for (int i = 0; i < 3; i++) {
        if (pieces[i] == 0) continue;  // an empty slot
        uint8_t type, colour;
        if (!man_of_number(pieces[i], type, colour) || squares[i] < 0 || squares[i] > 63)
            return PROBE_UNKNOWN;
        pos.type[pos.count] = type;
        pos.colour[pos.count] = colour;
        pos.square[pos.count] = uint8_t(squares[i]);
        pos.count++;
    }
    if (pos.count < MAX_MEN) return code_to_score(probe_code(pos));
    int wdl, distance;
    if (!five_probe(pos, wdl, distance)) return PROBE_UNKNOWN;
    return five_score(wdl, distance, five_progress(pos));
}
