// The engine, run as a child process with the library and its tables in its
// "Bitbase Path", plays four-man endings: from won positions every move it
// chooses keeps the shortest mate, from drawn positions it never steps into
// a loss (with the pawn or against it). The tables generated in this process
// judge its moves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "egbb_support.h"
#include "engine_process.h"
#include "tables.h"

using namespace egbb;

namespace {

std::string fen_of(const EgPosition& pos) {
    static const char LETTERS[] = "kqrbnp";
    char board[64];
    for (char& c : board) c = 0;
    for (int i = 0; i < pos.count; i++) {
        char c = LETTERS[pos.type[i]];
        board[pos.square[i]] = pos.colour[i] == WHITE ? char(c - 'a' + 'A') : c;
    }
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            char c = board[rank * 8 + file];
            if (!c) {
                empty++;
                continue;
            }
            if (empty) fen += char('0' + empty), empty = 0;
            fen += c;
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    return fen + (pos.side == WHITE ? " w - - 0 1" : " b - - 0 1");
}

// The position after a move in coordinate text, or false when no legal move has that text.
bool play(const EgPosition& pos, const std::string& text, EgPosition& child) {
    if (text.size() < 4) return false;
    int from = (text[0] - 'a') + 8 * (text[1] - '1'), to = (text[2] - 'a') + 8 * (text[3] - '1');
    uint8_t promotion = 0;
    if (text.size() > 4) {
        const char* letters = " qrbn";
        for (uint8_t p = QUEEN; p <= KNIGHT; p++)
            if (letters[p] == text[4]) promotion = p;
    }
    EgMove moves[MAX_EG_MOVES];
    for (int i = 0, n = gen_eg_moves(pos, moves); i < n; i++)
        if (pos.square[moves[i].man] == from && moves[i].to == to && moves[i].promotion == promotion)
            return make_eg_move(pos, moves[i], child);
    return false;
}

bool some_move_loses(const EgPosition& pos) {
    EgMove moves[MAX_EG_MOVES];
    for (int i = 0, n = gen_eg_moves(pos, moves); i < n; i++) {
        EgPosition child;
        if (make_eg_move(pos, moves[i], child) && code_wins(probe_code(child))) return true;
    }
    return false;
}

struct PlayCase {
    const char* material;
    bool wins;  // won positions; otherwise drawn ones with a losing move
    int side;   // the engine's side, to move in those positions
};
// Without a printer the test's listed name carries the bytes of the
// pointer, which change from build to build.
void PrintTo(const PlayCase& c, std::ostream* out) {
    *out << c.material << (c.wins ? " wins" : " draws") << (c.side == WHITE ? ", white" : ", black")
         << " to move";
}

class EnginePlay : public ::testing::TestWithParam<PlayCase> {};

TEST_P(EnginePlay, KeepsTheBestResult) {
    const PlayCase& c = GetParam();
    ScopedEgbbFolder scoped(egbb_folder_with({"kqk", "krk", "kbk", "knk", c.material},
                                             test_setting("VORMASK_TEST_EGBB_LIBRARY", EGBB_LIBRARY_PATH),
                                             test_engine_library_name()));
    const std::string& folder = scoped.path;
    ASSERT_FALSE(folder.empty());
    const Table& t = tables[table_find(c.material)];
    // A spread of positions: long and short mates, or draws that can be thrown away.
    std::vector<EgPosition> positions;
    const size_t WANTED = 6;
    uint64_t seed = 12345;
    for (int tries = 0; positions.size() < WANTED && tries < 1000000; tries++) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        uint32_t i = uint32_t((seed >> 33) % t.size);
        uint8_t code = t.data[c.side][i];
        EgPosition pos;
        if (!table_decode(t, i, c.side, pos)) continue;
        if (c.wins ? !code_wins(code) || code - 1 < 9 : code != CODE_DRAW || !some_move_loses(pos)) continue;
        positions.push_back(pos);
    }
    ASSERT_EQ(positions.size(), WANTED);

    EngineProcess engine;
    ASSERT_TRUE(engine.start());
    std::vector<std::string> lines;
    engine.send("setoption name Bitbase Cache value 64");
    engine.send("setoption name Bitbase Path value " + folder);
    engine.send("setoption name Max Threads value 1");
    engine.send("isready");
    ASSERT_TRUE(engine.read_until("readyok", lines));
    for (const EgPosition& pos : positions) {
        // Three moves of the game each, judged move by move.
        EgPosition at = pos;
        for (int move = 0; move < 3; move++) {
            uint8_t before = probe_code(at);
            std::string fen = fen_of(at);
            engine.send("position fen " + fen);
            engine.send("go depth 8");
            std::string best;
            ASSERT_TRUE(engine.read_until_prefix("bestmove ", best, nullptr, 60000)) << fen;
            std::string text = best.substr(
                9, best.find(' ', 9) == std::string::npos ? std::string::npos : best.find(' ', 9) - 9);
            EgPosition child;
            ASSERT_TRUE(play(at, text, child)) << fen << " " << best;
            uint8_t after = probe_code(child);
            if (c.wins) {
                EXPECT_EQ(after, uint8_t(before - 1)) << fen << " " << text << ": mate in " << before - 1
                                                      << " plies, after the move " << after - 1;
            } else {
                EXPECT_EQ(after, CODE_DRAW) << fen << " " << text;
            }
            if (child.count < pos.count || after == 1 || !code_is_value(after)) break;
            // The defender's reply: the slowest loss, or a move that keeps the draw.
            EgMove moves[MAX_EG_MOVES];
            bool replied = false;
            uint8_t best_reply = 0;
            EgPosition reply;
            for (int i = 0, n = gen_eg_moves(child, moves); i < n; i++) {
                EgPosition next;
                if (!make_eg_move(child, moves[i], next) || next.count < pos.count) continue;
                uint8_t r = probe_code(next);
                if (!replied || code_rank(code_from_parent(r)) > code_rank(best_reply)) {
                    best_reply = code_from_parent(r);
                    reply = next;
                    replied = true;
                }
            }
            if (!replied) break;
            at = reply;
        }
    }
    engine.send("quit");
}

INSTANTIATE_TEST_SUITE_P(Endings, EnginePlay,
                         ::testing::Values(PlayCase{"kqkr", true, WHITE}, PlayCase{"krkn", true, WHITE},
                                           PlayCase{"krkr", false, WHITE}, PlayCase{"kpk", true, WHITE},
                                           PlayCase{"kpk", false, BLACK}),
                         [](const ::testing::TestParamInfo<PlayCase>& case_info) {
                             return std::string(case_info.param.material) +
                                    (case_info.param.wins ? "_wins" : "_draws");
                         });

}  // namespace
