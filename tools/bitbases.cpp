// vormask-tools bitbases DIR [--verify]: generates every bitbase table into DIR.
// vormask-tools bitbase-bench DIR [SECONDS]: loads DIR and measures probes per second.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "generate.h"
#include "tables.h"
#include "tools.h"

namespace {

int run_bitbases(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vormask-tools bitbases DIR [--verify]\n");
        return 2;
    }
    bool verify = argc > 2 && std::strcmp(argv[2], "--verify") == 0;
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);  // an existing folder is fine
    if (!generate_all(argv[1], true)) return 1;
    if (!verify) return 0;
    size_t faults = 0;
    for (int id = 0; id < TABLE_COUNT; id++) {
        size_t f = verify_table(id);
        std::printf("verify %-5s %zu faults\n", tables[id].name, f);
        faults += f;
    }
    return faults == 0 ? 0 : 1;
}

// A random legal position of the table's material, either colouring.
bool random_position(std::mt19937& rng, int id, EgPosition& pos) {
    const Table& t = tables[id];
    pos.count = t.men + 2;
    pos.side = int(rng() & 1);
    bool swap = rng() & 1;
    for (int i = 0; i < pos.count; i++) {
        pos.type[i] = i < 2 ? uint8_t(KING) : t.type[i - 2];
        pos.colour[i] = uint8_t((i < 2 ? i : t.colour[i - 2]) ^ (swap ? 1 : 0));
        pos.square[i] = uint8_t(rng() % 64);
    }
    if (swap) {
        uint8_t k = pos.square[0];
        pos.square[0] = pos.square[1], pos.square[1] = k;
        pos.colour[0] = WHITE, pos.colour[1] = BLACK;
    }
    return position_is_legal(pos);
}

int run_bench(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vormask-tools bitbase-bench DIR [SECONDS]\n");
        return 2;
    }
    double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    size_t bytes = tables_load_all(argv[1], SIZE_MAX);
    double load = std::chrono::duration<double>(clock::now() - t0).count();
    int loaded[TABLE_COUNT], n = 0;
    for (int id = 0; id < TABLE_COUNT; id++)
        if (table_held(tables[id])) loaded[n++] = id;
    std::printf("%d tables, %zu bytes in memory, loaded in %.2f s\n", n, bytes, load);
    if (n == 0) return 1;
    // Positions are drawn before the clock starts so that only probes are timed.
    constexpr int POOL = 1 << 16;
    static EgPosition pool[POOL];
    std::mt19937 rng(1);
    for (int i = 0; i < POOL;)
        if (random_position(rng, loaded[rng() % n], pool[i])) i++;
    uint64_t probes = 0, unknown = 0;
    t0 = clock::now();
    double elapsed = 0;
    while (elapsed < seconds) {
        for (int i = 0; i < POOL; i++) unknown += code_to_score(probe_code(pool[i])) == PROBE_UNKNOWN;
        probes += POOL;
        elapsed = std::chrono::duration<double>(clock::now() - t0).count();
    }
    std::printf("%llu probes in %.2f s: %.0f probes per second (%llu unknown)\n", (unsigned long long)probes,
                elapsed, probes / elapsed, (unsigned long long)unknown);
    return 0;
}

const ToolCommand bitbases_command("bitbases", "DIR [--verify]: generate all bitbase tables into DIR",
                                   run_bitbases);
const ToolCommand bench_command("bitbase-bench", "DIR [SECONDS]: probes per second of the tables in DIR",
                                run_bench);

}  // namespace
