// The "position" command on the game position.
#include <gtest/gtest.h>

#include <string>

#include "board_test_support.h"
#include "shell/position_command.h"
#include "test_support.h"

namespace {

// Each test feeds whole command lines to handle_position and then inspects the global
// game_position it changes. Expected positions are written as FEN and turned into keys by key_of,
// which parses into its own Position, so working out an expectation never disturbs the state under
// test. The game position carries over from one line to the next, so a case can also show what a
// command resets or keeps.
class PositionCommand : public ::testing::Test {
   protected:
    static void SetUpTestSuite() { init_board_for_tests(); }
};

// A null return from set_position_from_fen means the FEN was accepted. The check must be EXPECT,
// since ASSERT cannot be used in a function that returns a value.
uint64_t key_of(const char* fen) {
    static Position pos;
    EXPECT_EQ(set_position_from_fen(pos, fen), nullptr) << fen;
    return pos.key;
}

// Both sides have clear castling paths and full rights, so e1g1 and e8c8 can be played as king
// moves of two files.
const char* KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

TEST_F(PositionCommand, SetsWhatTheLineMeans) {
    struct Case {
        std::string line;
        const char* fen;
        // Moves played since the loaded position: 0 straight after a FEN, even when the case
        // before it left 5.
        int history;
    };
    // A double pawn push with no enemy pawn beside it is expected as "-" in the FEN, so the key
    // must match one without an en passant square.
    const Case cases[] = {
        {"position startpos", START_FEN, 0},
        {"position startpos moves e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
         2},
        {"position moves e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 1},
        {"position startpos moves e2e4 d7d5 e4e5 f7f5 e5f6",
         "rnbqkbnr/ppp1p1pp/5P2/3p4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3", 5},
        {std::string("position fen ") + KIWIPETE, KIWIPETE, 0},
        {std::string("position fen ") + KIWIPETE + " moves e1g1 e8c8",
         "2kr3r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R4RK1 w - - 2 2", 2},
        {"position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8n", "1N2k3/8/8/8/8/8/8/4K3 b - - 0 1", 1},
        {"position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8R", "1R2k3/8/8/8/8/8/8/4K3 b - - 0 1", 1},
        // The list ends at the first text that does not parse or is not legal.
        {"position startpos moves e2e4 e2e4 d7d5",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 1},
        {"position startpos moves e2e4 e7e5x d7d5",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 1},
        {"position startpos moves g1f3 e7e5 e1g1",
         "rnbqkbnr/pppp1ppp/8/4p3/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 2", 2},
        {"position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8 e8e7", "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1",
         0},
        // An answer to check is legal; nothing is legal after mate.
        {"position startpos moves e2e4 f7f5 d1h5 g7g6",
         "rnbqkbnr/ppppp2p/6p1/5p1Q/4P3/8/PPPP1PPP/RNB1KBNR w KQkq - 0 3", 4},
        {"position startpos moves f2f3 e7e5 g2g4 d8h4 e1f2",
         "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 4},
        {"position startpos moves e2e4\r", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 1},
        {"position startpos moves e2e4\te7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
         2},
        {"position startpos moves   e2e4   ", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
         1},
    };
    for (const Case& c : cases) {
        handle_position(c.line.c_str());
        EXPECT_EQ(game_position.key, key_of(c.fen)) << c.line;
        EXPECT_EQ(game_position.history_size, c.history) << c.line;
        EXPECT_TRUE(position_is_ok(game_position)) << c.line;
    }
}

TEST_F(PositionCommand, RefusedFenKeepsThePreviousPosition) {
    const char* refused[] = {
        "position fen 8/8/8/8/8/8/8/4K3 w - - 0 1",
        "position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1 moves e1e2",
        "position fen 4k3/8/8/8/8/8/8/2KK4 w - - 0 1",
    };
    for (const char* line : refused) {
        // Replayed before each refused line, so the position to keep differs from the plain start
        // and a silent reset would show.
        handle_position("position startpos moves e2e4");
        uint64_t before = game_position.key;
        std::string out = capture_stdout([&] { handle_position(line); });
        EXPECT_EQ(game_position.key, before) << line;
        // Searching backwards from index 0 can match only at the start, which makes this a prefix
        // test.
        EXPECT_EQ(out.rfind("info string ", 0), 0u) << line << ": " << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
}

// A game longer than the key history keeps the latest keys and never
// writes past the end.
TEST_F(PositionCommand, VeryLongGame) {
    std::string line = "position startpos moves";
    // 1500 rounds of four knight moves make 6000 plies, and each round ends in the starting
    // position.
    for (int i = 0; i < 1500; i++) line += " g1f3 g8f6 f3g1 f6g8";
    handle_position(line.c_str());
    EXPECT_EQ(game_position.key, key_of(START_FEN));
    EXPECT_LE(game_position.history_size, GAME_HISTORY_LIMIT);
    EXPECT_LE(game_position.ply_clock, game_position.history_size);
    // The current key is not counted in history_size, so this entry is the position four plies
    // ago, one full round back and therefore identical.
    EXPECT_EQ(game_position.key_history[game_position.history_size - 4], game_position.key);
    EXPECT_TRUE(position_is_ok(game_position));
}

}  // namespace
