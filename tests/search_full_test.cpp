// The full-width and quiescence searches: mates against a brute-force
// reference, mate and stalemate at a node, draws, table stores, the
// abandoned search, and the check and passed-pawn tests behind the
// extensions.

#include <climits>

#include "board/make_move.h"
#include "eval/params.h"
#include "search/full_search.h"
#include "search/sort.h"
#include "search_test_support.h"

namespace {

bool side_in_check(const Position& pos) {
    return reference_attacked(pos, pos.piece_list[pos.turn][0], pos.turn ^ 1);
}

bool attacker_mates_in(Position& pos, int n);

// The defender to move loses within n - 1 more attacker moves whatever it does.
bool defender_is_lost(Position& pos, int n) {
    const std::vector<Move> moves = reference_legal_moves(pos);
    if (moves.empty()) return side_in_check(pos);
    if (n <= 1) return false;
    for (Move m : moves) {
        MoveUndo undo;
        make_move(pos, m, undo);
        const bool lost = attacker_mates_in(pos, n - 1);
        unmake_move(pos, m, undo);
        if (!lost) return false;
    }
    return true;
}

// Whether the side to move mates in at most n moves, by plain minimax.
bool attacker_mates_in(Position& pos, int n) {
    for (Move m : reference_legal_moves(pos)) {
        MoveUndo undo;
        make_move(pos, m, undo);
        const bool mate = defender_is_lost(pos, n);
        unmake_move(pos, m, undo);
        if (mate) return true;
    }
    return false;
}

// A minimal driver: deepen with the open window at the root until a mate
// score appears or max_depth is reached.
int search_root(Position& pos, int max_depth, Move* pv) {
    int value = 0;
    for (int depth = 1; depth <= max_depth; depth++) {
        search_threads[TEST_THREAD].depth = depth;
        value = full_search(pos, -VALUE_INFINITE, VALUE_INFINITE, depth, 0, pv, NODE_PV, false, TEST_THREAD);
        if (value > VALUE_MATE_BOUND || value < -VALUE_MATE_BOUND) break;
    }
    return value;
}

class FullSearch : public testing::Test {
   protected:
    void SetUp() override { search_test_setup(); }
};

TEST_F(FullSearch, MatesAgreeWithBruteForce) {
    struct Case {
        const char* fen;
        int moves;  // mate in this many, checked by the reference first
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1}, {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2},
        {"1k6/8/2K5/8/8/8/8/7R w - - 0 1", 2},    {"3k4/8/3K4/8/8/8/8/R7 w - - 0 1", 1},
        {"4k3/8/4K3/8/8/8/8/1R6 w - - 0 1", 1},   {"7k/8/5K2/8/8/8/8/R7 w - - 0 1", 2},
        {"5k2/8/5K2/8/8/8/8/1R6 w - - 0 1", 1},   {"2k5/8/3K4/8/8/8/8/7R w - - 0 1", 2},
        {"3k4/8/8/3K4/8/8/8/7R w - - 0 1", 3},    {"k7/8/8/3K4/8/8/8/7R w - - 0 1", 3},
        {"1k6/8/3K4/8/8/8/8/7R w - - 0 1", 3},
    };
    for (const Case& c : cases) {
        Position pos = position_from(c.fen);
        ASSERT_TRUE(attacker_mates_in(pos, c.moves)) << c.fen;
        if (c.moves > 1) {
            ASSERT_FALSE(attacker_mates_in(pos, c.moves - 1)) << c.fen;
        }
        const uint64_t key = pos.key;
        trans_clear();
        Move pv[MAX_PV];
        const int value = search_root(pos, 2 * c.moves + 3, pv);
        EXPECT_EQ(value, VALUE_MATE - (2 * c.moves - 1)) << c.fen;
        EXPECT_EQ(pos.key, key);
        EXPECT_TRUE(position_is_ok(pos));
        // The line is legal and ends in mate.
        int length = 0;
        MoveUndo undo[MAX_PV];
        while (pv[length]) {
            const std::vector<Move> legal = reference_legal_moves(pos);
            ASSERT_NE(std::find(legal.begin(), legal.end(), pv[length]), legal.end()) << c.fen;
            make_move(pos, pv[length], undo[length]);
            length++;
        }
        EXPECT_EQ(length, 2 * c.moves - 1) << c.fen;
        EXPECT_TRUE(reference_legal_moves(pos).empty() && side_in_check(pos)) << c.fen;
        while (length--) unmake_move(pos, pv[length], undo[length]);
    }
}

