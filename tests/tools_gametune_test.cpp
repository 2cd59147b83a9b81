// The game tuner: its result lines and state file read back exactly and
// refuse what is not theirs, the optimiser climbs to a known optimum, the
// batch command pairs openings and colours, and a run stopped and resumed
// ends where an unbroken run ends.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "eval/params.h"
#include "eval_support.h"
#include "params/reader.h"
#include "test_support.h"
#include "tuning/games.h"
#include "tuning/spsa.h"

namespace {

// Checks the tuner at two levels: its functions in process, and the tools program run through the
// shell in a scratch folder. The text tests format a result or a state, parse it back, and then
// damage the text one detail at a time to see it refused. The optimiser tests take steps numbered
// from 1, each asking for two points, judging them and feeding the result to the update. They
// share small_state, whose keys are found by name here, with -1 for a name that is not in the
// table. The program tests judge a run by its exit status, log and written files.
int index_of(const char* key) {
    for (int i = 0; i < PARAM_KEY_COUNT; i++)
        if (std::string(param_keys[i].key) == key) return i;
    return -1;
}

TEST(GameResults, LineRoundTripAndRefusals) {
    BatchResult r;
    r.wins = 5, r.draws = 3, r.losses = 2, r.faults = 1;
    // The index of a pair count is the half points the pair scored, from 0 for two losses to 4 for
    // two wins. Here 1x1 + 1x2 + 2x3 + 1x4 is 13, the same as 5 wins and 3 draws, and the 5 pairs
    // account for the 10 games.
    r.pairs[0] = 0, r.pairs[1] = 1, r.pairs[2] = 1, r.pairs[3] = 2, r.pairs[4] = 1;  // 13 halves
    const std::string line = format_result_line(r);
    EXPECT_EQ(line, "result games 10 wins 5 draws 3 losses 2 pairs 0 1 1 2 1 faults 1");
    BatchResult back;
    ASSERT_TRUE(parse_result_line(line, back));
    // The line carries each count, so comparing the formatted text again compares the whole
    // result.
    EXPECT_EQ(format_result_line(back), line);

    const char* bad[] = {
        "result games 11 wins 5 draws 3 losses 2 pairs 0 1 1 2 1 faults 1",    // games disagree
        "result games 10 wins 5 draws 3 losses 2 pairs 0 1 1 2 2 faults 1",    // more pairs than games
        "result games 10 wins 5 draws 3 losses 2 pairs 4 1 0 0 0 faults 1",    // pairs' points disagree
        "result games 10 wins 5 draws 3 losses 2 pairs 0 1 1 2 1 faults 11",   // more faults than games
        "result games 10 wins 5 draws 3 losses 2 pairs 0 1 1 2 1 faults 1 x",  // trailing word
        "result games 10 wins -5 draws 3 losses 2 pairs 0 1 1 2 1 faults 1",
        "result games 10 wins 5 draws 3 losses 2 pairs 0 1 1 2 faults 1",
        "result games 99999999999 wins 5 draws 3 losses 2 pairs 0 1 1 2 1 faults 1",
        "games 10 wins 5 draws 3 losses 2 pairs 0 1 1 2 1 faults 1",
        "",
    };
    for (const char* b : bad) EXPECT_FALSE(parse_result_line(b, back)) << b;
    // One game of a batch without its pair.
    EXPECT_TRUE(parse_result_line("result games 3 wins 2 draws 0 losses 1 pairs 0 0 1 0 0 faults 0", back));
}

TEST(GameResults, LimitsAndElo) {
    GameLimit l;
    ASSERT_TRUE(parse_game_limit("10+0.1", l));
    EXPECT_EQ(l.base, 10);
    EXPECT_NEAR(l.increment, 0.1, 1e-12);
    // The same object held a time control before. The text below shows that reading a depth
    // replaces it instead of mixing the two.
    ASSERT_TRUE(parse_game_limit("depth=6", l));
    EXPECT_EQ(l.depth, 6);
    EXPECT_EQ(game_limit_text(l), "depth=6");
    for (const char* bad : {"", "10", "+0.1", "10+", "depth=0", "depth=x", "-1+0", "0+0", "1e9+0", "10+0.1x"})
        EXPECT_FALSE(parse_game_limit(bad, l)) << bad;
    // Ten wins against ten losses score 50 %, which is a difference of 0, and the uncertainty must
    // reach to both sides of it.
    const EloEstimate even = elo_estimate(10, 20, 10);
    EXPECT_NEAR(even.elo, 0, 1e-9);
    EXPECT_LT(even.low, 0);
    EXPECT_GT(even.high, 0);
    // A 75 % score means odds of 3 to 1, and 400 x log10(3) is about 190.8.
    EXPECT_NEAR(elo_estimate(75, 0, 25).elo, 190.8, 0.1);  // 75 %
}

// A plan of 200 steps with 8 games each and two keys of very different scale: one ranges over 0 to
// 2000, the other over 1 to 10. Tests rely on the order, with razor_margin at index 0 and
// null_move_depth at index 1, and on value and start being equal before the first step.
SpsaState small_state() {
    SpsaState s;
    s.seed = 7, s.steps = 200, s.games_per_step = 8, s.check_games = 2, s.check_window = 10;
    s.rate = 50.0 / (200 * 8), s.big_a = 20;
    s.limit = "depth=2";
    s.openings = "some openings.epd";
    SpsaKey k;
    k.index = index_of("razor_margin");
    k.lo = 0, k.hi = 2000, k.c_end = 20, k.value = 300, k.start = 300;
    s.keys.push_back(k);
    k.index = index_of("null_move_depth");
    k.lo = 1, k.hi = 10, k.c_end = 0.6, k.value = 2, k.start = 2;
    s.keys.push_back(k);
    s.base = "// Vormask 4.0 default parameters file\n\nrazor_margin 300\n";
    return s;
}

TEST(GameTuneState, TextRoundTripAndRefusals) {
    SpsaState s = small_state();
    BatchResult pm, check;
    // The results fit the plan: 8 games per step and 2 check games. The pairs agree as well, since
    // 3 wins and 4 draws are 10 half points, and so are two pairs of 2 and two of 3.
    pm.wins = 3, pm.draws = 4, pm.losses = 1, pm.pairs[2] = 2, pm.pairs[3] = 2;
    check.wins = 1, check.losses = 1, check.pairs[2] = 1;
    spsa_update(s, 1, pm, check);
    spsa_update(s, 2, pm, check);
    const std::string text = spsa_state_text(s);
    SpsaState back;
    std::string error;
    ASSERT_TRUE(spsa_state_from_text(text, back, error)) << error;
    // Writing the restored state must give the same text again, so a run can be saved and loaded
    // repeatedly without drifting.
    EXPECT_EQ(spsa_state_text(back), text);
    EXPECT_EQ(back.keys[0].value, s.keys[0].value);  // every bit of the point
    EXPECT_EQ(back.done, 2);
    EXPECT_EQ(back.base, s.base);

    // Changes the first place where the text occurs and nothing else, so a refusal is due to that
    // one change. A text that is not found is reported here, since the unchanged state would load
    // and make the case meaningless.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    const std::vector<std::string> bad = {
        replaced("vormask-gametune-state 1", "vormask-gametune-state 2"),
        replaced("done 2", "done 3"),                      // more steps than results
        replaced("steps 200", "steps 1"),                  // done beyond the plan
        replaced("games-per-step 8", "games-per-step 7"),  // odd: half an opening
        replaced("rate ", "rate nan "),
        replaced("key razor_margin 0 2000", "key razor_margin 2000 0"),  // bounds reversed
        replaced("key razor_margin", "key no_such_key"),
        replaced("key razor_margin", "key use_lazy_eval"),    // a flag
        replaced("key razor_margin", "key bad_threshold"),    // consulted by nothing
        replaced("key null_move_depth", "key razor_margin"),  // twice
        replaced("limit depth=2", "limit fast"),
        replaced("check 1 0 1\n", "check 1 0\n"),
        replaced("check 1 0 1\n", "check 1 0 -1\n"),
        replaced("totals result games 16", "totals result games 17"),
        replaced("\nbase\n", "\nbasis\n"),
        text.substr(0, text.find("base\n")),  // no base file
        replaced("seed 7", "seed -7"),
        "",
    };
    for (const std::string& b : bad) {
        SpsaState t;
        EXPECT_FALSE(spsa_state_from_text(b, t, error)) << b;
    }
}

