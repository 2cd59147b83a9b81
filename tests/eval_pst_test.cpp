// Piece-square, mobility, king-attack and pawn-rank tables built from the
// parameters.
#include <gtest/gtest.h>

#include "board/position.h"
#include "eval/params.h"
#include "eval/pst.h"

namespace {

// One expected table entry. Squares count from a1 = 0 along the ranks to h8 = 63, so e4 is 3 * 8 +
// 4 = 28.
struct PstCase {
    int kind12;
    int sq64;
    int opening, endgame;
};

// The parameters and tables are globals shared by the tests. SetUp resets only the parameters, so
// a test must call pst_init() itself once its parameters are set. TearDown also rebuilds, or the
// next test could read tables made from changed weights.
class Pst : public ::testing::Test {
   protected:
    void SetUp() override {
        init_board_tables();
        reset_eval_params(params);
    }
    void TearDown() override {
        reset_eval_params(params);
        pst_init();
    }
    static const PstEntry& at(int kind, int sq64) { return piece_square_table.entry[kind][sq64]; }
};

TEST_F(Pst, StartValues) {
    pst_init();
    const PstCase cases[] = {
        {KIND_WHITE_KNIGHT, 56, -135, -40},  // a8: trapped
        {KIND_WHITE_KNIGHT, 28, 15, 10},     // e4
        {KIND_WHITE_KNIGHT, 0, -50, -40},    // a1
        {KIND_WHITE_KING, 6, 50, -48},       // g1
        {KIND_WHITE_BISHOP, 0, -18, -18},    // a1
        {KIND_WHITE_PAWN, 8, -15, 0},        // a2
        {KIND_WHITE_PAWN, 49, -5, 0},        // b7
        {KIND_WHITE_PAWN, 18, 0, 0},         // c3
        {KIND_WHITE_PAWN, 29, 0, 0},         // f4
        {KIND_WHITE_PAWN, 11, 5, 0},         // d2
        {KIND_WHITE_PAWN, 52, 5, 0},         // e7
        {KIND_BLACK_PAWN, 48, 15, 0},        // a7
        {KIND_BLACK_KNIGHT, 0, 135, 40},     // a1 mirrors the white a8
    };
    for (const PstCase& c : cases) {
        EXPECT_EQ(at(c.kind12, c.sq64).opening, c.opening) << c.kind12 << " " << c.sq64;
        EXPECT_EQ(at(c.kind12, c.sq64).endgame, c.endgame) << c.kind12 << " " << c.sq64;
    }
    // Even kinds are White's and the next odd kind is the same piece for Black. sq ^ 56 flips the
    // rank and keeps the file (0, a1, becomes 56, a8), and the sign turns because scores are from
    // White's view.
    for (int kind = 0; kind < 12; kind += 2)
        for (int sq = 0; sq < 64; sq++) {
            EXPECT_EQ(at(kind + 1, sq).opening, -at(kind, sq ^ 56).opening);
            EXPECT_EQ(at(kind + 1, sq).endgame, -at(kind, sq ^ 56).endgame);
        }
}

TEST_F(Pst, WeightsScaleTheirOwnBlocks) {
    params.pawn_structure_weight = 128;
    params.king_safety_weight = 128;
    pst_init();
    EXPECT_EQ(at(KIND_WHITE_PAWN, 8).opening, -7);  // -15 / 2, truncated toward zero
    EXPECT_EQ(at(KIND_WHITE_KNIGHT, 56).opening, -135);
    EXPECT_EQ(at(KIND_WHITE_KING, 6).opening, 25);
    EXPECT_EQ(at(KIND_WHITE_KING, 6).endgame, -48);
    // The pawn's opening value stays at -7 while the structure weight is also 128, so the two
    // weights do not multiply. The knight and the king's endgame value do follow this one: -135 *
    // 128 / 256 = -67.
    params.piece_square_weight = 128;
    pst_init();
    EXPECT_EQ(at(KIND_WHITE_PAWN, 8).opening, -7);
    EXPECT_EQ(at(KIND_WHITE_KNIGHT, 56).opening, -67);
    EXPECT_EQ(at(KIND_WHITE_KING, 6).endgame, -24);
}

TEST_F(Pst, MobilityAndWeights) {
    // Three different values, so that a mixed-up category shows.
    params.mobility_move = 3;
    params.mobility_attack = 2;
    params.mobility_defense = 1;
    pst_init();
    EXPECT_EQ(mobility_target_value[WHITE][EMPTY], 3);
    EXPECT_EQ(mobility_target_value[BLACK][EMPTY], 3);
    EXPECT_EQ(mobility_target_value[WHITE][EDGE], 0);
    EXPECT_EQ(mobility_target_value[BLACK][EDGE], 0);
    for (int k = 0; k < 12; k += 2) {
        int white = piece_code_of_kind[k], black = piece_code_of_kind[k + 1];
        EXPECT_EQ(mobility_target_value[WHITE][black], 2);
        EXPECT_EQ(mobility_target_value[BLACK][white], 2);
        EXPECT_EQ(mobility_target_value[WHITE][white], 1);
        EXPECT_EQ(mobility_target_value[BLACK][black], 1);
    }
    const int weights[][2] = {{WHITE_KNIGHT, 1}, {BLACK_BISHOP, 1}, {WHITE_ROOK, 2}, {BLACK_QUEEN, 4},
                              {WHITE_KING, 0},   {BLACK_PAWN, 0},   {EMPTY, 0},      {EDGE, 0}};
    for (const auto& w : weights) EXPECT_EQ(king_attack_weight[w[0]], w[1]) << w[0];
    // Indexed by mailbox row, where White's rank r is row r + 3: the fifth rank is row 8, weight
    // 77 of 256.
    const int ranks[16] = {0, 0, 0, 0, 0, 0, 0, 26, 77, 154, 256, 0, 0, 0, 0, 0};
    for (int row = 0; row < 16; row++) EXPECT_EQ(pawn_rank_weight[row], ranks[row]) << row;
}

}  // namespace