TEST_F(FullSearch, MateAndStalemateAtANodeAreNotStored) {
    struct Case {
        const char* fen;
        int height, value;
    } cases[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 5, 5 - VALUE_MATE},
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 1, 1 - VALUE_MATE},
        {"7k/5Q2/8/8/8/8/8/K7 b - - 0 1", 4, 0},
        {"k7/2Q5/8/8/8/8/8/7K b - - 0 1", 2, 0},
    };
    for (const Case& c : cases) {
        for (int depth : {1, 3}) {
            for (int type : {NODE_PV, NODE_CUT, NODE_ALL}) {
                Position pos = position_from(c.fen);
                trans_clear();
                Move pv[MAX_PV];
                EXPECT_EQ(full_search(pos, -VALUE_INFINITE, VALUE_INFINITE, depth, c.height, pv, type, false,
                                      TEST_THREAD),
                          c.value)
                    << c.fen << " depth " << depth;
                EXPECT_EQ(pv[0], 0);
                TransData d;
                EXPECT_FALSE(trans_probe(pos.key, d)) << c.fen;
            }
        }
        // The quiescence search agrees.
        Position pos = position_from(c.fen);
        Move pv[MAX_PV];
        EXPECT_EQ(quiescence_search(pos, -VALUE_INFINITE, VALUE_INFINITE, 0, c.height, pv, TEST_THREAD),
                  c.value)
            << c.fen;
    }
}

