// Tests of the bitbase library: the generator checked against itself and
// against known endgame results, and the shared library probed as the engine
// probes it.

#include "egbb.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "egbb_support.h"
#include "generate.h"
#include "tables.h"

using namespace egbb;

namespace {

const Table& generated(const char* name) {
    EXPECT_TRUE(generate_table(name)) << name;
    return tables[table_find(name)];
}

// Longest forced mate, in moves, for White to move (the table's first side).
int longest_white_win(const Table& t) {
    int longest = 0;
    for (uint32_t i = 0; i < t.size; i++) {
        uint8_t c = t.data[WHITE][i];
        if (code_wins(c) && c - 1 > longest) longest = c - 1;
    }
    return (longest + 1) / 2;
}

struct Counts {
    size_t legal = 0, draws = 0, white_wins = 0;
};

Counts count_white_to_move(const Table& t) {
    Counts n;
    for (uint32_t i = 0; i < t.size; i++) {
        uint8_t c = t.data[WHITE][i];
        if (c == CODE_ILLEGAL) continue;
        n.legal++;
        n.draws += c == CODE_DRAW;
        n.white_wins += code_wins(c);
    }
    return n;
}

// Every win has a move to a loss one ply shorter, every loss only moves to
// wins, every draw a move to a draw and none to a loss; over whole tables.
// One test per material, so that the larger ones run side by side.
class EgbbConsistency : public ::testing::TestWithParam<const char*> {};

TEST_P(EgbbConsistency, TableAgreesWithItsSuccessors) {
    const Table& t = generated(GetParam());
    EXPECT_EQ(verify_table(int(&t - tables)), 0u);
}

INSTANTIATE_TEST_SUITE_P(Materials, EgbbConsistency,
                         ::testing::Values("kqk", "krk", "kbk", "knk", "kpk", "kbnk", "kqkr"),
                         [](const ::testing::TestParamInfo<const char*>& case_info) {
                             return std::string(case_info.param);
                         });

struct LongestMate {
    const char* name;
    int moves;
};
// Without a printer the test's listed name carries the bytes of the
// pointer, which change from build to build.
void PrintTo(const LongestMate& m, std::ostream* out) { *out << m.name << " mate in " << m.moves; }
class EgbbLongestMate : public ::testing::TestWithParam<LongestMate> {};

TEST_P(EgbbLongestMate, IsTheKnownOne) {
    EXPECT_EQ(longest_white_win(generated(GetParam().name)), GetParam().moves);
}

INSTANTIATE_TEST_SUITE_P(Materials, EgbbLongestMate,
                         ::testing::Values(LongestMate{"kqk", 10}, LongestMate{"krk", 16},
                                           LongestMate{"kbnk", 33}, LongestMate{"kqkr", 35}),
                         [](const ::testing::TestParamInfo<LongestMate>& case_info) {
                             return std::string(case_info.param.name);
                         });

TEST(EgbbGenerator, KnownWonAndDrawnMaterials) {
    // A lone minor piece never wins; king and queen or rook against a king
    // win everything that is not stalemate or a capture of the piece.
    for (const char* name : {"kbk", "knk"}) {
        Counts n = count_white_to_move(generated(name));
        EXPECT_GT(n.legal, 0u);
        EXPECT_EQ(n.draws, n.legal) << name;
    }
    for (const char* name : {"kqk", "krk"}) {
        const Table& t = generated(name);
        Counts n = count_white_to_move(t);
        EXPECT_EQ(n.white_wins, n.legal) << name;  // White to move: no stalemate, no capture
        for (uint32_t i = 0; i < t.size; i++) {
            uint8_t c = t.data[BLACK][i];
            if (c != CODE_DRAW) continue;
            EgPosition pos;
            ASSERT_TRUE(table_decode(t, i, BLACK, pos));
            EgMove moves[MAX_EG_MOVES];
            int legal = 0, captures = 0;
            for (int m = 0, move_count = gen_eg_moves(pos, moves); m < move_count; m++) {
                EgPosition child;
                if (!make_eg_move(pos, moves[m], child)) continue;
                legal++;
                captures += moves[m].captured >= 0;
            }
            EXPECT_TRUE(legal == 0 ? !in_check(pos, BLACK) : captures > 0) << name << " " << i;
        }
    }
    // Rook against rook is drawn unless a tactic wins a rook or mates at once.
    Counts n = count_white_to_move(generated("krkr"));
    EXPECT_GT(n.draws * 3, n.legal * 2);
}

// Index and decode agree: every position decoded from an index indexes back
// to it, whichever of its symmetric images is indexed.
TEST(EgbbGenerator, IndexRoundTrip) {
    for (const char* name : {"kqk", "kpk"}) {
        const Table& t = tables[table_find(name)];
        size_t positions = 0;
        for (uint32_t i = 0; i < t.size; i++) {
            EgPosition pos;
            if (!table_decode(t, i, WHITE, pos)) continue;
            positions++;
            bool valid;
            EXPECT_EQ(table_index(t, pos, valid), i);
            EXPECT_TRUE(valid);
        }
        EXPECT_GT(positions, t.size / 2) << name;
    }
}

}  // namespace

