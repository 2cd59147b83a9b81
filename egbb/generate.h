#pragma once
// Retrograde generation of the tables, both sides to move, into memory.

#include <cstddef>

namespace egbb {

// Generates one table (and first every table its captures and promotions
// lead to, when those are not in memory yet). Returns false for an unknown name.
bool generate_table(const char* name);

// Generates every table in order; with a folder, writes each to its file
// (keeping the sides that the library holds) as soon as it is done.
// Progress lines go to standard output when verbose. Tables that do not
// lead to each other are made at once on up to threads threads.
bool generate_all(const char* folder, bool verbose, int threads = 1);

// Which sides to move a table file keeps (bit 0 White, bit 1 Black); the
// side left out is found at probe time by trying every move.
int sides_kept(int table);

// Writes a table in memory to its file in folder, keeping the sides above.
bool write_table(int table, const char* folder);

// Checks every position of a table in memory against its successors: a win in
// n has a move to a loss in n - 1 and none quicker, a loss in n has only moves
// to wins and the slowest is a win in n - 1, a draw has no move to a loss and
// at least one to a draw, or is stalemate. Returns the number of positions
// that break this.
size_t verify_table(int table);

}  // namespace egbb
