// The bit-set tables against walks on the mailbox: every lookup must give
// what stepping along the lines gives.
#include <gtest/gtest.h>

#include "board/bitboard.h"
#include "board_test_support.h"

namespace {

class Bitboards : public ::testing::Test {
   protected:
    // GoogleTest runs this once, before the suite's first test, so the lookup tables are filled by
    // the time a test reads them.
    static void SetUpTestSuite() { init_board_for_tests(); }
};

// A fixed sequence of sparse and dense occupancies.
struct Occupancies {
    // The seed must not be zero: shifts and xors of zero give zero for ever. Each test starts its
    // own copy, so a failing board comes up again on the next run.
    uint64_t state = 0x2545F4914F6CDD1DULL;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Each AND halves the chance of a bit, so the boards hold about 8, 16 and 32 men in turn
    // (64/8, 64/4, 64/2).
    uint64_t pick(int i) {
        switch (i % 3) {
            case 0:
                return next() & next() & next();
            case 1:
                return next() & next();
            default:
                return next();
        }
    }
};

// Takes a mailbox square and a step list ended by 0. The blocker's own square is added before the
// break, as a slider attacks it; without slide each direction gives at most one step.
Bitboard walk(int s, const int* dirs, Bitboard occupied, bool slide) {
    Bitboard a = 0;
    for (const int* d = dirs; *d; d++)
        for (int t = s + *d; is_on_board(t); t += *d) {
            a |= square_bit(t);
            if (!slide || (occupied & square_bit(t))) break;
        }
    return a;
}

TEST_F(Bitboards, SliderLookupsMatchWalks) {
    Occupancies occ;
    for (int i = 0; i < 64; i++) {
        const int s = sq64_to_square[i];
        for (int n = 0; n < 300; n++) {
            const Bitboard o = occ.pick(n);
            ASSERT_EQ(rook_attack_bits(i, o), walk(s, rook_deltas, o, true)) << i << " " << o;
            ASSERT_EQ(bishop_attack_bits(i, o), walk(s, bishop_deltas, o, true)) << i << " " << o;
            for (int dir = 0; dir < 8; dir++) {
                const int d = queen_deltas[dir];
                int t = s + d;
                while (is_on_board(t) && !(o & square_bit(t))) t += d;
                // A ray that leaves the board without meeting a man must give -1.
                const int expected = is_on_board(t) ? square_to_sq64[t] : -1;
                ASSERT_EQ(first_on_ray(i, dir, o), expected) << i << " " << dir << " " << o;
            }
        }
        EXPECT_EQ(knight_attack_bits[i], walk(s, knight_deltas, 0, false)) << i;
        EXPECT_EQ(king_attack_bits[i], walk(s, king_deltas, 0, false)) << i;
    }
    for (int dir = 0; dir < 8; dir++) EXPECT_EQ(ray_index[queen_deltas[dir]], dir);
}

TEST_F(Bitboards, PawnAttacksMatchTheMailbox) {
    Occupancies occ;
    for (int n = 0; n < 200; n++) {
        const Bitboard pawns = occ.pick(n);
        for (int colour = WHITE; colour <= BLACK; colour++) {
            Bitboard expected = 0;
            for (int i = 0; i < 64; i++) {
                if (!(pawns & sq64_bit(i))) continue;
                const int s = sq64_to_square[i];
                // A capture square is one file either side of the push square; for an edge pawn
                // one of the two is off the board and drops out.
                for (int t : {s + pawn_push[colour] - 1, s + pawn_push[colour] + 1})
                    if (is_on_board(t)) expected |= square_bit(t);
            }
            ASSERT_EQ(pawn_attack_set(pawns, colour), expected) << colour << " " << pawns;
        }
    }
}

TEST_F(Bitboards, PopulationCount) {
    Occupancies occ;
    for (int n = 0; n < 1000; n++) {
        const Bitboard b = occ.pick(n);
        int count = 0;
        for (int i = 0; i < 64; i++) count += (b >> i) & 1;
        ASSERT_EQ(popcount64(b), count) << b;
        ASSERT_EQ(popcount64_portable(b), count) << b;
    }
    // The full set is checked by itself, since the random boards are very unlikely to reach it.
    EXPECT_EQ(popcount64(~Bitboard(0)), 64);
}

}  // namespace
