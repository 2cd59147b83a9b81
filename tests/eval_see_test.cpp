// Static exchange values of hand-checked moves.
#include "eval_support.h"
#include "search/see.h"

namespace {

using eval_test::EvalTest;
using eval_test::sq;

class See : public EvalTest {};

TEST_F(See, ExchangeValues) {
    struct Case {
        const char* what;
        const char* fen;
        const char* from;
        const char* to;
        Move kind;  // 0, a promotion piece or MOVE_EN_PASSANT
        int value;
    } cases[] = {
        {"RxP defended by a pawn", "4k3/8/2p5/3p4/8/8/8/3RK3 w - - 0 1", "d1", "d5", 0, -400},
        {"PxN defended by a rook", "3rk3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", 0, 225},
        {"king takes a defended pawn", "4k3/8/8/8/8/2p5/3p4/4K3 w - - 0 1", "e1", "d2", 0, -9900},
        {"undefended capture", "4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", "d1", "d5", 0, 325},
        {"quiet move to a safe square", "4k3/8/8/8/8/8/8/3RK3 w - - 0 1", "d1", "d5", 0, 0},
        {"quiet move to an attacked square", "4k3/8/8/2p5/8/8/8/3RK3 w - - 0 1", "d1", "d4", 0, -500},
        // The rook behind the capturer joins in by x-ray.
        {"RxP with a rook behind", "r3k3/8/8/p7/8/8/R7/R3K3 w - - 0 1", "a2", "a5", 0, 100},
        {"RxP without it", "r3k3/8/8/p7/8/8/R7/4K3 w - - 0 1", "a2", "a5", 0, -400},
        {"queen promotion, attacked, undefended", "r7/4P3/8/7k/8/8/8/K7 w - - 0 1", "e7", "e8", PROMOTE_QUEEN,
         -100},
        {"queen promotion, unattacked", "8/4P3/8/7k/8/8/8/K7 w - - 0 1", "e7", "e8", PROMOTE_QUEEN, 900},
        {"en passant, recaptured by the queen", "3qk3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6",
         MOVE_EN_PASSANT, 0},
        // The rook on d1 stands behind the captured pawn.
        {"en passant, rook behind", "3qk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "e5", "d6", MOVE_EN_PASSANT, 100},
        // The pawn that recaptures on the first rank becomes a queen: 325 - 500 - 900.
        {"recapture that promotes", "4k3/8/8/8/8/8/1p6/R1n1K3 w - - 0 1", "a1", "c1", 0, -1075},
        {"black captures", "4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 1", "d5", "e4", 0, 100},
    };
    for (const Case& c : cases) {
        const Position& pos = load(c.fen);
        const Move move = Move(make_move_code(sq(c.from), sq(c.to)) | c.kind);
        EXPECT_EQ(see_move(move, pos), c.value) << c.what;
    }
}

// Of two attackers with the same code the one added last is taken first, and
// a side's men of one kind are listed from a1 upwards. So the exchange can
// differ between a position and its mirror: here the queen that uncovers the
// bishop behind it is taken first only when the board is turned over.
TEST_F(See, EqualAttackersGoLastAddedFirst) {
    const char* fen = "2q5/3qP3/2B5/7k/8/8/8/K7 w - - 0 1";
    EXPECT_EQ(see_move(make_move_code(sq("e7"), sq("e8")), load(fen)), -100);  // queen c8 first
    EXPECT_EQ(see_move(make_move_code(sq("e2"), sq("e1")), load(eval_test::flip_fen(fen))),
              0);  // queen d2 first
}

}  // namespace
