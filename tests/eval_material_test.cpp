// Material entries: recognizer codes, flags, scales, phase and balance of
// hand-checked configurations, and the per-thread cache.
#include "eval/material.h"
#include "eval_support.h"

namespace {

using eval_test::EvalTest;

// Checks material evaluation by loading small positions from FEN, computing their entries and
// comparing them with numbers worked out by hand. The first tests call material_compute directly,
// so a changed parameter shows at once; the later ones go through material_probe and the
// per-thread tables, which take on new settings only when eval_init runs. All of them share the
// global params. The fixture resets these around each test and rebuilds the tables beforehand, so
// a test may leave either one altered.
class Material : public EvalTest {};

TEST_F(Material, HandCheckedEntries) {
    struct Case {
        const char* what;
        const char* fen;
        // Rows fill these fields by position, so the order here must match the table. Scores are
        // White minus Black: a lone black pawn gives -80 and -90. In the row with t = 10, rooks
        // and bishops cancel, leaving a knight against three pawns: 325 - 3 * 80 + 60 + 30 = 175
        // in the opening and 325 - 3 * 90 + 60 + 30 = 145 in the endgame.
        int recognizer, flags, white_flags, black_flags, white_scale, black_scale, phase, opening, endgame;
    } cases[] = {
        {"start position", START_FEN, 0, 0, 8, 8, 16, 16, 0, 0, 0},
        {"KR v K", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0, 0, 0, 0, 16, 2, 245, 500, 500},
        {"KR v KR", "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", 11, 0, 0, 0, 0, 0, 223, 0, 0},
        {"KQ v KQ", "q3k3/8/8/8/8/8/8/Q3K3 w - - 0 1", 8, 0, 0, 0, 0, 0, 178, 0, 0},
        {"KP v K", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 6, MAT_RECOGNIZABLE, MAT_PAWNS_BISHOPS, 0, 16, 2, 268,
         80, 90},
        {"K v KP", "4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", 7, MAT_RECOGNIZABLE, 0, MAT_PAWNS_BISHOPS, 2, 16, 268,
         -80, -90},
        // Rule 2 of the imbalance table: rook and knight against rook and bishop.
        {"RN+4P v RB+4P", "r1b1k3/pppp4/8/8/8/8/PPPP4/RN2K3 w - - 0 1", 0, 0, 0, 0, 16, 16, 201, -10, -10},
        // Rule 5 (+50 + t, t = 10) and the trading bonus (+30).
        {"RBN+2P v RB+5P", "r1b1k3/ppppp3/8/8/8/8/PP6/R1B1K1N1 w - - 0 1", 0, 0, 0, 0, 16, 16, 189, 175, 145},
        // Bishop pair with no enemy minor: 50 + 20.
        {"KBB v K", "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 0, 0, 0, 0, 16, 2, 245, 720, 720},
        {"KNN v K", "4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", 0, 0, 0, 0, 0, 2, 245, 650, 650},
        {"KNN v KP", "4k3/4p3/8/8/8/8/8/1NN1K3 w - - 0 1", 0, 0, 0,
         MAT_PAWNS_BISHOPS | MAT_ONE_BISHOP_VS_PIECES, 1, 8, 245, 600, 590},
        {"KB v KB", "4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", 14, MAT_RECOGNIZABLE | MAT_BISHOP_ENDING, 0, 0, 0, 0,
         245, 0, 0},
        {"KBP v KB", "4kb2/8/8/8/8/8/4P3/2B1K3 w - - 0 1", 26, MAT_BISHOP_ENDING,
         MAT_PAWNS_BISHOPS | MAT_ONE_BISHOP_VS_PIECES, 0, 4, 0, 245, 80, 90},
        {"KNP v K", "4k3/8/8/8/8/8/4P3/1N2K3 w - - 0 1", 22, 0, 0, 0, 16, 2, 256, 405, 415},
        {"KNP v KB", "4kb2/8/8/8/8/8/4P3/1N2K3 w - - 0 1", 0, 0, MAT_KNIGHT_PAWN_VS_PIECES, 0, 4, 0, 245, 80,
         90},
        // Three white queens: the phase formula goes below 0 and stops there.
        {"three queens", "rnbqkbnr/pppppppp/8/8/8/8/8/RQBQKBQR w - - 0 1", 0, 0, 8, 8, 16, 16, 0, 690, 610},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MaterialEntry e = material_compute(load(c.fen));
        EXPECT_EQ(e.recognizer, c.recognizer);
        EXPECT_EQ(e.flags, c.flags);
        EXPECT_EQ(e.side_flags[WHITE], c.white_flags);
        EXPECT_EQ(e.side_flags[BLACK], c.black_flags);
        EXPECT_EQ(e.scale[WHITE], c.white_scale);
        EXPECT_EQ(e.scale[BLACK], c.black_scale);
        EXPECT_EQ(e.phase, c.phase);
        EXPECT_EQ(e.opening, c.opening);
        EXPECT_EQ(e.endgame, c.endgame);
    }
}

TEST_F(Material, WeightsScaleTheBalance) {
    const Position& pos = load("r1b1k3/pppp4/8/8/8/8/PPPP4/RN2K3 w - - 0 1");
    params.material_imbalance_weight = 128;  // u(10) = 5
    // Knight and bishop have equal value and the rest cancels, so the score is the imbalance
    // alone: -10 at full weight, -5 at 128 / 256.
    EXPECT_EQ(material_compute(pos).opening, -5);
    params.use_material_imbalance = false;
    EXPECT_EQ(material_compute(pos).opening, 0);
    // KP v K at half weight: 80 * 128 / 256 and 90 * 128 / 256.
    params.material_weight = 128;
    // This load reuses the default slot, so pos now refers to the pawn ending too.
    const MaterialEntry e = material_compute(load("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"));
    EXPECT_EQ(e.opening, 40);
    EXPECT_EQ(e.endgame, 45);
}

// The 16-bit halves saturate rather than wrap round to the other side.
TEST_F(Material, ExtremeValuesSaturate) {
    // Two such queens make 40000, beyond the 16-bit maximum of 32767.
    params.queen_value_opening = params.queen_value_endgame = 20000;
    const MaterialEntry e = material_compute(load("4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1"));
    EXPECT_EQ(e.opening, 32767);
    EXPECT_EQ(e.endgame, 32767);
    // The lower limit mirrors the upper one: -32767, not the -32768 that 16 bits could hold.
    EXPECT_EQ(material_compute(load("qq2k3/8/8/8/8/8/8/4K3 w - - 0 1")).opening, -32767);
}

TEST_F(Material, ProbeCachesPerThread) {
    const Position& pos = load("r1b1k3/ppppp3/8/8/8/8/PP6/R1B1K1N1 w - - 0 1");
    // Taken while the weight still has its default, as the reference for both threads.
    const MaterialEntry fresh = material_compute(pos);
    for (int thread : {0, EVAL_THREADS - 1}) {
        const MaterialEntry first = material_probe(pos, thread);
        EXPECT_EQ(first.lock, uint32_t(pos.material_key >> 32));
        // A second probe must come from the slot, even after the parameters change.
        params.material_weight = 0;
        const MaterialEntry second = material_probe(pos, thread);
        EXPECT_EQ(second.opening, fresh.opening);
        EXPECT_EQ(second.endgame, fresh.endgame);
        EXPECT_EQ(second.phase, fresh.phase);
        // The next thread's first probe fills its own table, so it needs the default weight again;
        // otherwise it would cache a score that differs from fresh.
        params.material_weight = 256;
    }
}

TEST_F(Material, TableSizeIsRoundedDownToAPowerOfTwo) {
    struct Case {
        int requested;
        uint32_t size;
    } cases[] = {{256, 256}, {1000, 512}, {1, 1}, {0, 1}, {-5, 1}};
    for (const Case& c : cases) {
        params.material_table_size = c.requested;
        // Setting the parameter alone resizes nothing.
        eval_init();
        EXPECT_EQ(material_tables[0].size, c.size) << c.requested;
        // Size minus one is a usable bit mask only for a power of two: 512 gives 511, and the
        // smallest table of 1 gives 0.
        EXPECT_EQ(material_tables[0].mask, c.size - 1);
        EXPECT_EQ(material_tables[EVAL_THREADS - 1].size, c.size);
    }
    // Without a table every probe computes afresh.
    params.use_material_table = false;
    eval_init();
    EXPECT_EQ(material_tables[0].entries, nullptr);
    const Position& pos = load("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    // The probe must cope with the null entries pointer and still return the lone pawn's 90.
    EXPECT_EQ(material_probe(pos, 3).endgame, 90);
}

}  // namespace