TEST(GameTuneState, SavedFileLoadsAndAMissingOneIsReported) {
    ScratchFolder folder("gametune");
    ASSERT_FALSE(folder.dir().empty());
    const SpsaState s = small_state();
    ASSERT_TRUE(save_spsa_state(folder.path("state"), s));
    SpsaState back;
    std::string error;
    ASSERT_TRUE(load_spsa_state(folder.path("state"), back, error)) << error;
    EXPECT_EQ(spsa_state_text(back), spsa_state_text(s));
    // No state.new may be left beside the saved file.
    EXPECT_FALSE(std::ifstream(folder.path("state.new")).good());
    EXPECT_FALSE(load_spsa_state(folder.path("missing"), back, error));
    // The message has to name the file that could not be loaded.
    EXPECT_NE(error.find("missing"), std::string::npos);
}

// Games replaced by a noiseless judge of a known concave strength: the
// point climbs to its optimum from either side, and no step moves a key by
// more than its perturbation.
TEST(GameTuneOptimiser, ClimbsToAKnownOptimum) {
    // One start lies 270 below the optimum and the other 280 above it, so a wrong sign in the
    // update would show from both sides.
    for (double start : {150.0, 700.0}) {
        SpsaState s = small_state();
        s.keys[0].value = s.keys[0].start = start;
        const double optimum = 420, optimum_depth = 4;
        // The strength is 0 at the optimum and falls with the square of the distance. At
        // razor_margin 300 and depth 2 it is -1.44 - 4, or -5.44.
        auto strength = [&](const std::vector<int>& v) {
            return -std::pow((v[0] - optimum) / 100.0, 2) - std::pow(v[1] - optimum_depth, 2);
        };
        for (int k = 1; k <= s.steps; k++) {
            std::vector<int> plus, minus;
            // The points hold whole numbers although the state keeps fractions, so the two sides
            // can round to equal strength; the judge below then calls it even, at 4 wins to 4.
            spsa_points(s, k, plus, minus);
            // The better point wins three games of four.
            BatchResult pm;
            const double d = strength(plus) - strength(minus);
            pm.wins = d > 0 ? 6 : d < 0 ? 2 : 4;
            pm.losses = 8 - pm.wins;
            const double before = s.keys[0].value;
            // The check result is empty, but each step still records one, which the count of
            // checks at the end confirms.
            spsa_update(s, k, pm, BatchResult());
            // The small addition allows for rounding in the floating-point difference.
            EXPECT_LE(std::fabs(s.keys[0].value - before), spsa_c(s, s.keys[0], k) + 1e-9);
        }
        EXPECT_NEAR(s.keys[0].value, optimum, 40) << start;
        EXPECT_NEAR(s.keys[1].value, optimum_depth, 1) << start;
        EXPECT_EQ(s.done, s.steps);
        EXPECT_EQ(s.checks.size(), size_t(s.steps));
    }
}

