// The parameter file: the key table against its fixture, every conversion
// and echo of the reader, the writers' exact layout, random ranges, files
// that cannot be read or written, and the re-read held back during a search.
// The last tests run the engine itself and look at what it prints.

#include "eval/params.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "params/reader.h"
#include "params/writers.h"
#include "test_support.h"

namespace {

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const std::string DEFAULT_FILE = read_text(VORMASK_TEST_DATA "/vormask_default.cfg");

// One row of the ranges fixture: key, type word, random range.
struct RangeRow {
    std::string key, type, min, max;
};

std::vector<RangeRow> range_rows() {
    std::vector<RangeRow> rows;
    for (const std::string& line : split_lines(read_text(VORMASK_TEST_DATA "/param_ranges.txt"))) {
        std::istringstream in(line);
        RangeRow row;
        in >> row.key >> row.type >> row.min >> row.max;
        rows.push_back(row);
    }
    return rows;
}

// What the reader echoes for a key line of a file: the value converted to
// its stored form.
std::string expected_echo(const RangeRow& row, const std::string& value) {
    char text[300];
    if (row.type == "flag")
        std::snprintf(text, sizeof text, "%s: %s", row.key.c_str(),
                      std::atoi(value.c_str()) == 1 ? "true" : "false");
    else if (row.type == "weight")
        std::snprintf(text, sizeof text, "%s: %d", row.key.c_str(), std::atoi(value.c_str()) * 256 / 100);
    else if (row.type == "real")
        std::snprintf(text, sizeof text, "%s: %.2f", row.key.c_str(), std::atof(value.c_str()));
    else if (row.key == "protected_passed_pawn_bonus_opening")
        std::snprintf(text, sizeof text, "%s %d", row.key.c_str(), std::atoi(value.c_str()));
    else
        std::snprintf(text, sizeof text, "%s: %d", row.key.c_str(), std::atoi(value.c_str()));
    return text;
}

// Each test runs in a fresh working directory with the start values, since
// the commands read and write "vormask.cfg" where they run.
class ParamFile : public ScratchFolderTest {
   protected:
    ParamFile() : ScratchFolderTest("params") {}
    void SetUp() override {
        old_dir_ = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        reset_eval_params(params);
    }
    void TearDown() override {
        finish_quietly();
        std::filesystem::current_path(old_dir_);
        reset_eval_params(params);
    }
    static void finish_quietly() {
        capture_stdout([] { finish_pending_parameter_read(); });
    }
    static void write(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    std::filesystem::path old_dir_;
};

TEST(ParamKeys, MatchTheFixtureInOrderTypeAndRange) {
    const char* type_words[] = {"flag", "integer", "weight", "real", "integer"};
    std::vector<RangeRow> rows = range_rows();
    ASSERT_EQ(rows.size(), size_t(PARAM_KEY_COUNT));
    for (int i = 0; i < PARAM_KEY_COUNT; i++) {
        const ParamKey& key = param_keys[i];
        EXPECT_EQ(key.key, rows[i].key) << i;
        EXPECT_EQ(type_words[key.type], rows[i].type) << key.key;
        if (key.type != PARAM_REAL) {
            EXPECT_EQ(std::to_string(key.random_min), rows[i].min) << key.key;
            EXPECT_EQ(std::to_string(key.random_max), rows[i].max) << key.key;
        }
    }
    // Keys per group, in group order.
    const int group_sizes[PARAM_GROUP_COUNT] = {2, 18, 2,  9, 13, 2, 10, 2, 11, 17,
                                                2, 18, 19, 4, 7,  3, 3,  7, 5,  4};
    int counted[PARAM_GROUP_COUNT] = {};
    int last_group = 0;
    for (const ParamKey& key : param_keys) {
        ASSERT_GE(key.group, last_group) << key.key;  // groups never come back
        ASSERT_LT(key.group, PARAM_GROUP_COUNT);
        last_group = key.group;
        counted[key.group]++;
    }
    for (int g = 0; g < PARAM_GROUP_COUNT; g++) EXPECT_EQ(counted[g], group_sizes[g]) << param_group_names[g];
}

// Each line on its own, from the start values: its echo, and the field.
TEST_F(ParamFile, EachConversionStoresAndEchoes) {
    struct Case {
        const char* line;
        const char* echo;  // "" when the line is ignored
    } cases[] = {
        {"use_lazy_eval 2", "use_lazy_eval: false\n"},
        {"use_lazy_eval 0", "use_lazy_eval: false\n"},
        {"use_lazy_eval 01", "use_lazy_eval: true\n"},
        {"use_lazy_eval -1", "use_lazy_eval: false\n"},
        {"use_lazy_eval", "use_lazy_eval: false\n"},  // no value reads 0
        {"piece_mobility_weight 50", "piece_mobility_weight: 128\n"},
        {"piece_mobility_weight 1", "piece_mobility_weight: 2\n"},
        {"piece_mobility_weight 90", "piece_mobility_weight: 230\n"},
        {"piece_mobility_weight -1", "piece_mobility_weight: -2\n"},  // truncated toward zero
        {"piece_mobility_weight 100x", "piece_mobility_weight: 256\n"},
        {"lazy_eval_margin 12abc", "lazy_eval_margin: 12\n"},
        {"lazy_eval_margin abc", "lazy_eval_margin: 0\n"},
        {"lazy_eval_margin -7", "lazy_eval_margin: -7\n"},
        {"lazy_eval_margin +8 9 10", "lazy_eval_margin: 8\n"},  // tokens past the value are ignored
        {" \tlazy_eval_margin\t33\r\n", "lazy_eval_margin: 33\n"},
        {"lazy_eval_margin 99999999999", "lazy_eval_margin: 2147483647\n"},  // saturates
        {"pawn_table_size -16384", "pawn_table_size: -16384\n"},             // no range check
        {"easy_search_ratio 0.25", "easy_search_ratio: 0.25\n"},
        {"early_search_ratio 1e-1", "early_search_ratio: 0.10\n"},
        {"early_search_ratio x", "early_search_ratio: 0.00\n"},
        {"easy_search_ratio 1e300", "easy_search_ratio: 1000000.00\n"},  // held so that it writes back
        {"easy_search_ratio -inf", "easy_search_ratio: -1000000.00\n"},
        {"easy_search_ratio nan", "easy_search_ratio: 0.00\n"},
        {"protected_passed_pawn_bonus_opening 12", "protected_passed_pawn_bonus_opening 12\n"},
        {"protected_passed_pawn_bonus_endgame 12", "protected_passed_pawn_bonus_endgame: 12\n"},
        {"null_move_reduction 4", "null_move_reduction: 4\n"},
        {"use_verification_search 0", "use_verification_search: false\n"},
        {"use_verification_search_endgame 1", "use_verification_search_endgame: true\n"},
        // Not keys: comments, case, prefixes, glued values, empty lines.
        {"// lazy eval", ""},
        {"Use_lazy_eval 0", ""},
        {"use_verification 0", ""},
        {"use_lazy_evalx 0", ""},
        {"lazy_eval_margin:5", ""},
        {"", ""},
        {"\n", ""},
        {"\x01\xff use_lazy_eval 0", ""},
    };
    for (const Case& c : cases) {
        reset_eval_params(params);
        EXPECT_EQ(capture_stdout([&] { apply_parameter_line(c.line); }), c.echo) << '"' << c.line << '"';
    }
    // The stored forms behind some of the echoes.
    struct Stored {
        const char* line;
        const int* field;
        int value;
    } stored[] = {
        {"piece_mobility_weight 50", &params.piece_mobility_weight, 128},
        {"lazy_eval_margin 12abc", &params.lazy_eval_margin, 12},
        {"material_weight 110", &params.material_weight, 281},
        {"pawn_table_size 8192", &params.pawn_table_size, 8192},
    };
    for (const Stored& s : stored) {
        reset_eval_params(params);
        capture_stdout([&] { apply_parameter_line(s.line); });
        EXPECT_EQ(*s.field, s.value) << s.line;
    }
    reset_eval_params(params);
    capture_stdout([] { apply_parameter_line("easy_search_ratio 0.25"); });
    EXPECT_DOUBLE_EQ(params.easy_search_ratio, 0.25);
    capture_stdout([] { apply_parameter_line("null_move_reduction 2"); });
    EXPECT_EQ(params.null_move_reduction.load(), 2);
    capture_stdout([] { apply_parameter_line("use_verification_search_endgame 1"); });
    EXPECT_TRUE(params.use_verification_search_endgame);
    EXPECT_TRUE(params.use_verification_search);
}

TEST_F(ParamFile, LastOccurrenceWinsAndLongLinesComeInPieces) {
    std::string text = "window_size 3\n";
    // 255 characters, then "window_size 7" as a piece of its own.
    std::string first = "lazy_eval_margin 11";
    text += first + std::string(255 - first.size(), ' ') + "window_size 7\n";
    // A key cut at the piece boundary matches nothing on either side.
    text += std::string(250, ' ') + "razor_margin 9\n";
    // A line of exactly 255 characters then its newline as an empty piece.
    std::string exact = "iid_depth 4";
    text += exact + std::string(255 - exact.size(), ' ') + "\n";
    text += "no newline at the end: window_size 8";
    write("some.cfg", text);
    std::FILE* file = std::fopen("some.cfg", "r");
    ASSERT_NE(file, nullptr);
    bool ok = false;
    std::string out = capture_stdout([&] { ok = read_parameter_file(file); });
    std::fclose(file);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, "window_size: 3\nlazy_eval_margin: 11\nwindow_size: 7\niid_depth: 4\n");
    EXPECT_EQ(params.window_size, 7);
    EXPECT_EQ(params.razor_margin, 300);
    EXPECT_EQ(params.iid_depth, 4);
}

TEST_F(ParamFile, StartUpMessages) {
    const std::string not_found =
        "vormask.cfg not found:\n"
        "using default values...\n\n"
        "type default to generate a default vormask.cfg file.\n"
        "type random to generate a random vormask.cfg file.\n\n"
        "WARNING: using a random vormask.cfg file will very\n"
        "likely weaken the engine significantly. this option\n"
        "is provided for experimental testing purposes only.\n\n";
    bool ok = true;
    EXPECT_EQ(capture_stdout([&] { ok = load_parameter_file("vormask.cfg"); }), not_found);
    EXPECT_FALSE(ok);

    // Only comments and blank lines: the framing lines and nothing else.
    write("vormask.cfg", "// Vormask 4.0 default parameters file\n\n// lazy eval\n//use_lazy_eval 0\n   \n");
    EXPECT_EQ(capture_stdout([&] { ok = load_parameter_file("vormask.cfg"); }), "vormask.cfg found:\n\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(capture_stdout([] { write_default_parameters(); }),
              "writing default vormask.cfg...\ndone.\n\n");
    EXPECT_EQ(read_text("vormask.cfg"), DEFAULT_FILE);

    write("vormask.cfg", "lazy_eval_margin 250\nuse_lazy_eval 0\n");
    EXPECT_EQ(capture_stdout([&] { ok = load_parameter_file("vormask.cfg"); }),
              "vormask.cfg found:\nlazy_eval_margin: 250\nuse_lazy_eval: false\n\n");
    EXPECT_EQ(params.lazy_eval_margin, 250);
}

TEST_F(ParamFile, DefaultFileOfAnUntouchedEngineMatchesTheFixture) {
    EXPECT_EQ(capture_stdout([] { EXPECT_TRUE(write_default_parameters()); }),
              "writing default vormask.cfg...\ndone.\n\n");
    EXPECT_EQ(read_text("vormask.cfg"), DEFAULT_FILE);

    // Reading it back echoes every key with its stored form and changes nothing.
    std::vector<RangeRow> rows = range_rows();
    std::string expected = "vormask.cfg found:\n";
    size_t row = 0;
    for (const std::string& line : split_lines(DEFAULT_FILE)) {
        if (line.empty() || line[0] == '/') continue;
        ASSERT_LT(row, rows.size());
        expected += expected_echo(rows[row], line.substr(line.find(' ') + 1)) + "\n";
        row++;
    }
    expected += "\n";
    EXPECT_EQ(capture_stdout([] { load_parameter_file("vormask.cfg"); }), expected);
    // Under another name the messages name the file written.
    EXPECT_EQ(capture_stdout([] { write_parameter_file("again.cfg", false); }),
              "writing default again.cfg...\ndone.\n\n");
    EXPECT_EQ(read_text("again.cfg"), DEFAULT_FILE);
}

TEST_F(ParamFile, ChangedValuesSurviveWriteAndReadBack) {
    write("vormask.cfg",
          "piece_mobility_weight 90\nmaterial_weight 1\nking_safety_weight 33\npawn_structure_weight -45\n"
          "lazy_eval_margin -5\nuse_lazy_eval 0\nking_safety 1\neasy_search_ratio 0.256\nnull_move_reduction "
          "2\n");
    capture_stdout([] { load_parameter_file("vormask.cfg"); });
    capture_stdout([] { write_parameter_file("first.cfg", false); });
    std::string first = read_text("first.cfg");
    for (const char* line : {"piece_mobility_weight 90\n", "material_weight 1\n", "king_safety_weight 33\n",
                             "pawn_structure_weight -45\n", "lazy_eval_margin -5\n", "use_lazy_eval 0\n",
                             "king_safety 1\n", "easy_search_ratio 0.26\n", "null_move_reduction 2\n"})
        EXPECT_NE(first.find(std::string("\n") + line), std::string::npos) << line;

    reset_eval_params(params);
    capture_stdout([] { load_parameter_file("first.cfg"); });
    capture_stdout([] { write_parameter_file("second.cfg", false); });
    EXPECT_EQ(read_text("second.cfg"), first);

    // Every weight a file can give is written back as a percentage that
    // reads as the same field value.
    for (int percent = -300; percent <= 300; percent++) {
        params.material_weight = percent * 256 / 100;
        int field = params.material_weight;
        capture_stdout([] { write_parameter_file("w.cfg", false); });
        capture_stdout([] { load_parameter_file("w.cfg"); });
        ASSERT_EQ(params.material_weight, field) << percent;
    }
}

// A random file is random across its keys: the flags drawn from 0..1 (about
// thirty, each drawn apart) are not all equal; keys of a one-number range
// keep that number.
TEST_F(ParamFile, RandomFileKeepsTheLayoutAndStaysInRange) {
    EXPECT_EQ(capture_stdout([] { EXPECT_TRUE(write_random_parameters()); }),
              "writing random vormask.cfg...\ndone.\n\n");
    std::vector<std::string> random_lines = split_lines(read_text("vormask.cfg"));
    std::vector<std::string> default_lines = split_lines(DEFAULT_FILE);
    ASSERT_EQ(random_lines.size(), default_lines.size());
    EXPECT_EQ(random_lines[0], "// Vormask 4.0 random parameters file");

    std::vector<RangeRow> rows = range_rows();
    std::set<std::string> flag_values;
    size_t row = 0;
    for (size_t i = 1; i < default_lines.size(); i++) {
        const std::string& line = random_lines[i];
        if (default_lines[i].empty() || default_lines[i][0] == '/') {
            EXPECT_EQ(line, default_lines[i]);
            continue;
        }
        const RangeRow& r = rows[row++];
        ASSERT_EQ(line.compare(0, r.key.size() + 1, r.key + " "), 0) << line;
        std::string value = line.substr(r.key.size() + 1);
        if (r.type == "real") {
            EXPECT_EQ(value, r.min) << r.key;
            continue;
        }
        EXPECT_EQ(std::to_string(std::atoi(value.c_str())), value) << line;
        EXPECT_GE(std::atoi(value.c_str()), std::atoi(r.min.c_str())) << line;
        EXPECT_LE(std::atoi(value.c_str()), std::atoi(r.max.c_str())) << line;
        if (r.min == r.max) {
            EXPECT_EQ(value, r.min) << line;
        }
        if (r.type == "flag" && r.min == "0" && r.max == "1") flag_values.insert(value);
    }
    EXPECT_EQ(row, rows.size());
    EXPECT_EQ(flag_values.size(), 2u) << "every two-valued flag drew the same value";
    // The writer only writes: the values stay the start values until read.
    capture_stdout([] { write_parameter_file("check.cfg", false); });
    EXPECT_EQ(read_text("check.cfg"), DEFAULT_FILE);
}

TEST(RandomInRange, StaysWithinBothEnds) {
    struct Case {
        int a, b;
    } cases[] = {{0, 1}, {100, 100}, {8192, 32768}, {-5, 5}, {0, 2147483646}};
    for (const Case& c : cases)
        for (int i = 0; i < 20; i++) {
            int v = random_in_range(c.a, c.b);
            EXPECT_GE(v, c.a);
            EXPECT_LE(v, c.b);
        }
}

// "vormask.cfg" as a directory or a named pipe (whose opening would wait
// for a writer for ever) can be neither read nor written: the engine says
// so and keeps its values; a failed write is not followed by a read.
TEST_F(ParamFile, SpecialFileInsteadOfAFile) {
    for (bool pipe : {false, true}) {
        std::filesystem::remove_all("vormask.cfg");
        if (pipe)
            ASSERT_EQ(mkfifo("vormask.cfg", 0600), 0);
        else
            ASSERT_TRUE(std::filesystem::create_directory("vormask.cfg"));
        bool ok = true;
        EXPECT_EQ(capture_stdout([&] { ok = load_parameter_file("vormask.cfg"); }),
                  "vormask.cfg cannot be read: current values kept.\n\n");
        EXPECT_FALSE(ok);
        params.window_size = 5;
        EXPECT_EQ(capture_stdout([] { run_parameter_command(false, false); }),
                  "writing default vormask.cfg...\nvormask.cfg cannot be written: current values kept.\n\n");
        EXPECT_EQ(capture_stdout([] { run_parameter_command(true, true); }),
                  "writing random vormask.cfg...\nvormask.cfg cannot be written: current values kept.\n\n");
        EXPECT_EQ(capture_stdout([] { finish_pending_parameter_read(); }), "");
        EXPECT_EQ(params.window_size, 5);
    }
}

// During a search the file is written at once; its re-read waits for the
// end of the search, so no searching thread sees the record change.
TEST_F(ParamFile, ReReadIsHeldBackDuringASearch) {
    params.window_size = 33;
    EXPECT_EQ(capture_stdout([] { run_parameter_command(false, true); }),
              "writing default vormask.cfg...\ndone.\n\n");
    EXPECT_NE(read_text("vormask.cfg").find("\nwindow_size 33\n"), std::string::npos);
    params.window_size = 1;  // stands for the value in force while the search runs
    std::string out = capture_stdout([] { finish_pending_parameter_read(); });
    EXPECT_EQ(out.compare(0, 19, "vormask.cfg found:\n"), 0) << out;
    EXPECT_NE(out.find("\nwindow_size: 33\n"), std::string::npos);
    EXPECT_EQ(params.window_size, 33);
    EXPECT_EQ(capture_stdout([] { finish_pending_parameter_read(); }), "");  // owed once only

    // Idle, the read follows the write at once.
    params.window_size = 2;
    out = capture_stdout([] { run_parameter_command(false, false); });
    const std::string framing = "writing default vormask.cfg...\ndone.\n\nvormask.cfg found:\n";
    EXPECT_EQ(out.compare(0, framing.size(), framing), 0) << out;
    EXPECT_EQ(params.window_size, 2);
    EXPECT_EQ(read_text("vormask.cfg").find("// Vormask 4.0 default parameters file\n"), 0u);
}

// ---- the engine itself ----

// Lines printed before the "readyok" that answers the first "isready".
std::vector<std::string> startup_lines(EngineProcess& engine) {
    std::vector<std::string> lines;
    if (!engine.start() || !engine.send("isready") || !engine.read_until("readyok", lines)) return {};
    lines.pop_back();
    return lines;
}

// True when `block` occurs in `lines` as consecutive lines.
bool contains_block(const std::vector<std::string>& lines, const std::vector<std::string>& block) {
    return std::search(lines.begin(), lines.end(), block.begin(), block.end()) != lines.end();
}

TEST(EngineParamFile, StartUpWithAndWithoutTheFile) {
    EngineProcess without;
    std::vector<std::string> lines = startup_lines(without);
    EXPECT_TRUE(contains_block(lines, {"vormask.cfg not found:", "using default values...", "",
                                       "type default to generate a default vormask.cfg file.",
                                       "type random to generate a random vormask.cfg file.", "",
                                       "WARNING: using a random vormask.cfg file will very",
                                       "likely weaken the engine significantly. this option",
                                       "is provided for experimental testing purposes only.", ""}));

    EngineProcess with;
    with.write_file("vormask.cfg",
                    "// a comment\nuse_lazy_eval 2\npiece_mobility_weight 50\nno_such_key 1\n"
                    "protected_passed_pawn_bonus_opening 12\neasy_search_ratio 0.25\n");
    lines = startup_lines(with);
    EXPECT_TRUE(
        contains_block(lines, {"vormask.cfg found:", "use_lazy_eval: false", "piece_mobility_weight: 128",
                               "protected_passed_pawn_bonus_opening 12", "easy_search_ratio: 0.25", ""}));
    for (const std::string& line : lines) EXPECT_EQ(line.find("not found"), std::string::npos) << line;
}

TEST(EngineParamFile, DefaultAndRandomCommandsRewriteAndReread) {
    EngineProcess engine;
    ASSERT_FALSE(startup_lines(engine).empty());
    engine.send("default");
    engine.send("isready");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.read_until("readyok", lines));
    EXPECT_EQ(engine.read_file("vormask.cfg"), DEFAULT_FILE);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(
        std::vector<std::string>(lines.begin(), lines.begin() + 4),
        (std::vector<std::string>{"writing default vormask.cfg...", "done.", "", "vormask.cfg found:"}));
    EXPECT_EQ(lines.size(), 4u + PARAM_KEY_COUNT + 2u);  // the echoes, an empty line, readyok
    EXPECT_EQ(lines[4], "use_lazy_eval: true");
    EXPECT_EQ(lines[4 + PARAM_KEY_COUNT], "");

