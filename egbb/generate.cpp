#include "generate.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "tables.h"

namespace egbb {

namespace {

constexpr uint8_t EXIT_NONE = 254;

// Working state of one table while it is generated.
struct Work {
    Table* t;
    std::vector<uint8_t> count[2];  // moves within the table not yet known to win for the opponent
    std::vector<uint8_t> exit[2];   // best result of a capture or promotion, EXIT_NONE if none
    std::vector<std::vector<uint32_t>> frontier;  // entries (index * 2 + side) resolved at each ply
    std::vector<std::vector<uint32_t>> pending;   // entries whose value at that ply comes from an exit
    // En passant. The position after a double step that allows the capture
    // is the table's position plus one more move for its side, so it has no
    // entry of its own; the double step is read as an exit instead, valued
    // from the previous pass's entry of the position it leads to. Empty in
    // the first pass, which reads those double steps as ordinary moves.
    std::vector<uint8_t> before[2];
    std::vector<std::pair<uint32_t, uint8_t>> read;  // entries read from before, with the code read
};

bool en_passant_exits(const Work& w) { return !w.before[0].empty(); }

// A double step within the table that the opponent may answer en passant.
bool double_step_exit(const Work& w, const EgPosition& pos, const EgMove& move, const EgPosition& child) {
    if (!en_passant_exits(w)) return false;
    int pawn = double_step_pawn(pos, move);
    return pawn >= 0 && has_eg_ep_capture(child, pawn);
}

uint8_t code_of_dtm(int dtm) { return uint8_t(dtm + 1); }

// The distinct indices of one position's moves or unmoves. Symmetric images
// can make two of them equal, rarely; a 256-bit filter spares the search of
// the list for all the others.
struct UniqueIndices {
    uint64_t filter[4] = {0, 0, 0, 0};
    int count = 0;
    uint32_t list[MAX_EG_MOVES];

