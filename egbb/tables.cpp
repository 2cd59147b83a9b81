/*
 * Finds, reads, loads and saves the values of positions with one or two men besides the kings. The
 * static object ix fills the table descriptions and symmetry lookups. A probe goes through
 * table_of, position_for_table and table_index to an entry, then reads raw or packed data, or
 * searches one move deep when that side is not held. Loading maps a file and attaches its packed
 * sides; table_release undoes this. The tables are shared and no lock is taken here, so callers
 * must keep loads and releases apart from probes.
 */
#include "tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace egbb {

Table tables[TABLE_COUNT];

namespace {

// Generation order: every capture or promotion leads to a table listed earlier.
const char* const TABLE_NAMES[TABLE_COUNT] = {
    "kqk",  "krk",  "kbk",  "knk",  "kpk",  "kqqk", "kqrk", "kqbk", "kqnk", "krrk", "krbk", "krnk",
    "kbbk", "kbnk", "knnk", "kqkq", "kqkr", "kqkb", "kqkn", "krkr", "krkb", "krkn", "kbkb", "kbkn",
    "knkn", "kqpk", "krpk", "kbpk", "knpk", "kqkp", "krkp", "kbkp", "knkp", "kppk", "kpkp",
};

constexpr int KK_PLAIN = 462;  // king pairs up to the eight symmetries of the board
// Of the 3612 ordered pairs of kings that neither touch nor share a square, half have the white
// king on files a to d.
constexpr int KK_PAWN = 1806;  // king pairs up to the mirror between the a- and h-files

uint8_t type_of_letter(char c) {
    switch (c) {
        case 'q':
            return QUEEN;
        case 'r':
            return ROOK;
        case 'b':
            return BISHOP;
        case 'n':
            return KNIGHT;
        default:
            return PAWN;
    }
}

// Also true for equal squares, so the king pair numbering leaves those out too.
bool touching(int a, int b) {
    int df = file_of(a) - file_of(b), dr = rank_of(a) - rank_of(b);
    return df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
}

struct Indexing {
    int8_t sym[8][64];          // bit 0 mirrors files, bit 1 ranks, bit 2 swaps them
    int8_t to_triangle[64][2];  // symmetries taking a square into a1-d1-d4, -1 unused
    int16_t kk_plain[64][64];
    // For any king pair: its plain index and the one or two symmetries that
    // take it there (two when both kings end on the a1-h8 diagonal).
    struct KingPair {
        int16_t kk;
        int8_t sym[2];
    };
    KingPair plain_of[64][64];
    int16_t kk_pawn[64][64];
    uint8_t plain_pairs[KK_PLAIN][2];
    uint8_t pawn_pairs[KK_PAWN][2];
    // Table and colour swap by White's and Black's sorted types (0 = none).
    int8_t lookup[6][6][6][6];
    bool lookup_swap[6][6][6][6];

