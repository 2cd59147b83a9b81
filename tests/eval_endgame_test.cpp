// Draw rules: the side rules and the recognizer rules, each case checked by
// hand, and the same case with the colours exchanged.
#include "eval/endgame.h"
#include "eval_support.h"

namespace {

using eval_test::EvalTest;
using eval_test::flip_fen;

class DrawRules : public EvalTest {};

// Calls the rules directly, so a wrong scale points at a rule and not at the rest of the
// evaluation. In the first row the pawn queens on a8, a light square, which the dark-squared
// bishop on c1 can't cover: White drops to 0 and Black keeps 16. With the bishop on d1 both stay
// at 16.
TEST_F(DrawRules, LowerTheScalesOfHandCheckedEndings) {
    struct Case {
        const char* what;
        const char* fen;
        // Sixteenths of an advantage each side keeps: 16 leaves it whole, 0 removes it.
        int white_scale, black_scale;  // starting from 16 and 16
    } cases[] = {
        {"rook pawn, wrong bishop", "1k6/8/8/P7/8/8/8/2B1K3 w - - 0 1", 0, 16},
        {"rook pawn, right bishop", "1k6/8/8/P7/8/8/8/3BK3 w - - 0 1", 16, 16},
        // Black's pawn runs to a1: the king on a5 is behind it.
        {"king behind the pawn", "7k/8/8/K7/8/p7/8/3b2N1 w - - 0 1", 16, 16},
        {"king in front, dark square", "7k/8/8/8/8/p7/8/K2b2N1 w - - 0 1", 16, 0},
        {"king in front of a knight's pawn", "3bk3/8/8/8/4P3/8/8/1N2K3 w - - 0 1", 0, 16},
        {"knight's pawn on the seventh", "3bk3/4P3/8/8/8/8/8/1N2K3 w - - 0 1", 16, 16},
        {"KRP v KR, king on the queening square", "1k6/7r/1P6/4K3/8/8/8/R7 w - - 0 1", 0, 0},
        {"KNP v K, rook pawn on the seventh", "6k1/7P/8/8/8/8/2N5/4K3 w - - 0 1", 0, 0},
        {"KNP v K, king too far", "8/7P/8/5k2/8/8/2N5/4K3 w - - 0 1", 16, 16},
        {"KQ v KP, queen's king far", "7K/8/8/8/4Q3/8/pk6/8 w - - 0 1", 0, 0},
        {"KQ v KP, queen's king near", "8/8/8/4Q3/2K5/8/pk6/8 w - - 0 1", 16, 16},
        {"KP v KR, rook's king far", "8/8/8/2PK4/8/8/7r/7k w - - 0 1", 0, 0},
        {"KP v KR, rook's king in front", "3k4/8/8/2PK4/8/8/7r/8 w - - 0 1", 16, 16},
        {"KB v KP, bishop covers a2", "8/8/8/8/8/p7/8/1B2K2k w - - 0 1", 0, 0},
        {"KB v KP, bishop off the path", "8/8/8/8/8/p7/8/2B1K2k w - - 0 1", 16, 16},
        {"KB v KP, own king in the way", "8/8/4B3/8/2K5/p7/8/7k w - - 0 1", 16, 16},
        {"KN v KP, knight covers a2", "8/8/8/8/8/p7/8/2N1K2k w - - 0 1", 0, 0},
        // The corner in front of a rook pawn does not count for the knight.
        {"KN v KP, knight only covers a1", "8/8/8/8/8/p7/2N5/4K2k w - - 0 1", 16, 16},
        {"KBP v KB, opposite bishops", "7k/8/8/2P5/8/8/4B2b/4K3 w - - 0 1", 0, 0},
        {"KBP v KB, same colour", "7k/8/8/2P5/8/8/4B1b1/4K3 w - - 0 1", 16, 16},
    };
    for (const Case& c : cases) {
        // The second pass catches a rule that works for one colour only.
        for (bool flipped : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (flipped ? ", colours exchanged" : ""));
            const Position& pos = load(flipped ? flip_fen(c.fen) : std::string(c.fen));
            // Set anew for each run, because the rules lower the array in place and a 0 would
            // carry over into the next case.
            int scale[2] = {16, 16};
            apply_draw_rules(pos, material_compute(pos), pawn_compute(pos), scale);
            // After the exchange Black plays White's part, so the indices swap: the first row then
            // expects 0 for Black and 16 for White.
            EXPECT_EQ(scale[flipped ? BLACK : WHITE], c.white_scale);
            EXPECT_EQ(scale[flipped ? WHITE : BLACK], c.black_scale);
        }
    }
}

TEST_F(DrawRules, RecognisedDrawsEvaluateToZero) {
    // The last two positions are mirrored, so the men balance, yet a tempo term would remain
    // without a draw rule.
    for (const char* fen : {"1k6/8/8/P7/8/8/8/2B1K3 w - - 0 1", "1k6/7r/1P6/4K3/8/8/8/R7 w - - 0 1",
                            "6k1/7P/8/8/8/8/2N5/4K3 w - - 0 1", "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1",
                            "q3k3/8/8/8/8/8/8/Q3K3 b - - 0 1"}) {
        // The full window rules out a lazy value.
        EXPECT_EQ(evaluate(load(fen), -32768, 32768, 0), 0) << fen;
    }
    // Counter-check: only the bishop's square differs from the first position above, so the zero
    // there comes from the wrong bishop.
    EXPECT_GT(evaluate(load("1k6/8/8/P7/8/8/8/3BK3 w - - 0 1"), -32768, 32768, 0), 0);
}

}  // namespace