    bool insert(uint32_t v) {
        uint32_t h = (v * 2654435761u) >> 24;
        uint64_t bit = 1ULL << (h & 63);
        if (filter[h >> 6] & bit) {
            for (int i = 0; i < count; i++)
                if (list[i] == v) return false;
        }
        filter[h >> 6] |= bit;
        list[count++] = v;
        return true;
    }
};

bool same_material(const EgPosition& a, const EgPosition& b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count; i++)
        if (a.type[i] != b.type[i]) return false;
    return true;
}

// First pass: mates, stalemates, move counts and the results of leaving the table.
void initialise(Work& w) {
    Table& t = *w.t;
    EgMove moves[MAX_EG_MOVES];
    for (int side = 0; side < 2; side++) {
        uint8_t* val = t.data[side];
        for (uint32_t index = 0; index < t.size; index++) {
            EgPosition pos;
            if (!table_decode(t, index, side, pos)) {
                val[index] = CODE_ILLEGAL;
                continue;
            }
            val[index] = CODE_UNKNOWN;
            int n = gen_eg_moves(pos, moves);
            UniqueIndices children;
            bool any = false;
            uint8_t best_exit = EXIT_NONE;
            for (int i = 0; i < n; i++) {
                EgPosition child;
                if (!make_eg_move(pos, moves[i], child)) continue;
                any = true;
                bool valid;
                if (same_material(pos, child) && double_step_exit(w, pos, moves[i], child)) {
                    uint32_t at = table_index(t, child, valid);
                    uint8_t before = w.before[child.side][at];
                    w.read.emplace_back(at * 2 + uint32_t(child.side), before);
                    uint8_t c = code_with_en_passant(child, double_step_pawn(pos, moves[i]), before);
                    if (!code_is_value(c)) {
                        std::fprintf(stderr, "bitbases: %s needs a table it cannot find\n", t.name);
                        std::abort();
                    }
                    uint8_t v = code_from_parent(c);
                    if (best_exit == EXIT_NONE || code_rank(v) > code_rank(best_exit)) best_exit = v;
                    continue;
                }
                if (same_material(pos, child)) {
                    children.insert(table_index(t, child, valid));
                    continue;
                }
                uint8_t c = probe_code(child);
                if (!code_is_value(c)) {
                    std::fprintf(stderr, "bitbases: %s needs a table it cannot find\n", t.name);
                    std::abort();
                }
                uint8_t v = code_from_parent(c);
                if (best_exit == EXIT_NONE || code_rank(v) > code_rank(best_exit)) best_exit = v;
            }
            uint32_t entry = index * 2 + uint32_t(side);
            int inside = children.count;
            w.count[side][index] = uint8_t(inside);
            w.exit[side][index] = best_exit;
            if (!any) {
                if (in_check(pos, side)) {
                    val[index] = code_of_dtm(0);
                    w.frontier[0].push_back(entry);
                } else {
                    val[index] = CODE_DRAW;
                }
            } else if (best_exit != EXIT_NONE && code_wins(best_exit)) {
                w.pending[best_exit - 1].push_back(entry);
            } else if (inside == 0) {
                if (best_exit == CODE_DRAW)
                    val[index] = CODE_DRAW;
                else
                    w.pending[best_exit - 1].push_back(entry);
            }
        }
    }
}

// One resolved position: its predecessors win when it is lost, and lose once
// every move of theirs is known to lose.
void propagate(Work& w, uint32_t entry, int ply) {
    Table& t = *w.t;
    uint32_t index = entry >> 1;
    int side = int(entry & 1), mover = side ^ 1;
    EgPosition pos, preds[MAX_EG_MOVES];
    table_decode(t, index, side, pos, false);  // resolved entries always hold a position
    int n = gen_eg_unmoves(pos, preds);
    UniqueIndices seen;
    bool lost = ply % 2 == 0;
    // Pawns whose double step here allows en passant: those steps are exits.
    bool ep_pawn[MAX_MEN] = {false, false, false, false};
    if (en_passant_exits(w))
        for (int m = 2; m < pos.count; m++) ep_pawn[m] = pos.type[m] == PAWN && has_eg_ep_capture(pos, m);
    for (int i = 0; i < n; i++) {
        bool skip = false;
        for (int m = 2; m < pos.count; m++) {
            int d = int(pos.square[m]) - int(preds[i].square[m]);
            skip = skip || (ep_pawn[m] && (d == 16 || d == -16));
        }
        if (skip) continue;
        bool valid;
        uint32_t p = table_index(t, preds[i], valid);
        if (!valid) continue;
        if (!seen.insert(p)) continue;
        uint8_t& val = t.data[mover][p];
        if (val != CODE_UNKNOWN) continue;
        if (lost) {
            val = code_of_dtm(ply + 1);
            w.frontier[ply + 1].push_back(p * 2 + uint32_t(mover));
            continue;
        }
        if (--w.count[mover][p] != 0) continue;
        uint8_t e = w.exit[mover][p];
        if (e != EXIT_NONE && !code_loses(e)) continue;  // a draw, or a win already scheduled
        int dtm = ply + 1;
        if (e != EXIT_NONE && e - 1 > dtm) {
            w.pending[e - 1].push_back(p * 2 + uint32_t(mover));
        } else {
            val = code_of_dtm(dtm);
            w.frontier[dtm].push_back(p * 2 + uint32_t(mover));
        }
    }
}

// One retrograde pass over the whole table into t.data.
void solve(Work& w) {
    Table& t = *w.t;
    w.frontier.assign(MAX_DTM + 2, {});
    w.pending.assign(MAX_DTM + 2, {});
    for (int s = 0; s < 2; s++) {
        w.count[s].assign(t.size, 0);
        w.exit[s].assign(t.size, EXIT_NONE);
    }
    initialise(w);
    for (int ply = 0; ply <= MAX_DTM; ply++) {
        for (uint32_t entry : w.pending[ply]) {
            uint8_t& val = t.data[entry & 1][entry >> 1];
            if (val != CODE_UNKNOWN) continue;
            val = code_of_dtm(ply);
            w.frontier[ply].push_back(entry);
        }
        std::vector<uint32_t>().swap(w.pending[ply]);
        if (ply == MAX_DTM && !w.frontier[ply].empty()) {
            std::fprintf(stderr, "bitbases: %s has mates beyond %d plies\n", t.name, MAX_DTM);
            std::abort();
        }
        // propagate may append to the next ply's list only, never to this one.
        for (size_t i = 0; i < w.frontier[ply].size(); i++) propagate(w, w.frontier[ply][i], ply);
        std::vector<uint32_t>().swap(w.frontier[ply]);
    }
    for (int s = 0; s < 2; s++)
        for (uint32_t i = 0; i < t.size; i++)
            if (t.data[s][i] == CODE_UNKNOWN) t.data[s][i] = CODE_DRAW;
}

bool both_sides_have_pawns(const Table& t) {
    bool pawn[2] = {false, false};
    for (int j = 0; j < t.men; j++) pawn[t.colour[j]] = pawn[t.colour[j]] || t.type[j] == PAWN;
    return pawn[WHITE] && pawn[BLACK];
}

void generate_one(int id) {
    Table& t = tables[id];
    table_release(t);
    Work w;
    w.t = &t;
    for (int s = 0; s < 2; s++) {
        t.data[s] = static_cast<uint8_t*>(std::malloc(t.size));
        if (!t.data[s]) std::abort();
    }
    solve(w);
    if (!both_sides_have_pawns(t)) return;
    // A pawn that steps twice never comes back, so the positions after the
    // double steps do not depend on the ones before them: each pass fixes
    // what the last one read, and it ends when the entries read are the ones
    // it produced (after two passes while each side has one pawn).
    for (int pass = 2;; pass++) {
        for (int s = 0; s < 2; s++) w.before[s].assign(t.data[s], t.data[s] + t.size);
        w.read.clear();
        solve(w);
        bool settled = true;
        for (const auto& r : w.read) settled = settled && t.data[r.first & 1][r.first >> 1] == r.second;
        if (settled) return;
        if (pass == 8) {
            std::fprintf(stderr, "bitbases: %s does not settle\n", t.name);
            std::abort();
        }
    }
}

// White's and Black's types of a table, each sorted, as one comparable key.
void material_key(const Table& t, const uint8_t* types, uint8_t key[4]) {
    uint8_t w[2] = {0, 0}, b[2] = {0, 0};
    int nw = 0, nb = 0;
    for (int j = 0; j < t.men; j++) (t.colour[j] == WHITE ? w[nw++] : b[nb++]) = types[j];
    if (w[1] && w[0] > w[1]) {
        uint8_t x = w[0];
        w[0] = w[1];
        w[1] = x;
    }
    if (b[1] && b[0] > b[1]) {
        uint8_t x = b[0];
        b[0] = b[1];
        b[1] = x;
    }
    key[0] = w[0], key[1] = w[1], key[2] = b[0], key[3] = b[1];
}

bool same_key(const uint8_t* a, const uint8_t* b) {
    bool direct = std::memcmp(a, b, 4) == 0;
    bool swapped = a[0] == b[2] && a[1] == b[3] && a[2] == b[0] && a[3] == b[1];
    return direct || swapped;
}

// Tables reached from this one by a capture or a promotion: every smaller
// table (they are cheap), and those with one pawn promoted.
bool needs(int id, int other) {
    const Table& a = tables[id];
    const Table& b = tables[other];
    if (b.men < a.men) return true;
    if (b.men != a.men || !a.pawns) return false;
    uint8_t target[4];
    material_key(b, b.type, target);
    for (int j = 0; j < a.men; j++) {
        if (a.type[j] != PAWN) continue;
        for (uint8_t p = QUEEN; p <= KNIGHT; p++) {
            uint8_t types[2] = {a.type[0], a.type[1]}, key[4];
            types[j] = p;
            material_key(a, types, key);
            if (same_key(key, target)) return true;
        }
    }
    return false;
}

bool in_memory(int id) { return tables[id].data[0] && tables[id].data[1]; }

void generate_with_needs(int id) {
    for (int other = 0; other < id; other++)
        if (needs(id, other) && !in_memory(other)) generate_with_needs(other);
    if (!in_memory(id)) generate_one(id);
}

}  // namespace

