// The engine, run as a child process with the library and its tables in its
// "Bitbase Path", plays four-man endings: from won positions every move it
// chooses keeps the shortest mate, from drawn positions it never steps into
// a loss (with the pawn or against it). The tables generated in this process
// judge its moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "egbb_support.h"
#include "engine_process.h"
#include "five.h"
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

std::string square_text(int square) { return {char('a' + square % 8), char('1' + square / 8)}; }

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

// A root the tables call won or drawn: the engine searches only the moves
// to their best answer, but never drops the moves "searchmoves" names, and
// shows every line MultiPV asks for. Black to move takes the rook (a draw)
// or loses with any king move.
TEST(EngineRoot, KeepsTheBestAnswerButWhatTheGuiAsks) {
    ScopedEgbbFolder scoped(egbb_folder_with(
        {"krk"}, test_setting("VORMASK_TEST_EGBB_LIBRARY", EGBB_LIBRARY_PATH), test_engine_library_name()));
    ASSERT_FALSE(scoped.path.empty());
    EngineProcess engine;
    ASSERT_TRUE(engine.start());
    std::vector<std::string> lines;
    engine.send("setoption name Bitbase Path value " + scoped.path);
    engine.send("setoption name Max Threads value 1");
    engine.send("isready");
    ASSERT_TRUE(engine.read_until("readyok", lines));
    struct Case {
        const char* go;
        int multipv;
        const char* best;  // the moves it may choose
        int lines;         // the most "multipv" lines shown
    };
    const Case cases[] = {
        {"go depth 6", 1, "c3b2", 1},
        {"go depth 6 searchmoves c3d3 c3c4", 1, "c3d3 c3c4", 1},
        {"go depth 6 searchmoves c3d3 c3b2", 1, "c3b2", 1},
        {"go depth 6", 3, "c3b2", 3},
    };
    for (const Case& c : cases) {
        engine.send("setoption name MultiPV value " + std::to_string(c.multipv));
        engine.send("position fen 8/8/8/8/8/2k5/1R6/7K b - - 0 1");
        engine.send(c.go);
        std::string best;
        std::vector<std::string> info;
        ASSERT_TRUE(engine.read_until_prefix("bestmove ", best, &info, 60000)) << c.go;
        ASSERT_GE(best.size(), 13u) << c.go;
        EXPECT_NE(std::string(c.best).find(best.substr(9, 4)), std::string::npos) << c.go << ": " << best;
        int most = 0;
        for (const std::string& line : info) {
            size_t at = line.find(" multipv ");
            if (at != std::string::npos) most = std::max(most, std::atoi(line.c_str() + at + 9));
        }
        EXPECT_EQ(most, c.lines) << c.go;
    }
    engine.send("quit");
}

// ---- five men, from the full tables
//
// The engine converts won five-man endings and holds drawn ones. The
// tables are large (made by "vormask-tools bitbases", see the README), so
// these games run when VORMASK_EGBB_TABLES names a folder that holds them
// and are skipped otherwise. The tables, probed here in the test process,
// choose the start positions, play the defence (the slowest loss) and
// judge every move of the engine.

struct FiveCase {
    const char* material;  // the table
    int side;              // the engine's side in the table's colours, to move at the start
    bool wins;             // won positions to convert, else drawn ones to hold
};
void PrintTo(const FiveCase& c, std::ostream* out) {
    *out << c.material << (c.side == WHITE ? " white" : " black") << (c.wins ? " wins" : " draws");
}

class EngineFivePlay : public ::testing::TestWithParam<FiveCase> {};

// The result for the side to move and its distance; false when unknown.
bool result_of(const EgPosition& pos, int& wdl, int& distance) {
    if (pos.count == 2) {
        wdl = distance = 0;
        return true;
    }
    return five_probe(pos, wdl, distance);
}