    engine.send("random");
    engine.send("isready");
    lines.clear();
    ASSERT_TRUE(engine.read_until("readyok", lines));
    EXPECT_EQ(lines[0], "writing random vormask.cfg...");
    EXPECT_EQ(lines.size(), 4u + PARAM_KEY_COUNT + 2u);
    EXPECT_EQ(engine.read_file("vormask.cfg").find("// Vormask 4.0 random parameters file\n"), 0u);

    // The random values are in force: "default" now writes them back.
    std::string random_file = engine.read_file("vormask.cfg");
    engine.send("default");
    engine.send("isready");
    ASSERT_TRUE(engine.read_until("readyok", lines));
    std::string rewritten = engine.read_file("vormask.cfg");
    EXPECT_EQ(rewritten.substr(rewritten.find('\n')), random_file.substr(random_file.find('\n')));
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

// A random file always keeps the engine listening during a search: "isready"
// is answered at once and "stop" ends "go infinite". A file of the user's own
// with use_event 0 still leaves every command unread until the search ends.
TEST(EngineParamFile, RandomFileKeepsTheEngineListeningAndUseEventZeroStillWorks) {
    {
        EngineProcess engine;
        ASSERT_FALSE(startup_lines(engine).empty());
        engine.send("setoption name OwnBook value false");
        engine.send("random");
        engine.send("isready");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.read_until("readyok", lines));
        EXPECT_NE(engine.read_file("vormask.cfg").find("\nuse_event 1\n"), std::string::npos);
        engine.send("position startpos");
        engine.send("go infinite");
        engine.send("isready");
        lines.clear();
        ASSERT_TRUE(engine.read_until("readyok", lines));
        for (const std::string& line : lines) EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
        engine.send("stop");
        std::string best;
        EXPECT_TRUE(engine.read_until_prefix("bestmove ", best));
    }
    {
        EngineProcess engine;
        engine.write_file("vormask.cfg", "use_event 0\n");
        ASSERT_FALSE(startup_lines(engine).empty());
        engine.send("setoption name OwnBook value false");
        engine.send("setoption name Max Threads value 1");
        engine.send("position startpos");
        engine.send("go depth 9");
        engine.send("isready");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.read_until("readyok", lines, 120000));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2].rfind("bestmove ", 0), 0u) << lines[lines.size() - 2];
    }
}

TEST(EngineParamFile, ConfigurationDirectoryIsReportedAndSurvived) {
    EngineProcess engine;
    ASSERT_TRUE(std::filesystem::create_directory(engine.path("vormask.cfg")));
    std::vector<std::string> lines = startup_lines(engine);
    EXPECT_TRUE(contains_block(lines, {"vormask.cfg cannot be read: current values kept.", ""}));
    engine.send("default");
    engine.send("isready");
    lines.clear();
    ASSERT_TRUE(engine.read_until("readyok", lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"writing default vormask.cfg...",
                                               "vormask.cfg cannot be written: current values kept.", "",
                                               "readyok"}));
    engine.close_input();
    EXPECT_EQ(engine.wait_exit(), 0);
}

}  // namespace
