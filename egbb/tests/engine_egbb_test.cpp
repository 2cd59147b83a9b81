// The bitbase library as the engine sees it: probed through the engine's own
// binding, and its KP v K results held against the engine's draw recognizer.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bitbase/bitbase.h"
#include "board/geometry.h"
#include "board/movegen.h"
#include "board/position.h"
#include "egbb.h"
#include "egbb_support.h"
#include "platform/platform.h"
#include "search/draw.h"

namespace {

class EngineEgbb : public ::testing::Test {
   protected:
    static void SetUpTestSuite() {
        init_board_tables();
        folder = egbb_folder_with({"kqk", "krk", "kpk"});
    }
    static void TearDownTestSuite() { egbb_folder_remove(folder); }
    void SetUp() override { ASSERT_FALSE(folder.empty()); }
    static std::string folder;
};

std::string EngineEgbb::folder;

Position position_of(const char* fen) {
    Position pos;
    EXPECT_EQ(set_position_from_fen(pos, fen), nullptr) << fen;
    return pos;
}

// Loaded through "Bitbase Path" as the engine loads it, and probed from
// several threads at once.
TEST_F(EngineEgbb, BindingProbesTheLibraryFromManyThreads) {
    ASSERT_EQ(bitbase_load(folder.c_str(), 16 << 20), 1);
    bitbases_loaded = 1;
    enum Expect { WON, LOST, DRAW, MATED, UNKNOWN };
    struct Case {
        const char* fen;
        Expect expect;
    };
    const Case cases[] = {
        {"8/8/8/4k3/8/8/8/3QK3 w - - 0 1", WON},       {"8/8/8/4k3/8/8/8/3QK3 b - - 0 1", LOST},
        {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", MATED},     {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", DRAW},  // stalemate
        {"8/8/8/8/2k5/8/1r6/K7 w - - 0 1", DRAW},  // White takes the rook
        {"3k4/8/3K4/3P4/8/8/8/8 b - - 0 1", LOST},     {"k7/8/K7/P7/8/8/8/8 w - - 0 1", DRAW},  // rook pawn
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", UNKNOWN},  // no table for two rooks
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", DRAW},
    };
    struct Answer {
        bool found;
        int value;
    };
    auto answer = [](const Position& pos) {
        Answer a;
        a.found = bitbase_probe(pos, a.value);
        return a;
    };
    std::vector<Position> positions;
    for (const Case& c : cases) positions.push_back(position_of(c.fen));
    for (size_t i = 0; i < positions.size(); i++) {
        Answer a = answer(positions[i]);
        const char* fen = cases[i].fen;
        switch (cases[i].expect) {
            case WON:
                EXPECT_TRUE(a.found && a.value > 3000 && a.value < 29744) << fen << " " << a.value;
                break;
            case LOST:
                EXPECT_TRUE(a.found && a.value < -3000 && a.value > -29744) << fen << " " << a.value;
                break;
            case DRAW:
                EXPECT_TRUE(a.found && a.value == 0) << fen << " " << a.value;
                break;
            // The library scores a mated side as lost; the binding may turn that into -30000.
            case MATED:
                EXPECT_TRUE(a.found && a.value < -3000 && a.value >= -30000) << fen << " " << a.value;
                break;
            case UNKNOWN:
                EXPECT_FALSE(a.found) << fen;
                break;
        }
    }
    std::vector<Answer> expected;
    for (const Position& pos : positions) expected.push_back(answer(pos));
    constexpr int THREADS = 4;
    std::vector<int> mismatches(THREADS, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < THREADS; t++)
        pool.emplace_back([&, t] {
            for (int round = 0; round < 2000; round++) {
                size_t i = (round + t) % positions.size();
                Answer a = answer(positions[i]);
                mismatches[t] += a.found != expected[i].found || a.value != expected[i].value;
            }
        });
    for (std::thread& t : pool) t.join();
    for (int t = 0; t < THREADS; t++) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    bitbases_loaded = 0;
}

// Every KP v K position with White's pawn, either side to move: the
// recognizer may leave draws unrecognised but should not call wins draws.
TEST_F(EngineEgbb, KpkRecognizerAgainstTheTables) {
    void* library = library_load((folder + EGBB_LIBRARY_FILE).c_str());
    ASSERT_NE(library, nullptr);
    EgbbProbeFn probe = reinterpret_cast<EgbbProbeFn>(library_function(library, "probe_egbb_5men"));
    ASSERT_NE(probe, nullptr);
    EgbbLoadFn load = reinterpret_cast<EgbbLoadFn>(library_function(library, "load_egbb_5men"));
    ASSERT_NE(load, nullptr);
    load(folder.c_str(), 16 << 20, 1);
    const char* FILES = "abcdefgh";
    size_t positions = 0, wins = 0, draws = 0, wins_called_draws = 0, draws_recognised = 0;
    std::string examples;
    for (int side = 0; side < 2; side++)
        for (int wk = 0; wk < 64; wk++)
            for (int bk = 0; bk < 64; bk++)
                for (int p = 8; p < 56; p++) {
                    int v = probe(side, wk, bk, 6, p, 0, 0, 0, 0);
                    if (v == 99999) continue;
                    positions++;
                    bool won = side == 0 ? v > 3000 : v < -3000;
                    wins += won;
                    draws += v == 0;
                    int flip = (p & 7) >= 4 ? 7 : 0;  // the recognizer works on files a to d
                    bool said_draw = kpk_draw(sq64_to_square[p ^ flip], sq64_to_square[wk ^ flip],
                                              sq64_to_square[bk ^ flip], side == 1);
                    draws_recognised += said_draw && v == 0;
                    if (!(won && said_draw)) continue;
                    if (++wins_called_draws <= 5) {
                        char text[64];
                        std::snprintf(text, sizeof text, "  K%c%d P%c%d v K%c%d, %s to move\n", FILES[wk & 7],
                                      wk / 8 + 1, FILES[p & 7], p / 8 + 1, FILES[bk & 7], bk / 8 + 1,
                                      side ? "Black" : "White");
                        examples += text;
                    }
                }
    std::printf(
        "KP v K: %zu positions, %zu won, %zu drawn; the recognizer finds %zu of the draws and "
        "calls %zu won positions draws\n%s",
        positions, wins, draws, draws_recognised, wins_called_draws, examples.c_str());
    EXPECT_EQ(positions, wins + draws);  // the pawn side never loses
    EXPECT_GT(draws_recognised, 0u);
    // A handful of misjudged wins is tolerable in a cheap rule set; many would not be.
    EXPECT_LT(wins_called_draws * 100, wins);
    library_unload(library);
}

// The library's own rules against the engine's move generator: the same
// number of legal moves in random positions of up to four men, pawns and
// promotions included (no castling rights, no en-passant square).
TEST_F(EngineEgbb, LibraryRulesAgreeWithTheEngineMoveGenerator) {
    const char* LETTERS = " KQRBNPkqrbnp";
    uint64_t seed = 99;
    auto next = [&seed](int n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((seed >> 33) % uint64_t(n));
    };
    int compared = 0, differ = 0;
    for (int tries = 0; tries < 200000 && compared < 20000; tries++) {
        int count = 2 + next(3);
        int pieces[4] = {1, 7, 0, 0}, squares[4];
        for (int i = 2; i < count; i++) pieces[i] = next(2) ? 2 + next(5) : 8 + next(5);
        for (int i = 0; i < count; i++) squares[i] = next(64);
        int side = next(2);
        int ours = egbb_legal_move_count(side, count, pieces, squares);
        if (ours < 0) continue;
        char board[64] = {};
        for (int i = 0; i < count; i++) board[squares[i]] = LETTERS[pieces[i]];
        std::string fen;
        for (int rank = 7; rank >= 0; rank--) {
            for (int file = 0, empty = 0; file < 8; file++) {
                char c = board[rank * 8 + file];
                if (!c) empty++;
                if (empty && (c || file == 7)) fen += char('0' + empty), empty = 0;
                if (c) fen += c;
            }
            if (rank) fen += '/';
        }
        fen += side ? " b - - 0 1" : " w - - 0 1";
        Position pos = position_of(fen.c_str());
        MoveList list;
        gen_legal_moves(list, pos);
        compared++;
        if (list.count != ours && ++differ <= 5)
            ADD_FAILURE() << fen << ": " << ours << " here, " << list.count << " in the engine";
    }
    EXPECT_EQ(compared, 20000);
    EXPECT_EQ(differ, 0);
}

}  // namespace