TEST(GameTuneOptimiser, SignsAreFixedBySeedAndStep) {
    int differ = 0, plus = 0;
    for (int k = 1; k <= 64; k++)
        for (int i = 0; i < 4; i++) {
            // Asking twice must give the same sign. A resumed run depends on this, as it has to
            // repeat the perturbations of an unbroken one.
            EXPECT_EQ(spsa_sign(3, k, i), spsa_sign(3, k, i));
            differ += spsa_sign(3, k, i) != spsa_sign(4, k, i);
            plus += spsa_sign(3, k, i) > 0;
        }
    // There are 256 signs, so two unrelated seeds should differ in about 128 and each sign should
    // come up about 128 times. The limits are wide enough for chance but catch a seed that is
    // ignored or a sign that is heavily favoured.
    EXPECT_GT(differ, 64);
    EXPECT_GT(plus, 80);
    EXPECT_LT(plus, 176);
}

TEST(GameTuneBounds, SearchKeysHaveTheirsAndUnusedKeysNone) {
    int lo = 0, hi = 0;
    ASSERT_TRUE(game_tune_bounds(index_of("window_size"), lo, hi));
    EXPECT_GE(lo, 1);  // an empty aspiration window would never hold a value
    ASSERT_TRUE(game_tune_bounds(index_of("null_move_depth"), lo, hi));
    EXPECT_GE(lo, 1);
    ASSERT_TRUE(game_tune_bounds(index_of("rook_value_endgame"), lo, hi));
    // The range must take in at least 480 to 520, leaving room to move both ways around 500.
    EXPECT_LE(lo, 480);
    EXPECT_GE(hi, 520);
    for (const char* unused :
         {"bad_threshold", "futility_pruning_margin_2", "null_move_reduction", "pawn_table_size",
          "use_null_move", "easy_search_ratio", "king_attack_opening"})
        EXPECT_FALSE(game_tune_bounds(index_of(unused), lo, hi)) << unused;
}

