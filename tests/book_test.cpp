// Opening book: files written here, in the format's 16-byte big-endian
// records, read back through the book and played against the legal moves.
#include "book/book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "board/geometry.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board_test_support.h"
#include "engine_process.h"
#include "shell/options.h"
#include "test_support.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const uint64_t START_KEY = 0x463B96181691FC9CULL;

struct Record {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
    uint32_t learn;
};

std::string record_bytes(const Record& r) {
    std::string b(16, '\0');
    for (int i = 0; i < 8; i++) b[i] = char(r.key >> (56 - 8 * i));
    b[8] = char(r.move >> 8), b[9] = char(r.move);
    b[10] = char(r.weight >> 8), b[11] = char(r.weight);
    for (int i = 0; i < 4; i++) b[12 + i] = char(r.learn >> (24 - 8 * i));
    return b;
}

// The format's move: to-file, to-rank, from-file, from-rank in 3 bits each,
// then the promotion piece (1 knight .. 4 queen).
uint16_t book_code(const char* text, int promotion = 0) {
    int from = (text[1] - '1') * 8 + (text[0] - 'a');
    int to = (text[3] - '1') * 8 + (text[2] - 'a');
    return uint16_t(promotion << 12 | from << 6 | to);
}

std::string text_of(Move m) {
    char buffer[8];
    move_to_text(m, buffer, sizeof buffer);
    return m ? buffer : "none";
}

bool is_legal_move(const Position& pos, Move m) {
    MoveList list;
    gen_legal_moves(list, pos);
    for (int i = 0; i < list.count; i++)
        if (list.move[i] == m) return true;
    return false;
}

class BookTest : public ScratchFolderTest {
   protected:
    BookTest() : ScratchFolderTest("book"), path(dir + "/book.bin") {}
    void SetUp() override {
        init_options();
        book_init();
        set_option("OwnBook", "true");
        set_option("Book Path", path.c_str());
    }
    void TearDown() override { book_close(); }

