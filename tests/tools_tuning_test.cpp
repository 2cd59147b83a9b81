// Tuning: the labelled-position reader in each accepted form, the packed
// form, FEN and SAN text, the scale fit on synthetic data whose answer is
// known, the rebuild after a parameter change, the tuner's keys and bounds,
// and the parameter files it writes read back unchanged by the engine.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "board/movegen.h"
#include "engine_process.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "eval/pst.h"
#include "eval_support.h"
#include "params/reader.h"
#include "search/trans.h"
#include "test_support.h"
#include "tuning/labelled.h"
#include "tuning/tuner.h"

namespace {

const char* const OPENING = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";

TEST(LabelledLine, EachFormAndEachFault) {
    struct Case {
        std::string line;
        bool ok;
        double result;
        std::string fen;
    };
    const std::string board = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -";
    const std::vector<Case> cases = {
        {board + " c9 \"1-0\";", true, 1.0, board + " 0 1"},
        {board + " c9 \"0-1\";\n", true, 0.0, board + " 0 1"},
        {board + " c9 \"1/2-1/2\";", true, 0.5, board + " 0 1"},
        {board + " 2 3 c9 \"1/2-1/2\";", true, 0.5, board + " 2 3"},
        {board + " 2 3 [1.0]", true, 1.0, board + " 2 3"},
        {board + " 2 3 [0.5]\r\n", true, 0.5, board + " 2 3"},
        {board + " [0.0]", true, 0.0, board + " 0 1"},
        {board + " [1]", true, 1.0, board + " 0 1"},
        {board + " [0.25]", true, 0.25, board + " 0 1"},  // an expected score
        {board + " [.731]", true, 0.731, board + " 0 1"},
        {board + " [1.5]", false, 0, ""},   // beyond a win
        {board + " [-0.1]", false, 0, ""},  // below a loss
        {board + " [0.5x]", false, 0, ""},
        {board + " [nan]", false, 0, ""},
        {board + " c9 \"0.5\";", false, 0, ""},       // the opcode names results only
        {board + " c9 \"*\";", false, 0, ""},         // unfinished game
        {board + " c9 \"1-0;", false, 0, ""},         // no closing quote
        {board + " [1.0", false, 0, ""},              // no closing bracket
        {board, false, 0, ""},                        // no result at all
        {"r1bqkbnr/pppp1ppp w [1.0]", false, 0, ""},  // two fields
        {"", false, 0, ""},
    };
    for (const Case& c : cases) {
        std::string fen;
        double result = -1;
        EXPECT_EQ(parse_labelled_line(c.line.c_str(), fen, result), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(result, c.result) << c.line;
        EXPECT_EQ(fen, c.fen) << c.line;
    }
}

class TuneFiles : public ScratchFolderTest {
   protected:
    TuneFiles() : ScratchFolderTest("tune") {}
    void SetUp() override {
        ASSERT_FALSE(dir.empty());
        eval_test::init_tables_once();
        reset_eval_params(params);
        eval_init();
    }
    std::string write(const std::string& name, const std::string& text) const {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(TuneFiles, ReaderKeepsGoodLinesAndCountsBadOnes) {
    const std::string path = write("data.epd",
                                   std::string(OPENING) +
                                       " [1.0]\n"
                                       "\n"
                                       "8/8/4k3/3p4/3P4/4K3/8/8 w - - c9 \"1/2-1/2\";\n"
                                       "no position here [0.5]\n"             // unplayable FEN
                                       "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1\n"  // no result
                                       "8/8/8/8/8/8/8/8 w - - 0 1 [0.0]\n"    // no kings
                                       "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1 [0.0]\n" +
                                       std::string(2000, 'x') + " [1.0]\n");  // too long a line
    std::vector<PackedPosition> out;
    LabelledReadStats stats;
    ASSERT_TRUE(read_labelled_file(path.c_str(), out, stats));
    EXPECT_EQ(stats.lines, 7);
    EXPECT_EQ(stats.read, 3);
    EXPECT_EQ(stats.bad, 4);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].result, SCORE_ONE);
    EXPECT_EQ(out[1].result, SCORE_ONE / 2);
    EXPECT_EQ(out[2].result, 0);

    static Position pos;
    set_position_from_fen(pos, START_FEN);
    unpack_position(out[2], pos);
    EXPECT_EQ(position_to_fen(pos, 1), "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");

    EXPECT_FALSE(read_labelled_file((dir + "/missing").c_str(), out, stats));
}

// Packing and FEN text against a fresh set-up: every field of the record,
// the keys and piece-square sums included, comes back.
TEST_F(TuneFiles, PackedPositionsAndFenTextRoundTrip) {
    static Position original, unpacked, again;
    set_position_from_fen(unpacked, START_FEN);
    for (const std::string& fen : eval_test::read_positions()) {
        if (set_position_from_fen(original, fen.c_str()) != nullptr) continue;
        original.ply_clock = 0;
        complete_position(original);
        unpack_position(pack_position(original, SCORE_ONE / 2), unpacked);
        EXPECT_TRUE(position_is_ok(unpacked)) << fen;
        EXPECT_EQ(unpacked.key, original.key) << fen;
        EXPECT_EQ(unpacked.pst_opening, original.pst_opening) << fen;
        EXPECT_EQ(unpacked.pst_endgame, original.pst_endgame) << fen;
        const std::string text = position_to_fen(original, 1);
        ASSERT_EQ(set_position_from_fen(again, text.c_str()), nullptr) << text;
        EXPECT_EQ(again.key, original.key) << text;
        EXPECT_EQ(position_to_fen(again, 1), text);
    }
}

TEST_F(TuneFiles, StandardAlgebraicText) {
    struct Case {
        const char* fen;
        const char* move;
        const char* san;
    };
    const Case cases[] = {
        {START_FEN, "g1f3", "Nf3"},
        {START_FEN, "e2e4", "e4"},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "f3e5", "Nxe5"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", "O-O"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", "O-O-O"},
        {"4k3/8/8/8/8/8/8/R4RK1 w - - 0 1", "a1d1", "Rad1"},     // by file
        {"4k3/8/8/8/R7/8/8/R3K3 w Q - 0 1", "a1a2", "R1a2"},     // by rank
        {"4k3/8/8/8/8/Q1Q5/8/Q3K3 w - - 0 1", "a1b2", "Q1b2"},   // by rank, as the file is shared
        {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"},  // by both
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},   // en passant
        {"2r1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7c8q", "bxc8=Q+"},
        {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8#"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O"},
    };
    static Position pos;
    for (const Case& c : cases) {
        ASSERT_EQ(set_position_from_fen(pos, c.fen), nullptr) << c.fen;
        const uint64_t key = pos.key;
        EXPECT_EQ(move_to_san(pos, text_to_move(c.move, pos)), c.san) << c.fen << " " << c.move;
        EXPECT_EQ(pos.key, key);
    }
}

// Results drawn with the logistic probability of a known K: the fit finds
// that K back.
TEST(ScaleFit, FindsTheScaleOfSyntheticResults) {
    for (double k0 : {0.6, 1.3, 2.5}) {
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> value(-800, 800), draw(0, 1);
        std::vector<double> values, results;
        for (int i = 0; i < 200000; i++) {
            const double v = value(rng);
            // Win, draw and loss in proportions whose expectation is the logistic.
            const double p = expected_score(v, k0), u = draw(rng);
            const double drawn = 0.3 * std::min(p, 1 - p) * 2;
            const double win = p - drawn / 2;
            values.push_back(v);
            results.push_back(u < win ? 1.0 : u < win + drawn ? 0.5 : 0.0);
        }
        EXPECT_NEAR(fit_scale(values, results), k0, k0 * 0.03) << k0;
    }
    // Exact expectations as results: the error vanishes at K.
    std::vector<double> values, results;
    for (int v = -600; v <= 600; v += 10) {
        values.push_back(v);
        results.push_back(expected_score(v, 1.7));
    }
    EXPECT_NEAR(fit_scale(values, results), 1.7, 1e-4);
    EXPECT_LT(scale_error(values, results, 1.7), 1e-12);
}

// After a change in place, evaluating through the tuner gives what a fresh
// start with the new values gives, although every cache was warm.
TEST_F(TuneFiles, RebuildAfterAChangeMatchesAFreshStart) {
    reset_eval_params(params);
    eval_init();
    std::vector<PackedPosition> set;
    static Position pos;
    for (const std::string& fen : eval_test::read_positions())
        if (set_position_from_fen(pos, fen.c_str()) == nullptr)
            set.push_back(pack_position(pos, SCORE_ONE / 2));
    TuneSet tuner(2, VALUE_STATIC);
    std::vector<double> before, after;
    tuner.values(set, before);  // warms the caches with the start values

    // One key per derived table and cache: piece-square, pawn structure,
    // material, mobility targets, and a term read directly.
    params.knight_center_bonus_opening = 9;
    params.pawn_structure_weight = 200;
    params.doubled_pawn_penalty_endgame = 40;
    params.rook_value_endgame = 560;
    params.mobility_attack = 2;
    params.rook_open_file_bonus_opening = 30;
    eval_params_changed();
    tuner.values(set, after);

    eval_init();
    int differing = 0;
    for (size_t i = 0; i < set.size(); i++) {
        unpack_position(set[i], pos);
        const std::string fen = position_to_fen(pos, 1);
        set_position_from_fen(pos, fen.c_str());
        int fresh = evaluate(pos, -VALUE_MATE, VALUE_MATE, 0);
        if (pos.turn == BLACK) fresh = -fresh;
        EXPECT_EQ(after[i], fresh) << fen;
        if (after[i] != before[i]) differing++;
    }
    EXPECT_GT(differing, int(set.size()) / 2);
    reset_eval_params(params);
    eval_init();
}

TEST(TuneKeys, GroupsKeysAndBounds) {
    std::vector<TuneKey> keys;
    std::string error;
    ASSERT_TRUE(select_tune_keys("", keys, error));
    for (const TuneKey& k : keys) {
        const ParamKey& key = param_keys[k.index];
        EXPECT_TRUE(key.type == PARAM_INT || key.type == PARAM_WEIGHT) << key.key;
        EXPECT_TRUE(key.group <= 11 && key.group != 2 && key.group != 10) << key.key;
        // Bounds hold the random range and the start value.
        EXPECT_LE(k.lo, key.random_min) << key.key;
        EXPECT_GE(k.hi, key.random_max) << key.key;
        EXPECT_LE(k.lo, key_value(key)) << key.key;
        EXPECT_GE(k.hi, key_value(key)) << key.key;
        EXPECT_GE(k.step, 1);
    }
    EXPECT_EQ(keys.size(), 95u);  // the integers and weights of the ten evaluation groups

    ASSERT_TRUE(select_tune_keys("pst,passed_pawn,rook_value_opening", keys, error));
    EXPECT_EQ(keys.size(), 18u + 13u + 1u);
    // A one-number range is widened: 100 % becomes 0..200 %.
    ASSERT_TRUE(select_tune_keys("passed_pawn_weight", keys, error));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].lo, 0);
    EXPECT_EQ(keys[0].hi, 200);
    // The three keys the last fit stopped on a bound of have room now.
    for (const char* key : {"unstoppable_passed_pawn_bonus", "trapped_bishop", "knight_trapped_penalty"}) {
        ASSERT_TRUE(select_tune_keys(key, keys, error));
        EXPECT_LE(keys[0].lo, key_value(param_keys[keys[0].index]) / 2) << key;
        EXPECT_GE(keys[0].hi, key_value(param_keys[keys[0].index]) * 2) << key;
    }

