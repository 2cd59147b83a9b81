// Static exchange values of hand-checked moves.
#include "board/attacks.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/see.h"
#include "eval_support.h"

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

// The exchange by walking the mailbox: attackers found by stepping along
// every line, in list order, kept most valuable first with the last added
// of equal men taken first; a slider behind a capturer joins when it leaves.
struct WalkedExchange {
    const Position& pos;
    int target;
    bool promotion_rank;
    std::vector<int> list[2];

    void add(int s) {
        const int code = pos.square[s];
        std::vector<int>& l = list[(code & 3) - 1];
        size_t i = l.size();
        while (i > 0 && pos.square[l[i - 1]] < code) i--;
        l.insert(l.begin() + long(i), s);
    }
    void behind(int from) {
        const int step = line_step[target - from];
        if (step == 0) return;
        int s = from - step;
        while (pos.square[s] == EMPTY) s -= step;
        if (pos.square[s] != EDGE && (pos.square[s] & slider_bits_by_step[step])) add(s);
    }
    void collect(int colour) {
        const int pawn = pawn_code[colour], push = pawn_push[colour];
        if (pos.square[target - push - 1] == pawn) add(target - push - 1);
        if (pos.square[target - push + 1] == pawn) add(target - push + 1);
        for (int i = 0; i < pos.piece_list_size[colour]; i++) {
            const int s = pos.piece_list[colour][i];
            if (!(pos.square[s] & attack_mask[target - s])) continue;
            const int step = move_step[target - s];
            int t = s + step;
            while (t != target && pos.square[t] == EMPTY) t += step;
            if (t == target) add(s);
        }
    }
    int take(int colour) {
        const int s = list[colour].back();
        list[colour].pop_back();
        behind(s);
        return s;
    }
    int exchange(int side, int b) {
        if (list[side].empty()) return 0;
        const int s = take(side);
        if (b == 10000) return 10000;
        int e = piece_value[pos.square[s]];
        if (e == 100 && promotion_rank) {
            b += 900;
            e = 1000;
        }
        const int rest = b - exchange(side ^ 1, e);
        return rest > 0 ? rest : 0;
    }
};

int walked_see(Move move, const Position& pos) {
    const int from = move_from(move), to = move_to(move);
    const int mover = is_promotion(move) ? promotion_code(move) : pos.square[from];
    if (!(pos.square[from] & 3)) return 0;
    const int us = (pos.square[from] & 3) - 1, them = us ^ 1;
    const int v = piece_value[mover];
    WalkedExchange x{pos, to, row_of(to) == 4 || row_of(to) == 11, {}};
    x.behind(from);
    int g = piece_value[pos.square[to]];
    if (is_promotion(move)) g += v - 100;
    if (is_en_passant(move)) {
        g += 100;
        x.behind(to - pawn_push[us]);
    }
    x.collect(them);
    if (x.list[them].empty()) return g;
    x.collect(us);
    for (size_t i = 0; i < x.list[us].size(); i++)
        if (x.list[us][i] == from) {
            x.list[us].erase(x.list[us].begin() + long(i));
            break;
        }
    const int a = x.take(them);
    if (v == 10000) return g - 10000;
    int b = v, e = piece_value[pos.square[a]];
    if (e == 100 && x.promotion_rank) {
        b = v + 900;
        e = 1000;
    }
    const int rest = b - x.exchange(us, e);
    return rest < 0 ? g : g - rest;
}

// Every move of the evaluation positions and of the positions one move
// later, captures and quiet moves alike.
TEST_F(See, MatchesTheWalkOverManyPositions) {
    const std::vector<std::string> fens = eval_test::read_positions();
    ASSERT_FALSE(fens.empty());
    Position child;
    for (const std::string& fen : fens) {
        Position pos = load(fen);
        MoveList list;
        gen_legal_moves(list, pos);
        for (int i = 0; i < list.count; i++) {
            ASSERT_EQ(see_move(list.move[i], pos), walked_see(list.move[i], pos)) << fen << " " << i;
            child = pos;
            MoveUndo undo;
            make_move(child, list.move[i], undo);
            MoveList replies;
            gen_legal_moves(replies, child);
            for (int j = 0; j < replies.count; j++) {
                const int value = walked_see(replies.move[j], child);
                ASSERT_EQ(see_move(replies.move[j], child), value) << fen << " " << i << " " << j;
                for (int threshold : {-400, -100, 0, 1, 100, 325})
                    ASSERT_EQ(see_at_least(replies.move[j], child, threshold), value >= threshold)
                        << fen << " " << i << " " << j << " " << threshold;
            }
        }
    }
}

// The threshold test against the whole exchange, for the moves of both
// colours: the evaluation asks it about the side not to move too, whose
// opponent may stand in check (its king cannot take along the checking
// line). Every position of the list and every position one move later.
TEST_F(See, AtLeastAgreesWithTheWholeExchangeForBothColours) {
    const std::vector<std::string> fens = eval_test::read_positions();
    ASSERT_FALSE(fens.empty());
    Position child, other;
    long long asked = 0, in_check = 0;
    const auto check_position = [&](const Position& pos, const std::string& where) {
        // The other colour's moves come from a copy with the turn passed:
        // the exchange reads only the board, which is the same.
        other = pos;
        NullMoveUndo saved;
        make_null_move(other, saved);
        const bool checked = is_attacked(pos, pos.piece_list[pos.turn][0], pos.turn ^ 1);
        for (const Position* movers : {&pos, static_cast<const Position*>(&other)}) {
            MoveList list;
            list.count = 0;
            gen_all_moves(list, *movers);
            for (int i = 0; i < list.count; i++) {
                const Move move = list.move[i];
                const int value = walked_see(move, pos);
                ASSERT_EQ(see_move(move, pos), value) << where << " " << i;
                for (int threshold : {-400, -100, 0, 1, 100, 325})
                    ASSERT_EQ(see_at_least(move, pos, threshold), value >= threshold)
                        << where << " move " << i << " threshold " << threshold;
                asked++;
                if (checked) in_check++;
            }
        }
    };
    // Black's pawn push f5f4: the white king is the only capturer, but the
    // rook behind it on the f-file gives check along that line.
    check_position(load("1n2b2k/8/8/pp3p2/8/1p3K2/8/5r2 w - - 11 1"), "king in check, rook behind");
    EXPECT_TRUE(see_at_least(make_move_code(sq("f5"), sq("f4")),
                             load("1n2b2k/8/8/pp3p2/8/1p3K2/8/5r2 w - - 11 1"), 0));
    for (const std::string& fen : fens) {
        const Position& pos = load(fen);
        check_position(pos, fen);
        MoveList list;
        gen_legal_moves(list, pos);
        for (int i = 0; i < list.count; i++) {
            child = pos;
            MoveUndo undo;
            make_move(child, list.move[i], undo);
            check_position(child, fen + " after move " + std::to_string(i));
        }
    }
    EXPECT_GT(in_check, 1000);  // the positions in check were asked about
    EXPECT_GT(asked, 100000);
}

}  // namespace
