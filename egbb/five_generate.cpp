#include "five_generate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "five.h"
#include "tables.h"

namespace egbb {

namespace {

// Entries are read and written by several threads at once: a write only
// ever turns an open entry into a result, and every thread that writes one
// writes the same result, so relaxed atomic accesses are all it takes.
inline uint16_t load(const uint16_t& v) { return __atomic_load_n(&v, __ATOMIC_RELAXED); }
inline void store(uint16_t& v, uint16_t x) { __atomic_store_n(&v, x, __ATOMIC_RELAXED); }

[[noreturn]] void fail(const FiveTable& t, const char* what) {
    std::fprintf(stderr, "bitbases: %s: %s\n", t.name, what);
    std::abort();
}

// Runs f(from, to) over [begin, end) on threads, in chunks of 2^14 entries.
template <class F>
void parallel_chunks(uint32_t begin, uint32_t end, int threads, F f) {
    constexpr uint32_t CHUNK = 1 << 14;
    std::atomic<uint64_t> next{begin};
    auto work = [&] {
        for (;;) {
            uint64_t from = next.fetch_add(CHUNK);
            if (from >= end) break;
            f(uint32_t(from), uint32_t(std::min<uint64_t>(end, from + CHUNK)));
        }
    };
    std::vector<std::thread> pool;
    for (int k = 1; k < threads; k++) pool.emplace_back(work);
    work();
    for (std::thread& th : pool) th.join();
}

// Runs f(side, index) over both sides of [begin, end) on threads, in chunks;
// returns the sum of what f returns.
template <class F>
uint64_t parallel_for(uint32_t begin, uint32_t end, int threads, F f) {
    std::atomic<uint64_t> total{0};
    parallel_chunks(begin, end, threads, [&](uint32_t from, uint32_t to) {
        uint64_t sum = 0;
        for (int side = 0; side < 2; side++)
            for (uint32_t i = from; i < to; i++) sum += f(side, i);
        total.fetch_add(sum, std::memory_order_relaxed);
    });
    return total;
}

// The entries a pass decided, per side to move: the next pass looks at
// those alone. Entries go in as (index << 1 | side).
using Entries = std::vector<uint64_t>;

// Runs f(entry) over a list on threads; each call may add entries to its
// thread's share of out, which are joined at the end. Returns the number added.
template <class F>
uint64_t parallel_list(const Entries& list, int threads, Entries* out, F f) {
    constexpr size_t CHUNK = 1 << 12;
    std::atomic<size_t> next{0};
    std::mutex lock;
    uint64_t added = 0;
    auto work = [&] {
        Entries mine;
        for (;;) {
            size_t from = next.fetch_add(CHUNK);
            if (from >= list.size()) break;
            size_t to = std::min(list.size(), from + CHUNK);
            for (size_t k = from; k < to; k++) f(list[k], mine);
        }
        std::lock_guard<std::mutex> guard(lock);
        added += mine.size();
        if (out) out->insert(out->end(), mine.begin(), mine.end());
    };
    std::vector<std::thread> pool;
    for (int k = 1; k < threads; k++) pool.emplace_back(work);
    work();
    for (std::thread& th : pool) th.join();
    return added;
}

// Sets an open entry to x, once: true for the thread that did.
inline bool settle(uint16_t& v, uint16_t expected, uint16_t x) {
    return __atomic_compare_exchange_n(&v, &expected, x, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
}

// The result for the side to move in child (1 win, 0 draw, -1 loss), reached
// from a position of table self by a capture or a pawn move.
int zeroed_result(int self, const EgPosition& child) {
    if (child.count < 5) {
        uint8_t c = probe_code(child);
        if (!code_is_value(c)) fail(five_tables[self], "a four-man table it leads to is missing");
        return c == CODE_DRAW ? 0 : code_wins(c) ? 1 : -1;
    }
    bool swap_colours;
    int id = five_table_of(child, swap_colours);
    EgPosition p;
    five_position_for_table(child, id, swap_colours, p);
    const FiveTable& t = five_tables[id];
    uint32_t index = five_index(t, p);
    if (id == self) {
        uint16_t v = load(t.value[p.side][index]);
        if (!v_final(v)) fail(t, "a pawn move leads to a slice not yet solved");
        return v == V_DRAW ? 0 : v_wins(v) ? 1 : -1;
    }
    int r = five_wdl(t, p.side, index);
    if (r == 2) fail(five_tables[self], "a table it promotes into is missing");
    return r;
}

// The result of a zeroing move for the side that makes it: the opponent's
// result negated, the opponent's best of the table's answer and a capture
// en passant when the move steps a pawn twice.
int zeroing_move_result(int self, const EgPosition& pos, const EgMove& move, const EgPosition& child) {
    int theirs = zeroed_result(self, child);
    int pawn = double_step_pawn(pos, move);
    if (pawn >= 0 && theirs < 1) {
        EgMove captures[MAX_MEN];
        for (int k = 0, n = gen_eg_ep_captures(child, pawn, captures); k < n; k++) {
            EgPosition next;
            if (make_eg_move(child, captures[k], next)) theirs = std::max(theirs, -zeroed_result(self, next));
        }
    }
    return -theirs;
}

bool zeroing(const EgPosition& pos, const EgMove& move) {
    return move.captured >= 0 || pos.type[move.man] == PAWN;
}

// The captures' best result of an entry, as capture_result gives it.
inline void keep_capture(FiveTable& t, int side, uint32_t index, int capture) {
    // Neighbouring entries share a byte, and another thread may hold them.
    __atomic_fetch_or(&t.captures[side][index >> 2], uint8_t((capture + 2) << (2 * (index & 3))),
                      __ATOMIC_RELAXED);
}

inline int kept_capture(const FiveTable& t, int side, uint32_t index) {
    return int((t.captures[side][index >> 2] >> (2 * (index & 3))) & 3) - 2;
}

// First look at a position: mates, stalemates and what its zeroing moves
// give; capture receives the best result of its captures alone.
uint16_t initial_value(int self, const FiveTable& t, uint32_t index, int side, int& capture) {
    capture = -2;
    EgPosition pos;
    if (!five_decode(t, index, side, pos)) return V_ILLEGAL;
    // The zeroing moves, then whether one legal quiet move exists: all
    // this needs to know of the others. No order changes the result. The
    // captures come first, so that all were seen before a push can win.
    EgMove moves[MAX_EG_MOVES];
    int captures = gen_eg_captures(pos, moves);
    int n = captures + gen_eg_pawn_pushes(pos, moves + captures);
    bool any = false;
    int best = -2;
    for (int i = 0; i < n; i++) {
        EgPosition child;
        if (!make_eg_move(pos, moves[i], child)) continue;
        any = true;
        best = std::max(best, zeroing_move_result(self, pos, moves[i], child));
        if (i < captures) capture = best;
        if (best == 1) return 1;
    }
    bool quiet = has_legal_quiet_move(pos);
    if (!quiet && !any) return in_check(pos, side) ? V_LOSS : V_DRAW;
    if (!quiet) return best == 0 ? V_DRAW : uint16_t(V_LOSS + 1);
    return best == 0 ? V_NO_LOSS : V_UNKNOWN;
}

static_assert(MAX_EG_MOVES <= 256, "a move number must fit a byte");

// Whether every quiet move of pos leads to a win of the opponent at most
// n - 1 plies from zeroing (its zeroing moves are known to lose). A
// position is looked at again each time one of its moves turns into a win:
// the moves before first were wins at an earlier look, and a win stays one,
// so the look starts at first and leaves there the move that stopped it.
bool all_quiet_moves_lose(const FiveTable& t, uint32_t index, const EgPosition& pos, int n, uint8_t& first) {
    EgMove moves[MAX_EG_MOVES];
    for (int i = first, count = gen_eg_moves(pos, moves); i < count; i++) {
        if (zeroing(pos, moves[i])) continue;
        EgPosition child;
        if (!make_eg_move(pos, moves[i], child)) continue;
        uint16_t v = load(t.value[child.side][five_index_near(t, index, pos, child)]);
        if (!v_wins(v) || v > n - 1) {
            first = uint8_t(i);
            return false;
        }
    }
    return true;
}

// The indices of the legal predecessors of entry index (side to move side)
// by quiet unmoves, in the order gen_eg_unmoves gives them. Their entries
// are far apart in memory: each is asked for before any is read, so that
// the waits overlap.
int predecessors(const FiveTable& t, uint32_t index, int side, uint32_t* at) {
    EgPosition pos, preds[MAX_EG_MOVES];
    five_decode(t, index, side, pos, false);
    int count = gen_eg_unmoves(pos, preds, false);
    for (int p = 0; p < count; p++) {
        at[p] = five_index_near(t, index, pos, preds[p]);
#if defined(__GNUC__)
        __builtin_prefetch(&t.value[side ^ 1][at[p]]);
#endif
    }
    return count;
}

void solve_group(int self, uint32_t begin, uint32_t end, int threads) {
    FiveTable& t = five_tables[self];
    // The first look counts as pass 1: it finds the wins at 1 and the
    // losses at 0 and 1, listed by a scan.
    Entries wins, losses;
    {
        std::mutex lock;
        std::atomic<uint64_t> next{begin};
        auto work = [&] {
            Entries w, l;
            for (;;) {
                uint64_t from = next.fetch_add(1 << 14);
                if (from >= end) break;
                uint32_t to = uint32_t(std::min<uint64_t>(end, from + (1 << 14)));
                for (int side = 0; side < 2; side++)
                    for (uint32_t i = uint32_t(from); i < to; i++) {
                        int capture;
                        uint16_t v = initial_value(self, t, i, side, capture);
                        t.value[side][i] = v;
                        if (capture > -2) keep_capture(t, side, i, capture);
                        uint64_t e = uint64_t(i) << 1 | uint64_t(side);
                        if (v == 1) w.push_back(e);
                        if (v == V_LOSS || v == V_LOSS + 1) l.push_back(e);
                    }
            }
            std::lock_guard<std::mutex> guard(lock);
            wins.insert(wins.end(), w.begin(), w.end());
            losses.insert(losses.end(), l.begin(), l.end());
        };
        std::vector<std::thread> pool;
        for (int k = 1; k < threads; k++) pool.emplace_back(work);
        work();
        for (std::thread& th : pool) th.join();
    }
    // Where the loss look of each entry goes on (see all_quiet_moves_lose).
    std::vector<uint8_t> first[2];
    for (int s = 0; s < 2; s++) first[s].assign(end - begin, 0);
    // Losses at 0 and 1 both lead to wins at most 2 plies from zeroing:
    // at 1 already known for the mated, at 2 for the others. Sorted so that
    // the first pass sees the mates (n - 1 = 0) and the second the rest.
    Entries late, mates;
    for (bool mated : {true, false})
        parallel_list(losses, threads, mated ? &mates : &late, [&](uint64_t e, Entries& out) {
            if ((t.value[e & 1][e >> 1] == V_LOSS) == mated) out.push_back(e);
        });
    losses.swap(mates);
    for (int n = 1;; n++) {
        if (n >= V_LOSS - 1) fail(t, "distances beyond the value range");
        // Wins at n: the predecessors of the losses at n - 1.
        Entries new_wins;
        parallel_list(losses, threads, &new_wins, [&](uint64_t e, Entries& out) {
            int side = int(e & 1);
            uint32_t at[MAX_EG_MOVES];
            for (int p = 0, count = predecessors(t, uint32_t(e >> 1), side, at); p < count; p++) {
                uint32_t j = at[p];
                uint16_t& v = t.value[side ^ 1][j];
                uint16_t old = load(v);
                if (old != V_UNKNOWN && old != V_NO_LOSS) continue;
                if (settle(v, old, uint16_t(n))) out.push_back(uint64_t(j) << 1 | uint64_t(side ^ 1));
            }
        });
        // Losses at n: predecessors of the wins at n - 1 whose every move now
        // loses. Marked first, so that one with several such moves is
        // looked at once.
        Entries new_losses;
        if (n >= 2) {
            Entries candidates;
            parallel_list(wins, threads, &candidates, [&](uint64_t e, Entries& out) {
                int side = int(e & 1);
                uint32_t at[MAX_EG_MOVES];
                for (int p = 0, count = predecessors(t, uint32_t(e >> 1), side, at); p < count; p++) {
                    uint32_t j = at[p];
                    uint16_t& v = t.value[side ^ 1][j];
                    if (load(v) == V_UNKNOWN && settle(v, V_UNKNOWN, V_CANDIDATE))
                        out.push_back(uint64_t(j) << 1 | uint64_t(side ^ 1));
                }
            });
            parallel_list(candidates, threads, &new_losses, [&](uint64_t e, Entries& out) {
                int side = int(e & 1);
                uint32_t i = uint32_t(e >> 1);
                EgPosition pos;
                five_decode(t, i, side, pos, false);
                bool lost = all_quiet_moves_lose(t, i, pos, n, first[side][i - begin]);
                store(t.value[side][i], lost ? uint16_t(V_LOSS + n) : V_UNKNOWN);
                if (lost) out.push_back(e);
            });
        }
        if (n == 1) {
            new_losses.swap(late);
            new_wins.insert(new_wins.end(), wins.begin(), wins.end());  // and the first look's
        }
        bool found = !new_wins.empty() || !new_losses.empty();
        wins.swap(new_wins);
        losses.swap(new_losses);
        if (!found && n >= 2) break;
    }
    parallel_for(begin, end, threads, [&](int side, uint32_t i) {
        uint16_t& v = t.value[side][i];
        if (v == V_UNKNOWN || v == V_NO_LOSS) v = V_DRAW;
        return 0;
    });
}

// The one-move search of a position over the values the tables give its moves.
uint16_t one_move_value(int self, const FiveTable& t, const EgPosition& pos, bool& unknown) {
    EgMove moves[MAX_EG_MOVES];
    int n = gen_eg_moves(pos, moves);
    bool any = false, draw = false;
    int win = -1, loss = -1;
    auto count = [&](int mine, int dist) {
        if (mine > 0)
            win = win < 0 ? dist : std::min(win, dist);
        else if (mine == 0)
            draw = true;
        else
            loss = std::max(loss, dist);
    };
    // The quiet moves' entries are read after all are asked for, so that
    // the waits for memory overlap; the result depends on no order.
    uint32_t at[MAX_EG_MOVES];
    int quiet = 0;
    for (int i = 0; i < n; i++) {
        EgPosition child;
        if (!make_eg_move(pos, moves[i], child)) continue;
        any = true;
        if (zeroing(pos, moves[i])) {
            count(zeroing_move_result(self, pos, moves[i], child), 1);
            continue;
        }
        at[quiet] = five_index(t, child);
#if defined(__GNUC__)
        __builtin_prefetch(&t.value[child.side][at[quiet]]);
#endif
        quiet++;
    }
    for (int k = 0; k < quiet; k++) {
        uint16_t v = t.value[pos.side ^ 1][at[k]];
        if (!v_final(v)) {
            unknown = true;
            return V_ILLEGAL;
        }
        count(v == V_DRAW ? 0 : v_wins(v) ? -1 : 1, (v_wins(v) ? v : v - V_LOSS) + 1);
    }
    if (!any) return in_check(pos, pos.side) ? V_LOSS : V_DRAW;
    if (win >= 0) return uint16_t(win);
    if (draw) return V_DRAW;
    return uint16_t(V_LOSS + loss);
}

}  // namespace

void five_generate(int table, int threads) {
    FiveTable& t = five_tables[table];
    for (int s = 0; s < 2; s++) {
        t.value[s].assign(t.size, V_UNKNOWN);
        t.captures[s].assign((size_t(t.size) + 3) / 4, 0);
    }
    for (size_t g = 0; g + 1 < t.group.size(); g++)
        solve_group(table, t.group[g] * t.slice_size, t.group[g + 1] * t.slice_size, threads);
}

size_t five_verify(int table, int threads, uint64_t& checked) {
    const FiveTable& t = five_tables[table];
    std::atomic<uint64_t> positions{0};
    uint64_t faults = parallel_for(0, t.size, threads, [&](int side, uint32_t i) -> uint64_t {
        EgPosition pos;
        uint16_t stored = t.value[side][i];
        if (!five_decode(t, i, side, pos)) return stored != V_ILLEGAL;
        positions.fetch_add(1, std::memory_order_relaxed);
        bool unknown = false;
        uint16_t expected = one_move_value(table, t, pos, unknown);
        return unknown || expected != stored;
    });
    checked = positions;
    return size_t(faults);
}

namespace {

// What the file would keep of one side to move.
void side_symbols(int table, int side, int threads, std::vector<uint8_t>& symbols,
                  std::vector<uint8_t>& freedom) {
    const FiveTable& t = five_tables[table];
    symbols.assign(t.size, 0);
    freedom.assign(t.size, PACK_ANY);
    parallel_for(0, t.size, threads, [&](int s, uint32_t i) -> uint64_t {
        if (s == side) five_symbol_of(t.value[side][i], kept_capture(t, side, i), symbols[i], freedom[i]);
        return 0;
    });
}

// The symbols of every SAMPLE_EVERY-th block of one side, one after another.
constexpr uint32_t SAMPLE_EVERY = 16;

void sample_symbols(int table, int side, int threads, std::vector<uint8_t>& symbols,
                    std::vector<uint8_t>& freedom) {
    const FiveTable& t = five_tables[table];
    uint32_t blocks = t.size / PACK_BLOCK / SAMPLE_EVERY;
    symbols.assign(size_t(blocks) * PACK_BLOCK, 0);
    freedom.assign(size_t(blocks) * PACK_BLOCK, PACK_ANY);
    parallel_for(0, blocks * PACK_BLOCK, threads, [&](int s, uint32_t k) -> uint64_t {
        if (s != side) return 0;
        uint32_t i = (k / PACK_BLOCK) * SAMPLE_EVERY * PACK_BLOCK + k % PACK_BLOCK;
        five_symbol_of(t.value[side][i], kept_capture(t, side, i), symbols[k], freedom[k]);
        return 0;
    });
}

// The file's side against the table in memory, entry by entry.
size_t file_faults(int table, const char* folder, int side, int threads, const std::vector<uint8_t>& symbols,
                   const std::vector<uint8_t>& freedom) {
    FiveTable& t = five_tables[table];
    size_t used = 0;
    if (!five_load(t, folder, SIZE_MAX, used)) return t.size;
    std::atomic<uint64_t> faults{0};
    std::atomic<uint32_t> next{0};
    auto work = [&] {
        std::vector<uint8_t> block(PACK_BLOCK);
        uint64_t mine = 0;
        for (uint32_t b; (b = next++) < t.packed->blocks;) {
            unpack_block(*t.packed, b, block.data());
            for (uint32_t j = 0, i = b * PACK_BLOCK; j < PACK_BLOCK && i < t.size; j++, i++) {
                uint8_t got = block[j], want = symbols[i], bound = freedom[i];
                // An entry left open rests on the first look's capture
                // results: searched again here, so that the check does not.
                uint16_t v = t.value[side][i];
                if (bound != PACK_FIXED && v != V_ILLEGAL) five_symbol(t, i, side, v, want, bound);
                if (bound == PACK_FIXED)
                    mine += got != want;
                else if (bound == PACK_DRAW_OR_LOSS)
                    mine += got != 0 && got < SYMBOL_LOSS;
            }
        }
        faults += mine;
    };
    std::vector<std::thread> pool;
    for (int k = 1; k < threads; k++) pool.emplace_back(work);
    work();
    for (std::thread& th : pool) th.join();
    five_release(t);
    return size_t(faults);
}

bool wanted(const FiveOptions& options, int id, std::vector<bool>& memo, std::vector<bool>& seen) {
    if (options.only.empty()) return true;
    if (seen[id]) return memo[id];
    seen[id] = true;
    bool w = false;
    for (const std::string& name : options.only) w = w || name == five_tables[id].name;
    // A table is also needed when a wanted one promotes into it.
    for (int other = 0; other < FIVE_COUNT && !w; other++) {
        const std::vector<int>& to = five_tables[other].promotes_to;
        if (std::find(to.begin(), to.end(), id) != to.end() && wanted(options, other, memo, seen)) w = true;
    }
    memo[id] = w;
    return w;
}

bool file_exists(const char* folder, const char* name, const char* extension) {
    char path[1024];
    join_table_path(path, sizeof path, folder, name, extension);
    FILE* f = path[0] ? std::fopen(path, "rb") : nullptr;
    if (f) std::fclose(f);
    return f != nullptr;
}

size_t file_bytes(const char* folder, const char* name) {
    char path[1024];
    join_table_path(path, sizeof path, folder, name, ".vbb");
    FILE* f = path[0] ? std::fopen(path, "rb") : nullptr;
    if (!f) return 0;
    long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : 0;
    std::fclose(f);
    return size > 0 ? size_t(size) : 0;
}

}  // namespace

int five_tables_pending(const char* folder, const FiveOptions& options) {
    std::vector<bool> memo(FIVE_COUNT, false), seen(FIVE_COUNT, false);
    int pending = 0;
    for (int id = 0; id < FIVE_COUNT; id++)
        pending += wanted(options, id, memo, seen) && !five_file_valid(five_tables[id], folder);
    return pending;
}

bool five_generate_all(const char* folder, const FiveOptions& options) {
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    std::vector<bool> memo(FIVE_COUNT, false), seen(FIVE_COUNT, false), want(FIVE_COUNT), done(FIVE_COUNT);
    for (int id = 0; id < FIVE_COUNT; id++) {
        want[id] = wanted(options, id, memo, seen);
        done[id] = want[id] && five_file_valid(five_tables[id], folder);
    }
    auto dependents_pending = [&](int id) {
        for (int other = 0; other < FIVE_COUNT; other++) {
            const std::vector<int>& to = five_tables[other].promotes_to;
            if (want[other] && !done[other] && std::find(to.begin(), to.end(), id) != to.end()) return true;
        }
        return false;
    };
    // A finished table without its work file cannot serve the tables that
    // promote into it: made again when one of those is still to come.
    for (int id = FIVE_COUNT - 1; id >= 0; id--)
        if (done[id] && dependents_pending(id) && !file_exists(folder, five_tables[id].name, ".wdl"))
            done[id] = false;
    // Work files serve only the generation: gone as soon as no table still
    // to be made promotes into theirs.
    auto drop_work_file = [&](int id) {
        if (!want[id] || dependents_pending(id)) return;
        unmap_file(five_tables[id].wdl_file);
        char path[1024];
        join_table_path(path, sizeof path, folder, five_tables[id].name, ".wdl");
        if (path[0]) std::remove(path);
    };
    bool ok = true;
    uint64_t entries = 0, checked_total = 0;
    size_t faults_total = 0, bytes = 0;
    int made = 0;
    for (int id = 0; id < FIVE_COUNT; id++) {
        FiveTable& t = five_tables[id];
        if (!want[id]) continue;
        if (done[id]) {
            bytes += file_bytes(folder, t.name);
            if (dependents_pending(id) && !five_wdl_map(t, folder)) {
                std::fprintf(stderr, "bitbases: cannot read the work file of %s in %s\n", t.name, folder);
                return false;
            }
            if (options.verbose) std::printf("%-6s kept\n", t.name);
            continue;
        }
        for (int to : t.promotes_to)
            if (!five_wdl_map(five_tables[to], folder)) {
                std::fprintf(stderr, "bitbases: %s needs the work file of %s\n", t.name,
                             five_tables[to].name);
                return false;
            }
        auto t0 = clock::now();
        five_generate(id, options.threads);
        double secs = std::chrono::duration<double>(clock::now() - t0).count();
        std::atomic<uint64_t> wins{0}, legal{0};
        std::atomic<int> longest{0};
        parallel_chunks(0, t.size, options.threads, [&](uint32_t from, uint32_t to) {
            uint64_t w = 0, l = 0;
            int most = 0;
            for (int s = 0; s < 2; s++)
                for (uint32_t i = from; i < to; i++) {
                    uint16_t v = t.value[s][i];
                    l += v != V_ILLEGAL;
                    w += v_wins(v);
                    if (v_wins(v)) most = std::max<int>(most, v);
                }
            wins += w, legal += l;
            for (int now = longest; most > now && !longest.compare_exchange_weak(now, most);) {
            }
        });
        // The side kept is the one whose sample (a block in SAMPLE_EVERY)
        // packs smaller; then that side is packed whole.
        int side = WHITE;
        if (t.size > SAMPLE_EVERY * PACK_BLOCK) {
            size_t packed_bytes[2];
            for (int s = 0; s < 2; s++) {
                std::vector<uint8_t> sym, free, out;
                sample_symbols(id, s, options.threads, sym, free);
                pack_symbols(sym.data(), free.data(), uint32_t(sym.size()), options.threads, out);
                packed_bytes[s] = out.size();
            }
            side = packed_bytes[BLACK] < packed_bytes[WHITE] ? BLACK : WHITE;
        } else {
            size_t packed_bytes[2];
            for (int s = 0; s < 2; s++) {
                std::vector<uint8_t> sym, free, out;
                side_symbols(id, s, options.threads, sym, free);
                pack_symbols(sym.data(), free.data(), t.size, options.threads, out);
                packed_bytes[s] = out.size();
            }
            side = packed_bytes[BLACK] < packed_bytes[WHITE] ? BLACK : WHITE;
        }
        std::vector<uint8_t> symbols, freedom, packed;
        side_symbols(id, side, options.threads, symbols, freedom);
        pack_symbols(symbols.data(), freedom.data(), t.size, options.threads, packed);
        double pack_secs = std::chrono::duration<double>(clock::now() - t0).count() - secs;
        if (!five_save(t, folder, side, packed)) {
            std::fprintf(stderr, "bitbases: cannot write %s into %s\n", t.name, folder);
            return false;
        }
        done[id] = true;
        if (dependents_pending(id) &&
            !(five_wdl_save(t, folder, options.threads) && five_wdl_map(t, folder))) {
            std::fprintf(stderr, "bitbases: cannot write the work file of %s into %s\n", t.name, folder);
            return false;
        }
        size_t size = file_bytes(folder, t.name);
        bytes += size;
        entries += uint64_t(t.size) * 2;
        made++;
        char verdict[96] = "";
        if (options.verify) {
            auto v0 = clock::now();
            uint64_t checked = 0;
            size_t faults = five_verify(id, options.threads, checked) +
                            file_faults(id, folder, side, options.threads, symbols, freedom);
            double vsecs = std::chrono::duration<double>(clock::now() - v0).count();
            std::snprintf(verdict, sizeof verdict, ", verified %llu positions: %zu faults (%.1f s)",
                          (unsigned long long)checked, faults, vsecs);
            checked_total += checked;
            faults_total += faults;
            ok = ok && faults == 0;
        }
        if (options.verbose) {
            std::printf(
                "%-6s %10u entries per side, %11llu positions, %5.1f%% won, longest win %3d plies to "
                "zeroing, %9zu bytes (%s to move), %6.1f s + %.1f s packing%s\n",
                t.name, t.size, (unsigned long long)legal.load(),
                legal ? 100.0 * double(wins) / double(legal) : 0.0, longest.load(), size,
                side == WHITE ? "White" : "Black", secs, pack_secs, verdict);
            std::fflush(stdout);
        }
        for (int s = 0; s < 2; s++) std::vector<uint8_t>().swap(t.captures[s]);
        if (!options.keep)
            for (int s = 0; s < 2; s++) std::vector<uint16_t>().swap(t.value[s]);
        for (int to : t.promotes_to) drop_work_file(to);
    }
    for (int id = 0; id < FIVE_COUNT; id++) drop_work_file(id);
    if (options.verbose) {
        double secs = std::chrono::duration<double>(clock::now() - start).count();
        std::printf(
            "five-man: %d tables made, %llu entries, %zu bytes on disk for the tables wanted, %.1f s on %d "
            "threads",
            made, (unsigned long long)entries, bytes, secs, options.threads);
        if (options.verify)
            std::printf(", %llu positions verified, %zu faults", (unsigned long long)checked_total,
                        faults_total);
        std::printf("\n");
    }
    return ok;
}

}  // namespace egbb