    Indexing() {
        // The mirrors come before the swap: t = 5 takes b1 to g1 and then to a7.
        for (int t = 0; t < 8; t++)
            for (int sq = 0; sq < 64; sq++) {
                int f = file_of(sq), r = rank_of(sq);
                if (t & 1) f = 7 - f;
                if (t & 2) r = 7 - r;
                if (t & 4) {
                    int x = f;
                    f = r;
                    r = x;
                }
                sym[t][sq] = int8_t(r * 8 + f);
            }
        for (int sq = 0; sq < 64; sq++) {
            int n = 0;
            to_triangle[sq][0] = to_triangle[sq][1] = -1;
            // One symmetry takes an ordinary square into the triangle, but two do for a square on
            // a long diagonal: a1 stays put under both 0 and 4.
            for (int t = 0; t < 8 && n < 2; t++) {
                int s = sym[t][sq];
                if (file_of(s) <= 3 && rank_of(s) <= file_of(s)) to_triangle[sq][n++] = int8_t(t);
            }
        }
        int plain = 0, pawn = 0;
        // Pairs are numbered in scan order, so another loop order would change the indices and
        // with them the meaning of saved files.
        for (int w = 0; w < 64; w++)
            for (int b = 0; b < 64; b++) {
                kk_plain[w][b] = kk_pawn[w][b] = -1;
                if (touching(w, b)) continue;
                if (file_of(w) <= 3) {
                    kk_pawn[w][b] = int16_t(pawn);
                    pawn_pairs[pawn][0] = uint8_t(w), pawn_pairs[pawn][1] = uint8_t(b), pawn++;
                }
                bool in_triangle = file_of(w) <= 3 && rank_of(w) <= file_of(w);
                bool on_diagonal = file_of(w) == rank_of(w);
                // Swapping files and ranks leaves a white king on the diagonal in place, so there
                // only black kings on or below the diagonal get a number.
                if (in_triangle && (!on_diagonal || rank_of(b) <= file_of(b))) {
                    kk_plain[w][b] = int16_t(plain);
                    plain_pairs[plain][0] = uint8_t(w), plain_pairs[plain][1] = uint8_t(b), plain++;
                }
            }
        if (plain != KK_PLAIN || pawn != KK_PAWN) std::abort();
        for (int w = 0; w < 64; w++)
            for (int b = 0; b < 64; b++) {
                KingPair& pair = plain_of[w][b];
                pair.kk = -1;
                pair.sym[0] = pair.sym[1] = -1;
                for (int c = 0; c < 2; c++) {
                    int s = to_triangle[w][c];
                    if (s < 0) break;
                    int kk = kk_plain[sym[s][w]][sym[s][b]];
                    // This refuses a symmetry that puts the black king above the diagonal: kings
                    // on a1 and a3 fail under 0 but pass under 4, as a1 and c1. Touching kings
                    // pass under none and keep -1.
                    if (kk < 0) continue;
                    pair.kk = int16_t(kk);
                    pair.sym[pair.sym[0] < 0 ? 0 : 1] = int8_t(s);
                }
            }
        std::memset(lookup, -1, sizeof lookup);
        std::memset(lookup_swap, 0, sizeof lookup_swap);
        for (int i = 0; i < TABLE_COUNT; i++) {
            Table& t = tables[i];
            std::memset(&t, 0, sizeof t);
            std::strncpy(t.name, TABLE_NAMES[i], sizeof t.name - 1);
            int w[2] = {0, 0}, b[2] = {0, 0}, nw = 0, nb = 0;
            const char* p = t.name + 1;
            // "kqkr" gives w = {QUEEN, 0} and b = {ROOK, 0}. A name must list each side's men by
            // rising type number, the order table_of sorts them into.
            for (; *p != 'k'; p++) w[nw++] = type_of_letter(*p);
            for (p++; *p; p++) b[nb++] = type_of_letter(*p);
            t.men = nw + nb;
            for (int j = 0; j < t.men; j++) {
                t.type[j] = uint8_t(j < nw ? w[j] : b[j - nw]);
                t.colour[j] = j < nw ? WHITE : BLACK;
                if (t.type[j] == PAWN) t.pawns = true;
            }
            // With the same man on each side, as in kqkq, exchanging the colours leads back to the
            // same table, so the values of one side to move are enough.
            t.mirrored = nw == 1 && nb == 1 && w[0] == b[0];
            uint32_t size = t.pawns ? KK_PAWN : KK_PLAIN;
            // kqk has 462 * 64 = 29568 entries, kpkp 1806 * 48 * 48 = 4161024.
            for (int j = 0; j < t.men; j++) size *= t.type[j] == PAWN ? 48 : 64;
            t.size = size;
            lookup[w[0]][w[1]][b[0]][b[1]] = int8_t(i);
            // A lone black queen thus finds kqk with the swap set. For kqkq both keys are one
            // slot, already filled, so no swap is recorded.
            if (lookup[b[0]][b[1]][w[0]][w[1]] < 0) {
                lookup[b[0]][b[1]][w[0]][w[1]] = int8_t(i);
                lookup_swap[b[0]][b[1]][w[0]][w[1]] = true;
            }
        }
    }
};

// Must stay below tables, which its constructor fills: objects of one source file are initialised
// in the order of their definitions.
const Indexing ix;

// A mixed-radix number led by the king pair: in kqk, pair 5 and a queen on d1 give 5 * 64 + 3 =
// 323. Equal men are not sorted, so each order of two queens has its own index. valid is only
// cleared here; the caller sets it first and must drop the index if it comes back false.
uint32_t men_index(const Table& t, const EgPosition& pos, uint32_t kk, int symmetry, bool& valid) {
    uint32_t index = kk;
    for (int j = 0; j < t.men; j++) {
        int sq = symmetry >= 0 ? ix.sym[symmetry][pos.square[2 + j]] : pos.square[2 + j];
        if (t.type[j] == PAWN) {
            if (sq < 8 || sq > 55) valid = false;
            index = index * 48 + uint32_t(sq - 8);
        } else {
            index = index * 64 + uint32_t(sq);
        }
    }
    return index;
}

// Replaces the values of a side that is not held by the best over its legal moves, each turned to
// the mover's view. One child without a value makes the answer unknown, since that move might be
// the best.
uint8_t probe_by_moves(const EgPosition& pos) {
    EgMove moves[MAX_EG_MOVES];
    int n = gen_eg_moves(pos, moves);
    int best_rank = -100000;
    uint8_t best = CODE_DRAW;
    bool any = false;
    for (int i = 0; i < n; i++) {
        EgPosition child;
        if (!make_eg_move(pos, moves[i], child)) continue;
        any = true;
        uint8_t c = probe_code_after(pos, moves[i], child);
        if (!code_is_value(c)) return CODE_UNKNOWN;
        uint8_t v = code_from_parent(c);
        if (code_rank(v) > best_rank) best_rank = code_rank(v), best = v;
    }
    // Code 1 is mate on the spot, distance 0 in code_to_score; no legal move without check is
    // stalemate.
    if (!any) return in_check(pos, pos.side) ? uint8_t(1) : CODE_DRAW;
    return best;
}

void join_path(char* out, size_t cap, const char* folder, const char* name) {
    join_table_path(out, cap, folder, name, ".vbb");
}

const uint8_t MAGIC[4] = {'V', 'M', 'B', 'B'};
constexpr uint8_t FORMAT_VERSION = 4;  // 4: padding after each side's codes, for mapping
// Magic 4 bytes, version 1, side mask 1, two zero bytes, name 8, entry count 4.
constexpr int HEADER_BYTES = 20;

}  // namespace

