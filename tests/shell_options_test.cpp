// The option table on its own: finding a row, reading booleans and spins,
// the hash request and setoption parsing.

#include <gtest/gtest.h>

#include <string>

#include "shell/options.h"

namespace {

class Options : public ::testing::Test {
   protected:
    void SetUp() override { init_options(); }
    void TearDown() override { init_options(); }
};

TEST_F(Options, FindIgnoresCaseButNeedsTheWholeName) {
    struct Case {
        const char* name;
        const char* found;  // nullptr: no row
    } cases[] = {
        {"Hash", "Hash"},
        {"hash", "Hash"},
        {"HASH", "Hash"},
        {"bitbase path", "Bitbase Path"},
        {"More Info:", "More Info:"},
        {"Has", nullptr},
        {"Hash ", nullptr},
        {" Hash", nullptr},
        {"Hashes", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const UciOption* option = find_option(c.name);
        if (c.found) {
            ASSERT_NE(option, nullptr) << c.name;
            EXPECT_STREQ(option->name, c.found);
        } else {
            EXPECT_EQ(option, nullptr) << c.name;
        }
    }
}

TEST_F(Options, BooleanReading) {
    struct Case {
        const char* value;
        bool reading;
    } cases[] = {
        {"true", true}, {"TRUE", true},   {"True", true},   {"yes", true}, {"YeS", true},
        {"1", true},    {"false", false}, {"no", false},    {"0", false},  {"", false},
        {"on", false},  {"truex", false}, {" true", false}, {"11", false}, {"y", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(set_option("Ponder", c.value));
        EXPECT_EQ(option_bool(OPTION_PONDER), c.reading) << '"' << c.value << '"';
    }
}

// A spin stores a number held to its announced range; text that is not a
// number keeps the value before it (each case starts from the defaults).
TEST_F(Options, SpinValuesAreHeldToTheAnnouncedRange) {
    struct Case {
        OptionId id;
        const char* value;
        const char* stored;
    } cases[] = {
        {OPTION_HASH, "128", "128"},
        {OPTION_HASH, "  -3 ", "8"},
        {OPTION_HASH, "12abc", "64"},
        {OPTION_HASH, "abc", "64"},
        {OPTION_HASH, "99999", "1024"},
        {OPTION_HASH, "+16", "16"},
        {OPTION_HASH, "", "64"},
        {OPTION_HASH, "3.5", "64"},
        {OPTION_MULTIPV, "0", "1"},
        {OPTION_MULTIPV, "11", "10"},
        {OPTION_MULTIPV, "4", "4"},
        {OPTION_MAX_THREADS, "-2", "1"},
        {OPTION_MAX_THREADS, "99", "16"},
        {OPTION_MAX_THREADS, "", "16"},
        {OPTION_SEARCH_TIME, "0", "0"},
        {OPTION_SEARCH_DEPTH, "99999999999999999999", "20"},
        {OPTION_SECONDS_PER_MOVE, "0", "1"},
        {OPTION_NODES_PER_SECOND, "-750000", "10000"},
        {OPTION_BITBASE_CACHE, "2000", "1024"},
    };
    for (const Case& c : cases) {
        init_options();
        const char* name = options[c.id].name;
        ASSERT_TRUE(set_option(name, c.value));
        EXPECT_STREQ(option_text(c.id), c.stored) << name << " = \"" << c.value << '"';
        EXPECT_EQ(option_int(c.id), std::atoi(c.stored)) << name << " = \"" << c.value << '"';
    }
    // Other rows keep any text.
    ASSERT_TRUE(set_option("Book Path", " 12abc "));
    EXPECT_STREQ(option_text(OPTION_BOOK_PATH), " 12abc ");
    EXPECT_FALSE(set_option("No Such Option", "1"));
}

TEST_F(Options, HashRequestFromTheOptions) {
    EXPECT_EQ(requested_hash_megabytes(), 114);  // 750000 nodes per second, 5 seconds
    set_option("Nodes Per Second", "1000000");
    set_option("Seconds Per Move", "10");
    EXPECT_EQ(requested_hash_megabytes(), 305);
    set_option("Dynamic Hash", "false");
    set_option("Hash", "48");
    EXPECT_EQ(requested_hash_megabytes(), 48);
}

TEST_F(Options, SetoptionParsing) {
    struct Case {
        const char* line;
        OptionId option;    // row to look at afterwards
        const char* value;  // its expected value
    } cases[] = {
        {"setoption name Hash value 128", OPTION_HASH, "128"},
        {"setoption name hAsH value 12", OPTION_HASH, "12"},
        {"setoption name Book Path value C:/My Books/Main.bin", OPTION_BOOK_PATH, "C:/My Books/Main.bin"},
        {"setoption name Book Path value  two  blanks ", OPTION_BOOK_PATH, " two  blanks "},
        {"setoption name Book Path value ", OPTION_BOOK_PATH, ""},  // "value " with nothing after it
        {"setoption name Hash value ", OPTION_HASH, "64"},          // not a number: kept
        {"setoption name Book Path value 1 value 2", OPTION_BOOK_PATH, "1 value 2"},
        {"setoption name Hash", OPTION_HASH, "64"},            // no value: ignored
        {"setoption value 99 name Hash", OPTION_HASH, "64"},   // value before name: ignored
        {"setoption Hash value 99", OPTION_HASH, "64"},        // no "name ": ignored
        {"setoption name value 99", OPTION_HASH, "64"},        // empty name matches nothing
        {"setoption name  Hash value 99", OPTION_HASH, "64"},  // the blank belongs to the name
        {"setoption name Hash  value 99", OPTION_HASH, "64"},
        {"setoption name MultiPV value 99", OPTION_MULTIPV, "10"},  // held to its range
    };
    for (const Case& c : cases) {
        init_options();
        handle_setoption(c.line);
        EXPECT_STREQ(option_text(c.option), c.value) << c.line;
    }
}

}  // namespace