std::string egbb_folder_with(std::initializer_list<const char*> names, const std::string& library,
                             const std::string& file_name) {
    char dir_template[] = "/tmp/egbb_test_XXXXXX";
    if (!mkdtemp(dir_template)) return "";
    std::string folder = std::string(dir_template) + "/";
    bool ok = true;
    for (const char* name : names)
        ok = ok && generate_table(name) && write_table(table_find(name), folder.c_str());
    std::error_code error;
    if (ok)
        std::filesystem::copy_file(library.empty() ? EGBB_LIBRARY_PATH : library, folder + file_name, error);
    if (ok && !error) return folder;
    egbb_folder_remove(folder);
    return "";
}

int egbb_legal_move_count(int side, int count, const int* pieces, const int* squares) {
    static const uint8_t TYPES[6] = {KING, QUEEN, ROOK, BISHOP, KNIGHT, PAWN};
    EgPosition pos;
    pos.count = count;
    pos.side = side;
    for (int i = 0; i < count; i++) {
        int number = pieces[i];
        pos.colour[i] = uint8_t(number >= 7 ? BLACK : WHITE);
        pos.type[i] = TYPES[(number - 1) % 6];
        pos.square[i] = uint8_t(squares[i]);
    }
    if (count < 2 || pos.type[0] != KING || pos.type[1] != KING || pos.colour[1] != BLACK) return -1;
    if (!position_is_legal(pos)) return -1;
    EgMove moves[MAX_EG_MOVES];
    int legal = 0;
    for (int i = 0, n = gen_eg_moves(pos, moves); i < n; i++) {
        EgPosition child;
        legal += make_eg_move(pos, moves[i], child);
    }
    return legal;
}