TEST_F(FullSearch, RepetitionAndFiftyMovesScoreZero) {
    // A rook up, but the position repeats.
    Position pos = position_from("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    MoveUndo undo[4];
    const char* moves[] = {"a1a2", "e8d8", "a2a1", "d8e8"};
    for (int i = 0; i < 4; i++) make_move(pos, move_from_text(moves[i], pos), undo[i]);
    Move pv[MAX_PV];
    EXPECT_EQ(full_search(pos, -VALUE_INFINITE, VALUE_INFINITE, 4, 4, pv, NODE_PV, false, TEST_THREAD), 0);
    EXPECT_EQ(quiescence_search(pos, -VALUE_INFINITE, VALUE_INFINITE, 0, 4, pv, TEST_THREAD), 0);
    Position fifty = position_from("4k3/8/8/8/8/8/8/R3K3 w - - 100 80");
    EXPECT_EQ(full_search(fifty, -VALUE_INFINITE, VALUE_INFINITE, 3, 2, pv, NODE_PV, false, TEST_THREAD), 0);
    // Without the repetition the rook counts.
    Position fresh = position_from("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_GT(full_search(fresh, -VALUE_INFINITE, VALUE_INFINITE, 3, 4, pv, NODE_PV, false, TEST_THREAD),
              300);
}

TEST_F(FullSearch, NullMoveCutOffStoresACappedLowerBound) {
    // White is a queen up; at a cut node of depth 3 the null move fails high.
    Position pos = position_from("4k3/pppp4/8/8/8/8/PPPP4/3QK3 w - - 0 1");
    trans_clear();
    Move pv[MAX_PV];
    const int value = full_search(pos, -101, -100, 3, 2, pv, NODE_CUT, false, TEST_THREAD);
    EXPECT_GE(value, -100);
    TransData d;
    ASSERT_TRUE(trans_probe(pos.key, d));
    EXPECT_EQ(d.move, 0);
    EXPECT_EQ(d.depth, 3);
    EXPECT_EQ(d.bound, BOUND_LOWER);
    EXPECT_EQ(params.null_move_reduction.load(), 3);
}

TEST_F(FullSearch, NullMoveReductionAndConditions) {
    // The position after the null move is stored as lost for its side at
    // depth 3: the null move ends the node at once (two nodes) exactly when
    // it is tried with a child depth of 3.
    struct Case {
        const char* fen;
        int depth;
        bool two_nodes;
        int reduction;  // 0: not checked
    } cases[] = {
        {"4k3/pppp4/8/8/8/8/PPPP4/R2QK3 w - - 0 1", 8, true, 4},  // queen and rook: R = 4
        {"4k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1", 8, false, 0},  // a rook only: R = 3, child depth 4
        {"4k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1", 7, true, 3},
        {"4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1", 7, false, 0},  // king and pawns: no null move
    };
    const bool verification = params.use_verification_search;
    params.use_verification_search = false;
    for (const Case& c : cases) {
        Position pos = position_from(c.fen);
        trans_clear();
        NullMoveUndo saved;
        make_null_move(pos, saved);
        trans_store(pos.key, 0, 3, BOUND_EXACT, -500);
        unmake_null_move(pos, saved);
        SearchThread& st = search_threads[TEST_THREAD];
        const uint64_t nodes = st.nodes.load();
        Move pv[MAX_PV];
        const int v = full_search(pos, -1, 0, c.depth, 2, pv, NODE_CUT, false, TEST_THREAD);
        EXPECT_EQ(st.nodes.load() - nodes == 2, c.two_nodes) << c.fen << " depth " << c.depth;
        if (c.two_nodes) {
            EXPECT_EQ(v, 500) << c.fen;
        }
        if (c.reduction) {
            EXPECT_EQ(params.null_move_reduction.load(), c.reduction) << c.fen;
        }
    }
    params.use_verification_search = verification;
    params.null_move_reduction.store(3);
}

TEST_F(FullSearch, StoredBoundsEndNonPvNodes) {
    Position pos = position_from("4k3/pppp4/8/8/8/8/PPPP4/3QK3 w - - 0 1");
    Move pv[MAX_PV];
    struct Case {
        int depth, bound, stored, alpha, beta, type, result;  // result VALUE_NONE: searched
    } cases[] = {
        {5, BOUND_EXACT, 123, -50, 50, NODE_CUT, 123},
        {5, BOUND_LOWER, 80, -50, 50, NODE_CUT, 80},
        {5, BOUND_UPPER, -80, -50, 50, NODE_ALL, -80},
        {2, BOUND_LOWER, 80, -50, 50, NODE_CUT, VALUE_NONE},    // too shallow
        {5, BOUND_LOWER, 40, -50, 50, NODE_CUT, VALUE_NONE},    // below beta
        {5, BOUND_EXACT, 123, -50, 50, NODE_PV, VALUE_NONE},    // never at PV nodes
        {1, BOUND_LOWER, 29990, -50, 50, NODE_CUT, 29990 - 2},  // a mate bound is deep enough
        {1, BOUND_UPPER, -29990, -50, 50, NODE_ALL, -29990 + 2},
    };
    for (const Case& c : cases) {
        trans_clear();
        trans_store(pos.key, 0, c.depth, c.bound, c.stored);
        const uint64_t nodes = search_threads[TEST_THREAD].nodes.load();
        const int v = full_search(pos, c.alpha, c.beta, 4, 2, pv, c.type, false, TEST_THREAD);
        const uint64_t spent = search_threads[TEST_THREAD].nodes.load() - nodes;
        if (c.result != VALUE_NONE) {
            EXPECT_EQ(v, c.result) << c.depth << " " << c.bound << " " << c.stored;
            EXPECT_EQ(spent, 1u);
        } else {
            EXPECT_GT(spent, 1u) << c.depth << " " << c.bound << " " << c.stored;
        }
    }
}

TEST_F(FullSearch, AbandonedSearchUnwindsAndStoresNothing) {
    Position pos = position_from("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    const Position before = pos;
    trans_clear();
    SearchThread& st = search_threads[TEST_THREAD];
    st.poll_interval = 500;
    st.poll_countdown = 500;
    st.stop_request.store(true);
    Move pv[MAX_PV];
    full_search(pos, -VALUE_INFINITE, VALUE_INFINITE, 8, 0, pv, NODE_PV, false, TEST_THREAD);
    EXPECT_TRUE(st.aborted);
    EXPECT_EQ(st.nodes.load(), 500u);
    EXPECT_EQ(pos.key, before.key);
    EXPECT_EQ(pos.history_size, before.history_size);
    EXPECT_TRUE(position_is_ok(pos));
    // Inner searches that ended before the stop may have stored the root
    // (internal deepening), but never at the depth of the abandoned search.
    TransData d;
    if (trans_probe(pos.key, d)) {
        EXPECT_LT(d.depth, 8);
    }
    st.stop_request.store(false);
    st.aborted = false;
    st.poll_countdown = INT_MAX;
}

TEST_F(FullSearch, QuiescenceStandPatAndDepthLimits) {
    Move pv[MAX_PV];
    // A quiet position whose evaluation already reaches beta.
    Position pos = position_from("4k3/pppp4/8/8/8/8/PPPP4/3QK3 w - - 0 1");
    const int eval = evaluate(pos, -VALUE_INFINITE, VALUE_INFINITE, TEST_THREAD);
    const uint64_t nodes = search_threads[TEST_THREAD].nodes.load();
    EXPECT_EQ(quiescence_search(pos, eval - 10, eval - 9, 0, 3, pv, TEST_THREAD), eval);
    EXPECT_EQ(search_threads[TEST_THREAD].nodes.load() - nodes, 1u);
    // At the height cap the evaluation is returned even in check.
    Position check = position_from("4k3/8/8/8/8/8/3q4/4K3 w - - 0 1");
    EXPECT_EQ(quiescence_search(check, -VALUE_INFINITE, VALUE_INFINITE, 0, 255, pv, TEST_THREAD),
              evaluate(check, -VALUE_INFINITE, VALUE_INFINITE, TEST_THREAD));
    EXPECT_EQ(full_search(check, -VALUE_INFINITE, VALUE_INFINITE, 3, 255, pv, NODE_PV, false, TEST_THREAD),
              evaluate(check, -VALUE_INFINITE, VALUE_INFINITE, TEST_THREAD));
    // A hanging queen is taken.
    Position hanging = position_from("4k3/8/8/3q4/4P3/8/8/R3K3 w - - 0 1");
    EXPECT_GT(quiescence_search(hanging, -VALUE_INFINITE, VALUE_INFINITE, 0, 1, pv, TEST_THREAD), 500);
    EXPECT_EQ(move_text(pv[0]), "e4d5");
}

TEST_F(FullSearch, DeltaPruningOnlyWithANullWindow) {
    // White is far behind; taking the pawn cannot bring the value up to alpha.
    Position pos = position_from("qq2k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    Move pv[MAX_PV];
    const int eval = evaluate(pos, -VALUE_INFINITE, VALUE_INFINITE, TEST_THREAD);
    const int alpha = eval + 400;
    uint64_t nodes = search_threads[TEST_THREAD].nodes.load();
    const int v = quiescence_search(pos, alpha, alpha + 1, -2, 3, pv, TEST_THREAD);
    EXPECT_LE(v, alpha);
    EXPECT_EQ(search_threads[TEST_THREAD].nodes.load() - nodes, 1u);  // the capture was skipped
    nodes = search_threads[TEST_THREAD].nodes.load();
    quiescence_search(pos, alpha, alpha + 10, -2, 3, pv, TEST_THREAD);
    EXPECT_GT(search_threads[TEST_THREAD].nodes.load() - nodes, 1u);
}

TEST_F(FullSearch, GivesCheckMatchesMakingTheMove) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "4k3/8/8/3pP3/8/8/8/R3K2R w KQ d6 0 1",
        "3k4/8/8/2pP4/8/8/B7/4K2R w K c6 0 1",
        "4k3/1P6/8/8/8/8/8/R3K2R w KQ - 0 1",
        "5k2/8/8/8/8/8/8/4K2R w K - 0 1",
        "1k6/8/8/8/8/8/1B6/1R2K3 w - - 0 1",
        "4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1",
    };
    // And the evaluation positions: middlegames, endings, checks of every kind.
    std::vector<std::string> all(fens, fens + sizeof fens / sizeof fens[0]);
    for (const std::string& line : read_data_lines("eval_positions.txt")) all.push_back(line);
    int checks = 0;
    for (const std::string& fen : all) {
        for (int side = 0; side < 2; side++) {
            Position pos;
            if (set_position_from_fen(pos, fen.c_str()) != nullptr) continue;
            if (side) {
                // The same position with the other side to move, when legal.
                std::string flipped = fen;
                const size_t at = flipped.find(" w ");
                if (at == std::string::npos) continue;
                flipped[at + 1] = 'b';
                if (set_position_from_fen(pos, flipped.c_str()) != nullptr) continue;
            }
            for (Move m : reference_legal_moves(pos)) {
                MoveUndo undo;
                make_move(pos, m, undo);
                const bool expected = side_in_check(pos);
                unmake_move(pos, m, undo);
                EXPECT_EQ(move_gives_check(m, pos), expected) << fen << " " << move_text(m);
                checks += expected;
            }
        }
    }
    EXPECT_GT(checks, 20);
}

TEST_F(FullSearch, PassedSquares) {
    struct Case {
        const char* fen;
        const char* move;
        bool passed;
    } cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", true},
        {"4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", false},  // pawn ahead on the file
        {"4k3/3p4/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", false},  // enemy pawn ahead beside
        {"4k3/8/8/8/8/3p4/4P3/4K3 w - - 0 1", "e2e4", true},   // the enemy pawn is behind
        {"4k3/8/8/8/4p3/8/8/4K3 b - - 0 1", "e4e3", true},
        {"4k3/8/8/8/4p3/8/5P2/4K3 b - - 0 1", "e4e3", false},
        {"4k3/8/8/8/4p3/8/3P4/4K3 b - - 0 1", "e4e3", false},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e1d1", false},   // not a pawn move
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", true},  // a capture onto a free file
    };
    for (const Case& c : cases) {
        Position pos = position_from(c.fen);
        EXPECT_EQ(pawn_move_to_passed_square(move_from_text(c.move, pos), pos), c.passed)
            << c.fen << " " << c.move;
    }
}