    void write_bytes(const std::string& bytes, const std::string& file = "") {
        std::ofstream out(file.empty() ? path : file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    void write_book(const std::vector<Record>& records) {
        std::string bytes;
        for (const Record& r : records) bytes += record_bytes(r);
        write_bytes(bytes);
    }
    // Writes the book, opens it and asks it for a move of fen.
    Move book_answer(const char* fen, const std::vector<Record>& records) {
        write_book(records);
        book_open(true, path.c_str());
        return book_move(position_from(fen));
    }

    const std::string path;
};

TEST_F(BookTest, StartPositionEntryPlaysE2E4) {
    Position start = position_from(START_FEN);
    ASSERT_EQ(start.key, START_KEY);
    EXPECT_EQ(book_answer(START_FEN, {{START_KEY, 796, 1, 0}}), 796);
}

TEST_F(BookTest, RecordsAreReadBigEndianAndAPartialRecordIsIgnored) {
    struct Case {
        size_t bytes;
        int64_t count;
    } cases[] = {{0, 0}, {15, 0}, {16, 1}, {31, 1}, {33, 2}};
    std::string two = record_bytes({0x0102030405060708ULL, 0x090A, 0x0B0C, 0x0D0E0F10}) +
                      record_bytes({0x1112131415161718ULL, 0x191A, 0x1B1C, 0x1D1E1F20}) + "x";
    for (const Case& c : cases) {
        write_bytes(two.substr(0, c.bytes));
        book_open(true, path.c_str());
        EXPECT_TRUE(book_is_open()) << c.bytes;
        EXPECT_EQ(book_entry_count, c.count) << c.bytes;
    }
    BookEntry e = book_read_entry(1);
    EXPECT_EQ(e.key, 0x1112131415161718ULL);
    EXPECT_EQ(e.move, 0x191A);
    EXPECT_EQ(e.weight, 0x1B1C);
    EXPECT_EQ(e.learn[0], 0x1D1E);
    EXPECT_EQ(e.learn[1], 0x1F20);
    EXPECT_EQ(book_find(0x0102030405060708ULL), 0);
    EXPECT_EQ(book_find(0x1112131415161718ULL), 1);
    EXPECT_EQ(book_find(0x1112131415161719ULL), 2);
}

TEST_F(BookTest, MovesAreChosenInProportionToTheirWeights) {
    const uint16_t e2e4 = book_code("e2e4"), d2d4 = book_code("d2d4"), g1f3 = book_code("g1f3");
    write_book({{START_KEY - 1, book_code("a2a3"), 9, 0},
                {START_KEY, e2e4, 3, 0},
                {START_KEY, d2d4, 0, 0},
                {START_KEY, g1f3, 1, 0},
                {START_KEY + 1, book_code("h2h3"), 9, 0}});
    book_open(true, path.c_str());
    Position start = position_from(START_FEN);
    std::srand(12345);
    const int draws = 20000;
    int first = 0, last = 0;
    for (int i = 0; i < draws; i++) {
        Move m = book_move(start);
        first += m == e2e4;
        last += m == g1f3;
    }
    // Weight 0 is never chosen and every draw gives a move.
    EXPECT_EQ(first + last, draws);
    // Binomial(20000, 3/4): sd 61; 5.3 sd fails by chance below once in 10^7.
    EXPECT_NEAR(first, draws * 3 / 4, 325);
}

TEST_F(BookTest, AllWeightsZeroGiveNoMove) {
    EXPECT_EQ(
        book_answer(START_FEN, {{START_KEY, book_code("e2e4"), 0, 0}, {START_KEY, book_code("d2d4"), 0, 0}}),
        0);
}

// The format's castling (king onto its own rook) and promotion pieces are
// played as the engine's castling and promotion moves.
TEST_F(BookTest, CastlingAndPromotionEntriesArePlayed) {
    const char* castle_w = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* castle_b = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
    const char* promo_w = "1n5k/P7/8/8/8/8/8/7K w - - 0 1";
    const char* promo_b = "7k/8/8/8/8/8/7p/K5N1 b - - 0 1";
    struct Case {
        const char* fen;
        const char* book;
        int promotion;
        const char* played;
    } cases[] = {
        {castle_w, "e1h1", 0, "e1g1"},
        {castle_w, "e1a1", 0, "e1c1"},
        {castle_b, "e8h8", 0, "e8g8"},
        {castle_b, "e8a8", 0, "e8c8"},
        // The king's own move is understood too.
        {castle_w, "e1g1", 0, "e1g1"},
        {promo_w, "a7a8", 4, "a7a8q"},
        {promo_w, "a7a8", 3, "a7a8r"},
        {promo_w, "a7b8", 2, "a7b8b"},
        {promo_w, "a7b8", 1, "a7b8n"},
        {promo_b, "h2g1", 4, "h2g1q"},
        {promo_b, "h2h1", 1, "h2h1n"},
    };
    for (const Case& c : cases) {
        Position pos = position_from(c.fen);
        Move m = book_answer(c.fen, {{pos.key, book_code(c.book, c.promotion), 1, 0}});
        EXPECT_EQ(text_of(m), c.played) << c.fen << " " << c.book << " " << c.promotion;
        EXPECT_TRUE(is_legal_move(pos, m));
        if (c.fen == castle_w || c.fen == castle_b) {
            EXPECT_TRUE(is_castling(m));
        }
    }
}

TEST_F(BookTest, EntriesThatMatchNoLegalMoveGiveNoMove) {
    struct Case {
        const char* fen;
        const char* book;
        int promotion;
    } cases[] = {
        {START_FEN, "e2e5", 0},                         // no such move
        {START_FEN, "e7e5", 0},                         // the other side's move
        {START_FEN, "e2e4", 4},                         // promotion piece on a plain move
        {"1n5k/P7/8/8/8/8/8/7K w - - 0 1", "a7a8", 5},  // no such piece
        {"1n5k/P7/8/8/8/8/8/7K w - - 0 1", "a7a8", 7},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", "e1h1", 0},       // no castling right
        {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1", "e1h1", 0},  // castling out of check
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e8h8", 0},    // Black's castling
    };
    for (const Case& c : cases) {
        Position pos = position_from(c.fen);
        EXPECT_EQ(book_answer(c.fen, {{pos.key, book_code(c.book, c.promotion), 1, 0}}), 0)
            << c.fen << " " << c.book << " " << c.promotion;
    }
}

// Every legal move of these positions is played from its own book entry.
TEST_F(BookTest, EveryLegalMoveCanBePlayedFromTheBook) {
    const char* fens[] = {
        START_FEN,
        "r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/R3K2R w KQkq - 0 1",
        "r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/R3K2R b KQkq - 0 1",
        "1n2k3/P1P5/8/3pP3/8/8/7p/4K1N1 w - d6 0 1",
        "1n2k3/P1P5/8/3pP3/8/8/7p/4K1N1 b - - 0 1",
    };
    for (const char* fen : fens) {
        Position pos = position_from(fen);
        MoveList list;
        gen_legal_moves(list, pos);
        ASSERT_GT(list.count, 0) << fen;
        for (int i = 0; i < list.count; i++) {
            Move m = list.move[i];
            int from = (m >> 6) & 63, to = m & 63, promotion = 0;
            if (is_castling(m)) to = (to & 7) == 6 ? to + 1 : to - 2;
            if (is_promotion(m)) promotion = ((m >> 12) & 3) + 1;
            uint16_t code = uint16_t(promotion << 12 | from << 6 | to);
            EXPECT_EQ(book_answer(fen, {{pos.key, code, 1, 0}}), m) << fen << " " << text_of(m);
        }
    }
}

TEST_F(BookTest, AnUnsortedFileOnlyMissesPositions) {
    std::vector<Record> sorted = {
        {1, book_code("a2a3"), 1, 0}, {2, book_code("b2b3"), 1, 0}, {START_KEY, book_code("e2e4"), 1, 0}};
    EXPECT_EQ(book_answer(START_FEN, sorted), book_code("e2e4"));
    std::vector<Record> unsorted = {sorted[2], sorted[0], sorted[1]};
    EXPECT_EQ(book_answer(START_FEN, unsorted), 0);
}

TEST_F(BookTest, OwnBookOffClosesTheBookAndOnReopensIt) {
    write_book({{START_KEY, book_code("e2e4"), 1, 0}});
    handle_setoption("setoption name OwnBook value true");
    Position start = position_from(START_FEN);
    EXPECT_EQ(book_move(start), book_code("e2e4"));

    handle_setoption("setoption name OwnBook value false");
    EXPECT_FALSE(book_is_open());
    EXPECT_EQ(book_move(start), 0);

    // A new file under the same name: only a reopened book can see it.
    std::filesystem::remove(path);
    write_book({{START_KEY, book_code("d2d4"), 1, 0}});
    EXPECT_EQ(book_move(start), 0);
    handle_setoption("setoption name OwnBook value true");
    EXPECT_TRUE(book_is_open());
    EXPECT_EQ(book_move(start), book_code("d2d4"));

    // "Book Path" reopens from the new name, used as it is, blanks included.
    std::string other = dir + "/my book.bin";
    write_bytes(record_bytes({START_KEY, book_code("c2c4"), 1, 0}), other);
    handle_setoption(("setoption name Book Path value " + other).c_str());
    EXPECT_EQ(book_move(start), book_code("c2c4"));
    handle_setoption(("setoption name Book Path value " + dir + "/missing.bin").c_str());
    EXPECT_FALSE(book_is_open());
    EXPECT_EQ(book_move(start), 0);
}

// Files that are missing, not files, cut short or full of noise never crash
// the book nor make it answer an illegal move.
TEST_F(BookTest, BadFilesNeverGiveAnIllegalMove) {
    std::mt19937 rng(2024);
    std::string noise(1 << 16, '\0');
    for (char& c : noise) c = char(rng());
    // Noise with records of the start position at random places, random moves.
    std::string seeded = noise;
    for (int i = 0; i < 64; i++) {
        Record r = {START_KEY, uint16_t(rng()), uint16_t(rng()), 0};
        seeded.replace((rng() % (seeded.size() / 16)) * 16, 16, record_bytes(r));
    }
    // A sorted book of random moves under the start key: most go from the
    // first two ranks to the next two (about one in twenty is legal), some
    // with a stray promotion piece, a quarter are any 16 bits at all.
    std::vector<Record> random_moves;
    for (int i = 0; i < 200; i++) {
        uint32_t promotion = rng() % 8 == 0 ? rng() % 8 : 0;
        uint32_t code = promotion << 12 | (rng() % 16) << 6 | (16 + rng() % 16);
        if (i % 4 == 0) code = rng();
        random_moves.push_back({START_KEY, uint16_t(code), 1, 0});
    }
    std::string random_book;
    for (const Record& r : random_moves) random_book += record_bytes(r);

    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"missing", ""},
        {"directory", ""},
        {"empty", ""},
        {"short", record_bytes({START_KEY, book_code("e2e4"), 1, 0}).substr(0, 15)},
        {"truncated", record_bytes({START_KEY, book_code("e2e4"), 1, 0}) + "\x46\x3B\x96"},
        {"noise", noise},
        {"seeded noise", seeded},
        {"random moves", random_book},
    };
    const char* fens[] = {START_FEN, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
                          "1n5k/P7/8/8/8/8/8/7K w - - 0 1"};
    std::srand(7);
    for (const Case& c : cases) {
        std::filesystem::remove_all(path);
        std::string name = c.name;
        if (name == "directory")
            std::filesystem::create_directory(path);
        else if (name != "missing")
            write_bytes(c.bytes);
        book_open(true, path.c_str());
        int played = 0;
        for (const char* fen : fens) {
            Position pos = position_from(fen);
            for (int draw = 0; draw < 300; draw++) {
                Move m = book_move(pos);
                if (m) {
                    EXPECT_TRUE(is_legal_move(pos, m)) << c.name << " " << text_of(m);
                }
                played += m != 0;
            }
        }
        if (name == "truncated") {
            EXPECT_EQ(played, 300) << "the whole record is still read";
        }
        if (name == "missing" || name == "directory" || name == "empty" || name == "short") {
            EXPECT_EQ(played, 0) << c.name;
        }
        if (name == "random moves") {
            EXPECT_GT(played, 0);
        }
    }
}

}  // namespace

