#pragma once
#include <cstdint>

#include "board/move.h"
#include "board/position.h"

// One 16-byte record of the book file, fields assembled big-endian.
struct BookEntry {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
    uint16_t learn[2];  // kept only because the format has them
};

// Whole records in the open book (a trailing partial record is ignored);
// 0 while no book is open.
extern int64_t book_entry_count;

void book_init();
// Closes the book, then opens the file at path when enabled ("OwnBook" and
// "Book Path"): a relative name that is not found in the working folder is
// looked for in the folder of the program. Silent.
void book_open(bool enabled, const char* path);
void book_close();
bool book_is_open();

// Reads record i by seeking; a record that cannot be read comes back all
// zero. The book's own scans stop at such a record instead.
BookEntry book_read_entry(int64_t i);
// First record with this key, or book_entry_count when there is none.
// An unsorted file only makes this miss positions.
int64_t book_find(uint64_t key);
// A weighted random legal move of pos from the book, or 0.
Move book_move(const Position& pos);

// 0 .. n-1 from the runtime's rand(), floor(r * n / (RAND_MAX + 1)).
uint64_t random_below(uint64_t n);