void join_table_path(char* out, size_t cap, const char* folder, const char* name, const char* extension) {
    size_t n = std::strlen(folder);
    const char* sep = (n == 0 || folder[n - 1] == '/' || folder[n - 1] == '\\') ? "" : "/";
    int w = std::snprintf(out, cap, "%s%s%s%s", folder, sep, name, extension);
    // A path that does not fit becomes empty; table_save, table_load and table_file_size test for
    // that before opening anything.
    if (w < 0 || size_t(w) >= cap) out[0] = 0;
}

int square_symmetry(int symmetry, int square) { return ix.sym[symmetry][square]; }

int king_pair_of(int white_king, int black_king, int symmetries[2]) {
    const Indexing::KingPair& pair = ix.plain_of[white_king][black_king];
    symmetries[0] = pair.sym[0];
    symmetries[1] = pair.sym[1];
    return pair.kk;
}

void king_pair_squares(int pair, int& white_king, int& black_king) {
    white_king = ix.plain_pairs[pair][0];
    black_king = ix.plain_pairs[pair][1];
}

int table_find(const char* name) {
    for (int i = 0; i < TABLE_COUNT; i++)
        if (std::strcmp(tables[i].name, name) == 0) return i;
    return -1;
}

int table_of(const EgPosition& pos, bool& swap_colours) {
    int w[2] = {0, 0}, b[2] = {0, 0}, nw = 0, nb = 0;
    for (int i = 2; i < pos.count; i++) {
        int* side = pos.colour[i] == WHITE ? w : b;
        int& n = pos.colour[i] == WHITE ? nw : nb;
        if (n == 2) return -1;
        side[n++] = pos.type[i];
    }
    // A white pawn and queen, 5 and 1, become 1 and 5, the key of kqpk. A 0 means no man and stays
    // last.
    if (w[0] > w[1] && w[1]) {
        int x = w[0];
        w[0] = w[1];
        w[1] = x;
    }
    if (b[0] > b[1] && b[1]) {
        int x = b[0];
        b[0] = b[1];
        b[1] = x;
    }
    if (nw == 0 && nb == 0) return -1;
    swap_colours = ix.lookup_swap[w[0]][w[1]][b[0]][b[1]];
    return ix.lookup[w[0]][w[1]][b[0]][b[1]];
}

