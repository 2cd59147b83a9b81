// King safety on its own: shelter and attack, added to an empty (opening,
// endgame) pair, with the attackers that eval_pieces finds on its way.
#include "eval/king_safety.h"
#include "eval/pieces.h"
#include "eval_support.h"

namespace {

using eval_test::EvalTest;

class KingSafety : public EvalTest {
   protected:
    struct Pair {
        int op, eg;
    };
    Pair king(const char* fen) {
        const Position& pos = load(fen);
        const MaterialEntry m = material_compute(pos);
        KingAttackers attackers;
        Pair unused{0, 0}, p{0, 0};
        eval_pieces(pos, m, pawn_compute(pos), unused.op, unused.eg, &attackers);
        eval_king(pos, m, p.op, p.eg, -1, attackers);
        return p;
    }
};

// The king attack by walking: an enemy piece counts when one of the lines
// of its approach list reaches, up to the first man, a square at distance
// 2 or less from the king (a knight: when a listed jump stays on the board).
int walked_king_attack(const Position& pos, int c) {
    static const int factor[16] = {0,   0,   128, 192, 224, 240, 248, 252,
                                   254, 255, 256, 256, 256, 256, 256, 256};
    const int k = pos.piece_list[c][0];
    int w = 0, n = 0;
    for (int i = 1; i < pos.piece_list_size[c ^ 1]; i++) {
        const int x = pos.piece_list[c ^ 1][i];
        const int type = approach_type[pos.square[x]];
        bool hit = false;
        for (const int8_t* e = approach_list[type][k - x]; *e && !hit; e++) {
            if (type == 0) {
                hit = is_on_board(x + *e);
                continue;
            }
            for (int y = x + line_step[*e];; y += line_step[*e]) {
                if (is_on_board(y) && distance[k - y] <= 2) hit = true;
                if (hit || pos.square[y] != EMPTY) break;
            }
        }
        if (hit) {
            w += king_attack_weight[pos.square[x]];
            n++;
        }
    }
    return w * 20 * factor[n > 15 ? 15 : n] / 256;
}

TEST_F(KingSafety, KingAttackMatchesTheWalks) {
    ASSERT_TRUE(eval_test::derived_tables_built()) << "king attack weights not built";
    const std::vector<std::string> fens = eval_test::read_positions();
    ASSERT_FALSE(fens.empty());
    params.use_pawn_shelter = false;
    for (const std::string& fen : fens) {
        const Position& pos = load(fen);
        const MaterialEntry m = material_compute(pos);
        int s[2] = {0, 0};
        for (int c = WHITE; c <= BLACK; c++)
            if (m.side_flags[c] & MAT_ENEMY_QUEEN_ATTACK) s[c] = -walked_king_attack(pos, c);
        EXPECT_EQ(king(fen.c_str()).op, s[0] - s[1]) << fen;
    }
}

TEST_F(KingSafety, KingShelter) {
    struct Case {
        const char* what;
        const char* fen;
        bool king_safety;
        int op;
    } cases[] = {
        // Black has its queen and a knight; one attacker alone adds nothing.
        {"f2 g2 h2, no castling", "kn6/8/q7/8/8/8/5PPP/6K1 w - - 0 1", false, -11},
        {"g2 h3", "kn6/8/q7/8/8/7P/6P1/6K1 w - - 0 1", false, -47},
        {"g2 h3, castled pattern", "kn6/8/q7/8/8/7P/6P1/6K1 w - - 0 1", true, 0},
        {"f2 g2 h2, storm g4", "kn6/8/q7/8/6p1/8/5PPP/6K1 w - - 0 1", false, -51},
        {"black king, mirrored", "6k1/5ppp/8/6P1/8/Q7/8/KN6 w - - 0 1", false, 51},
        {"queen without a second piece", "k7/8/q7/8/8/8/8/6K1 w - - 0 1", false, 0},
        {"pieces without a queen", "kr6/8/n7/8/8/8/8/6K1 w - - 0 1", false, 0},
    };
    for (const Case& c : cases) {
        params.king_safety = c.king_safety;
        const Pair p = king(c.fen);
        EXPECT_EQ(p.op, c.op) << c.what;
        EXPECT_EQ(p.eg, 0) << c.what;
    }
}

TEST_F(KingSafety, KingAttack) {
    ASSERT_TRUE(eval_test::derived_tables_built()) << "king attack weights not built";
    params.use_pawn_shelter = false;
    // Queen d5 (along d5-g2) and rook f8 (down the f-file): (4 + 2) * 20 * 128 / 256.
    EXPECT_EQ(king("k4r2/8/8/3q4/8/8/8/6K1 w - - 0 1").op, -60);
    // A white pawn on e4 stops the queen's walk; the rook alone adds nothing.
    EXPECT_EQ(king("k4r2/8/8/3q4/4P3/5P2/8/6K1 w - - 0 1").op, 0);
}

// The king-approach lists depend on the square difference alone and keep the
// first two displacements found scanning from rank 1 upwards, so they favour
// squares above the king. A queen beside a king on the first rank reaches the
// rank above; beside a king on the eighth rank the same displacements leave
// the board. This is the one term that can differ between a position and its
// colour-flipped mirror.
TEST_F(KingSafety, KingAttackFavoursSquaresAboveTheKing) {
    ASSERT_TRUE(eval_test::derived_tables_built()) << "king attack weights not built";
    params.use_pawn_shelter = false;
    const char* fen = "7k/8/8/8/3b4/8/P7/Kq6 w - - 0 1";
    EXPECT_EQ(king(fen).op, -50);  // queen b1 and bishop d4: (4 + 1) * 20 * 128 / 256
    EXPECT_EQ(king(eval_test::flip_fen(fen).c_str()).op, 0);  // queen b8 not counted
}

}  // namespace
