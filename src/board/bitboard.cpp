/*
 * Fills the constant bit tables behind the attack lookups: jump and king targets, rays, king
 * surroundings and the slider tables. init_bitboards drives it all: it builds the per-square sets
 * by walking the mailbox, then has init_magics cut each square a slice of a shared slider table,
 * and last reads the empty-board lines back through those slices. It reads sq64_to_square,
 * square_to_sq64, distance and approach_list, so the geometry tables have to be filled before it
 * runs.
 */
#include "board/bitboard.h"

Bitboard knight_attack_bits[64];
Bitboard king_attack_bits[64];
Bitboard ray_bits[8][64];
StepTable<int8_t> ray_index;
Bitboard king_zone_bits[64];
Bitboard knight_approach_bits[64];
SliderMagic rook_magic[64];
SliderMagic bishop_magic[64];
Bitboard bishop_line_bits[64];
Bitboard rook_line_bits[64];
bool cpu_has_popcount = false;

int popcount64_slow(Bitboard b) { return popcount64_portable(b); }

namespace {

// Multipliers that map every set of line stoppers of a square to a table
// slot without a harmful collision, found once by a random search. The
// board tests compare every lookup with the walk along the lines.
const Bitboard ROOK_MAGICS[64] = {
    0x1080004008801020ULL, 0x0840092002c03000ULL, 0x1900200010400900ULL, 0x0880100008000480ULL,
    0x4200100420080200ULL, 0x8100020100080400ULL, 0x0200040110886200ULL, 0x0200008040220411ULL,
    0x0404800084400220ULL, 0x0000401000402000ULL, 0x0086001081220440ULL, 0x0408800800100280ULL,
    0x000a001201040820ULL, 0x8848800200840080ULL, 0x4001000100040200ULL, 0x0442000102105084ULL,
    0x9080010020804100ULL, 0x0040404000201009ULL, 0x0000808010002009ULL, 0x2200090021d00100ULL,
    0x0008008008040080ULL, 0x0004004002010040ULL, 0x0011040008015042ULL, 0x00000a0001768104ULL,
    0x0000800080204009ULL, 0x2010004140002001ULL, 0x9800200280100080ULL, 0x1000100080080080ULL,
    0x0442000a00049020ULL, 0x2100040080020080ULL, 0x0800120400900148ULL, 0x0010040a00128541ULL,
    0x2800804000800030ULL, 0x1010002000400041ULL, 0x4000200011004100ULL, 0x0610008410800800ULL,
    0x0400802402800800ULL, 0xc100020080800400ULL, 0x0002000802000401ULL, 0x0182085882000401ULL,
    0x0220204000808000ULL, 0x2860100040024022ULL, 0x0001002004110040ULL, 0x99101042000a0020ULL,
    0x0004080004008080ULL, 0x0010040002008080ULL, 0x2012004881020004ULL, 0x8300842444820011ULL,
    0x0088403882010200ULL, 0x0820400080210100ULL, 0x0110910040a00300ULL, 0x0801100280080480ULL,
    0x0242009008200600ULL, 0x1002000489500200ULL, 0x0040800200010080ULL, 0x0091800041000080ULL,
    0x0000209300488001ULL, 0x04c1002414824001ULL, 0x020020000b001041ULL, 0x7000100004200901ULL,
    0x8002002004100802ULL, 0x30010002084c0007ULL, 0x0888221800813004ULL, 0x4000002840840112ULL,
};

const Bitboard BISHOP_MAGICS[64] = {
    0xa010041108003100ULL, 0x006082020a002900ULL, 0x6810010619200000ULL, 0x08281a0520000408ULL,
    0x0001104001000400ULL, 0x0018901008048400ULL, 0x00040a0210245280ULL, 0x000200210808a402ULL,
    0x9140048410821200ULL, 0x0800091010820041ULL, 0x20504804832202c0ULL, 0x0100091401081000ULL,
    0x8021011140000012ULL, 0x0810020804450400ULL, 0x208b0542109008a2ULL, 0x0080084a08040204ULL,
    0x0040e2a80811244cULL, 0x2505022008008108ULL, 0x0430220100420040ULL, 0x010a040420220040ULL,
    0x1105000290400000ULL, 0x0093001200822120ULL, 0x4000a62048043004ULL, 0x280120048a015004ULL,
    0x006090002a020814ULL, 0x44042000240800d0ULL, 0x01102800040a4400ULL, 0x1004080080220040ULL,
    0x0001001011004024ULL, 0x0010044000805040ULL, 0x0914041200820100ULL, 0x0004821012821480ULL,
    0x0024040500c05021ULL, 0x0088611002080200ULL, 0x0116080a00040020ULL, 0x4000020080080080ULL,
    0x2450450140840040ULL, 0x0000880201484100ULL, 0x0222020404020092ULL, 0x8081110600002e00ULL,
    0x2842101105000801ULL, 0x1100809008001025ULL, 0x00020202221c0400ULL, 0x0422014022009020ULL,
    0x0210046102100c00ULL, 0xc004008082029102ULL, 0x00aa461801101200ULL, 0x0404080080201108ULL,
    0x020542108c205002ULL, 0x0410544804100100ULL, 0x0040910841100000ULL, 0x0400200042021100ULL,
    0x00004204850400c0ULL, 0x0200100410a42102ULL, 0x1040020801210102ULL, 0x0805040410420000ULL,
    0x2884804130100200ULL, 0x800c262201242000ULL, 0x1058000194108800ULL, 0x0014221054420204ULL,
    0x0104000012a02200ULL, 0x0200881003300100ULL, 0x0140400202840100ULL, 0x0402020801010201ULL,
};

// One slot per subset of the mask: 2^12 at most for a rook, 2^9 for a bishop.
Bitboard rook_table[102400];
// Both sizes are sums of the slices init_magics hands out. For the rook, 4 corners of 4096 slots,
// 24 other edge squares of 2048 and 36 inner squares of 1024 make 102400.
Bitboard bishop_table[5248];

// What a slider on the mailbox square s reaches with the squares of
// occupied (sq64 bits) in the way.
Bitboard walk_attacks(int s, const int* dirs, Bitboard occupied) {
    // A stopper's square is added before the walk breaks off, so the first man of either colour
    // counts as reached. Callers mask out what they do not want.
    Bitboard a = 0;
    for (const int* d = dirs; *d; d++)
        for (int t = s + *d; is_on_board(t); t += *d) {
            a |= square_bit(t);
            if (occupied & square_bit(t)) break;
        }
    return a;
}

// The squares of the lines from s whose men matter: all but the last of
// each line, which ends the line anyway.
Bitboard stopper_mask(int s, const int* dirs) {
    // The test looks one step past t, which drops the last square of each line. A rook on a1 gets
    // a2..a7 and b1..g1, 12 squares. Where s is already at the edge, nothing is added.
    Bitboard m = 0;
    for (const int* d = dirs; *d; d++)
        for (int t = s + *d; is_on_board(t + *d); t += *d) m |= square_bit(t);
    return m;
}

// Gives each square 2^n slots, n being the number of squares in its mask, and fills them with the
// same index formula the lookups use. The shift keeps the top n bits of the product, so the index
// stays inside the slice: with 12 mask squares the shift is 52 and the index runs from 0 to 4095.
// Two subsets may share a slot if their attack sets are equal.
void init_magics(SliderMagic* magics, const Bitboard* multipliers, Bitboard* table, const int* dirs) {
    Bitboard* next = table;
    for (int i = 0; i < 64; i++) {
        const int s = sq64_to_square[i];
        SliderMagic& m = magics[i];
        m.mask = stopper_mask(s, dirs);
        m.magic = multipliers[i];
        m.shift = 64 - popcount64(m.mask);
        m.attacks = next;
        const Bitboard size = Bitboard(1) << popcount64(m.mask);
        // Every subset of the mask, by the carry-rippler enumeration.
        Bitboard subset = 0;
        // The empty subset comes first and also ends the loop when it returns, hence the test at
        // the bottom. With mask 10 (binary 1010) the subsets are 0, 2, 8, 10, and then 0 again.
        do {
            next[(subset * m.magic) >> m.shift] = walk_attacks(s, dirs, subset);
            subset = (subset - m.mask) & m.mask;
        } while (subset);
        next += size;
    }
}

}  // namespace