    EXPECT_FALSE(select_tune_keys("use_lazy_eval", keys, error));
    EXPECT_FALSE(select_tune_keys("pst,nonsense", keys, error));
    EXPECT_NE(error.find("nonsense"), std::string::npos);
}

// Weights are tuned in percent: every percentage survives the field's
// 256-based form and the writer's rounding.
TEST(TuneKeys, WeightPercentagesSurviveTheField) {
    const ParamKey* weight = nullptr;
    for (const ParamKey& key : param_keys)
        if (key.field == &params.piece_mobility_weight) weight = &key;
    ASSERT_NE(weight, nullptr);
    for (int p = 0; p <= 300; p++) {
        set_key_value(*weight, p);
        EXPECT_EQ(key_value(*weight), p);
    }
    reset_eval_params(params);
}

// The engine, given a file the tuner wrote, writes the same file back with
// "default": it reads every value as written.
std::string engine_rewrite(const std::string& file) {
    EngineProcess engine;
    engine.write_file("vormask.cfg", file);
    std::vector<std::string> lines;
    if (!engine.start() || !engine.send("default") || !engine.send("isready") ||
        !engine.read_until("readyok", lines))
        return "engine failed";
    engine.send("quit");
    engine.wait_exit();
    return engine.read_file("vormask.cfg");
}