int sides_kept(int table) { return tables[table].men == 1 ? 3 : 1; }

bool write_table(int id, const char* folder) { return table_save(tables[id], folder, sides_kept(id)); }

bool generate_table(const char* name) {
    int id = table_find(name);
    if (id < 0) return false;
    generate_with_needs(id);
    return true;
}

bool generate_all(const char* folder, bool verbose, int threads) {
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    // Tables on several threads, each one as soon as every table it leads
    // to is done; a table only reads the ones it needs, which are complete.
    std::mutex lock;
    std::condition_variable ready;
    std::vector<int> state(TABLE_COUNT, 0);  // 0 waiting, 1 being made, 2 done
    size_t bytes = 0;
    bool ok = true;
    auto runnable = [&](int id) {
        if (state[id] != 0) return false;
        for (int other = 0; other < TABLE_COUNT; other++)
            if (other != id && needs(id, other) && state[other] != 2) return false;
        return true;
    };
    auto work = [&] {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            int id = -1, left = 0;
            for (int k = 0; k < TABLE_COUNT; k++) {
                left += state[k] != 2;
                if (id < 0 && runnable(k)) id = k;
            }
            if (left == 0 || !ok) break;
            if (id < 0) {
                ready.wait(guard);
                continue;
            }
            state[id] = 1;
            guard.unlock();
            auto t0 = clock::now();
            generate_one(id);
            Table& t = tables[id];
            double secs = std::chrono::duration<double>(clock::now() - t0).count();
            int max_dtm = -1;
            for (int s = 0; s < 2; s++)
                for (uint32_t i = 0; i < t.size; i++)
                    if (code_is_value(t.data[s][i]) && t.data[s][i] != CODE_DRAW &&
                        t.data[s][i] - 1 > max_dtm)
                        max_dtm = t.data[s][i] - 1;
            bool written = !folder || write_table(id, folder);
            guard.lock();
            if (!written) {
                std::fprintf(stderr, "bitbases: cannot write %s into %s\n", t.name, folder);
                ok = false;
            } else if (folder) {
                bytes += table_file_size(t, folder);
            }
            if (verbose) {
                char longest[32] = "no mate";
                if (max_dtm >= 0) std::snprintf(longest, sizeof longest, "longest mate %d plies", max_dtm);
                std::printf("%-5s %9u entries per side, %-23s %6.2f s\n", t.name, t.size, longest, secs);
                std::fflush(stdout);  // progress of a run that takes minutes
            }
            state[id] = 2;
            ready.notify_all();
        }
        ready.notify_all();
    };
    std::vector<std::thread> pool;
    for (int k = 1; k < threads; k++) pool.emplace_back(work);
    work();
    for (std::thread& th : pool) th.join();
    if (!ok) return false;
    if (verbose) {
        double secs = std::chrono::duration<double>(clock::now() - start).count();
        std::printf("all %d tables in %.1f s on %d threads", TABLE_COUNT, secs, threads);
        if (folder) std::printf(", %zu bytes on disk", bytes);
        std::printf("\n");
    }
    return true;
}