TEST_F(FullSearch, NewDepthExtensions) {
    struct Case {
        const char* fen;
        const char* move;
        bool pv, single, flag_in;
        int depth;
        bool flag_out;
    } cases[] = {
        // A check: extended at PV nodes; elsewhere only when it does not lose material.
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", true, false, false, 5, false},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", false, false, false, 5, false},
        {"4k3/8/1n6/8/8/8/8/R3K3 w - - 0 1", "a1a8", false, false, false, 4, false},
        // A quiet move: one ply less, unless it is the only reply.
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2", true, false, false, 4, false},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2", false, true, false, 5, false},
        // A pawn move to a passed square, at PV nodes.
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", true, false, false, 5, false},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", false, false, false, 4, false},
        // An even capture at a PV node is extended once, flagging the child.
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", true, false, false, 5, false},
        {"4k3/8/2p5/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", true, false, false, 5, true},
        {"4k3/8/2p5/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", true, false, true, 4, false},
        // Few pieces left: capturing a piece is extended.
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", true, false, true, 5, false},
    };
    for (const Case& c : cases) {
        Position pos = position_from(c.fen);
        bool flag = true;
        const int d = new_depth(5, move_from_text(c.move, pos), pos, c.single, c.pv, c.flag_in, flag);
        EXPECT_EQ(d, c.depth) << c.fen << " " << c.move;
        EXPECT_EQ(flag, c.flag_out) << c.fen << " " << c.move;
    }
}

}  // namespace
