// The transposition table: sizes, value conversions, probe and store with
// the replacement rule, dates and the fill level.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "search/trans.h"
#include "test_support.h"

namespace {

TEST(TransValues, HeightConversions) {
    struct Case {
        int value, height, stored;
    } cases[] = {
        {29990, 7, 29997}, {-29990, 7, -29997}, {-5000, 3, -5120}, {5000, 3, 5120},
        {29744, 9, 29744}, {-29744, 9, -29744}, {3000, 9, 3000},   {-3000, 9, -3000},
        {2999, 4, 2999},   {0, 200, 0},         {3001, 1, 3041},   {29745, 2, 29747},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(value_to_trans(c.value, c.height), c.stored) << c.value << " at " << c.height;
        EXPECT_EQ(value_from_trans(c.stored, c.height), c.value) << c.stored << " at " << c.height;
    }
    EXPECT_EQ(value_from_trans(29997, 9), 29988);
    EXPECT_EQ(value_from_trans(-5120, 1), -5080);
    // A mate 3 plies below a node at height 10, read back at height 12.
    EXPECT_EQ(value_from_trans(value_to_trans(29987, 10), 12), 29985);
}

TEST(TransSize, SlotsForARequest) {
    struct Case {
        int64_t megabytes;
        uint64_t slots;
    } cases[] = {
        {8, 524288},        {48, 32 * 65536},   {64, 64 * 65536},  {5000, 1024 * 65536}, {0, 524288},
        {-1, 1024 * 65536}, {305, 256 * 65536}, {114, 64 * 65536}, {1024, 1024 * 65536}, {1023, 512 * 65536},
    };
    for (const Case& c : cases) EXPECT_EQ(trans_slots_for(c.megabytes), c.slots) << c.megabytes;
}

TEST(TransSize, AllocationPrintsTheSizeHeld) {
    const std::string out = capture_stdout([] { trans_resize(8); });
    EXPECT_EQ(out, "hash: 8 MB\n\n");  // the line, then an empty line
    EXPECT_EQ(trans_table.entry_count, 524291u);
    EXPECT_EQ(trans_table.mask, 524287u);
    // Every slot reads as empty: key 0, no move, depth -128, no bound.
    TransData d;
    ASSERT_TRUE(trans_probe(0, d));
    EXPECT_EQ(d.move, 0);
    EXPECT_EQ(d.depth, DEPTH_EMPTY);
    EXPECT_EQ(d.bound, BOUND_NONE);
    EXPECT_EQ(d.date, 0);
    trans_store(5, 0x0101, -127, BOUND_NONE, -30000);
    ASSERT_TRUE(trans_probe(5, d));
    EXPECT_EQ(d.depth, DEPTH_MOVE_ONLY);
    EXPECT_EQ(d.value, -30000);
}

class TransStore : public testing::Test {
   protected:
    void SetUp() override {
        capture_stdout([] { trans_resize(8); });
    }
    // Keys that share the cluster at index 100 and differ in the high word.
    static uint64_t key(int i) { return (uint64_t(i + 1) << 32) | 100; }
    static TransData probe(uint64_t k) {
        TransData d{};
        EXPECT_TRUE(trans_probe(k, d));
        return d;
    }
};

TEST_F(TransStore, ProbeReturnsWhatWasStored) {
    trans_store(key(0), 0x1234, 7, BOUND_LOWER, -1234);
    const TransData d = probe(key(0));
    EXPECT_EQ(d.move, 0x1234);
    EXPECT_EQ(d.depth, 7);
    EXPECT_EQ(d.bound, BOUND_LOWER);
    EXPECT_EQ(d.value, -1234);
    EXPECT_EQ(trans_probe_move(key(0)), 0x1234);
    EXPECT_EQ(trans_probe_move(key(1)), 0);
    TransData miss;
    EXPECT_FALSE(trans_probe(key(1), miss));
}

TEST_F(TransStore, HalfWrittenSlotReadsAsAMiss) {
    // Another thread may have written one word of a slot but not yet the
    // other: new data under the old key word, or a new key word over the old
    // data. Neither mix may pass the key check.
    trans_store(key(0), 0x1234, 7, BOUND_LOWER, -1234);
    trans_store(key(1), 0x0567, 9, BOUND_EXACT, 55);
    TransEntry* cluster = trans_table.entries + 100;
    auto slot_of = [&](uint64_t k) {
        for (int i = 0; i < 4; i++)
            if ((cluster[i].key.load() ^ cluster[i].data.load()) == k) return i;
        return -1;
    };
    const int a = slot_of(key(0)), b = slot_of(key(1));
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    const uint64_t a_key = cluster[a].key.load(), a_data = cluster[a].data.load();
    const uint64_t b_key = cluster[b].key.load(), b_data = cluster[b].data.load();
    TransData d;
    cluster[a].data.store(b_data);  // new data, old key word
    EXPECT_FALSE(trans_probe(key(0), d));
    cluster[a].key.store(b_key);  // both words now belong to key(1)
    EXPECT_EQ(probe(key(1)).move, 0x0567);
    cluster[a].data.store(a_data);  // new key word, old data
    EXPECT_FALSE(trans_probe(key(0), d));
    cluster[a].key.store(a_key);
    EXPECT_EQ(probe(key(0)).move, 0x1234);
}

TEST_F(TransStore, ShallowestSlotOfTheClusterIsReplaced) {
    const int depths[4] = {5, 2, 7, 2};
    for (int i = 0; i < 4; i++) trans_store(key(i), 100 + i, depths[i], BOUND_EXACT, i);
    trans_store(key(4), 104, 3, BOUND_EXACT, 4);
    TransData d;
    EXPECT_FALSE(trans_probe(key(1), d));  // the first slot of depth 2
    EXPECT_TRUE(trans_probe(key(3), d));
    EXPECT_EQ(probe(key(4)).move, 104);
    EXPECT_EQ(trans_table.entries[101].key.load() ^ trans_table.entries[101].data.load(), key(4));
}

TEST_F(TransStore, WeakerBoundGoesFirstAtEqualDepth) {
    const int bounds[4] = {BOUND_EXACT, BOUND_LOWER, BOUND_UPPER, BOUND_LOWER};
    for (int i = 0; i < 4; i++) trans_store(key(i), 0, 4, bounds[i], 0);
    trans_store(key(4), 0, 4, BOUND_EXACT, 0);
    TransData d;
    EXPECT_FALSE(trans_probe(key(2), d));
}

TEST_F(TransStore, OlderSearchIsReplacedWhateverItsDepth) {
    trans_store(key(0), 1, 20, BOUND_EXACT, 0);
    trans_new_search();
    for (int i = 1; i < 4; i++) trans_store(key(i), 1, 1, BOUND_NONE, 0);
    trans_store(key(4), 1, 1, BOUND_NONE, 0);
    TransData d;
    EXPECT_FALSE(trans_probe(key(0), d));
    for (int i = 1; i <= 4; i++) EXPECT_TRUE(trans_probe(key(i), d)) << i;
}

TEST_F(TransStore, ShallowerStoreOnlyRefreshesTheDate) {
    trans_store(key(0), 0x0111, 6, BOUND_UPPER, 55);
    trans_new_search();
    trans_store(key(0), 0, 3, BOUND_LOWER, -7);
    TransData d = probe(key(0));
    EXPECT_EQ(d.move, 0x0111);
    EXPECT_EQ(d.depth, 6);
    EXPECT_EQ(d.bound, BOUND_UPPER);
    EXPECT_EQ(d.value, 55);
    EXPECT_EQ(d.date, trans_table.date);
    // A deeper store keeps the old move when it brings none.
    trans_store(key(0), 0, 8, BOUND_LOWER, -7);
    d = probe(key(0));
    EXPECT_EQ(d.move, 0x0111);
    EXPECT_EQ(d.depth, 8);
    EXPECT_EQ(d.bound, BOUND_LOWER);
    EXPECT_EQ(d.value, -7);
}

TEST_F(TransStore, PrincipalVariationInsertion) {
    trans_store(key(0), 0, 6, BOUND_EXACT, 99);
    trans_store(key(0), 0x0222, DEPTH_MOVE_ONLY, BOUND_NONE, -30000);
    TransData d = probe(key(0));
    EXPECT_EQ(d.move, 0x0222);
    EXPECT_EQ(d.depth, 6);
    EXPECT_EQ(d.bound, BOUND_EXACT);
    EXPECT_EQ(d.value, 99);
    // A new position takes a slot of its own as move only.
    trans_store(key(1), 0x0333, DEPTH_MOVE_ONLY, BOUND_NONE, -30000);
    d = probe(key(1));
    EXPECT_EQ(d.move, 0x0333);
    EXPECT_EQ(d.depth, DEPTH_MOVE_ONLY);
    EXPECT_EQ(d.bound, BOUND_NONE);
}

TEST_F(TransStore, FillLevelAndClear) {
    trans_new_search();  // slots cleared at date 0 now count when written
    EXPECT_EQ(trans_hashfull(), 0.0);
    for (int i = 0; i < 1000; i++) trans_store(uint64_t(i + 1) * 4, 1, 1, BOUND_EXACT, 0);
    trans_store(4, 2, 2, BOUND_EXACT, 0);  // same slot again: not counted twice
    EXPECT_EQ(trans_filled(), 1000);
    // Each thread counts its own stores; the fill level is their sum.
    trans_store(4004, 1, 1, BOUND_EXACT, 0, 5);
    trans_store(4, 2, 4, BOUND_EXACT, 0, 5);  // a slot already counted by another thread
    trans_store(4008, 1, 1, BOUND_EXACT, 0, TRANS_THREADS - 1);
    EXPECT_EQ(trans_filled(), 1002);
    EXPECT_NEAR(trans_hashfull(), 1002.0 / 524291 * 1000, 1e-9);
    trans_new_search();
    EXPECT_EQ(trans_hashfull(), 0.0);
    trans_store(4, 2, 3, BOUND_EXACT, 0);  // a slot of the last search counts again
    EXPECT_EQ(trans_filled(), 1);
    trans_clear();
    EXPECT_EQ(trans_table.date, 0);
    EXPECT_EQ(trans_hashfull(), 0.0);
    TransData d;
    for (int i = 0; i < 1000; i++) EXPECT_FALSE(trans_probe(uint64_t(i + 1) * 4, d));
}

TEST_F(TransStore, DateWrapsAfterSixteenSearches) {
    for (int i = 0; i < 16; i++) trans_new_search();
    EXPECT_EQ(trans_table.date, 0);
    for (int d = 0; d < 16; d++) EXPECT_EQ(trans_table.age[d], (16 - d) % 16);
}

}  // namespace