// Exchanging the colours also mirrors the ranks, so pawns keep their direction: a black queen on
// d8 (59) becomes a white one on d1 (59 ^ 56 = 3). The side to move changes with them.
bool position_for_table(const EgPosition& pos, int table, bool swap_colours, EgPosition& out) {
    const Table& t = tables[table];
    if (pos.count != t.men + 2) return false;
    int flip = swap_colours ? 56 : 0;
    out.count = pos.count;
    out.side = pos.side ^ (swap_colours ? 1 : 0);
    for (int k = 0; k < 2; k++) {
        out.type[k] = KING;
        out.colour[k] = uint8_t(k);
        out.square[k] = uint8_t(pos.square[swap_colours ? 1 - k : k] ^ flip);
    }
    // Keeps the two places of a table such as kqqk from taking the same man.
    bool used[MAX_MEN] = {false, false, false, false};
    for (int j = 0; j < t.men; j++) {
        int found = -1;
        for (int i = 2; i < pos.count && found < 0; i++)
            if (!used[i] && pos.type[i] == t.type[j] &&
                (pos.colour[i] ^ (swap_colours ? 1 : 0)) == t.colour[j])
                found = i;
        if (found < 0) return false;
        used[found] = true;
        out.type[2 + j] = t.type[j];
        out.colour[2 + j] = t.colour[j];
        out.square[2 + j] = uint8_t(pos.square[found] ^ flip);
    }
    return true;
}

// Expects the colours and order of men that position_for_table produces. With pawns only the file
// mirror applies, as the other symmetries would change the direction they move in.
uint32_t table_index(const Table& t, const EgPosition& pos, bool& valid) {
    int wk = pos.square[0], bk = pos.square[1];
    valid = true;
    if (t.pawns) {
        int m = file_of(wk) >= 4 ? 1 : -1;  // mirror files when the white king is on e-h
        int kk = ix.kk_pawn[m >= 0 ? ix.sym[m][wk] : wk][m >= 0 ? ix.sym[m][bk] : bk];
        if (kk < 0) {
            valid = false;
            return 0;
        }
        return men_index(t, pos, uint32_t(kk), m, valid);
    }
    const Indexing::KingPair& pair = ix.plain_of[wk][bk];
    if (pair.kk < 0) {
        valid = false;
        return 0;
    }
    uint32_t index = men_index(t, pos, uint32_t(pair.kk), pair.sym[0], valid);
    // Two symmetries can give one position two indices, and the lower one is its entry. With kings
    // on a1 and c3, a queen on a2 yields 8 or 1 as the last digit, so 1 is used.
    if (pair.sym[1] >= 0) {
        bool ok = true;
        uint32_t other = men_index(t, pos, uint32_t(pair.kk), pair.sym[1], ok);
        if (ok && other < index) index = other;
    }
    return index;
}

// Peels the men off from the last digit, leaving the king pair. With check set, it refuses illegal
// positions and the higher of two twin indices, which table_index never returns; without it, pos
// may be either.
bool table_decode(const Table& t, uint32_t index, int side, EgPosition& pos, bool check) {
    uint32_t rest = index;
    pos.count = t.men + 2;
    pos.side = side;
    for (int j = t.men - 1; j >= 0; j--) {
        uint32_t base = t.type[j] == PAWN ? 48 : 64;
        uint32_t s = rest % base;
        rest /= base;
        pos.type[2 + j] = t.type[j];
        pos.colour[2 + j] = t.colour[j];
        pos.square[2 + j] = uint8_t(t.type[j] == PAWN ? s + 8 : s);
    }
    if (rest >= uint32_t(t.pawns ? KK_PAWN : KK_PLAIN)) return false;
    const uint8_t* pair = t.pawns ? ix.pawn_pairs[rest] : ix.plain_pairs[rest];
    for (int k = 0; k < 2; k++) pos.type[k] = KING, pos.colour[k] = uint8_t(k), pos.square[k] = pair[k];
    if (!check) return true;
    if (!position_is_legal(pos)) return false;
    bool valid;
    return table_index(t, pos, valid) == index && valid;
}

uint8_t probe_code(const EgPosition& pos) {
    if (!position_is_legal(pos)) return CODE_ILLEGAL;
    if (pos.count == 2) return CODE_DRAW;
    bool swap_colours = false;
    int id = table_of(pos, swap_colours);
    if (id < 0) return CODE_UNKNOWN;
    const Table& t = tables[id];
    if (!table_held(t)) return CODE_UNKNOWN;
    EgPosition p;
    // Exchanging the colours flips the side to move, so this tests the half that would be read. In
    // a mirrored table one more exchange turns the position to the other half.
    bool held = t.data[pos.side ^ swap_colours] || t.packed[pos.side ^ swap_colours];
    if (t.mirrored && !held) swap_colours = !swap_colours;  // read the side held
    if (!position_for_table(pos, id, swap_colours, p)) return CODE_UNKNOWN;
    bool valid;
    uint32_t index = table_index(t, p, valid);
    if (!valid) return CODE_ILLEGAL;
    if (t.data[p.side]) return t.data[p.side][index];
    if (t.packed[p.side]) return packed_value(*t.packed[p.side], index);
    return probe_by_moves(p);
}