TEST_F(TuneFiles, TuneWritesAFileTheEngineReadsBackUnchanged) {
    // A small set whose results disagree with the start values.
    std::string data;
    int n = 0;
    for (const std::string& fen : eval_test::read_positions())
        data += fen + (n++ % 3 ? " [1.0]\n" : " [0.0]\n");
    for (int copy = 0; copy < 3; copy++) data += data;
    write("data.txt", data);
    const std::string command = "cd " + dir + " && " + VORMASK_TOOLS_PATH +
                                " tune data.txt --params pst,material --threads 2 --iterations 2 "
                                "--out tuned.cfg > tune.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << read_text(dir + "/tune.log");
    const std::string log = read_text(dir + "/tune.log");
    EXPECT_NE(log.find("iteration 1: training"), std::string::npos) << log;
    const std::string tuned = read_text(dir + "/tuned.cfg");
    ASSERT_NE(tuned, read_text(VORMASK_TEST_DATA "/vormask_default.cfg"));
    EXPECT_EQ(engine_rewrite(tuned), tuned);
}

// A synthetic set whose scores come from the evaluation with one key set
// off its start value: tuning from the start values moves that key back
// to where the scores came from, and lowers the error on the way.
TEST_F(TuneFiles, TuneMovesAnOffKeyToItsTrueValue) {
    constexpr int TRUE_ROOK = 620;  // start value 500
    params.rook_value_endgame = TRUE_ROOK;
    eval_init();
    std::mt19937_64 rng(11);
    static Position pos;
    MoveList list;
    std::string data;
    int kept = 0;
    while (kept < 1500) {
        set_position_from_fen(pos, START_FEN);
        const int plies = 30 + int(rng() % 60);
        bool over = false;
        for (int p = 0; p < plies && !over; p++) {
            gen_legal_moves(list, pos);
            if (list.count == 0)
                over = true;
            else {
                MoveUndo undo;
                make_move(pos, list.move[rng() % uint64_t(list.count)], undo);
            }
        }
        if (over || pos.kind_count[KIND_WHITE_ROOK] + pos.kind_count[KIND_BLACK_ROOK] == 0) continue;
        const std::string fen = position_to_fen(pos, 1);
        static Position fresh;
        set_position_from_fen(fresh, fen.c_str());
        int v = evaluate(fresh, -VALUE_MATE, VALUE_MATE, 0);
        if (fresh.turn == BLACK) v = -v;
        if (v > 600 || v < -600) continue;
        char label[32];
        std::snprintf(label, sizeof label, " [%.3f]\n", expected_score(v, 1.0));
        data += fen + label;
        kept++;
    }
    reset_eval_params(params);
    eval_init();
    write("data.txt", data);
    const std::string command = "cd " + dir + " && " + VORMASK_TOOLS_PATH +
                                " tune data.txt --params rook_value_endgame --no-filter --threads 2 "
                                "--iterations 30 --patience 30 --out tuned.cfg > tune.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << read_text(dir + "/tune.log");
    const std::string log = read_text(dir + "/tune.log");
    const std::string tuned = read_text(dir + "/tuned.cfg");
    const size_t at = tuned.find("\nrook_value_endgame ");
    ASSERT_NE(at, std::string::npos) << tuned;
    const int value = std::atoi(tuned.c_str() + at + 20);
    EXPECT_NEAR(value, TRUE_ROOK, 15) << log;
    // The one key changed, nothing else.
    std::string expected = read_text(VORMASK_TEST_DATA "/vormask_default.cfg");
    const std::string was = "\nrook_value_endgame 500\n";
    expected.replace(expected.find(was), was.size(), "\nrook_value_endgame " + std::to_string(value) + "\n");
    EXPECT_EQ(tuned, expected);
    EXPECT_NE(log.find("rook_value_endgame                          500 ->"), std::string::npos) << log;
}

