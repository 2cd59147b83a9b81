// A stand-in bitbase library for the binding's tests: it records every call
// and answers probes from a table, filled by the test through its own
// handle or, for an engine run as a child process, from "fake_answers.txt"
// in the folder given to load_egbb_5men (one row a line: the nine probe
// arguments and the answer; -1 matches any argument). Built three times,
// twice with one export left out.
#include <atomic>
#include <cstdio>
#include <cstring>

#define EGBB_PROVIDE_EXPORTS
#include "egbb.h"

// The stand-in's own control functions, beside the two exports.
#define EXPORT extern "C" EGBB_EXPORT

namespace {
struct Row {
    int args[9];
    int answer;
};
Row table[64];
int rows = 0;

int load_calls = 0;
char load_path[1024];
int load_cache = 0, load_mode = 0;

// Atomic: an engine probes from all its search threads at once.
std::atomic<int> probe_calls{0};
std::atomic<int> last_args[9];

[[maybe_unused]] bool row_matches(const Row& row, const int* args) {
    for (int i = 0; i < 9; i++)
        if (row.args[i] != -1 && row.args[i] != args[i]) return false;
    return true;
}

[[maybe_unused]] void read_answers(const char* folder) {
    char name[1100];
    snprintf(name, sizeof name, "%sfake_answers.txt", folder);
    FILE* f = fopen(name, "r");
    if (!f) return;
    Row r;
    while (rows < 64 &&
           fscanf(f, "%d %d %d %d %d %d %d %d %d %d", &r.args[0], &r.args[1], &r.args[2], &r.args[3],
                  &r.args[4], &r.args[5], &r.args[6], &r.args[7], &r.args[8], &r.answer) == 10)
        table[rows++] = r;
    fclose(f);
}
}  // namespace

#ifndef FAKE_EGBB_NO_LOAD
int EGBB_CALL load_egbb_5men(const char* path, int cache_bytes, int mode) {
    load_calls++;
    strncpy(load_path, path, sizeof load_path - 1);
    load_path[sizeof load_path - 1] = 0;
    load_cache = cache_bytes;
    load_mode = mode;
    read_answers(load_path);
    return 1;
}
#endif

#ifndef FAKE_EGBB_NO_PROBE
int EGBB_CALL probe_egbb_5men(int side, int white_king, int black_king, int piece1, int square1, int piece2,
                              int square2, int piece3, int square3) {
    int args[9] = {side, white_king, black_king, piece1, square1, piece2, square2, piece3, square3};
    probe_calls++;
    for (int i = 0; i < 9; i++) last_args[i] = args[i];
    for (int i = 0; i < rows; i++)
        if (row_matches(table[i], args)) return table[i].answer;
    return EGBB_UNKNOWN;
}
#endif

// Control and inspection, reached by the tests through their own handle.
EXPORT void fake_egbb_reset() {
    rows = load_calls = load_cache = load_mode = 0;
    probe_calls = 0;
    load_path[0] = 0;
    for (std::atomic<int>& a : last_args) a = 0;
}

EXPORT void fake_egbb_answer(const int* args, int answer) {
    if (rows < 64) {
        memcpy(table[rows].args, args, sizeof table[rows].args);
        table[rows++].answer = answer;
    }
}

EXPORT int fake_egbb_load_calls(char* path, int size, int* cache_bytes, int* mode) {
    if (size > 0) {
        strncpy(path, load_path, size - 1);
        path[size - 1] = 0;
    }
    *cache_bytes = load_cache;
    *mode = load_mode;
    return load_calls;
}

EXPORT int fake_egbb_probe_calls(int* args) {
    for (int i = 0; i < 9; i++) args[i] = last_args[i];
    return probe_calls;
}