// Whether the side to move has a move that throws its result away.
bool move_that_loses(const EgPosition& pos) {
    EgMove moves[MAX_EG_MOVES];
    for (int i = 0, n = gen_eg_moves(pos, moves); i < n; i++) {
        EgPosition child;
        int wdl, distance;
        if (make_eg_move(pos, moves[i], child) && result_of(child, wdl, distance) && wdl == 1) return true;
    }
    return false;
}

TEST_P(EngineFivePlay, ConvertsWithinTheFiftyMoveRule) {
    const char* tables_folder = std::getenv("VORMASK_EGBB_TABLES");
    if (!tables_folder || !*tables_folder) GTEST_SKIP() << "VORMASK_EGBB_TABLES names no folder of tables";
    const FiveCase& c = GetParam();
    std::string from = std::string(tables_folder) + "/";
    if (!std::filesystem::exists(from + c.material + ".vbb"))
        GTEST_SKIP() << "no " << c.material << " table there";
    ScopedEgbbFolder scoped(egbb_folder_with({}));  // the library, and links to the tables
    const std::string& folder = scoped.path;
    ASSERT_FALSE(folder.empty());
    for (const auto& entry : std::filesystem::directory_iterator(from))
        if (entry.path().extension() == ".vbb")
            std::filesystem::create_symlink(entry.path(), folder + entry.path().filename().string());
    tables_load_all(folder.c_str(), SIZE_MAX);
    five_load_all(folder.c_str(), SIZE_MAX, 0);
    int id = five_find(c.material);
    ASSERT_NE(five_tables[id].packed, nullptr);

    // Start positions: the engine to move, won at 30 to 76 plies from
    // zeroing, or drawn with a move that loses. Beyond 1 ply the tables
    // keep the distance in steps of DISTANCE_STEP, so a win read as d may
    // take d + DISTANCE_STEP - 1 plies with best play, and the engine sees
    // no progress inside a step: it took up to 28 plies more than d, and
    // from a KRB v KR start read as 82 it sometimes ran out of the fifty
    // moves. So the starts keep a step below 100 for the rule and two for
    // the engine.
    const FiveTable& t = five_tables[id];
    std::vector<EgPosition> starts;
    uint64_t seed = 2024;
    for (int tries = 0; starts.size() < 3 && tries < 2000000; tries++) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        EgPosition pos;
        int wdl, distance;
        if (!five_decode(t, uint32_t((seed >> 33) % t.size), c.side, pos) || !result_of(pos, wdl, distance))
            continue;
        if (c.wins ? wdl != 1 || distance < 30 || distance > 100 - 3 * DISTANCE_STEP
                   : wdl != 0 || !move_that_loses(pos))
            continue;
        starts.push_back(pos);
    }
    ASSERT_EQ(starts.size(), 3u);

    EngineProcess engine;
    ASSERT_TRUE(engine.start());
    std::vector<std::string> lines;
    engine.send("setoption name Bitbase Path value " + folder);
    engine.send("setoption name Max Threads value 1");
    engine.send("isready");
    ASSERT_TRUE(engine.read_until("readyok", lines));
    for (const EgPosition& start : starts) {
        int start_wdl = 0, start_distance = 0;
        result_of(start, start_wdl, start_distance);
        EgPosition at = start;
        int quiet = 0;  // plies since the last capture or pawn move
        bool done = false;
        int plies = 0;
        // The game so far goes with every search, as a GUI sends it: the
        // engine sees its repetitions and the fifty-move count. Given the
        // position alone it could circle inside one distance step (1 start
        // in 6 ran out of the fifty moves that way).
        const std::string start_fen = fen_of(start);
        std::string game = "position fen " + start_fen + " moves";
        for (int ply = 0; ply < 400 && !done; ply++, plies++) {
            EgMove moves[MAX_EG_MOVES];
            int n = gen_eg_moves(at, moves);
            EgPosition next;
            int mover_man = -1;
            bool capture = false;
            if (at.side == c.side) {
                std::string fen = fen_of(at);
                engine.send(game);
                engine.send("go movetime 300");
                std::string best;
                ASSERT_TRUE(engine.read_until_prefix("bestmove ", best, nullptr, 60000)) << fen;
                std::string text = best.substr(
                    9, best.find(' ', 9) == std::string::npos ? std::string::npos : best.find(' ', 9) - 9);
                ASSERT_TRUE(play(at, text, next)) << fen << " " << best;
                game += " " + text;
                int wdl, distance;
                ASSERT_TRUE(result_of(next, wdl, distance)) << fen;
                if (c.wins)
                    ASSERT_EQ(wdl, -1) << fen << " " << text << " lets the win go";
                else
                    ASSERT_NE(wdl, 1) << fen << " " << text << " loses the draw";
                capture = next.count < at.count;
                for (int i = 0; i < at.count; i++)
                    if (at.type[i] == PAWN &&
                        (i >= next.count || next.square[i] != at.square[i] || next.type[i] != PAWN))
                        mover_man = i;
            } else {
                // The defence: the slowest loss, or for a draw a move that keeps it.
                int best_rank = -1000000;
                std::string reply;
                for (int i = 0; i < n; i++) {
                    EgPosition child;
                    int wdl, distance;
                    if (!make_eg_move(at, moves[i], child) || !result_of(child, wdl, distance)) continue;
                    int rank = -wdl * 1000 + (wdl > 0 ? distance : -distance);
                    if (rank <= best_rank) continue;
                    best_rank = rank;
                    next = child;
                    capture = moves[i].captured >= 0;
                    mover_man = at.type[moves[i].man] == PAWN ? moves[i].man : -1;
                    reply = square_text(at.square[moves[i].man]) + square_text(moves[i].to);
                    if (moves[i].promotion) reply += " qrbn"[moves[i].promotion];
                }
                ASSERT_GT(best_rank, -1000000) << fen_of(at) << ": no reply";
                game += " " + reply;
            }
            quiet = capture || mover_man >= 0 ? 0 : quiet + 1;
            ASSERT_LT(quiet, 100) << fen_of(start) << " (" << start_distance
                                  << " plies to zeroing): fifty moves without a capture or pawn move, at "
                                  << fen_of(at);
            at = next;
            EgMove replies[MAX_EG_MOVES];
            bool any = false;
            for (int i = 0, k = gen_eg_moves(at, replies); i < k && !any; i++) {
                EgPosition child;
                any = make_eg_move(at, replies[i], child);
            }
            // Won: converted when mate or a smaller won ending is reached.
            // Drawn: held for twenty moves.
            if (c.wins) done = !any || at.count < 5;
            if (!c.wins) done = ply >= 40 || !any;
        }
        EXPECT_TRUE(done) << fen_of(start) << ": not converted in 400 plies";
        int wdl = 0, distance = 0;
        result_of(start, wdl, distance);
        if (c.wins)
            std::printf("%s (%d plies to zeroing): %s after %d plies\n", fen_of(start).c_str(), distance,
                        at.count < 5 ? "converted to fewer men" : "mate", plies);
        else
            std::printf("%s: drawn, held for %d plies (%d men at the end)\n", fen_of(start).c_str(), plies,
                        at.count);
    }
    engine.send("quit");
    tables_release_all();
    five_release_all();
}

INSTANTIATE_TEST_SUITE_P(Endings, EngineFivePlay,
                         ::testing::Values(FiveCase{"krbkr", WHITE, true}, FiveCase{"krpkr", WHITE, true},
                                           FiveCase{"krpkr", BLACK, false}, FiveCase{"krpkr", WHITE, false},
                                           FiveCase{"krpkq", BLACK, true}),
                         [](const ::testing::TestParamInfo<FiveCase>& param) {
                             return std::string(param.param.material) +
                                    (param.param.side ? "_black" : "_white") +
                                    (param.param.wins ? "_wins" : "_draws");
                         });

}  // namespace
