// Tests of the five-man tables: the indexing, whole tables generated and
// checked against their own successors, the files read back, and the
// library's answers for both sides to move.

#include "five.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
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

// The narrower generators against all moves: the captures with their
// promotions, the pawn moves that capture nothing, and whether a legal
// quiet piece move exists, for either side: pawns of both colours on the
// last ranks, sliders behind other men, pieces of a kind, kings boxed in.
TEST(FiveRules, NarrowGeneratorsAgreeWithAllMoves) {
    auto key = [](const EgMove& m) {
        return m.man << 24 | m.to << 16 | m.promotion << 8 | uint8_t(m.captured);
    };
    size_t promotions[2] = {0, 0};  // by colour
    size_t pushes = 0, without_quiet = 0;
    for (const char* name : {"krpkr", "kqqkp", "kppkp", "kbpkn", "kbnkn", "kqqqk"}) {
        const FiveTable& t = five_tables[five_find(name)];
        size_t captures = 0;
        for (uint32_t i = 0; i < t.size; i += 499)
            for (int side = 0; side < 2; side++) {
                EgPosition pos;
                if (!five_decode(t, i, side, pos)) continue;
                EgMove all[MAX_EG_MOVES], only[MAX_EG_MOVES];
                std::vector<int> expected_captures, expected_pushes, got_captures, got_pushes;
                bool quiet = false;
                for (int m = 0, n = gen_eg_moves(pos, all); m < n; m++) {
                    EgPosition child;
                    if (all[m].captured >= 0)
                        expected_captures.push_back(key(all[m]));
                    else if (pos.type[all[m].man] == PAWN)
                        expected_pushes.push_back(key(all[m]));
                    else
                        quiet = quiet || make_eg_move(pos, all[m], child);
                }
                for (int m = 0, n = gen_eg_captures(pos, only); m < n; m++) {
                    got_captures.push_back(key(only[m]));
                    promotions[side] += only[m].promotion != 0;
                }
                for (int m = 0, n = gen_eg_pawn_pushes(pos, only); m < n; m++)
                    got_pushes.push_back(key(only[m]));
                for (auto* v : {&expected_captures, &expected_pushes, &got_captures, &got_pushes})
                    std::sort(v->begin(), v->end());
                ASSERT_EQ(got_captures, expected_captures) << name << " " << i << " side " << side;
                ASSERT_EQ(got_pushes, expected_pushes) << name << " " << i << " side " << side;
                ASSERT_EQ(has_legal_quiet_move(pos), quiet) << name << " " << i << " side " << side;
                captures += got_captures.size();
                pushes += got_pushes.size();
                without_quiet += !quiet;
            }
        EXPECT_GT(captures, 1000u) << name;
    }
    EXPECT_GT(promotions[WHITE], 0u);
    EXPECT_GT(promotions[BLACK], 0u);
    EXPECT_GT(pushes, 1000u);
    EXPECT_GT(without_quiet, 0u);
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
    // Byte for byte the file the generator has always written (format 6):
    // faster or parallel ways to the same table must not change it.
    {
        const uint64_t expected =
            std::string(name) == "kqqqk" ? 0xd7b6c5d4be99a8dcull : 0x23a9bdd638acff3dull;
        FILE* f = std::fopen((folder + "/" + name + ".vbb").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        uint64_t digest = 0xcbf29ce484222325ull;  // FNV-1a
        for (int c; (c = std::fgetc(f)) != EOF;) digest = (digest ^ uint64_t(c)) * 0x100000001b3ull;
        std::fclose(f);
        EXPECT_EQ(digest, expected) << name;
    }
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
            // The stored side reads its distance class; the other is one
            // move on from the stored side's classes.
            bool ok =
                wdl == expected_wdl &&
                (side == t.stored
                     ? (v == V_DRAW || distance == (v_wins(value_as_filed(v)) ? value_as_filed(v)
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

// Each with its file's digest in the test.
INSTANTIATE_TEST_SUITE_P(Materials, FiveTables, ::testing::Values("kqqqk", "kbbbk"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param);
                         });

// Packing: every bound entry reads back as it went in, "a draw or a loss"
// as one of those, over blocks of one value, of short stretches and of
// noise, and the last block shorter than the others.
TEST(FivePacking, BoundEntriesReadBack) {
    const uint32_t size = 5 * PACK_BLOCK + 1234;
    std::vector<uint8_t> symbols(size), freedom(size);
    for (uint32_t i = 0; i < size; i++) {
        uint32_t block = i / PACK_BLOCK;
        uint8_t s = block == 0   ? 0
                    : block == 1 ? uint8_t(PACK_LOSS_FIRST + 3)
                    : block == 2 ? uint8_t((i / 37) % 3 == 0   ? 0
                                           : (i / 37) % 3 == 1 ? 1 + (i / 200) % 5
                                                               : 127 + (i / 300) % 4)
                                 : uint8_t((i * 2654435761u >> 13) % 254);
        symbols[i] = s;
        freedom[i] = i % 11 == 0 ? PACK_ANY : i % 13 == 0 && s == 0 ? PACK_DRAW_OR_LOSS : PACK_FIXED;
    }
    symbols[size - 1] = 253, freedom[size - 1] = PACK_FIXED;  // the last symbol of all
    std::vector<uint8_t> packed, filled;
    pack_symbols(symbols.data(), freedom.data(), size, 3, packed, &filled);
    PackedSymbols p;
    size_t at = 0;
    ASSERT_TRUE(read_packed(packed.data(), packed.size(), at, size, p));
    EXPECT_EQ(at, packed.size());
    std::vector<uint8_t> block(PACK_BLOCK);
    for (uint32_t b = 0; b < p.blocks; b++) {
        unpack_block(p, b, block.data());
        for (uint32_t j = 0, i = b * PACK_BLOCK; j < PACK_BLOCK && i < size; j++, i++) {
            ASSERT_EQ(block[j], filled[i]) << i;
            if (freedom[i] == PACK_FIXED) {
                ASSERT_EQ(block[j], symbols[i]) << i;
            }
            if (freedom[i] == PACK_DRAW_OR_LOSS) {
                ASSERT_TRUE(block[j] == 0 || block[j] >= PACK_LOSS_FIRST) << i;
            }
        }
    }
    // Through the cache, from two threads, in an order that evicts.
    pack_cache_configure(2 * PACK_BLOCK);
    auto probe = [&](uint32_t step, bool* ok) {
        for (uint32_t k = 0; k < 3000; k++) {
            uint32_t i = (k * step) % size;
            if (packed_symbol(p, i) != filled[i]) *ok = false;
        }
    };
    bool ok1 = true, ok2 = true;
    std::thread other(probe, 7919u, &ok2);
    probe(104729u, &ok1);
    other.join();
    EXPECT_TRUE(ok1 && ok2);
    EXPECT_EQ(packed_symbol(p, size), 0) << "past the end";
}

// Damaged five-man files are refused or answered as some symbol, never
// read outside the file.
TEST(FiveFiles, DamagedFilesAreNeverReadOutOfBounds) {
    FiveTable& t = five_tables[five_find("kqqqk")];
    std::vector<uint8_t> symbols(t.size), freedom(t.size, PACK_FIXED);
    for (uint32_t i = 0; i < t.size; i++)
        symbols[i] = i % 1000 < 990 ? uint8_t((i / 5000) % 3) : uint8_t(i % 200);
    std::vector<uint8_t> packed;
    pack_symbols(symbols.data(), freedom.data(), t.size, 2, packed);
    ScopedEgbbFolder scoped(egbb_folder_with({}));
    const std::string& folder = scoped.path;
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(five_save(t, folder.c_str(), BLACK, packed));
    std::string file = folder + "kqqqk.vbb";
    std::vector<uint8_t> good(std::filesystem::file_size(file));
    FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_EQ(std::fread(good.data(), 1, good.size(), f), good.size());
    std::fclose(f);
    size_t used = 0;
    ASSERT_TRUE(five_load(t, folder.c_str(), SIZE_MAX, used));
    EXPECT_EQ(t.stored, BLACK);
    for (uint32_t i = 0; i < t.size; i += 101) ASSERT_EQ(packed_symbol(*t.packed, i), symbols[i]);
    five_release(t);
    const size_t model = 20, counts = model + 2 * PACK_MODEL_SIZE, offsets = counts + 8;
    const size_t data = offsets + 4 * ((size_t(t.size) + PACK_BLOCK - 1) / PACK_BLOCK + 1);
    struct Damage {
        size_t at;
        int value, next;  // next: the byte after, or -1
        size_t keep;
        const char* what;
    } cases[] = {
        {0, 'X', -1, good.size(), "wrong magic"},
        {5, 2, -1, good.size(), "no such side"},
        {6, 4, -1, good.size(), "another distance step"},
        {model + 10, 0, 0, good.size(), "a probability of 0"},
        {model + 10, 0, 0x10, good.size(), "a probability of 1"},
        {counts + 1, 0x7f, -1, good.size(), "block count"},
        {counts + 6, 0x7f, -1, good.size(), "data bytes past the end"},
        {offsets + 4 * 9 + 2, 0x55, -1, good.size(), "a block offset moved"},
        {offsets + 4 * 9 + 3, 0x7f, -1, good.size(), "a block offset far past the data"},
        {good.size() - 20, 0xff, -1, good.size(), "damaged last bytes"},
        {data + 40, 0x00, -1, good.size(), "damaged first bytes"},
        {0, -1, -1, good.size() / 2, "cut in half"},
        {0, -1, -1, good.size() + 1, "a byte too many"},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> bytes = good;
        if (d.value >= 0) bytes[d.at] = uint8_t(d.value);
        if (d.next >= 0) bytes[d.at + 1] = uint8_t(d.next);
        bytes.resize(d.keep, 0);
        f = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        used = 0;
        bool loaded = five_load(t, folder.c_str(), SIZE_MAX, used);
        bool damaged_data = d.at >= data && d.value >= 0;
        EXPECT_EQ(loaded, damaged_data) << d.what;
        if (!loaded) continue;
        for (uint32_t i = 0; i < t.size; i += 4099) EXPECT_LT(packed_symbol(*t.packed, i), PACK_SYMBOLS);
        five_release(t);
    }
}

}  // namespace