void init_bitboards() {
#if defined(__x86_64__) && defined(__GNUC__)
    // Set before init_magics, which already counts bits. While the flag is false, popcount64 gives
    // the same counts by the slower path.
    cpu_has_popcount = __builtin_cpu_supports("popcnt");
#endif
    // Index 0 is a real direction, so steps that are no direction need -1 to be told apart.
    for (int i = 0; i < 35; i++) ray_index.data[i] = -1;
    for (int dir = 0; dir < 8; dir++) ray_index[queen_deltas[dir]] = int8_t(dir);
    for (int i = 0; i < 64; i++) {
        const int s = sq64_to_square[i];
        knight_attack_bits[i] = king_attack_bits[i] = 0;
        // The board test has to come before square_bit: off the board square_to_sq64 is -1, which
        // is no valid shift count.
        for (const int* d = knight_deltas; *d; d++)
            if (is_on_board(s + *d)) knight_attack_bits[i] |= square_bit(s + *d);
        for (const int* d = king_deltas; *d; d++)
            if (is_on_board(s + *d)) king_attack_bits[i] |= square_bit(s + *d);
        // Directions 0 to 3 lead to lower bits and 4 to 7 to higher ones. first_on_ray depends on
        // this to pick the highest or the lowest man.
        for (int dir = 0; dir < 8; dir++) {
            ray_bits[dir][i] = 0;
            for (int t = s + queen_deltas[dir]; is_on_board(t); t += queen_deltas[dir])
                ray_bits[dir][i] |= square_bit(t);
        }
    }
    for (int k = 0; k < 64; k++) {
        const int king = sq64_to_square[k];
        king_zone_bits[k] = knight_approach_bits[k] = 0;
        for (int x = 0; x < 64; x++) {
            const int s = sq64_to_square[x];
            if (distance[king - s] <= 2) king_zone_bits[k] |= sq64_bit(x);
            // A list belongs to the difference king - s, whatever the squares, so a jump in it may
            // leave the board from this particular s and is tested again. At most two jumps are
            // listed, so a clear bit speaks for those alone.
            for (const int8_t* e = approach_list[0][king - s]; *e; e++)
                if (is_on_board(s + *e)) knight_approach_bits[k] |= sq64_bit(x);
        }
    }
    init_magics(rook_magic, ROOK_MAGICS, rook_table, rook_deltas);
    init_magics(bishop_magic, BISHOP_MAGICS, bishop_table, bishop_deltas);
    // This needs the finished slices. With no men the index is 0, the slot filled for the empty
    // subset. The result contains whatever the slider can reach with men in the way, which makes
    // it a valid first filter.
    for (int i = 0; i < 64; i++) {
        bishop_line_bits[i] = bishop_attack_bits(i, 0);
        rook_line_bits[i] = rook_attack_bits(i, 0);
    }
}