// Two short games in two copies of the program: both files are joined, every
// position line reads back, and each position is quiet and mid-game.
TEST_F(TuneFiles, SelfplayWritesQuietLabelledPositionsAndPgn) {
    const std::string command =
        "cd " + dir + " && " + VORMASK_TOOLS_PATH +
        " selfplay data.txt --games 2 --depth 3 --jobs 2 --pgn games.pgn > play.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << read_text(dir + "/play.log");
    EXPECT_FALSE(std::filesystem::exists(dir + "/data.txt.job0"));
    const std::string pgn = read_text(dir + "/games.pgn");
    int games = 0;
    for (size_t at = pgn.find("[Event "); at != std::string::npos; at = pgn.find("[Event ", at + 1)) games++;
    EXPECT_EQ(games, 2);
    EXPECT_NE(pgn.find("1. "), std::string::npos);

    std::vector<PackedPosition> set;
    LabelledReadStats stats;
    ASSERT_TRUE(read_labelled_file((dir + "/data.txt").c_str(), set, stats));
    EXPECT_EQ(stats.bad, 0);
    ASSERT_GT(stats.read, 0);
    static Position pos;
    set_position_from_fen(pos, START_FEN);
    for (const PackedPosition& p : set) {
        unpack_position(p, pos);
        EXPECT_FALSE(side_in_check(pos)) << position_to_fen(pos, 1);
        EXPECT_GT(pos.man_count, 4);
    }
    TuneSet tuner(1, VALUE_STATIC);
    EXPECT_EQ(tuner.keep_quiet(set), 0);
}

// The file shipped in the repository: the engine reads it back unchanged,
// only evaluation keys differ from the defaults, and each within its bounds.
TEST(TunedFile, ReadsBackUnchangedAndStaysInBounds) {
    const std::string tuned = read_text(VORMASK_TUNED_FILE);
    ASSERT_FALSE(tuned.empty());
    EXPECT_EQ(engine_rewrite(tuned), tuned);

    std::vector<TuneKey> keys;
    std::string error;
    ASSERT_TRUE(select_tune_keys("", keys, error));
    std::istringstream in(tuned), defaults(read_text(VORMASK_TEST_DATA "/vormask_default.cfg"));
    std::string line, default_line;
    int changed = 0;
    while (std::getline(in, line) && std::getline(defaults, default_line)) {
        if (line == default_line) continue;
        changed++;
        std::istringstream words(line);
        std::string key;
        int value = 0;
        words >> key >> value;
        const TuneKey* found = nullptr;
        for (const TuneKey& k : keys)
            if (key == param_keys[k.index].key) found = &k;
        ASSERT_NE(found, nullptr) << line;
        EXPECT_GE(value, found->lo) << line;
        EXPECT_LE(value, found->hi) << line;
    }
    EXPECT_GT(changed, 0);
}

}  // namespace
