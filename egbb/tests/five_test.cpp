// Tests of the five-man tables: the indexing, whole tables generated and
// checked against their own successors, the files read back, and the
// library's answers for both sides to move.

#include "five.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "egbb.h"
#include "egbb_support.h"
#include "five_generate.h"
#include "generate.h"
#include "tables.h"

using namespace egbb;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

// Every decoded entry indexes back to itself, for materials of every shape:
// identical pieces, pawns of one side and of both, three pawns.
TEST(FiveIndex, DecodedPositionsIndexBack) {
    for (const char* name : {"kqqqk", "krbkr", "krrkq", "krpkr", "kppkp", "kpppk", "kbpkn"}) {
        int id = five_find(name);
        ASSERT_GE(id, 0) << name;
        const FiveTable& t = five_tables[id];
        size_t legal = 0, sampled = 0;
        for (uint32_t i = 0; i < t.size; i += 997) {
            for (int side = 0; side < 2; side++) {
                EgPosition pos;
                sampled++;
                if (!five_decode(t, i, side, pos)) continue;
                legal++;
                ASSERT_EQ(five_index(t, pos), i) << name;
                // The colour-swapped, mirrored image finds the same entry.
                EgPosition image = pos, back;
                for (int m = 0; m < 5; m++) image.square[m] = uint8_t(pos.square[m] ^ 7);
                bool swap;
                ASSERT_EQ(five_table_of(image, swap), id);
                five_position_for_table(image, id, swap, back);
                ASSERT_EQ(five_index(t, back), i) << name;
            }
        }
        EXPECT_GT(legal * 3, sampled) << name;  // most entries hold a position
    }
}

// Pawn moves lead to a slice solved before: of higher advancement.
TEST(FiveIndex, PawnMovesLeadToEarlierGroups) {
    for (const char* name : {"krpkr", "kppkp"}) {
        const FiveTable& t = five_tables[five_find(name)];
        auto group_of = [&](uint32_t index) {
            uint32_t slice = index / t.slice_size;
            return std::upper_bound(t.group.begin(), t.group.end(), slice) - t.group.begin();
        };
        size_t moves_seen = 0;
        for (uint32_t i = 0; i < t.size; i += 10007) {
            EgPosition pos;
            if (!five_decode(t, i, WHITE, pos)) continue;
            EgMove moves[MAX_EG_MOVES];
            for (int m = 0, n = gen_eg_moves(pos, moves); m < n; m++) {
                EgPosition child;
                if (pos.type[moves[m].man] != PAWN || moves[m].captured >= 0 || moves[m].promotion) continue;
                if (!make_eg_move(pos, moves[m], child)) continue;
                moves_seen++;
                EXPECT_LT(group_of(five_index(t, child)), group_of(i)) << name;
            }
        }
        EXPECT_GT(moves_seen, 100u) << name;
    }
}

// The scale the engine reads: five-man wins beyond 3000 and below every
// four-man mate score, more progress higher, then a shorter distance.
TEST(FiveScore, KeepsTheEnginesScale) {
    const int lowest_four_man = WIN_SCORE - SCORE_PER_PLY * MAX_DTM;
    for (int g = 0; g <= 18; g++)
        for (int d : {1, 2, 50, 250, 400}) {
            int s = five_score(1, d, g);
            EXPECT_GT(s, 3000);
            EXPECT_LT(s, lowest_four_man);
            EXPECT_EQ(five_score(-1, d, g), -s);
            if (g) {
                EXPECT_GT(s, five_score(1, 1, g - 1)) << "progress comes first";
            }
            if (d > 1 && d <= 250) {
                EXPECT_LT(s, five_score(1, d - 1, g));
            }
        }
    EXPECT_EQ(five_score(0, 7, 3), 0);
}

// Whole tables, generated as the tools make them: every entry checked by
// the one-move search, the file read back entry by entry, and the probe
// (White to move from the file, Black by trying its moves) against the
// table in memory. Under the sanitizers this takes too long: the release
// run and CI's five-man step cover it.
class FiveTables : public ::testing::TestWithParam<const char*> {};