void egbb_folder_remove(const std::string& folder) {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

namespace {

// Packed sides give back every value of the positions they hold.
TEST(EgbbGenerator, PackedTablesKeepEveryValue) {
    auto check = [](const uint8_t* values, uint32_t size, const char* what) {
        PackedSide packed;
        pack_side(values, size, CODE_ILLEGAL, packed);
        size_t wrong = 0;
        for (uint32_t i = 0; i < size; i++)
            wrong += values[i] != CODE_ILLEGAL && packed_value(packed, i) != values[i];
        EXPECT_EQ(wrong, 0u) << what;
        int longest = 0;
        for (int v = 0; v < 256; v++) longest = std::max(longest, int(packed.lengths[v]));
        return longest;
    };
    for (const char* name : {"kqk", "kpk"}) {
        const Table& t = generated(name);
        for (int side = 0; side < 2; side++) check(t.data[side], t.size, name);
    }
    // Value v on one entry in 2^v: its code would be far longer than the
    // limit without the flattening of the counts.
    std::vector<uint8_t> skewed(1 << 20);
    for (uint32_t i = 0; i < skewed.size(); i++) {
        int v = 0;
        while (v < 40 && (i >> v) % 2 == 1) v++;
        skewed[i] = i % 1000 == 999 ? CODE_ILLEGAL : uint8_t(v);
    }
    EXPECT_EQ(check(skewed.data(), uint32_t(skewed.size()), "skewed"), MAX_CODE_BITS);
}

// ---- the shared library, loaded by file name as the engine loads it

enum Sq {
    a1 = 0,
    b1,
    c1,
    d1,
    e1,
    f1,
    g1,
    h1,
    a2,
    b2,
    c2,
    d2,
    e2,
    f2,
    g2,
    h2,
    a3,
    b3,
    c3,
    d3,
    e3,
    f3,
    g3,
    h3,
    a4,
    b4,
    c4,
    d4,
    e4,
    f4,
    g4,
    h4,
    a5,
    b5,
    c5,
    d5,
    e5,
    f5,
    g5,
    h5,
    a6,
    b6,
    c6,
    d6,
    e6,
    f6,
    g6,
    h6,
    a7,
    b7,
    c7,
    d7,
    e7,
    f7,
    g7,
    h7,
    a8,
    b8,
    c8,
    d8,
    e8,
    f8,
    g8,
    h8
};
enum Piece { NONE = 0, WQ = 2, WR, WB, WN, WP, BQ = 8, BR, BB, BN, BP };

class EgbbLibrary : public ::testing::Test {
   protected:
    static void SetUpTestSuite() {
        folder = egbb_folder_with({"kqk", "krk", "kbk", "knk", "kpk"});
        ASSERT_FALSE(folder.empty());
        handle = dlopen((folder + EGBB_LIBRARY_FILE).c_str(), RTLD_LAZY);
        ASSERT_NE(handle, nullptr) << dlerror();
        load = reinterpret_cast<EgbbLoadFn>(dlsym(handle, "load_egbb_5men"));
        probe = reinterpret_cast<EgbbProbeFn>(dlsym(handle, "probe_egbb_5men"));
        ASSERT_NE(load, nullptr);
        ASSERT_NE(probe, nullptr);
    }
    static void TearDownTestSuite() { egbb_folder_remove(folder); }
    void SetUp() override {
        ASSERT_NE(probe, nullptr);
        load(folder.c_str(), 16 << 20, 1);
    }

    static std::string folder;
    static void* handle;
    static EgbbLoadFn load;
    static EgbbProbeFn probe;
};

std::string EgbbLibrary::folder;
void* EgbbLibrary::handle;
EgbbLoadFn EgbbLibrary::load;
EgbbProbeFn EgbbLibrary::probe;

TEST_F(EgbbLibrary, KnownPositions) {
    const int MATE_IN_1 = WIN_SCORE - SCORE_PER_PLY;
    const int WON = 1, LOST = -1;  // any win or loss on the engine's scale
    struct Case {
        int side, wk, bk, p1, s1, p2, s2, p3, s3, expected;
        const char* what;
    };
    const Case cases[] = {
        {1, b6, a8, WQ, b7, NONE, 0, NONE, 0, -WIN_SCORE, "black is mated"},
        {1, b6, a8, WQ, c7, NONE, 0, NONE, 0, 0, "black is stalemated"},
        {0, b6, a8, WQ, c5, NONE, 0, NONE, 0, MATE_IN_1, "queen mates in one"},
        {1, a1, b3, BQ, c4, NONE, 0, NONE, 0, MATE_IN_1, "colours reversed"},
        {0, a1, c4, BR, b2, NONE, 0, NONE, 0, 0, "white must take the rook"},
        {0, d6, d8, WP, d5, NONE, 0, NONE, 0, WON, "king in front on the sixth"},
        {1, d6, d8, WP, d5, NONE, 0, NONE, 0, LOST, "the same, Black to move"},
        {1, a6, a8, WP, a5, NONE, 0, NONE, 0, 0, "rook pawn"},
        {0, e1, e8, NONE, 0, NONE, 0, NONE, 0, 0, "kings alone"},
        {0, e1, e8, WB, c4, NONE, 0, NONE, 0, 0, "a lone bishop"},
        {0, e1, e8, WQ, d1, WQ, d2, NONE, 0, 99999, "material without a file"},
        {0, e1, e8, WQ, d1, WQ, d2, BQ, d8, 99999, "five men"},
        {0, e1, e8, WQ, e4, NONE, 0, NONE, 0, 99999, "side not to move in check"},
        {0, e1, e2, WQ, a4, NONE, 0, NONE, 0, 99999, "kings side by side"},
        {0, e1, e8, WP, d8, NONE, 0, NONE, 0, 99999, "pawn on the last rank"},
        {0, e1, e8, BP, d1, NONE, 0, NONE, 0, 99999, "pawn on the first rank"},
        {0, e1, e8, WQ, e1, NONE, 0, NONE, 0, 99999, "two men on a square"},
        {0, e1, e8, 7, d4, NONE, 0, NONE, 0, 99999, "no such piece number"},
        {0, e1, e8, WQ, 64, NONE, 0, NONE, 0, 99999, "square off the board"},
        {2, e1, e8, WQ, d4, NONE, 0, NONE, 0, 99999, "no such side"},
    };
    for (const Case& c : cases) {
        int v = probe(c.side, c.wk, c.bk, c.p1, c.s1, c.p2, c.s2, c.p3, c.s3);
        if (c.expected == WON)
            EXPECT_TRUE(v > 3000 && v < 29744) << c.what << " " << v;
        else if (c.expected == LOST)
            EXPECT_TRUE(v < -3000 && v > -29744) << c.what << " " << v;
        else
            EXPECT_EQ(v, c.expected) << c.what;
    }
}

// The engine reads the scale as: draw 0, wins above 3000, losses below -3000,
// all inside +-29744, shorter mates higher.
TEST_F(EgbbLibrary, ScoresFollowTheMateDistance) {
    int mate1 = probe(0, b6, a8, WQ, c5, NONE, 0, NONE, 0);
    int longer = probe(0, e1, e8, WQ, d1, NONE, 0, NONE, 0);
    EXPECT_GT(mate1, longer);
    EXPECT_GT(longer, 3000);
    EXPECT_LT(mate1, 29744);
    int lost = probe(1, e1, e8, WQ, a2, NONE, 0, NONE, 0);
    EXPECT_LT(lost, -3000);
    EXPECT_GT(probe(1, b6, a8, WQ, b7, NONE, 0, NONE, 0), -29744);
}

TEST_F(EgbbLibrary, MissingFilesAndSmallCacheAnswerUnknown) {
    char empty[] = "/nonexistent-folder/";
    load(empty, 16 << 20, 1);
    EXPECT_EQ(probe(0, b6, a8, WQ, c5, NONE, 0, NONE, 0), 99999);
    EXPECT_EQ(probe(0, e1, e8, NONE, 0, NONE, 0, NONE, 0), 0);  // kings alone need no file
    load(folder.c_str(), 1000, 1);
    EXPECT_EQ(probe(0, b6, a8, WQ, c5, NONE, 0, NONE, 0), 99999);
}

// Table files are mapped, not copied: the cache bounds only the decode
// tables (about 8 KB a side), so a file larger than the whole cache loads.
TEST(EgbbMapping, AFileLargerThanTheCacheLoads) {
    ScopedEgbbFolder scoped(egbb_folder_with({"kqk", "krk", "kqkr"}));
    const std::string& folder = scoped.path;
    ASSERT_FALSE(folder.empty());
    const int cache = 1 << 19;
    ASSERT_GT(std::filesystem::file_size(folder + "kqkr.vbb"), uintmax_t(cache));
    void* handle = dlopen((folder + EGBB_LIBRARY_FILE).c_str(), RTLD_LAZY);
    ASSERT_NE(handle, nullptr);
    EgbbLoadFn load = reinterpret_cast<EgbbLoadFn>(dlsym(handle, "load_egbb_5men"));
    EgbbProbeFn probe = reinterpret_cast<EgbbProbeFn>(dlsym(handle, "probe_egbb_5men"));
    ASSERT_TRUE(load && probe);
    EXPECT_EQ(load(folder.c_str(), cache, 1), 1);
    int v = probe(0, e1, e8, WQ, d1, BR, a7, NONE, 0);
    EXPECT_TRUE(v > 3000 && v < 29744) << v;
    v = probe(1, e1, e8, WQ, d1, BR, a7, NONE, 0);  // Black to move: answered by trying its moves
    EXPECT_TRUE(v < -3000 && v > -29744) << v;
    dlclose(handle);
}

// A table written again into the folder of a running library replaces its
// file instead of cutting it short under the library's mapping: here a far
// shorter file (every position a draw), and the library still answers from
// the one it mapped.
TEST_F(EgbbLibrary, ATableWrittenAgainWhileMappedKeepsAnswering) {
    const int mate_in_1 = probe(0, b6, a8, WQ, c5, NONE, 0, NONE, 0);
    ASSERT_EQ(mate_in_1, WIN_SCORE - SCORE_PER_PLY);
    Table& t = tables[table_find("kqk")];
    std::vector<uint8_t> kept[2];
    for (int s = 0; s < 2; s++) {
        kept[s].assign(t.data[s], t.data[s] + t.size);
        for (uint32_t i = 0; i < t.size; i++)
            if (t.data[s][i] != CODE_ILLEGAL) t.data[s][i] = CODE_DRAW;
    }
    size_t old_size = std::filesystem::file_size(folder + "kqk.vbb");
    ASSERT_TRUE(write_table(table_find("kqk"), folder.c_str()));
    for (int s = 0; s < 2; s++) std::copy(kept[s].begin(), kept[s].end(), t.data[s]);
    EXPECT_LT(std::filesystem::file_size(folder + "kqk.vbb") * 4, old_size);
    EXPECT_FALSE(std::filesystem::exists(folder + "kqk.vbb.new"));
    for (int wk = 0; wk < 64; wk += 3)
        for (int sq = 0; sq < 64; sq++) probe(0, wk, 63 - wk, WQ, sq, NONE, 0, NONE, 0);  // every page
    EXPECT_EQ(probe(0, b6, a8, WQ, c5, NONE, 0, NONE, 0), mate_in_1);
}

// Many threads probing at once see what one thread sees.
TEST_F(EgbbLibrary, ConcurrentProbesAgree) {
    struct Probe {
        int side, wk, bk, piece, square;
    };
    std::vector<Probe> probes;
    for (int piece : {WQ, WR, WP, BQ, BP})
        for (int wk = 0; wk < 64; wk += 3)
            for (int bk = 1; bk < 64; bk += 2)
                for (int sq = 0; sq < 64; sq++) probes.push_back({(wk + sq) & 1, wk, bk, piece, sq});
    std::vector<int> expected;
    for (const Probe& p : probes)
        expected.push_back(probe(p.side, p.wk, p.bk, p.piece, p.square, 0, 0, 0, 0));
    constexpr int THREADS = 4;
    std::vector<int> mismatches(THREADS, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < THREADS; t++)
        pool.emplace_back([&, t] {
            for (int round = 0; round < 3; round++)
                for (size_t i = t; i < probes.size() + t; i++) {
                    size_t k = i % probes.size();
                    const Probe& p = probes[k];
                    mismatches[t] += probe(p.side, p.wk, p.bk, p.piece, p.square, 0, 0, 0, 0) != expected[k];
                }
        });
    for (std::thread& t : pool) t.join();
    for (int t = 0; t < THREADS; t++) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// Table files are outside input: damaged or cut files are refused or read
// without touching memory outside what was allocated.
TEST_F(EgbbLibrary, DamagedFilesAreNeverReadOutOfBounds) {
    ScopedEgbbFolder scoped(egbb_folder_with({}));
    const std::string& damaged = scoped.path;
    ASSERT_FALSE(damaged.empty());
    FILE* f = std::fopen((folder + "kqk.vbb").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> good;
    for (int c; (c = std::fgetc(f)) != EOF;) good.push_back(uint8_t(c));
    std::fclose(f);
    struct Damage {
        size_t at;
        int value;
        size_t keep;
        const char* what;
    };
    const Damage cases[] = {
        {0, 'X', good.size(), "wrong magic"},
        {16, 0x7f, good.size(), "wrong size"},
        {20, 0x0f, good.size(), "code lengths beyond the limit"},
        {20 + 256 + 8 + 4 * 5 + 3, 0x7f, good.size(), "an offset far past the codes"},
        {20 + 256 + 8 + 4 * 5 + 1, 0x55, good.size(), "an offset moved inside the codes"},
        {good.size() - 1, 0xff, good.size(), "damaged last code byte"},
        {0, -1, good.size() / 2, "cut in half"},
        {0, -1, good.size() + 1, "a byte too many"},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> bytes = good;
        if (d.value >= 0) bytes[d.at] = uint8_t(d.value);
        bytes.resize(d.keep, 0);
        f = std::fopen((damaged + "kqk.vbb").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        load(damaged.c_str(), 16 << 20, 1);
        for (int wk = 0; wk < 64; wk += 5)
            for (int sq = 0; sq < 64; sq++) {
                int v = probe(sq & 1, wk, 63 - wk, WQ, sq, 0, 0, 0, 0);
                EXPECT_TRUE(v == 99999 || (v > -29744 && v < 29744)) << d.what << " " << v;
            }
    }
}

// The library holds one side to move of a four-man table and answers the
// other by trying its moves (or, for KR v KR and the like, by turning the
// board); every answer matches the full table, in either colouring.
class EgbbOneSided : public ::testing::TestWithParam<const char*> {};

TEST_P(EgbbOneSided, AnswersLikeTheFullTable) {
    ScopedEgbbFolder scoped(egbb_folder_with({"kqk", "krk", "kbk", "knk", GetParam()}));
    const std::string& folder = scoped.path;
    ASSERT_FALSE(folder.empty());
    void* handle = dlopen((folder + EGBB_LIBRARY_FILE).c_str(), RTLD_LAZY);
    ASSERT_NE(handle, nullptr);
    EgbbLoadFn load = reinterpret_cast<EgbbLoadFn>(dlsym(handle, "load_egbb_5men"));
    EgbbProbeFn probe = reinterpret_cast<EgbbProbeFn>(dlsym(handle, "probe_egbb_5men"));
    ASSERT_TRUE(load && probe);
    load(folder.c_str(), 64 << 20, 1);
    const Table& t = tables[table_find(GetParam())];
    const int NUMBER[2][6] = {{0, WQ, WR, WB, WN, WP}, {0, BQ, BR, BB, BN, BP}};
    size_t compared = 0, wrong = 0;
    for (uint32_t i = 0; i < t.size; i += 61)
        for (int side = 0; side < 2; side++) {
            EgPosition pos;
            if (!table_decode(t, i, side, pos)) continue;
            int expected = code_to_score(t.data[side][i]);
            for (int turned = 0; turned < 2; turned++) {
                // turned: colours swapped and ranks reversed, the same position for the other side
                int flip = turned ? 56 : 0;
                int sq[4], piece[4];
                for (int m = 0; m < pos.count; m++) {
                    sq[m] = pos.square[m] ^ flip;
                    piece[m] = NUMBER[pos.colour[m] ^ turned][pos.type[m]];
                }
                int v =
                    probe(side ^ turned, sq[turned], sq[1 - turned], piece[2], sq[2], piece[3], sq[3], 0, 0);
                compared++;
                wrong += v != expected;
            }
        }
    EXPECT_GT(compared, 10000u);
    EXPECT_EQ(wrong, 0u);
    dlclose(handle);
}

INSTANTIATE_TEST_SUITE_P(Materials, EgbbOneSided, ::testing::Values("kqkr", "krkr"),
                         [](const ::testing::TestParamInfo<const char*>& case_info) {
                             return std::string(case_info.param);
                         });

// One ply later by the engine's scale: a win or loss one ply further away.
int one_ply_later(int score) {
    return score > 0 ? score - SCORE_PER_PLY : score < 0 ? score + SCORE_PER_PLY : 0;
}

// KP v KP is the ending where a double step can be answered en passant. The
// tables hold positions without an en-passant square, so the one-ply check
// of every position with such a double step is made here through the
// library, the capture added by hand: a king behind its rook's pawn, with
// the enemy pawn on the next file, draws where the pawn would run past.
TEST(EgbbEnPassant, DoubleStepsAreAnsweredEnPassant) {
    const Table& t = generated("kpkp");
    EXPECT_EQ(verify_table(int(&t - tables)), 0u);
    ScopedEgbbFolder scoped(egbb_folder_with({"kpk", "kpkp"}));
    const std::string& folder = scoped.path;
    ASSERT_FALSE(folder.empty());
    void* handle = dlopen((folder + EGBB_LIBRARY_FILE).c_str(), RTLD_LAZY);
    ASSERT_NE(handle, nullptr);
    EgbbLoadFn load = reinterpret_cast<EgbbLoadFn>(dlsym(handle, "load_egbb_5men"));
    EgbbProbeFn probe = reinterpret_cast<EgbbProbeFn>(dlsym(handle, "probe_egbb_5men"));
    ASSERT_TRUE(load && probe);
    load(folder.c_str(), 16 << 20, 1);

    const int LOST = -1;
    struct Case {
        int side, wk, bk, p1, s1, p2, s2, expected;
        const char* what;
    };
    const Case cases[] = {
        {0, a1, h8, WP, a2, BP, b4, 0, "a2a4 is met by bxa3"},
        {1, a1, h8, WP, a4, BP, b4, LOST, "after a2a4, probed without en passant"},
        {1, h1, a8, WP, b5, BP, a7, 0, "the same for Black"},
    };
    for (const Case& c : cases) {
        int v = probe(c.side, c.wk, c.bk, c.p1, c.s1, c.p2, c.s2, 0, 0);
        if (c.expected == LOST)
            EXPECT_TRUE(v < -3000 && v > -29744) << c.what << " " << v;
        else
            EXPECT_EQ(v, c.expected) << c.what;
    }

    auto score = [&](const EgPosition& pos) {
        if (pos.count == 2) return 0;
        int piece[2] = {0, 0}, square[2] = {0, 0};
        for (int m = 2; m < pos.count; m++)
            piece[m - 2] = pos.colour[m] == WHITE ? WP : BP, square[m - 2] = pos.square[m];
        return probe(pos.side, pos.square[0], pos.square[1], piece[0], square[0], piece[1], square[1], 0, 0);
    };
    size_t checked = 0, wrong = 0;
    for (int side = 0; side < 2; side++)
        for (uint32_t i = 0; i < t.size; i++) {
            EgPosition pos;
            if (!table_decode(t, i, side, pos)) continue;
            // The side to move's pawn on its second rank, the other pawn beside its fourth.
            int own = pos.colour[2] == side ? 2 : 3, other = 5 - own;
            int step = side == WHITE ? 8 : -8, start = pos.square[own], landing = start + 2 * step;
            if (rank_of(start) != (side == WHITE ? 1 : 6) || rank_of(pos.square[other]) != rank_of(landing) ||
                std::abs(file_of(pos.square[other]) - file_of(landing)) != 1)
                continue;
            EgMove moves[MAX_EG_MOVES];
            int best = -100000;
            for (int m = 0, move_count = gen_eg_moves(pos, moves); m < move_count; m++) {
                EgPosition child;
                if (!make_eg_move(pos, moves[m], child)) continue;
                int reply = score(child);  // for the side to move in child
                if (moves[m].man == own && moves[m].to == landing) {
                    // The other pawn takes on the square passed; the kings stay.
                    EgPosition taken = child;
                    taken.count = 3;
                    taken.side = side;
                    taken.type[2] = PAWN;
                    taken.colour[2] = uint8_t(side ^ 1);
                    taken.square[2] = uint8_t(start + step);
                    if (position_is_legal(taken)) reply = std::max(reply, one_ply_later(-score(taken)));
                }
                best = std::max(best, one_ply_later(-reply));
            }
            checked++;
            if (score(pos) != best && ++wrong <= 5)
                ADD_FAILURE() << "side " << side << " kings " << int(pos.square[0]) << " "
                              << int(pos.square[1]) << " pawns " << int(pos.square[2]) << " "
                              << int(pos.square[3]) << ": " << score(pos) << ", one ply later " << best;
        }
    EXPECT_GT(checked, 10000u);
    EXPECT_EQ(wrong, 0u);
    dlclose(handle);
}

}  // namespace
