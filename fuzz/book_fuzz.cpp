// The book reader on arbitrary file contents. The first input byte picks
// the position looked up (the start position, one after 1.e4, one with all
// four castlings, one with promotions); the rest is the book file. Every
// move the book gives must be legal there, however the records look.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "board_test_support.h"
#include "book/book.h"
#include "fuzz_common.h"

namespace {

const char* const POSITIONS[] = {
    START_FEN,
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
};
constexpr int POSITION_COUNT = 4;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_private_directory();
    init_board_for_tests();
    book_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz_write_file("book.bin", data + 1, size - 1);
    book_open(true, "book.bin");
    if (!book_is_open() && size > 1) abort();  // a readable file is a book
    static Position pos;
    set_position_from_fen(pos, POSITIONS[data[0] % POSITION_COUNT]);
    std::vector<Move> legal = reference_legal_moves(pos);
    for (int tries = 0; tries < 4; tries++) {
        Move move = book_move(pos);
        if (move != 0 && std::find(legal.begin(), legal.end(), move) == legal.end()) {
            std::fprintf(stderr, "illegal book move %s\n", move_text(move).c_str());
            abort();
        }
    }
    book_close();
    return 0;
}
