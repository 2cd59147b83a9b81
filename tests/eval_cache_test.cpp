// The evaluation cache returns exactly what a fresh evaluation returns, for
// every window and whatever windows the position was evaluated with before.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "board/movegen.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval_support.h"
#include "params/reader.h"
#include "test_support.h"

namespace {

using eval_test::EvalTest;

class EvalCache : public EvalTest {};

using eval_test::read_positions;

// evaluate_traced never reads or fills the cache.
int fresh(const Position& pos, int alpha, int beta) {
    EvalTrace trace;
    return evaluate_traced(pos, alpha, beta, 0, trace);
}

TEST_F(EvalCache, EveryWindowOrderGivesTheFreshValue) {
    const std::vector<std::string> fens = read_positions();
    ASSERT_GE(fens.size(), 20u);
    for (const std::string& fen : fens) {
        const Position& pos = load(fen);
        const int full = fresh(pos, -32768, 32768);
        // Lazy cut-offs both ways, a window around the value, the full window.
        const int windows[][2] = {{32768, -32768},
                                  {full + 400, full + 401},
                                  {full - 401, full - 400},
                                  {full - 1, full + 1},
                                  {-32768, 32768}};
        for (int first = 0; first < 5; first++) {
            eval_init();
            evaluate(pos, windows[first][0], windows[first][1], 0);
            for (const auto& w : windows) {
                EXPECT_EQ(evaluate(pos, w[0], w[1], 0), fresh(pos, w[0], w[1]))
                    << fen << " window " << w[0] << " " << w[1] << " after " << first;
            }
        }
    }
}

// The shelter table answers for a position whose pawns, king and castling
// rights were seen before: the children of each position, evaluated after
// their parent, keep most of them, and a rook or king move changes only the
// rights or the square.
TEST_F(EvalCache, ChildrenSharingAShelterGiveTheFreshValue) {
    params.use_lazy_eval = false;
    for (const std::string& fen : read_positions()) {
        Position pos = load(fen);
        evaluate(pos, -32768, 32768, 0);
        MoveList list;
        list.count = 0;
        gen_legal_moves(list, pos);
        for (int i = 0; i < list.count; i++) {
            MoveUndo undo;
            make_move(pos, list.move[i], undo);
            EXPECT_EQ(evaluate(pos, -32768, 32768, 0), fresh(pos, -32768, 32768))
                << fen << " move " << list.move[i];
            unmake_move(pos, list.move[i], undo);
        }
    }
}

TEST_F(EvalCache, FollowsTheLazySwitch) {
    const Position& pos = load("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    params.use_lazy_eval = false;
    const int full = evaluate(pos, 32768, -32768, 0);
    params.use_lazy_eval = true;
    const int lazy = evaluate(pos, 32768, -32768, 0);
    EXPECT_EQ(lazy, fresh(pos, 32768, -32768));
    EXPECT_NE(lazy, full);
    params.use_lazy_eval = false;
    EXPECT_EQ(evaluate(pos, 32768, -32768, 0), full);
}

}  // namespace

namespace {

// A re-read of the parameter file ("default", "random") must not leave
// values cached under the old parameters.
TEST_F(EvalCache, ReadingTheParameterFileForgetsCachedValues) {
    const Position& pos = load("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    eval_init();
    params.use_lazy_eval = false;
    const int before = evaluate(pos, -32768, 32768, 0);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs("use_rook_open_file 0\nuse_king_attack 0\nuse_pawn_shelter 0\n", file);
    std::rewind(file);
    bool read = false;
    capture_stdout([&] { read = read_parameter_file(file); });
    ASSERT_TRUE(read);
    std::fclose(file);
    const int after = fresh(pos, -32768, 32768);
    ASSERT_NE(after, before);
    EXPECT_EQ(evaluate(pos, -32768, 32768, 0), after);
}

}  // namespace

namespace {

// A tuner changes the parameters and calls eval_init again: no table built
// from the old values may answer afterwards, the piece-square sums of a
// position set up anew included.
TEST_F(EvalCache, InitAgainRebuildsEveryTableFromTheNewValues) {
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    params.use_lazy_eval = false;
    const Position& start = load(fen);
    ASSERT_NE(start.pst_opening, 0);
    const int before = evaluate(start, -32768, 32768, 0);  // fills every cache
    params.material_weight = params.pawn_structure_weight = params.piece_square_weight = 128;
    params.mobility_move = 3;
    eval_init();
    const int after = evaluate(load(fen), -32768, 32768, 0);
    // The same values computed without any cache.
    params.use_material_table = params.use_pawn_table = false;
    eval_init();
    const int uncached = fresh(load(fen), -32768, 32768);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, uncached);
    // With every piece-square weight at zero the table holds only zeros.
    params.piece_square_weight = params.pawn_structure_weight = params.king_safety_weight = 0;
    eval_init();
    EXPECT_EQ(load(fen).pst_opening, 0);
    EXPECT_EQ(load(fen).pst_endgame, 0);
}

// Each thread writes its own tables: no cache line may hold entries of
// two of them, however small the tables and however the allocator packs
// them.
template <typename Entry>
void expect_lines_of_its_own(const HashCache<Entry>* tables, const char* name) {
    for (int t = 0; t < EVAL_THREADS; t++) {
        SCOPED_TRACE(std::string(name) + " of thread " + std::to_string(t));
        const uintptr_t first = reinterpret_cast<uintptr_t>(tables[t].entries);
        ASSERT_NE(first, 0u);
        EXPECT_EQ(first % CACHE_LINE_BYTES, 0u);
        const uintptr_t end = first + tables[t].size * sizeof(Entry);
        for (int u = 0; u < EVAL_THREADS; u++) {
            if (u == t) continue;
            const uintptr_t other = reinterpret_cast<uintptr_t>(tables[u].entries);
            const uintptr_t other_end = other + tables[u].size * sizeof(Entry);
            // Line of the last byte of one against the line of the first of the other.
            EXPECT_FALSE((end - 1) / CACHE_LINE_BYTES >= other / CACHE_LINE_BYTES &&
                         (other_end - 1) / CACHE_LINE_BYTES >= first / CACHE_LINE_BYTES)
                << "shares a line with thread " << u;
        }
    }
}

TEST_F(EvalCache, ThreadsShareNoCacheLine) {
    for (int size : {1, 3, 256}) {
        SCOPED_TRACE(size);
        params.material_table_size = params.pawn_table_size = size;
        eval_init();
        expect_lines_of_its_own(material_tables, "material table");
        expect_lines_of_its_own(pawn_tables, "pawn table");
    }
    reset_eval_params(params);
    eval_init();
}

}  // namespace
