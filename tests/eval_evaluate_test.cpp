// The whole evaluation: hand-checked values, passed pawns, the lazy value,
// scaling and the clamp, and the colour-flip symmetry over many positions.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "eval/evaluate.h"
#include "eval_support.h"

namespace {

using eval_test::EvalTest;
using eval_test::flip_fen;

constexpr int FULL_ALPHA = -32768, FULL_BETA = 32768;  // never lazy
constexpr int LAZY_ALPHA = 32768, LAZY_BETA = -32768;  // always lazy when allowed

class Evaluate : public EvalTest {
   protected:
    int full(const std::string& fen, int thread = 0) {
        return evaluate(load(fen), FULL_ALPHA, FULL_BETA, thread);
    }
};

using eval_test::read_positions;

TEST_F(Evaluate, StartPositionIsTheTempo) {
    EXPECT_EQ(full(START_FEN), 20);
    EXPECT_EQ(full("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 20);
}

TEST_F(Evaluate, KingAndPawnAgainstKing) {
    // material 80/90, pawn e2 on the piece-square table 5/0, structure -14/-20
    // (isolated, open; controls d3 and f3), tempo 20/10, passer 10/20 (weight 0):
    // (101 * -12 + 100 * 268) / 256 = 99.
    EXPECT_EQ(full("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"), 99);
    EvalTrace trace;
    evaluate_traced(load("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"), FULL_ALPHA, FULL_BETA, 0, trace);
    EXPECT_EQ(trace.opening[TERM_PAWNS], -14);
    EXPECT_EQ(trace.endgame[TERM_PASSERS], 20);
    EXPECT_EQ(trace.phase, 268);
    EXPECT_EQ(trace.scale[WHITE], 16);
    EXPECT_EQ(trace.scale[BLACK], 2);
}

TEST_F(Evaluate, PassedPawns) {
    struct Case {
        const char* what;
        const char* fen;
        int white_opening, white_endgame;
    } cases[] = {
        // Weight 0 on the second and third ranks: the minimum bonuses only.
        {"second rank", "7k/8/8/8/8/8/P7/K7 w - - 0 1", 10, 20},
        {"third rank", "k7/8/8/8/8/P7/8/7K b - - 0 1", 10, 20},
        // a7, free push (60), kings c1 (-7 * 5) and h8 (+7 * 20), a knight
        // keeps the unstoppable test off: 20 + 120 + 60 - 35 + 140.
        {"seventh rank", "7k/P7/8/8/8/8/8/2K4n w - - 0 1", 70, 305},
        // a5 outruns the king on h8: 120 + 800 - 35 + 140 = 1025, weight 77.
        {"unstoppable", "7k/8/8/P7/8/8/8/7K w - - 0 1", 28, 328},
        // The king on b8 is inside the square: 120 + 60 - 35 + 40 = 185.
        {"caught", "1k6/8/8/P7/8/8/8/7K w - - 0 1", 28, 76},
        // With Black to move the square is one step larger: 4 < 7 still.
        {"unstoppable, Black to move", "7k/8/8/P7/8/8/8/7K b - - 0 1", 28, 328},
        // c7 against the king on e8: d = 1 < 2 with White to move, 120 + 800
        // - 35 + 40; with Black to move d = 2 is not below 2, 120 + 60 - 35 + 40.
        {"square rule, White to move", "4k3/2P5/8/8/8/8/8/7K w - - 0 1", 70, 945},
        {"square rule, Black to move", "4k3/2P5/8/8/8/8/8/7K b - - 0 1", 70, 205},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Position& pos = load(c.fen);
        int po[2], pe[2];
        eval_passers(pos, pawn_compute(pos), po, pe);
        EXPECT_EQ(po[WHITE], c.white_opening);
        EXPECT_EQ(pe[WHITE], c.white_endgame);
        EXPECT_EQ(po[BLACK], 0);
        EXPECT_EQ(pe[BLACK], 0);
        // The mirrored position gives Black the same sums.
        const Position& flipped = load(flip_fen(c.fen), 1);
        eval_passers(flipped, pawn_compute(flipped), po, pe);
        EXPECT_EQ(po[BLACK], c.white_opening);
        EXPECT_EQ(pe[BLACK], c.white_endgame);
    }
}

TEST_F(Evaluate, LazyValueLeavesOutPiecesAndKing) {
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    EvalTrace trace;
    const int value = evaluate_traced(load(fen), FULL_ALPHA, FULL_BETA, 0, trace);
    EXPECT_FALSE(trace.lazy);
    EXPECT_EQ(value, trace.value);
    int op = 0, eg = 0;
    for (int t = TERM_MATERIAL; t <= TERM_PASSERS; t++) {
        op += trace.opening[t];
        eg += trace.endgame[t];
    }
    const int lazy = (op * (256 - trace.phase) + eg * trace.phase) / 256;
    ASSERT_NE(trace.opening[TERM_PIECES] + trace.opening[TERM_KING], 0);
    EXPECT_EQ(evaluate(load(fen), LAZY_ALPHA, LAZY_BETA, 0), lazy);
    // Off, or with three pieces or fewer on a side, there is no lazy value.
    params.use_lazy_eval = false;
    EXPECT_EQ(evaluate(load(fen), LAZY_ALPHA, LAZY_BETA, 0), value);
    params.use_lazy_eval = true;
    const char* few = "4k3/8/8/8/8/8/4P3/1N2KB2 w - - 0 1";
    EXPECT_EQ(evaluate(load(few), LAZY_ALPHA, LAZY_BETA, 0), full(few));
}

TEST_F(Evaluate, OppositeBishopsHalveTheAdvantage) {
    EvalTrace trace;
    evaluate_traced(load("4kb2/8/8/8/8/8/3PP3/2B1K3 w - - 0 1"), FULL_ALPHA, FULL_BETA, 0, trace);
    EXPECT_EQ(trace.scale[WHITE], 16);  // bishops on the same colour
    evaluate_traced(load("4k1b1/8/8/8/8/8/3PP3/2B1K3 w - - 0 1"), FULL_ALPHA, FULL_BETA, 0, trace);
    EXPECT_EQ(trace.scale[WHITE], 8);
    EXPECT_EQ(trace.value, trace.blended * 8 / 16);
}

TEST_F(Evaluate, ValueIsClampedToTheBound) {
    params.queen_value_opening = params.queen_value_endgame = 20000;
    params.rook_value_opening = params.rook_value_endgame = 10000;
    EXPECT_EQ(full("4k3/8/8/8/8/8/8/QR2K3 w - - 0 1"), EVAL_BOUND);
    EXPECT_EQ(full("4k3/8/8/8/8/8/8/QR2K3 b - - 0 1"), -EVAL_BOUND);
}

// The value from the side to move's view does not change when the board is
// turned over and the colours exchanged; the lazy value neither. Two rules
// are not colour-blind and can break this in rare positions: the king attack
// next to the edge (KingAttackFavoursSquaresAboveTheKing) and the exchange
// behind a passed pawn's free push (EqualAttackersGoLastAddedFirst); none of
// these positions meets either case.
TEST_F(Evaluate, ColourFlipGivesTheSameValue) {
    const std::vector<std::string> fens = read_positions();
    ASSERT_GE(fens.size(), 300u);
    for (const std::string& fen : fens) {
        const std::string mirror = flip_fen(fen);
        const Position& a = load(fen, 0);
        const Position& b = load(mirror, 1);
        ASSERT_EQ(evaluate(a, FULL_ALPHA, FULL_BETA, 0), evaluate(b, FULL_ALPHA, FULL_BETA, 1)) << fen;
        ASSERT_EQ(evaluate(a, LAZY_ALPHA, LAZY_BETA, 0), evaluate(b, LAZY_ALPHA, LAZY_BETA, 1)) << fen;
        // Cached and fresh entries agree.
        const MaterialEntry m = material_probe(a, 0), fresh = material_compute(a);
        ASSERT_EQ(m.opening, fresh.opening) << fen;
        ASSERT_EQ(m.scale[WHITE], fresh.scale[WHITE]) << fen;
        const MaterialEntry mm = material_compute(b);
        ASSERT_EQ(fresh.opening, -mm.opening) << fen;
        ASSERT_EQ(fresh.endgame, -mm.endgame) << fen;
        ASSERT_EQ(fresh.phase, mm.phase) << fen;
        ASSERT_EQ(fresh.scale[WHITE], mm.scale[BLACK]) << fen;
        ASSERT_EQ(fresh.side_flags[WHITE], mm.side_flags[BLACK]) << fen;
        const PawnEntry p = pawn_compute(a), pm = pawn_compute(b);
        ASSERT_EQ(p.opening, -pm.opening) << fen;
        ASSERT_EQ(p.endgame, -pm.endgame) << fen;
        ASSERT_EQ(p.passed_files[WHITE], pm.passed_files[BLACK]) << fen;
        ASSERT_EQ(p.single_file_square[WHITE], pm.single_file_square[BLACK]) << fen;
    }
}

TEST_F(Evaluate, SameValueOnEveryThread) {
    for (const std::string& fen : read_positions()) {
        const int v = full(fen, 0);
        ASSERT_EQ(full(fen, 0), v) << fen;  // second call from the caches
        ASSERT_EQ(full(fen, EVAL_THREADS - 1), v) << fen;
    }
}

// The developer tool prints the full value, and with --terms a table whose
// sums blend to the value before scaling.
TEST(EvalTool, PrintsTheValueAndItsTerms) {
    auto run = [](const std::string& args) {
        std::string output;
        FILE* tool = popen((std::string(VORMASK_TOOLS_PATH) + " eval " + args).c_str(), "r");
        if (!tool) return output;
        char text[256];
        while (std::fgets(text, sizeof text, tool)) output += text;
        pclose(tool);
        return output;
    };
    EXPECT_EQ(run("'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1'"), "20\n");
    const std::string terms = run("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 --terms");
    int op = 0, eg = 0;
    ASSERT_NE(terms.find("\nsum"), std::string::npos) << terms;
    std::sscanf(terms.c_str() + terms.find("\nsum") + 4, "%d %d", &op, &eg);
    EXPECT_EQ(op, 101);
    EXPECT_EQ(eg, 100);
    EXPECT_NE(terms.find("phase 268, blended 99 (White's view), scale 16/2"), std::string::npos) << terms;
    EXPECT_EQ(terms.substr(terms.size() - 3), "99\n");
}

}  // namespace
