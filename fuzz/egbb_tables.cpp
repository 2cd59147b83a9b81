// Writes the tables the bitbase fuzz target probes into a folder. Built
// without sanitizers, so that making them takes seconds, not minutes.
//     egbb_tables FOLDER
#include <cstdio>

#include "generate.h"
#include "tables.h"

using namespace egbb;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: egbb_tables FOLDER\n");
        return 2;
    }
    for (const char* name : {"kqk", "krk", "kbk", "knk", "kpk", "kbkn", "krkn"})
        if (!generate_table(name)) return 1;
    for (int t = 0; t < TABLE_COUNT; t++)
        if ((tables[t].data[0] || tables[t].data[1]) && !write_table(t, argv[1])) return 1;
    return 0;
}
