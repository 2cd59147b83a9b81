// Piece activity and the fixed patterns on their own, each added to an
// empty (opening, endgame) pair.
#include "eval/pieces.h"
#include "eval_support.h"

namespace {

using eval_test::EvalTest;

class Pieces : public EvalTest {
   protected:
    struct Pair {
        int op, eg;
    };
    Pair patterns(const char* fen) {
        Pair p{0, 0};
        eval_patterns(load(fen), p.op, p.eg);
        return p;
    }
    Pair pieces(const char* fen) {
        const Position& pos = load(fen);
        Pair p{0, 0};
        eval_pieces(pos, material_compute(pos), pawn_compute(pos), p.op, p.eg);
        return p;
    }
};

TEST_F(Pieces, FixedPatterns) {
    struct Case {
        const char* what;
        const char* fen;
        int op, eg;
    } cases[] = {
        {"start position", START_FEN, 0, 0},
        {"bishop a7 trapped by b6", "4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", -100, -100},
        {"both alternatives count once", "1B2k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1", -100, -100},
        {"bishop a6 and pawn b5", "4k3/8/B7/1p6/8/8/8/4K3 w - - 0 1", -50, -50},
        {"black bishop h2 and pawn g3", "4k3/8/8/8/8/6P1/7b/4K3 w - - 0 1", 100, 100},
        {"black bishop h3 and pawn g4", "4k3/8/8/8/6P1/7b/8/4K3 w - - 0 1", 50, 50},
        {"bishop c1 behind blocked d2", "4k3/8/8/8/8/3N4/3P4/2B1K3 w - - 0 1", -50, 0},
        {"black bishop f8 behind blocked e7", "4kb2/4p3/4n3/8/8/8/8/4K3 w - - 0 1", 50, 0},
        {"rook a1 shut in by king c1", "4k3/8/8/8/8/8/8/R1K5 w - - 0 1", -50, 0},
        {"rook h7 shut in by king g8", "6k1/7r/8/8/8/8/8/4K3 w - - 0 1", 50, 0},
    };
    for (const Case& c : cases) {
        const Pair p = patterns(c.fen);
        EXPECT_EQ(p.op, c.op) << c.what;
        EXPECT_EQ(p.eg, c.eg) << c.what;
    }
}

// Rook file terms and queen tropism with the mobility factors of the piece zeroed.
TEST_F(Pieces, RookFilesAndQueenTropism) {
    params.rook_mobility_opening = params.rook_mobility_endgame = 0;
    params.queen_mobility_opening = params.queen_mobility_endgame = 0;
    struct Case {
        const char* what;
        const char* fen;
        int op, eg;
    } cases[] = {
        {"rook on an open file", "4k3/8/8/8/8/8/8/3RK3 w - - 0 1", 10, 10},
        {"rook on a half-open file", "4k3/3p4/8/8/8/8/8/3RK3 w - - 0 1", 0, 0},
        {"rook behind its own pawn", "4k3/8/8/8/8/8/3P4/3RK3 w - - 0 1", -10, -10},
        {"black rook on an open file", "3rk3/8/8/8/8/8/8/4K3 w - - 0 1", -10, -10},
        // 10 - 0 - 4 on the king's file, four ranks away.
        {"queen d4, king d8", "3k4/8/8/8/3Q4/8/8/K7 w - - 0 1", 6, 6},
        {"queen a1, king h8", "7k/8/8/8/8/8/8/Q3K3 w - - 0 1", -4, -4},
    };
    for (const Case& c : cases) {
        const Pair p = pieces(c.fen);
        EXPECT_EQ(p.op, c.op) << c.what;
        EXPECT_EQ(p.eg, c.eg) << c.what;
    }
}

TEST_F(Pieces, PieceTermsCancelInTheStartPosition) {
    const Pair p = pieces(START_FEN);
    EXPECT_EQ(p.op, 0);
    EXPECT_EQ(p.eg, 0);
}

// A target square guarded by an enemy pawn counts nothing, even with an enemy man on it.
TEST_F(Pieces, KnightIgnoresSquaresGuardedByPawns) {
    ASSERT_TRUE(eval_test::derived_tables_built()) << "mobility tables not built";
    // Knight d4 alone: 8 empty targets, m = 8 - 4 = 4; opening 4 * 4 + outpost 0.
    Pair p = pieces("4k3/8/8/8/3N4/8/8/4K3 w - - 0 1");
    EXPECT_EQ(p.op, 16);
    EXPECT_EQ(p.eg, 16);
    // A black pawn on d7 guards c6 and e6: two targets fewer.
    p = pieces("4k3/3p4/8/8/3N4/8/8/4K3 w - - 0 1");
    EXPECT_EQ(p.op, 8);
    // A black knight on e6 is a target, but the pawn on d7 guards it: six
    // targets again, and the black knight's own terms do not change.
    p = pieces("4k3/3p4/4n3/8/3N4/8/8/4K3 w - - 0 1");
    const Pair black_knight = pieces("4k3/3p4/4n3/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(p.op - black_knight.op, 8);
}

// Mobility by walking the mailbox: per man of one kind, the target value
// of every square it reaches (a knight skips squares guarded by an enemy
// pawn), White's men counted up and Black's down.
int walked_mobility(const Position& pos, int kind_bits) {
    int sum = 0;
    for (int c = WHITE; c <= BLACK; c++)
        for (int i = 1; i < pos.piece_list_size[c]; i++) {
            const int s = pos.piece_list[c][i];
            const int code = pos.square[s];
            if ((code & (KNIGHT | QUEEN)) != kind_bits) continue;
            const int* tv = mobility_target_value[c];
            const int enemy_pawn = pawn_code[c ^ 1], forward = pawn_push[c];
            int m = 0;
            for (const int* d = delta_list[code]; *d; d++) {
                if (code & KNIGHT) {
                    const int x = s + *d;
                    if (pos.square[x + forward - 1] != enemy_pawn &&
                        pos.square[x + forward + 1] != enemy_pawn)
                        m += tv[pos.square[x]];
                    continue;
                }
                int y = s + *d;
                for (; pos.square[y] == EMPTY; y += *d) m += tv[EMPTY];
                m += tv[pos.square[y]];
            }
            sum += c == WHITE ? m : -m;
        }
    return sum;
}

// The piece terms are linear in the target values: switching them on moves
// the opening half by the walked mobility when only one kind is weighted.
TEST_F(Pieces, MobilityMatchesTheWalks) {
    const std::vector<std::string> fens = eval_test::read_positions();
    ASSERT_FALSE(fens.empty());
    params.piece_mobility_weight = 256;
    params.knight_mobility_endgame = params.bishop_mobility_endgame = 0;
    params.rook_mobility_endgame = params.queen_mobility_endgame = 0;
    int* weights[4] = {&params.knight_mobility_opening, &params.bishop_mobility_opening,
                       &params.rook_mobility_opening, &params.queen_mobility_opening};
    const int kinds[4] = {KNIGHT, BISHOP, ROOK, QUEEN};
    // Distinct values, and values some of which are equal or 0 (as by default).
    const int values[2][3] = {{3, 5, 11}, {2, 0, 2}};
    for (const auto& v : values)
        for (int k = 0; k < 4; k++) {
            for (int j = 0; j < 4; j++) *weights[j] = j == k ? 1 : 0;
            for (const std::string& fen : fens) {
                params.mobility_move = params.mobility_defense = params.mobility_attack = 0;
                eval_init();
                const int without = pieces(fen.c_str()).op;
                params.mobility_move = v[0], params.mobility_defense = v[1], params.mobility_attack = v[2];
                eval_init();
                const int with = pieces(fen.c_str()).op;
                ASSERT_EQ(with - without, walked_mobility(load(fen), kinds[k])) << fen << " " << kinds[k];
            }
        }
    reset_eval_params(params);
    eval_init();
}

}  // namespace
