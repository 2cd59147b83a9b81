// vormask-tools bitbases DIR [--verify] [--threads N] [--only NAMES]: generates the bitbase tables into DIR.
// vormask-tools bitbase-bench DIR [SECONDS]: loads DIR and measures probes per second.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "five.h"
#include "five_generate.h"
#include "generate.h"
#include "tables.h"
#include "tools.h"

using namespace egbb;

namespace {

int run_bitbases(int argc, char** argv) {
    const char* usage = "usage: vormask-tools bitbases DIR [--verify] [--threads N] [--only NAME,NAME...]\n";
    if (argc < 2) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    FiveOptions options;
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--verify") == 0) {
            options.verify = true;
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            options.threads = std::max(1, std::min(64, std::atoi(argv[++i])));
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            for (const char* p = argv[++i]; *p;) {
                const char* comma = std::strchr(p, ',');
                size_t n = comma ? size_t(comma - p) : std::strlen(p);
                options.only.emplace_back(p, n);
                p += n + (comma ? 1 : 0);
            }
        } else {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    for (const std::string& name : options.only)
        if (five_find(name.c_str()) < 0) {
            std::fprintf(stderr, "bitbases: no five-man table %s\n", name.c_str());
            return 2;
        }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);  // an existing folder is fine
    // The four-man tables first, all of them in memory: the five-man ones
    // lead into them. A run that finds every table it wants already made
    // has nothing to do.
    if (five_tables_pending(argv[1], options) == 0) {
        std::printf("five-man: every table wanted is in %s\n", argv[1]);
        // The check needs both sides to move in memory, as only generation
        // has them: say so rather than let the run pass for a check.
        if (options.verify)
            std::printf(
                "five-man: nothing was made, so nothing was verified (--verify checks tables as they are "
                "made)\n");
        return 0;
    }
    if (!generate_all(argv[1], true, options.threads)) return 1;
    std::atomic<size_t> faults{0};
    if (options.verify) {
        std::atomic<int> next{0};
        std::mutex print;
        uint64_t checked = 0;  // every entry, both sides to move
        auto work = [&] {
            for (int id; (id = next++) < TABLE_COUNT;) {
                size_t f = verify_table(id);
                std::lock_guard<std::mutex> guard(print);
                std::printf("verify %-5s %9llu entries, %zu faults\n", tables[id].name,
                            2ull * tables[id].size, f);
                checked += 2ull * tables[id].size;
                faults += f;
            }
        };
        std::vector<std::thread> pool;
        for (int k = 1; k < options.threads; k++) pool.emplace_back(work);
        work();
        for (std::thread& th : pool) th.join();
        std::printf("four-man: %llu entries verified, %zu faults\n", (unsigned long long)checked,
                    faults.load());
    }
    if (!five_generate_all(argv[1], options)) return 1;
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

// A random legal position of a five-man table's material, either colouring.
bool random_five_position(std::mt19937& rng, int id, EgPosition& pos) {
    const FiveTable& t = five_tables[id];
    pos.count = 5;
    pos.side = int(rng() & 1);
    bool swap = rng() & 1;
    for (int i = 0; i < 5; i++) {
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

// Probes per second of a pool of positions: the first pass over it
// (cold: pages of the files read for the first time since the load) and
// the passes after it (warm), on one thread.
struct Rates {
    double cold, warm;
    uint64_t unknown;
};

Rates measure(const std::vector<EgPosition>& pool, double seconds) {
    using clock = std::chrono::steady_clock;
    Rates r{0, 0, 0};
    auto probe = [&](const EgPosition& pos) {
        int wdl, distance;
        r.unknown += !five_probe(pos, wdl, distance);
    };
    auto t0 = clock::now();
    for (const EgPosition& pos : pool) probe(pos);
    double first = std::chrono::duration<double>(clock::now() - t0).count();
    r.cold = pool.size() / first;
    uint64_t probes = 0;
    t0 = clock::now();
    double elapsed = 0;
    while (elapsed < seconds) {
        for (const EgPosition& pos : pool) probe(pos);
        probes += pool.size();
        elapsed = std::chrono::duration<double>(clock::now() - t0).count();
    }
    r.warm = probes / elapsed;
    return r;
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
    bytes = five_load_all(argv[1], SIZE_MAX, bytes);
    double load = std::chrono::duration<double>(clock::now() - t0).count();
    std::vector<int> four, five;
    size_t mapped = 0;
    for (int id = 0; id < TABLE_COUNT; id++) {
        if (table_held(tables[id])) four.push_back(id);
        mapped += table_mapped_bytes(tables[id]);
    }
    for (int id = 0; id < FIVE_COUNT; id++) {
        if (five_tables[id].packed) five.push_back(id);
        mapped += five_tables[id].file.size;
    }
    std::printf(
        "%zu four-man and %zu five-man tables, %zu bytes mapped, %zu bytes copied, loaded in %.2f s\n",
        four.size(), five.size(), mapped, bytes, load);
    if (four.empty()) return 1;
    // Positions are drawn before the clock starts so that only probes are timed.
    constexpr size_t POOL = 1 << 16;
    std::mt19937 rng(1);
    for (int kind = 0; kind < 2; kind++) {
        const std::vector<int>& ids = kind ? five : four;
        if (ids.empty()) continue;
        std::vector<EgPosition> pool;
        while (pool.size() < POOL) {
            EgPosition pos;
            int id = ids[rng() % ids.size()];
            if (kind ? random_five_position(rng, id, pos) : random_position(rng, id, pos))
                pool.push_back(pos);
        }
        Rates r = measure(pool, seconds);
        std::printf(
            "%s: %.0f probes per second cold, %.0f warm, one thread (%llu unknown of %zu in the first "
            "pass)\n",
            kind ? "five men" : "four men", r.cold, r.warm, (unsigned long long)r.unknown, pool.size());
    }
    return 0;
}

// The library's answer for every position of a table, both sides to move,
// in index order (CODE_ILLEGAL where an index holds no position).
std::vector<uint8_t> table_answers(int id) {
    const Table& t = tables[id];
    std::vector<uint8_t> codes(size_t(t.size) * 2, CODE_ILLEGAL);
    for (int side = 0; side < 2; side++)
        for (uint32_t i = 0; i < t.size; i++) {
            EgPosition pos;
            if (table_decode(t, i, side, pos)) codes[size_t(i) * 2 + side] = probe_code(pos);
        }
    return codes;
}

// Compares the answers of two folders of tables, position by position: per
// table and side to move, how many results moved from one kind to another
// and how many only changed their distance to mate.
int run_diff(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vormask-tools bitbase-diff DIR1 DIR2\n");
        return 2;
    }
    static const char* const KIND[4] = {"lost", "drawn", "won", "unknown"};
    auto kind = [](uint8_t c) { return code_loses(c) ? 0 : c == CODE_DRAW ? 1 : code_wins(c) ? 2 : 3; };
    size_t total = 0;
    for (int id = 0; id < TABLE_COUNT; id++) {
        tables_load_all(argv[1], SIZE_MAX);
        bool held = table_held(tables[id]);
        std::vector<uint8_t> first = table_answers(id);
        tables_load_all(argv[2], SIZE_MAX);
        if (!held || !table_held(tables[id])) {
            std::printf("%-5s missing in %s\n", tables[id].name, held ? argv[2] : argv[1]);
            continue;
        }
        std::vector<uint8_t> second = table_answers(id);
        size_t moved[2][4][4] = {};  // by side to move, first kind, second kind
        size_t changed = 0;
        for (size_t k = 0; k < first.size(); k++) {
            if (first[k] == second[k]) continue;
            moved[k & 1][kind(first[k])][kind(second[k])]++;
            changed++;
        }
        total += changed;
        for (int side = 0; side < 2 && changed; side++) {
            std::printf("%-5s %s to move:", tables[id].name, side ? "Black" : "White");
            for (int a = 0; a < 4; a++)
                for (int b = 0; b < 4; b++) {
                    if (!moved[side][a][b]) continue;
                    if (a == b)
                        std::printf(" %zu %s at another distance", moved[side][a][b], KIND[a]);
                    else
                        std::printf(" %zu %s now %s", moved[side][a][b], KIND[a], KIND[b]);
                }
            std::printf("\n");
        }
    }
    std::printf("%zu positions answered differently\n", total);
    return 0;
}

std::string fen_of(const EgPosition& pos) {
    static const char LETTERS[] = "kqrbnp";
    char board[64] = {};
    for (int i = 0; i < pos.count; i++) {
        char c = LETTERS[pos.type[i]];
        board[pos.square[i]] = pos.colour[i] == WHITE ? char(c - 'a' + 'A') : c;
    }
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        for (int file = 0, empty = 0; file < 8; file++) {
            char c = board[rank * 8 + file];
            if (!c) empty++;
            if (empty && (c || file == 7)) fen += char('0' + empty), empty = 0;
            if (c) fen += c;
        }
        if (rank) fen += '/';
    }
    return fen + (pos.side == WHITE ? " w - - 0 1" : " b - - 0 1");
}

// Random positions of a five-man table with the tables' answer, one a line:
// FEN, then "win", "draw" or "loss" for the side to move and the distance.
// For cross-checks against other programs.
int run_fens(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: vormask-tools bitbase-fens DIR TABLE COUNT [SEED]\n");
        return 2;
    }
    int id = five_find(argv[2]);
    if (id < 0) {
        std::fprintf(stderr, "bitbase-fens: no five-man table %s\n", argv[2]);
        return 2;
    }
    size_t used = tables_load_all(argv[1], SIZE_MAX);
    five_load_all(argv[1], SIZE_MAX, used);
    if (!five_tables[id].packed) {
        std::fprintf(stderr, "bitbase-fens: %s has no %s table\n", argv[1], argv[2]);
        return 1;
    }
    long count = std::atol(argv[3]);
    std::mt19937 rng(argc > 4 ? unsigned(std::atol(argv[4])) : 1u);
    for (long n = 0; n < count;) {
        EgPosition pos;
        int wdl, distance;
        if (!random_five_position(rng, id, pos) || !five_probe(pos, wdl, distance)) continue;
        std::printf("%s;%s;%d\n", fen_of(pos).c_str(), wdl > 0 ? "win" : wdl < 0 ? "loss" : "draw", distance);
        n++;
    }
    return 0;
}

const ToolCommand fens_command(
    "bitbase-fens", "DIR TABLE COUNT [SEED]: random positions of a five-man table with its answers",
    run_fens);
const ToolCommand bitbases_command(
    "bitbases", "DIR [--verify] [--threads N] [--only NAMES]: generate the bitbase tables into DIR",
    run_bitbases);
const ToolCommand diff_command("bitbase-diff",
                               "DIR1 DIR2: positions the tables in two folders answer differently", run_diff);
const ToolCommand bench_command(
    "bitbase-bench",
    "DIR [SECONDS]: probes per second of the four- and five-man tables in DIR, cold and warm", run_bench);

}  // namespace