size_t verify_table(int id) {
    const Table& t = tables[id];
    size_t faults = 0;
    EgMove moves[MAX_EG_MOVES];
    for (int side = 0; side < 2; side++)
        for (uint32_t index = 0; index < t.size; index++) {
            EgPosition pos;
            uint8_t stored = t.data[side][index];
            if (!table_decode(t, index, side, pos)) {
                faults += stored != CODE_ILLEGAL;
                continue;
            }
            int n = gen_eg_moves(pos, moves);
            bool any = false, some_draw = false;
            int quickest_loss = -1, slowest_win = -1;
            for (int i = 0; i < n; i++) {
                EgPosition child;
                if (!make_eg_move(pos, moves[i], child)) continue;
                any = true;
                // A move that keeps the material stays in this table (no pawn
                // reaches the last rank without promoting).
                uint8_t c;
                if (same_material(pos, child)) {
                    bool valid;
                    uint32_t at = table_index(t, child, valid);
                    c = valid ? t.data[child.side][at] : CODE_ILLEGAL;
                    int pawn = double_step_pawn(pos, moves[i]);
                    if (pawn >= 0) c = code_with_en_passant(child, pawn, c);
                } else {
                    c = probe_code_after(pos, moves[i], child);
                }
                if (c == CODE_DRAW)
                    some_draw = true;
                else if (code_loses(c) && (quickest_loss < 0 || c - 1 < quickest_loss))
                    quickest_loss = c - 1;
                else if (code_wins(c) && c - 1 > slowest_win)
                    slowest_win = c - 1;
                else if (!code_is_value(c)) {
                    faults++;
                    any = false;
                    break;
                }
            }
            bool ok;
            if (!code_is_value(stored))
                ok = false;
            else if (code_wins(stored))
                ok = quickest_loss == stored - 2;
            else if (code_loses(stored))
                ok = stored == 1 ? !any && in_check(pos, side)
                                 : any && quickest_loss < 0 && !some_draw && slowest_win == stored - 2;
            else
                ok = quickest_loss < 0 && (some_draw || (!any && !in_check(pos, side)));
            faults += !ok;
        }
    return faults;
}

}  // namespace egbb