namespace {

// The engine itself, with a book in its working directory: "go" answers
// from the book with one info line and no search, castling included.
TEST(BookEngine, PlaysWeightedBookMovesFromItsWorkingDirectory) {
    const char* castle_fen = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
    std::vector<Record> records = {{START_KEY, book_code("e2e4"), 3, 0},
                                   {START_KEY, book_code("d2d4"), 1, 0},
                                   {position_from(castle_fen).key, book_code("e1h1"), 1, 0}};
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.key < b.key; });
    std::string bytes;
    for (const Record& r : records) bytes += record_bytes(r);

    EngineProcess engine;
    ASSERT_TRUE(engine.write_file("book.bin", bytes));
    ASSERT_TRUE(engine.start());
    engine.send("setoption name Bitbases value false");

    // 3 : 1 over 100 games; either move missing has odds below 10^-12.
    int e2e4 = 0, d2d4 = 0;
    for (int game = 0; game < 100; game++) {
        engine.send("position startpos");
        engine.send("go depth 12");
        std::vector<std::string> lines;
        std::string bestmove;
        ASSERT_TRUE(engine.read_until_prefix("bestmove ", bestmove, &lines));
        e2e4 += bestmove == "bestmove e2e4";
        d2d4 += bestmove == "bestmove d2d4";
        // The book line: depth 1, value 1, and no search line besides it.
        int info = 0;
        for (const std::string& line : lines)
            if (line.rfind("info ", 0) == 0 && line.find(" pv ") != std::string::npos) {
                info++;
                EXPECT_NE(line.find("depth 1 "), std::string::npos) << line;
                EXPECT_NE(line.find("score cp 1 "), std::string::npos) << line;
            }
        EXPECT_EQ(info, 1);
    }
    EXPECT_EQ(e2e4 + d2d4, 100);
    EXPECT_GT(e2e4, 0);
    EXPECT_GT(d2d4, 0);
    EXPECT_GT(e2e4, d2d4);

    // The format's e1h1 is played as castling.
    engine.send(std::string("position fen ") + castle_fen);
    engine.send("go depth 12");
    std::string bestmove;
    ASSERT_TRUE(engine.read_until_prefix("bestmove ", bestmove));
    EXPECT_EQ(bestmove, "bestmove e1g1");
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(), 0);
}

}  // namespace
