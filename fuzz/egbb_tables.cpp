// Writes the tables the bitbase fuzz target probes into a folder. Built
// without sanitizers, so that making them takes seconds, not minutes.
//     egbb_tables FOLDER
#include <cstdio>

#include "five_generate.h"
#include "generate.h"
#include "tables.h"

using namespace egbb;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: egbb_tables FOLDER\n");
        return 2;
    }
    for (const char* name : {"kqk", "krk", "kbk", "knk", "kpk", "kbkn", "krkn", "kqqk"})
        if (!generate_table(name)) return 1;
    for (int t = 0; t < TABLE_COUNT; t++)
        if ((tables[t].data[0] || tables[t].data[1]) && !write_table(t, argv[1])) return 1;
    // One five-man table, for the run-length packing and the probe by moves.
    FiveOptions options;
    options.threads = 2;
    options.verbose = false;
    options.only = {"kqqqk"};
    return five_generate_all(argv[1], options) ? 0 : 1;
}