TEST_P(FiveTables, GeneratedVerifiedAndProbed) {
    if (SANITIZED) GTEST_SKIP() << "too slow under a sanitizer";
    const char* name = GetParam();
    // The four-man tables their captures lead to.
    for (const char* four : {"kqqk", "knnk", "kbbk", "kqrk", "krrk"}) ASSERT_TRUE(generate_table(four));
    ScopedEgbbFolder scoped(
        egbb_folder_with({"kqk", "krk", "kbk", "knk", "kqqk", "knnk", "kbbk", "kqrk", "krrk"}));
    const std::string& folder = scoped.path;
    ASSERT_FALSE(folder.empty());
    int id = five_find(name);
    FiveTable& t = five_tables[id];
    ASSERT_TRUE(t.promotes_to.empty());
    FiveOptions options;
    options.threads = 4;
    options.verify = true;  // every entry, and the file read back
    options.keep = true;
    options.verbose = false;
    options.only = {name};
    ASSERT_TRUE(five_generate_all(folder.c_str(), options));
    std::vector<uint16_t> kept[2] = {t.value[0], t.value[1]};
    ASSERT_EQ(kept[0].size(), t.size);
    // A second run keeps the file.
    options.verify = options.keep = false;
    options.verbose = true;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(five_generate_all(folder.c_str(), options));
    std::string second = testing::internal::GetCapturedStdout();
    EXPECT_NE(second.find(name), std::string::npos);
    EXPECT_NE(second.find("kept"), std::string::npos) << second;
    size_t used = 0;
    tables_load_all(folder.c_str(), SIZE_MAX);
    ASSERT_TRUE(five_load(t, folder.c_str(), SIZE_MAX, used));
    size_t compared = 0, wrong = 0;
    for (uint32_t i = 0; i < t.size; i += 31)
        for (int side = 0; side < 2; side++) {
            EgPosition pos;
            if (!five_decode(t, i, side, pos)) continue;
            uint16_t v = kept[side][i];
            int wdl, distance;
            ASSERT_TRUE(five_probe(pos, wdl, distance));
            int expected_wdl = v == V_DRAW ? 0 : v_wins(v) ? 1 : -1;
            int exact = v == V_DRAW ? 0 : v_wins(v) ? v : v - V_LOSS;
            compared++;
            // White to move reads its distance class; Black's is one move
            // on from White's classes.
            bool ok = wdl == expected_wdl &&
                      (side == WHITE ? (v == V_DRAW ||
                                        distance == (v_wins(value_as_filed(v)) ? value_as_filed(v)
                                                                               : value_as_filed(v) - V_LOSS))
                                     : std::abs(distance - exact) <= DISTANCE_STEP);
            if (!ok && ++wrong <= 5)
                ADD_FAILURE() << name << " " << i << " side " << side << ": " << wdl << " " << distance
                              << ", table " << expected_wdl << " " << exact;
        }
    EXPECT_GT(compared, 100000u);
    EXPECT_EQ(wrong, 0u);
    five_release(t);
    tables_release_all();
    for (int s = 0; s < 2; s++) std::vector<uint16_t>().swap(t.value[s]);
}

INSTANTIATE_TEST_SUITE_P(Materials, FiveTables, ::testing::Values("kqqqk", "kbbbk"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param);
                         });

// Damaged five-man files are refused or answered "unknown", never read
// outside the file.
TEST(FiveFiles, DamagedFilesAreNeverReadOutOfBounds) {
    // A file packed from made-up values: runs, single entries, don't cares.
    FiveTable& t = five_tables[five_find("kqqqk")];
    std::vector<uint8_t> symbols(t.size);
    for (uint32_t i = 0; i < t.size; i++)
        symbols[i] = i % 1000 < 990 ? uint8_t((i / 5000) % 3)
                     : i % 7 == 0   ? SYMBOL_DONT_CARE
                                    : uint8_t(i % 200);
    ScopedEgbbFolder scoped(egbb_folder_with({}));
    const std::string& folder = scoped.path;
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(five_save(t, folder.c_str(), symbols));
    std::string file = folder + "kqqqk.vbb";
    std::vector<uint8_t> good(std::filesystem::file_size(file));
    FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_EQ(std::fread(good.data(), 1, good.size(), f), good.size());
    std::fclose(f);
    size_t used = 0;
    ASSERT_TRUE(five_load(t, folder.c_str(), SIZE_MAX, used));
    for (uint32_t i = 0; i < t.size; i += 101) {
        if (symbols[i] == SYMBOL_DONT_CARE) continue;
        ASSERT_EQ(runs_value(*t.packed, i, SYMBOL_DONT_CARE), symbols[i]);
    }
    five_release(t);
    const size_t lengths = 20, counts = lengths + RUN_ALPHABET, words = counts + 8;
    struct Damage {
        size_t at;
        int value;
        size_t keep;
        const char* what;
    } cases[] = {
        {0, 'X', good.size(), "wrong magic"},
        {lengths + 5, 0x0f, good.size(), "a code length beyond the limit"},
        {counts + 1, 0x7f, good.size(), "block count"},
        {counts + 5, 0x7f, good.size(), "code bytes past the end"},
        {words + 4 * 9 + 2, 0x55, good.size(), "a block offset moved"},
        {words + 4 * 9 + 3, 0x7f, good.size(), "a block offset far past the codes"},
        {good.size() - 20, 0xff, good.size(), "damaged last codes"},
        {0, -1, good.size() / 2, "cut in half"},
        {0, -1, good.size() + 1, "a byte too many"},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> bytes = good;
        if (d.value >= 0) bytes[d.at] = uint8_t(d.value);
        bytes.resize(d.keep, 0);
        f = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        used = 0;
        if (!five_load(t, folder.c_str(), SIZE_MAX, used)) continue;  // refused: fine
        for (uint32_t i = 0; i < t.size; i += 4099) runs_value(*t.packed, i, SYMBOL_DONT_CARE);
        five_release(t);
    }
}

}  // namespace
