/*
 * Writes the engine's parameters out as text and has them read back. A command goes through
 * write_parameter_file, which walks the param_keys table and hands each entry to write_value for
 * one "key value" line. Nothing here changes a parameter: drawn values take effect only when the
 * finished file is read, so the write must succeed and the file be closed first.
 */
#include "params/writers.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "eval/params.h"
#include "params/reader.h"
#include "platform/platform.h"

namespace {

// w * 100 / 256 rounded to the nearest integer, so that reading the
// percentage back (p * 256 / 100, truncated) restores w.
int weight_to_percent(int w) {
    // Adding half the divisor before dividing rounds to nearest; negatives are mirrored because
    // integer division truncates toward zero. A setting of 33 percent is stored as 84 (84.48 cut),
    // and (8400 + 128) / 256 gives 33 again.
    long long n = (long long)w * 100;
    return int(n >= 0 ? (n + 128) / 256 : -((-n + 128) / 256));
}

void write_value(std::FILE* file, const ParamKey& entry, bool random) {
    if (entry.type == PARAM_REAL) {
        double v = *static_cast<const double*>(entry.field);
        // The ratios are never drawn: a random file carries their start values.
        if (random) v = entry.field == &params.easy_search_ratio ? 0.20 : 0.60;
        std::fprintf(file, "%s %.2f\n", entry.key, v);
        return;
    }
    int v = 0;
    if (random) {
        v = random_in_range(entry.random_min, entry.random_max);
    } else {
        // The type tag decides the cast of the untyped field pointer, so a table entry's tag must
        // match the variable it points to.
        switch (entry.type) {
            case PARAM_FLAG:
                v = *static_cast<const bool*>(entry.field) ? 1 : 0;
                break;
            case PARAM_INT:
                v = *static_cast<const int*>(entry.field);
                break;
            case PARAM_WEIGHT:
                v = weight_to_percent(*static_cast<const int*>(entry.field));
                break;
            case PARAM_ATOMIC_INT:
                v = static_cast<const std::atomic<int>*>(entry.field)->load(std::memory_order_relaxed);
                break;
            case PARAM_REAL:
                break;
        }
    }
    std::fprintf(file, "%s %d\n", entry.key, v);
}

}  // namespace

void seed_random_parameters() { std::srand(unsigned(std::time(nullptr))); }

int random_in_range(int a, int b) {
    assert(a <= b);
    // For a = -5 and b = 5 the remainder modulo 11 is 0 to 10, giving -5 to 5. The width is
    // computed in 64 bits because b - a + 1 can exceed an int.
    return a + int((long long)std::rand() % ((long long)b - a + 1));
}

bool write_parameter_file(const char* file_name, bool random) {
    std::printf("writing %s %s...\n", random ? "random" : "default", file_name);
    std::FILE* file = path_is_special_file(file_name) ? nullptr : std::fopen(file_name, "w");
    if (file == nullptr) {
        std::printf("%s cannot be written: current values kept.\n\n", file_name);
        return false;
    }

    // Seeded once per file: every key then takes the next draw. Seeded per
    // key, the keys written within one second would all take the same one.
    if (random) seed_random_parameters();
    std::fprintf(file, "// Vormask 4.0 %s parameters file\n\n", random ? "random" : "default");
    // Group 0's heading is written before the loop, so the table must start with group 0 and keep
    // each group's keys together; a group that came back later would get a second heading.
    int group = 0;
    std::fprintf(file, "// %s\n", param_group_names[0]);
    for (const ParamKey& entry : param_keys) {
        if (entry.group != group) {
            group = entry.group;
            std::fprintf(file, "\n// %s\n", param_group_names[group]);
        }
        write_value(file, entry, random);
    }

    // The stream's error flag has to be read before fclose ends the stream. fclose flushes what is
    // still buffered, so a full disk may show up only in its result.
    bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0) failed = true;
    if (failed) {
        std::printf("%s cannot be written: current values kept.\n\n", file_name);
        return false;
    }
    std::fputs("done.\n\n", stdout);
    return true;
}

bool write_default_parameters() { return write_parameter_file(PARAMETER_FILE_NAME, false); }

bool write_random_parameters() { return write_parameter_file(PARAMETER_FILE_NAME, true); }

void run_parameter_command(bool random, bool searching) {
    if (!write_parameter_file(PARAMETER_FILE_NAME, random)) return;
    if (searching)
        defer_parameter_read();
    else
        load_parameter_file(PARAMETER_FILE_NAME);
}