// Each test gets a folder of its own, so state files, logs and games from one test cannot be
// picked up by another.
class GameTuneRun : public ScratchFolderTest {
   protected:
    GameTuneRun() : ScratchFolderTest("gametune") {}
    // Runs the tools program inside the scratch folder, so plain file names in the arguments land
    // there. Both output streams go to the log, and a return value of 0 means that the folder was
    // entered and the program succeeded.
    int run(const std::string& args, const std::string& log,
            const std::string& engine = VORMASK_ENGINE_PATH) const {
        const std::string command = "cd " + dir + " && " + VORMASK_TOOLS_PATH + " " + args + " --engine " +
                                    engine + " > " + log + " 2>&1";
        return std::system(command.c_str());
    }
    // Two positions in two notations: the first with plain move counters, the second with hmvc and
    // fmvn operations. They differ in the black pawn's rank text, "4p3" against "2p5", by which
    // the batch test tells them apart.
    void write_openings() const {
        std::ofstream(dir + "/openings.epd")
            << "# two openings\n"
            << "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2\n"
            << "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - hmvc 0; fmvn 2;\n";
    }
};

// Each opening twice, the first file with White in the even games.
TEST_F(GameTuneRun, BatchPairsOpeningsAndColours) {
    write_openings();
    std::ofstream(dir + "/a.cfg") << "lazy_eval_margin 200\n";
    std::ofstream(dir + "/b.cfg") << "lazy_eval_margin 150\n";
    ASSERT_EQ(run("games a.cfg b.cfg --openings openings.epd --games 4 --first 0 --tc depth=1 --pgn g.pgn",
                  "games.log"),
              0)
        << read_text(dir + "/games.log");
    const std::string log = read_text(dir + "/games.log"), pgn = read_text(dir + "/g.pgn");
    BatchResult r;
    const size_t at = log.find("result ");
    ASSERT_NE(at, std::string::npos) << log;
    // Cut at the end of the line, because the parser refuses trailing text.
    ASSERT_TRUE(parse_result_line(log.substr(at, log.find('\n', at) - at), r)) << log;
    EXPECT_EQ(r.games(), 4);
    EXPECT_EQ(r.pairs[0] + r.pairs[1] + r.pairs[2] + r.pairs[3] + r.pairs[4], 2);
    EXPECT_EQ(r.faults, 0);
    std::vector<std::string> rounds;
    // Rounds count from 1 while the games count from 0, so round 1 is game 0 and the first file
    // has White in the odd rounds. Rounds 1 and 2 share the first opening, 3 and 4 the second.
    for (int g = 1; g <= 4; g++) {
        const size_t start = pgn.find("[Round \"" + std::to_string(g) + "\"]");
        ASSERT_NE(start, std::string::npos) << g;
        const std::string head = pgn.substr(start, 400);
        EXPECT_NE(head.find(g % 2 ? "[White \"first\"]" : "[White \"second\"]"), std::string::npos) << head;
        EXPECT_NE(head.find(g <= 2 ? "4p3/4P3" : "2p5/4P3"), std::string::npos) << head;
    }

    // An engine named relative to the working folder is found, although
    // each side runs in a folder of its own.
    std::error_code error;
    std::filesystem::create_directory(dir + "/bin", error);
    // A link gives the engine a path inside the scratch folder, which can then be named relative
    // to it.
    std::filesystem::create_symlink(VORMASK_ENGINE_PATH, dir + "/bin/vormask", error);
    ASSERT_FALSE(error) << error.message();
    const std::string relative = "bin/vormask";
    ASSERT_EQ(
        run("games a.cfg b.cfg --openings openings.epd --games 2 --tc depth=1", "relative.log", relative), 0);
    const std::string again = read_text(dir + "/relative.log");
    EXPECT_NE(again.find(" faults 0\n"), std::string::npos) << relative << "\n" << again;
}