// A table entry knows nothing of en passant, so the code is raised here to the best legal capture
// of the pawn that has just stepped twice. If one capture has no value, the whole result is
// unknown.
uint8_t code_with_en_passant(const EgPosition& child, int pawn, uint8_t code) {
    if (!code_is_value(code)) return code;
    EgMove captures[MAX_MEN];
    uint8_t best = code;
    for (int i = 0, n = gen_eg_ep_captures(child, pawn, captures); i < n; i++) {
        EgPosition next;
        if (!make_eg_move(child, captures[i], next)) continue;
        uint8_t c = probe_code(next);
        if (!code_is_value(c)) return CODE_UNKNOWN;
        uint8_t v = code_from_parent(c);
        if (code_rank(v) > code_rank(best)) best = v;
    }
    return best;
}

uint8_t probe_code_after(const EgPosition& pos, const EgMove& move, const EgPosition& child) {
    uint8_t code = probe_code(child);
    int pawn = double_step_pawn(pos, move);
    return pawn < 0 ? code : code_with_en_passant(child, pawn, code);
}

int32_t code_to_score(uint8_t code) {
    if (code == CODE_DRAW) return 0;
    if (!code_is_value(code)) return PROBE_UNKNOWN;
    // Code 1 is mated now and scores -WIN_SCORE; code 4 is mate in 3 plies and scores WIN_SCORE -
    // 3 * SCORE_PER_PLY. At an odd distance the side to move is the one that mates.
    int32_t dtm = code - 1;
    int32_t score = WIN_SCORE - SCORE_PER_PLY * dtm;
    return dtm % 2 ? score : -score;
}

// Raw data must come from malloc or its kin, since std::free takes it back. Packed sides go before
// the mapping they were read from, and the pointers are reset so that a second call frees nothing
// twice.
void table_release(Table& t) {
    for (int s = 0; s < 2; s++) {
        std::free(t.data[s]);
        t.data[s] = nullptr;
        delete t.packed[s];
        t.packed[s] = nullptr;
    }
    unmap_file(t.file);
}

void tables_release_all() {
    for (int i = 0; i < TABLE_COUNT; i++) table_release(tables[i]);
}

size_t table_memory_bytes(const Table& t) {
    size_t bytes = 0;
    for (int s = 0; s < 2; s++) {
        if (t.data[s]) bytes += t.size;
        if (t.packed[s]) bytes += t.packed[s]->memory_bytes();
    }
    return bytes;
}

size_t table_mapped_bytes(const Table& t) { return t.file.data ? t.file.size : 0; }

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; k++) out.push_back(uint8_t(v >> (8 * k)));
}

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// Needs at <= file.size, or left would wrap. The head is 256 code lengths and two counts, 264
// bytes. The caller owns the returned side; on failure at is unmoved.
PackedSide* read_packed_side(const MappedFile& file, size_t& at, uint32_t size) {
    size_t left = file.size - at;
    if (left < 256 + 8) return nullptr;
    PackedSide* side = new PackedSide;
    const uint8_t* p = file.data + at;
    std::memcpy(side->lengths, p, 256);
    uint32_t blocks = get32(p + 256), code_bytes = get32(p + 260);
    side->blocks = blocks;
    side->bit_bytes = size_t(code_bytes) + PACK_PADDING;
    // The sizes are compared with the bytes left before view_side and offsets_are_sound get the
    // data behind the head.
    bool ok = blocks == (size + BLOCK_ENTRIES - 1) / BLOCK_ENTRIES &&
              uint64_t(blocks) * (4 + 2 * (PARTS - 1)) + code_bytes + PACK_PADDING <= left - 264 &&
              build_decoder(*side);
    if (ok) {
        view_side(*side, p + 264);
        ok = offsets_are_sound(*side, size);
    }
    if (!ok) {
        delete side;
        return nullptr;
    }
    at += 264 + side->data_bytes();
    return side;
}

