// Pawn entries of hand-checked structures, candidate bonuses and the cache.
#include "eval/pawns.h"
#include "eval_support.h"

namespace {

using eval_test::EvalTest;

class Pawns : public EvalTest {};

TEST_F(Pawns, HandCheckedEntries) {
    struct Case {
        const char* what;
        const char* fen;
        int opening, endgame;
        int second_rank[2], passed_files[2], single_file_square[2];
    } cases[] = {
        {"start position", START_FEN, 0, 0, {1, 1}, {0, 0}, {0, 0}},
        // Passed, isolated and open (-20, -20); control of b4 +4.
        {"lone pawn a3", "4k3/8/8/8/8/P7/8/4K3 w - - 0 1", -16, -20, {0, 0}, {1, 0}, {100, 0}},
        // h5: open, passed, doubled; h4: isolated, not open; control +5 +10.
        {"pawns h4 h5", "4k3/8/8/7P/7P/8/8/4K3 w - - 0 1", -25, -60, {0, 0}, {128, 0}, {139, 0}},
        // Both isolated and closed (-10, -20 each). White's control a3 1 -> 1 and
        // c3 3 -> 2 under attack; Black's a3 5 -> 3 and c3 15 -> 8.
        {"contested control", "4k3/8/8/8/1p6/8/1P6/4K3 w - - 0 1", -8, 0, {1, 0}, {0, 0}, {85, 133}},
        {"mirrored lone pawn", "4k3/8/p7/8/8/8/8/4K3 w - - 0 1", 16, 20, {0, 0}, {0, 1}, {0, 100}},
        // An enemy pawn on a neighbouring file in front of the rearmost pawn.
        {"single file blocked", "4k3/8/8/1p6/8/P7/8/4K3 w - - 0 1", -5, 0, {0, 0}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PawnEntry e = pawn_compute(load(c.fen));
        EXPECT_EQ(e.opening, c.opening);
        EXPECT_EQ(e.endgame, c.endgame);
        for (int colour : {WHITE, BLACK}) {
            EXPECT_EQ(e.second_rank[colour], c.second_rank[colour]) << colour;
            EXPECT_EQ(e.passed_files[colour], c.passed_files[colour]) << colour;
            EXPECT_EQ(e.single_file_square[colour], c.single_file_square[colour]) << colour;
        }
    }
}

TEST_F(Pawns, StructureWeightScalesTheScore) {
    params.pawn_structure_weight = 128;
    const PawnEntry e = pawn_compute(load("4k3/8/8/7P/7P/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(e.opening, -12);  // -25 * 128 / 256, truncated toward zero
    EXPECT_EQ(e.endgame, -30);
}

// The candidate bonus is what disappears when its parameters are zeroed.
TEST_F(Pawns, CandidateBonusFollowsTheRankWeight) {
    ASSERT_TRUE(eval_test::derived_tables_built()) << "pawn rank weights not built";
    struct Case {
        const char* what;
        const char* fen;
        int opening, endgame;
    } cases[] = {
        // c3 supported by b2, watched by d5: weight 0, the minimum bonuses.
        {"third rank", "4k3/8/8/3p4/8/2P5/1P6/4K3 w - - 0 1", 5, 10},
        // c6 supported by d5, watched and attacked by d7: weight 154.
        {"sixth rank", "4k3/3p4/2P5/3P4/8/8/8/4K3 w - - 0 1", 35, 70},
        {"sixth rank, Black", "4k3/8/8/8/3p4/2p5/3P4/4K3 w - - 0 1", -35, -70},
        // c5 watched by b6 and d6 with one supporter: not a candidate.
        {"outnumbered", "4k3/8/1p1p4/2P5/1P6/8/8/4K3 w - - 0 1", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Position& pos = load(c.fen);
        reset_eval_params(params);
        const PawnEntry with = pawn_compute(pos);
        params.candidate_passed_pawn_bonus_opening_min = params.candidate_passed_pawn_bonus_opening_max = 0;
        params.candidate_passed_pawn_bonus_endgame_min = params.candidate_passed_pawn_bonus_endgame_max = 0;
        const PawnEntry without = pawn_compute(pos);
        EXPECT_EQ(with.opening - without.opening, c.opening);
        EXPECT_EQ(with.endgame - without.endgame, c.endgame);
    }
}

TEST_F(Pawns, ProbeCachesAndSizesAreRounded) {
    const Position& pos = load("4k3/8/8/7P/7P/8/8/4K3 w - - 0 1");
    const PawnEntry first = pawn_probe(pos, 2);
    EXPECT_EQ(first.lock, uint32_t(pos.pawn_key >> 32));
    params.pawn_structure_weight = 0;  // a hit keeps the value computed earlier
    EXPECT_EQ(pawn_probe(pos, 2).opening, -25);
    EXPECT_EQ(pawn_compute(pos).opening, 0);

    params.pawn_table_size = 20000;
    eval_init();
    EXPECT_EQ(pawn_tables[0].size, 16384u);
    EXPECT_EQ(pawn_tables[0].mask, 16383u);
    params.pawn_table_size = 0;
    eval_init();
    EXPECT_EQ(pawn_tables[5].size, 1u);
    params.use_pawn_table = false;
    eval_init();
    EXPECT_EQ(pawn_tables[0].entries, nullptr);
    EXPECT_EQ(pawn_probe(pos, 0).opening, 0);  // computed with the weight of 0
}

}  // namespace