// A run stopped after its first step and resumed writes the same state and
// the same file as a run of both steps at once (fixed depth, one game at a
// time: the games repeat exactly).
TEST_F(GameTuneRun, ResumedRunEndsLikeAnUnbrokenOne) {
    write_openings();
    const std::string settings =
        " --openings openings.epd --tc depth=1 --steps 2 --games-per-step 2 --check-games 2 --concurrency 1"
        " --params razor_margin,window_size --seed 5";
    ASSERT_EQ(run("gametune --state whole" + settings + " --out whole.cfg", "whole.log"), 0)
        << read_text(dir + "/whole.log");
    // The second run has its own state and output names but the same settings and seed, and ends
    // after one step of two.
    ASSERT_EQ(run("gametune --state parts" + settings + " --out parts.cfg --stop-after 1", "first.log"), 0)
        << read_text(dir + "/first.log");
    SpsaState half;
    std::string error;
    ASSERT_TRUE(load_spsa_state(dir + "/parts", half, error)) << error;
    // Shows that the stop really happened halfway; otherwise the comparison below would set two
    // unbroken runs side by side.
    EXPECT_EQ(half.done, 1);
    // Only the state and session options: the rest comes from the state.
    ASSERT_EQ(run("gametune --state parts --out parts.cfg --concurrency 1", "second.log"), 0)
        << read_text(dir + "/second.log");
    const std::string second = read_text(dir + "/second.log");
    EXPECT_NE(second.find("resuming parts after step 1 of 2"), std::string::npos) << second;
    // Two steps with 2 tuning games and 2 check games each make 8 games, so the count includes
    // those played before the stop.
    EXPECT_NE(second.find("step 2/2, 8 games: window_size"), std::string::npos) << second;
    // The states are compared byte for byte, so nothing in them may depend on the file names or on
    // where the run was interrupted.
    EXPECT_EQ(read_text(dir + "/parts"), read_text(dir + "/whole"));
    EXPECT_EQ(read_text(dir + "/parts.cfg"), read_text(dir + "/whole.cfg"));
    // A complete file in the layout "default" writes.
    const std::string cfg = read_text(dir + "/whole.cfg");
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // first line.
    EXPECT_EQ(cfg.rfind("// Vormask 4.0 default parameters file\n", 0), 0u);
    // This key was not among the tuned ones, so finding it shows that the file holds more than the
    // tuned values.
    EXPECT_NE(cfg.find("\nquiescence_check_depth 0"), std::string::npos);
}

}  // namespace
