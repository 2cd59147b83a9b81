// The "position" command as a GUI sees it, with the engine as a child process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"

namespace {

std::vector<std::string> reply_to(EngineProcess& engine, const std::string& line) {
    std::vector<std::string> lines;
    EXPECT_TRUE(engine.send(line));
    EXPECT_TRUE(engine.send("isready"));
    EXPECT_TRUE(engine.read_until("readyok", lines));
    if (!lines.empty()) lines.pop_back();  // the readyok
    return lines;
}

// In check from the bishop on b8, White's only move is c5xd6 en passant,
// which blocks it. The move list must play it, so that the engine then
// answers for Black.
TEST(PositionProtocol, AnEnPassantCaptureThatBlocksACheckIsPlayed) {
    EngineProcess engine;
    ASSERT_TRUE(engine.start());
    engine.send("setoption name OwnBook value false");
    engine.send("position fen 1b4r1/8/8/2Pp4/7k/8/7K/r7 w - d6 0 1 moves c5d6");
    engine.send("go depth 3");
    std::string best;
    ASSERT_TRUE(engine.read_until_prefix("bestmove ", best));
    const std::string from = best.substr(9, 2);
    EXPECT_TRUE(from == "h4" || from == "b8" || from == "g8" || from == "a1") << best;
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(PositionProtocol, RefusedFenNamesTheFaultOnce) {
    EngineProcess engine;
    ASSERT_TRUE(engine.start());
    reply_to(engine, "uci");  // past the banner and the option lines
    const char* refused[] = {
        "position fen 8/8/8/8/8/8/8/4K3 w - - 0 1",
        "position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1 moves e1e2",
        "position fen 4k3/PPPPPPPP/PPPPPPPP/8/8/8/8/4K3 w - - 0 1",
    };
    for (const char* line : refused) {
        std::vector<std::string> out = reply_to(engine, line);
        ASSERT_EQ(out.size(), 1u) << line;
        EXPECT_EQ(out[0].rfind("info string ", 0), 0u) << out[0];
    }
    EXPECT_TRUE(reply_to(engine, "position startpos moves e2e4 e7e5").empty());
    EXPECT_TRUE(reply_to(engine, "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1").empty());
}

// After a refused FEN nothing is searched, neither the previous game's
// position nor anything else: "go" says why and answers the null move (held,
// as every best move is, while the go is infinite), until a "position" line
// is accepted again.
TEST(PositionProtocol, GoAfterARefusedFenAnswersTheNullMove) {
    EngineProcess engine;
    ASSERT_TRUE(engine.start());
    reply_to(engine, "setoption name OwnBook value false");
    EXPECT_TRUE(reply_to(engine, "position startpos moves e2e4").empty());
    ASSERT_EQ(reply_to(engine, "position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1").size(), 1u);
    for (const char* go : {"go depth 5", "go wtime 1000 btime 1000", "go movetime 5000"}) {
        std::vector<std::string> out = reply_to(engine, go);
        ASSERT_EQ(out.size(), 2u) << go;
        EXPECT_EQ(out[0].rfind("info string ", 0), 0u) << out[0];
        EXPECT_EQ(out[1], "bestmove 0000");
    }
    std::vector<std::string> out = reply_to(engine, "go infinite");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].rfind("info string ", 0), 0u) << out[0];
    out = reply_to(engine, "stop");
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "bestmove 0000");

    // A refused line with moves, then an accepted one: searched again.
    reply_to(engine, "position fen 8/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2");
    EXPECT_EQ(reply_to(engine, "go depth 1").back(), "bestmove 0000");
    EXPECT_TRUE(reply_to(engine, "position startpos moves e2e4").empty());
    out = reply_to(engine, "go depth 1");
    ASSERT_FALSE(out.empty());
    // Black's move: a pawn or a knight leaves the seventh or eighth rank.
    std::string best = out.back();
    ASSERT_EQ(best.rfind("bestmove ", 0), 0u) << best;
    EXPECT_TRUE(best[10] == '7' || best[10] == '8') << best;
}

}  // namespace
