#pragma once
// Generation and verification of the five-man tables, on several threads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace egbb {

struct FiveOptions {
    int threads = 1;
    bool verify = false;
    bool verbose = true;
    bool keep = false;              // leave the last table made in memory (both sides to move)
    std::vector<std::string> only;  // table names; empty for all
};

// Generates the five-man tables into folder, each written as soon as it is
// done: pawnless first, then by the number of pawns, so that a promotion
// always leads to a table already made. A table whose file is there and
// sound is kept (an interrupted run goes on where it stopped; files are
// written whole or not at all). Needs every four-man table in memory, as
// generate_table leaves them. With only, makes those tables and the ones
// they promote into. Returns false when a file cannot be written or a
// verification finds a fault.
bool five_generate_all(const char* folder, const FiveOptions& options);

// The number of tables that five_generate_all would make (0 when every
// table wanted is in folder and sound).
int five_tables_pending(const char* folder, const FiveOptions& options);

// Generates one table into memory (both sides to move); the tables it
// promotes into must be mapped (five_wdl_map).
void five_generate(int table, int threads);

// Checks every entry of a table in memory, both sides to move, against a
// one-move search over the tables' own answers: a win at distance d has
// a move to a loss at d - 1 (or a capture or pawn move that wins, d = 1)
// and none quicker; a loss at d has only moves to wins, the slowest at
// d - 1 (or a zeroing move, d = 1, or it is mate, d = 0); a draw has no
// move to a loss and not only moves to wins. Captures, promotions and pawn
// moves are valued from the tables they lead to, double steps with the
// capture en passant they allow. Returns the faults; checked counts the
// positions.
size_t five_verify(int table, int threads, uint64_t& checked);

}  // namespace egbb