void append_packed_side(std::vector<uint8_t>& out, const uint8_t* values, uint32_t size, uint8_t dont_care) {
    PackedSide packed;
    pack_side(values, size, dont_care, packed);
    out.insert(out.end(), packed.lengths, packed.lengths + 256);
    put32(out, packed.blocks);
    // The stored count leaves out the padding, which read_packed_side adds again.
    put32(out, uint32_t(packed.bit_bytes - PACK_PADDING));
    out.insert(out.end(), packed.own.begin(), packed.own.end());
}

bool replace_file(const char* path, const std::vector<uint8_t>& bytes) {
    // A library may have the file mapped: cutting it short in place would
    // pull the pages from under its probes, so a new file replaces it.
    char temp[1100];
    std::snprintf(temp, sizeof temp, "%s.new", path);
    FILE* f = std::fopen(temp, "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose must run even after a failed write, and its result counts, since buffered bytes may
    // fail only then.
    ok = std::fclose(f) == 0 && ok;
#ifdef _WIN32
    if (ok) std::remove(path);  // rename does not replace a file here (nor one that is mapped)
#endif
    ok = ok && std::rename(temp, path) == 0;
    if (!ok) std::remove(temp);
    return ok;
}

// sides is a mask: 1 for White to move, 2 for Black, 3 for both. A side asked for must be held as
// raw data. The image is complete before replace_file runs, so an early return leaves an existing
// file alone.
bool table_save(const Table& t, const char* folder, int sides) {
    char path[1024];
    join_path(path, sizeof path, folder, t.name);
    if (!path[0]) return false;
    std::vector<uint8_t> out(MAGIC, MAGIC + 4);
    out.push_back(FORMAT_VERSION);
    out.push_back(uint8_t(sides));
    out.push_back(0), out.push_back(0);
    out.insert(out.end(), t.name, t.name + 8);
    put32(out, t.size);
    for (int s = 0; s < 2; s++) {
        if (!((sides >> s) & 1)) continue;
        if (!t.data[s]) return false;
        // Illegal entries may decode to anything, because probe_code rejects an illegal position
        // before it reads an entry.
        append_packed_side(out, t.data[s], t.size, CODE_ILLEGAL);
    }
    return replace_file(path, out);
}

// Releases the old contents first, so a failed load leaves the table empty; used grows only on
// success.
bool table_load(Table& t, const char* folder, size_t max_bytes, size_t& used) {
    table_release(t);
    char path[1024];
    join_path(path, sizeof path, folder, t.name);
    if (!path[0] || !map_file(path, t.file)) return false;
    const MappedFile& file = t.file;
    const uint8_t* header = file.data;
    bool ok = file.size >= size_t(HEADER_BYTES) && std::memcmp(header, MAGIC, 4) == 0 &&
              header[4] == FORMAT_VERSION && header[5] >= 1 && header[5] <= 3 &&
              std::memcmp(header + 8, t.name, 8) == 0 && get32(header + 16) == t.size;
    size_t at = HEADER_BYTES;
    for (int s = 0; s < 2 && ok; s++) {
        if (!((header[5] >> s) & 1)) continue;
        t.packed[s] = read_packed_side(file, at, t.size);
        // The side already belongs to t when the limit is tested, so table_release frees it if it
        // is too large.
        ok = t.packed[s] && used + table_memory_bytes(t) <= max_bytes;
    }
    ok = ok && at == file.size;  // nothing may follow the data
    if (!ok) {
        table_release(t);
        return false;
    }
    used += table_memory_bytes(t);
    return true;
}

size_t table_file_size(const Table& t, const char* folder) {
    char path[1024];
    join_path(path, sizeof path, folder, t.name);
    FILE* f = path[0] ? std::fopen(path, "rb") : nullptr;
    if (!f) return 0;
    // ftell gives -1 on failure, which ends up as 0 like a missing file.
    long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : 0;
    std::fclose(f);
    return size > 0 ? size_t(size) : 0;
}

// A table that has no sound file or exceeds the limit is skipped, and later ones are still tried.
size_t tables_load_all(const char* folder, size_t max_bytes) {
    size_t used = 0;
    for (int i = 0; i < TABLE_COUNT; i++) table_load(tables[i], folder, max_bytes, used);
    return used;
}

}  // namespace egbb
