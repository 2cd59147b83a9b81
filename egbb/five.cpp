/*
 * Lays out, stores and probes tables of results for two kings and three further men. At static
 * initialisation the registry gives each material its index layout, name and promotion targets;
 * five_load then maps the files and five_probe answers positions. A probe first turns the position
 * to the colours its table uses. With the stored side to move, captures are tried and then the
 * table is read; otherwise the legal moves are played and their children probed. Captures leave
 * four men, which probe_code answers.
 */
#include "five.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tables.h"

namespace egbb {

// Filled by the registry's constructor. Objects of one source file are initialised in the order
// they are defined, so five_tables, subsets and registry have to stay in that order.
FiveTable five_tables[FIVE_COUNT];

namespace {

const char LETTERS[] = "kqrbnp";  // by type

uint8_t type_of_letter(char c) {
    for (uint8_t t = QUEEN; t <= PAWN; t++)
        if (LETTERS[t] == c) return t;
    return PAWN;
}

// A man as one number for material lookups: colour * 6 + type.
int man_code(uint8_t type, uint8_t colour) { return colour * 6 + type; }

bool same_man(const FiveTable& t, int a, int b) {
    return t.type[a] == t.type[b] && t.colour[a] == t.colour[b];
}

// Identical men of a table lie next to each other; their squares go in
// ascending order.
void sort_alike(const FiveTable& t, int first, int last, int* sq) {
    // Two passes are enough for at most three men: 30, 20, 10 becomes 20, 10, 30 and then 10, 20,
    // 30. Neighbours of different kinds are never exchanged.
    for (int pass = 0; pass < 2; pass++)
        for (int j = first; j + 1 < last; j++)
            if (same_man(t, j, j + 1) && sq[j] > sq[j + 1]) std::swap(sq[j], sq[j + 1]);
}

// Reads the pawn squares as a number in base 48, the first pawn as the highest digit; pawns on 12
// and 35 give 4 * 48 + 27 = 219. The pawns have to stand on squares 8 to 55.
uint32_t config_of(const FiveTable& t, const int* sq) {
    uint32_t c = 0;
    for (int j = 0; j < t.pawns; j++) c = c * 48 + uint32_t(sq[j] - 8);
    return c;
}

// Sums how far the pawns have come, each seen from its own side. A pawn step by either side raises
// the sum, and a mirror image has the same one.
int advancement(const FiveTable& t, const int* sq) {
    int a = 0;
    for (int j = 0; j < t.pawns; j++) a += t.colour[j] == WHITE ? rank_of(sq[j]) : 7 - rank_of(sq[j]);
    return a;
}

// Sets of 1, 2 or 3 squares ranked in the combinatorial number system:
// the rank of a < b < c is C(a, 1) + C(b, 2) + C(c, 3).
struct Subsets {
    uint32_t binomial[65][4];
    uint32_t count[4];
    std::vector<uint8_t> unrank[4];  // rank -> the squares, ascending

    Subsets() {
        for (int n = 0; n <= 64; n++)
            for (int k = 0; k < 4; k++)
                binomial[n][k] = k == 0 ? 1 : n == 0 ? 0 : binomial[n - 1][k - 1] + binomial[n - 1][k];
        for (int k = 1; k < 4; k++) {
            count[k] = binomial[64][k];
            unrank[k].assign(size_t(count[k]) * k, 0);
            int sq[3] = {0, 1, 2};
            for (;;) {
                uint32_t r = rank(sq, k);
                for (int i = 0; i < k; i++) unrank[k][size_t(r) * k + i] = uint8_t(sq[i]);
                int i = k - 1;
                while (i >= 0 && sq[i] == 64 - k + i) i--;
                if (i < 0) break;
                sq[i]++;
                for (int j = i + 1; j < k; j++) sq[j] = sq[j - 1] + 1;
            }
        }
        count[0] = 1;
    }
    // The squares have to be ascending and distinct. 2, 5, 9 give 2 + 10 + 84 = 96.
    uint32_t rank(const int* sq, int k) const {
        uint32_t r = 0;
        for (int i = 0; i < k; i++) r += binomial[sq[i]][i + 1];
        return r;
    }
};

const Subsets subsets;

// The piece digits of squares sq (men pawns .. 2, identical ones in order).
uint32_t piece_digits(const FiveTable& t, const int* sq) {
    // The groups form a mixed-radix number with the first group highest. A pair and a single piece
    // span 2016 * 64 = 129024 values, about half of the 262144 that three unlike pieces take.
    uint32_t r = 0;
    for (int g = 0; g < t.groups; g++) {
        int k = t.group_size[g];
        r = r * subsets.count[k] + subsets.rank(sq + t.group_first[g], k);
    }
    return r;
}

// Back from the digits: the squares of each group, ascending.
void piece_squares(const FiveTable& t, uint32_t r, uint8_t* sq) {
    for (int g = t.groups - 1; g >= 0; g--) {
        int k = t.group_size[g];
        uint32_t d = r % subsets.count[k];
        r /= subsets.count[k];
        for (int i = 0; i < k; i++) sq[t.group_first[g] + i] = subsets.unrank[k][size_t(d) * k + i];
    }
}

// Builds the table layouts once, at start-up, and afterwards serves only to find a table by its
// men. The constructor lists the materials, calls add for each and then links the promotions,
// which needs the filled lookup.
struct Registry {
    // Table number by the sorted codes of the three men, or -1. There are 12 codes, two colours of
    // six types. 35 sets of three men on one side and 15 pairs against 5 single men make 110
    // tables, so int8_t is wide enough.
    int8_t lookup[12 * 12 * 12];

    static int key(int a, int b, int c) {
        int k[3] = {a, b, c};
        std::sort(k, k + 3);
        return (k[0] * 12 + k[1]) * 12 + k[2];
    }

    void add(int id, const std::string& white, const std::string& black) {
        FiveTable& t = five_tables[id];
        std::string name = "k" + white + "k" + black;
        std::memset(t.name, 0, sizeof t.name);
        // The name has five letters, such as kqrkp; the zeros behind it matter because five_save
        // writes 8 bytes of it and five_load compares them.
        std::memcpy(t.name, name.c_str(), name.size());
        // Index order: pawns (White's, then Black's), then pieces.
        int n = 0;
        for (int pass = 0; pass < 2; pass++)
            for (int colour = 0; colour < 2; colour++)
                for (char c : colour == WHITE ? white : black) {
                    bool pawn = c == 'p';
                    if (pawn != (pass == 0)) continue;
                    t.type[n] = type_of_letter(c);
                    t.colour[n] = uint8_t(colour);
                    n++;
                }
        t.pawns = 0;
        for (int j = 0; j < FIVE_PIECES; j++) t.pawns += t.type[j] == PAWN;
        t.groups = 0;
        t.piece_radix = 1;
        for (int j = t.pawns; j < FIVE_PIECES; j++) {
            if (j > t.pawns && same_man(t, j - 1, j)) {
                t.group_size[t.groups - 1]++;
                continue;
            }
            t.group_first[t.groups] = j;
            t.group_size[t.groups++] = 1;
        }
        for (int g = 0; g < t.groups; g++) t.piece_radix *= uint32_t(subsets.count[t.group_size[g]]);
        lookup[key(man_code(t.type[0], t.colour[0]), man_code(t.type[1], t.colour[1]),
                   man_code(t.type[2], t.colour[2]))] = int8_t(id);
        if (t.pawns == 0) {
            t.slices = 1;
            t.slice_size = uint32_t(KING_PAIRS) * t.piece_radix;
            t.group = {0, 1};
        } else {
            // Canonical configurations: identical pawns in order, and of a
            // configuration and its mirror image the lower number.
            uint32_t configs = 1;
            for (int j = 0; j < t.pawns; j++) configs *= 48;
            std::vector<std::pair<int, uint32_t>> order;  // (-advancement, config)
            for (uint32_t c = 0; c < configs; c++) {
                int sq[FIVE_PIECES], m[FIVE_PIECES];
                uint32_t rest = c;
                for (int j = t.pawns - 1; j >= 0; j--) sq[j] = int(rest % 48) + 8, rest /= 48;
                bool ok = true;
                for (int j = 0; j + 1 < t.pawns; j++)
                    ok = ok && !(same_man(t, j, j + 1) && sq[j] >= sq[j + 1]);
                for (int a = 0; a < t.pawns; a++)
                    for (int b = a + 1; b < t.pawns; b++) ok = ok && sq[a] != sq[b];
                if (!ok) continue;
                for (int j = 0; j < t.pawns; j++) m[j] = sq[j] ^ 7;
                sort_alike(t, 0, t.pawns, m);
                // Of two mirror images only the lower number gets a slice. A configuration that is
                // its own image, such as alike pawns on 8 and 15, compares equal and stays.
                if (config_of(t, m) < c) continue;
                // The negated sum puts the most advanced pawns first, so a pawn move that stays in
                // the table goes to an earlier slice.
                order.push_back({-advancement(t, sq), c});
            }
            std::sort(order.begin(), order.end());
            t.slice_of_config.assign(configs, NO_SLICE);
            t.config_of_slice.clear();
            t.group.clear();
            for (size_t s = 0; s < order.size(); s++) {
                // A new group starts wherever the advancement changes; with the closing entry
                // below, group g covers slices group[g] up to but not including group[g + 1].
                if (s == 0 || order[s].first != order[s - 1].first) t.group.push_back(uint32_t(s));
                t.slice_of_config[order[s].second] = uint32_t(s);
                t.config_of_slice.push_back(order[s].second);
            }
            t.group.push_back(uint32_t(order.size()));
            t.slices = uint32_t(order.size());
            // All 64 * 64 king placements are kept, since the mirror symmetry is already spent on
            // the pawns. One pawn and two unlike pieces make 24 slices of 4096 * 4096 entries,
            // 402653184 in all, which fits in 32 bits.
            t.slice_size = 4096u * t.piece_radix;
        }
        t.size = t.slices * t.slice_size;
    }

    Registry() {
        std::memset(lookup, -1, sizeof lookup);
        // Pawnless first, then by the number of pawns: every promotion leads
        // to a table listed earlier.
        const char* const MEN = "qrbnp";
        std::vector<std::pair<std::string, std::string>> names;
        for (int a = 0; a < 5; a++)
            for (int b = a; b < 5; b++) {
                for (int c = b; c < 5; c++) names.push_back({{MEN[a], MEN[b], MEN[c]}, ""});
                for (int c = 0; c < 5; c++) names.push_back({{MEN[a], MEN[b]}, {MEN[c]}});
            }
        auto pawns = [](const std::pair<std::string, std::string>& n) {
            return std::count(n.first.begin(), n.first.end(), 'p') +
                   std::count(n.second.begin(), n.second.end(), 'p');
        };
        std::stable_sort(names.begin(), names.end(),
                         [&](const auto& x, const auto& y) { return pawns(x) < pawns(y); });
        if (names.size() != size_t(FIVE_COUNT)) std::abort();
        for (int i = 0; i < FIVE_COUNT; i++) add(i, names[i].first, names[i].second);
        for (int i = 0; i < FIVE_COUNT; i++) {
            FiveTable& t = five_tables[i];
            for (int j = 0; j < t.pawns; j++)
                for (uint8_t p = QUEEN; p <= KNIGHT; p++) {
                    int code[3];
                    for (int k = 0; k < 3; k++) code[k] = man_code(k == j ? p : t.type[k], t.colour[k]);
                    int to = lookup[key(code[0], code[1], code[2])];
                    if (to < 0) std::abort();
                    if (std::find(t.promotes_to.begin(), t.promotes_to.end(), to) == t.promotes_to.end())
                        t.promotes_to.push_back(to);
                }
        }
    }
};

const Registry registry;

}  // namespace

namespace {

int distance_step(int d) {
    // Distances up to EXACT_DISTANCE keep their own step; longer ones share a step per
    // DISTANCE_STEP plies, rounded up. If these constants were 1 and 8, distances 2 to 9 would be
    // step 2 and 10 would be step 3.
    int step =
        d <= EXACT_DISTANCE ? d : EXACT_DISTANCE + (d - EXACT_DISTANCE + DISTANCE_STEP - 1) / DISTANCE_STEP;
    return std::min(step, 126);
}

int first_distance(int step) {
    // Gives the smallest distance of a step, so what is read back never exceeds what was stored;
    // with the same 1 and 8, step 3 gives 1 + 8 + 1 = 10.
    return step <= EXACT_DISTANCE ? step : EXACT_DISTANCE + (step - EXACT_DISTANCE - 1) * DISTANCE_STEP + 1;
}

}  // namespace

uint8_t symbol_of_value(uint16_t v) {
    if (v == V_DRAW) return 0;
    if (v_wins(v)) return uint8_t(SYMBOL_WIN + distance_step(v));
    if (v_loses(v)) return uint8_t(SYMBOL_LOSS + distance_step(v - V_LOSS));
    return SYMBOL_DONT_CARE;
}

uint16_t value_of_symbol(uint8_t s) {
    if (s == SYMBOL_DONT_CARE) return V_ILLEGAL;
    if (s == 0) return V_DRAW;
    if (s < SYMBOL_LOSS) return uint16_t(first_distance(s - SYMBOL_WIN));
    return uint16_t(V_LOSS + first_distance(s - SYMBOL_LOSS));
}

int five_find(const char* name) {
    for (int i = 0; i < FIVE_COUNT; i++)
        if (std::strcmp(five_tables[i].name, name) == 0) return i;
    return -1;
}

int five_table_of(const EgPosition& pos, bool& swap_colours) {
    if (pos.count != 5) return -1;
    int white = 0;
    for (int i = 2; i < 5; i++) white += pos.colour[i] == WHITE;
    // Tables give White two or three men besides the king. With none or one the colours are
    // exchanged, so a white rook against a black queen and pawn is looked up as kqpkr.
    swap_colours = white < 2;
    int code[3];
    for (int i = 2; i < 5; i++)
        code[i - 2] = man_code(pos.type[i], uint8_t(pos.colour[i] ^ (swap_colours ? 1 : 0)));
    return registry.lookup[Registry::key(code[0], code[1], code[2])];
}

void five_position_for_table(const EgPosition& pos, int table, bool swap_colours, EgPosition& out) {
    const FiveTable& t = five_tables[table];
    // Exchanging colours also turns the board over by ranks, since the pawns of the two sides move
    // in opposite directions.
    int flip = swap_colours ? 56 : 0;
    out.count = 5;
    out.side = pos.side ^ (swap_colours ? 1 : 0);
    for (int k = 0; k < 2; k++) {
        out.type[k] = KING;
        out.colour[k] = uint8_t(k);
        out.square[k] = uint8_t(pos.square[swap_colours ? 1 - k : k] ^ flip);
    }
    bool used[5] = {false, false, false, false, false};
    for (int j = 0; j < FIVE_PIECES; j++) {
        for (int i = 2; i < 5; i++) {
            // Each man is taken once, so two alike men fill two places instead of the first
            // filling both.
            if (used[i] || pos.type[i] != t.type[j] ||
                (pos.colour[i] ^ (swap_colours ? 1 : 0)) != t.colour[j])
                continue;
            used[i] = true;
            out.type[2 + j] = t.type[j];
            out.colour[2 + j] = t.colour[j];
            out.square[2 + j] = uint8_t(pos.square[i] ^ flip);
            break;
        }
    }
}

uint32_t five_index(const FiveTable& t, const EgPosition& pos) {
    int wk = pos.square[0], bk = pos.square[1];
    int sq[FIVE_PIECES];
    for (int j = 0; j < FIVE_PIECES; j++) sq[j] = pos.square[2 + j];
    if (t.pawns == 0) {
        int symmetries[2];
        int pair = king_pair_of(wk, bk, symmetries);
        // The bounds check in five_probe_stored turns this value into a failed probe.
        if (pair < 0) return UINT32_MAX;
        uint32_t best = UINT32_MAX;
        // When the kings admit two symmetries, the position has two images under the same pair;
        // taking the lower index makes both agree.
        for (int s : symmetries) {
            if (s < 0) continue;
            int m[FIVE_PIECES];
            for (int j = 0; j < FIVE_PIECES; j++) m[j] = square_symmetry(s, sq[j]);
            sort_alike(t, 0, FIVE_PIECES, m);
            uint32_t index = uint32_t(pair) * t.piece_radix + piece_digits(t, m);
            best = std::min(best, index);
        }
        return best;
    }
    sort_alike(t, 0, t.pawns, sq);
    uint32_t slice = t.slice_of_config[config_of(t, sq)];
    if (slice == NO_SLICE) {
        // The configuration is held as its mirror image, so the whole board is mirrored, kings and
        // pieces included.
        wk ^= 7, bk ^= 7;
        for (int j = 0; j < FIVE_PIECES; j++) sq[j] ^= 7;
        sort_alike(t, 0, t.pawns, sq);
        slice = t.slice_of_config[config_of(t, sq)];
    }
    // Sorted only now, because mirroring reverses the order of squares within a rank.
    sort_alike(t, t.pawns, FIVE_PIECES, sq);
    return slice * t.slice_size + (uint32_t(wk) * 64 + uint32_t(bk)) * t.piece_radix + piece_digits(t, sq);
}

// Gets the index of near, one quiet move from pos, by replacing the low digits of index. With
// pawns, near's squares are used as they stand, so pos has to be in the orientation that index
// decodes to.
uint32_t five_index_near(const FiveTable& t, uint32_t index, const EgPosition& pos, const EgPosition& near) {
    int sq[FIVE_PIECES];
    for (int j = 0; j < FIVE_PIECES; j++) sq[j] = near.square[2 + j];
    if (t.pawns == 0) {
        // The same kings on a pair that one symmetry alone takes there: the
        // pieces need no turning.
        int symmetries[2];
        if (near.square[0] != pos.square[0] || near.square[1] != pos.square[1] ||
            king_pair_of(pos.square[0], pos.square[1], symmetries) < 0 || symmetries[1] >= 0 ||
            symmetries[0] != 0)
            return five_index(t, near);
        sort_alike(t, 0, FIVE_PIECES, sq);
        return index - index % t.piece_radix + piece_digits(t, sq);
    }
    // Quiet moves leave the pawns, so the slice and its orientation stay.
    sort_alike(t, t.pawns, FIVE_PIECES, sq);
    return index - index % t.slice_size +
           (uint32_t(near.square[0]) * 64 + uint32_t(near.square[1])) * t.piece_radix + piece_digits(t, sq);
}

// Fills pos from an index and returns false beyond the table. With check set it also refuses
// illegal positions and an index that is not the one five_index gives for a pawnless position;
// without it, men may share a square.
bool five_decode(const FiveTable& t, uint32_t index, int side, EgPosition& pos, bool check) {
    pos.count = 5;
    pos.side = side;
    for (int k = 0; k < 2; k++) pos.type[k] = KING, pos.colour[k] = uint8_t(k);
    for (int j = 0; j < FIVE_PIECES; j++) pos.type[2 + j] = t.type[j], pos.colour[2 + j] = t.colour[j];
    uint32_t rest;
    if (t.pawns == 0) {
        uint32_t pair = index / t.piece_radix;
        if (pair >= uint32_t(KING_PAIRS)) return false;
        int wk, bk;
        king_pair_squares(int(pair), wk, bk);
        pos.square[0] = uint8_t(wk), pos.square[1] = uint8_t(bk);
        rest = index % t.piece_radix;
    } else {
        uint32_t slice = index / t.slice_size;
        if (slice >= t.slices) return false;
        rest = index % t.slice_size;
        uint32_t c = t.config_of_slice[slice];
        for (int j = t.pawns - 1; j >= 0; j--) pos.square[2 + j] = uint8_t(c % 48 + 8), c /= 48;
        uint32_t kings = rest / t.piece_radix;
        pos.square[0] = uint8_t(kings / 64);
        pos.square[1] = uint8_t(kings % 64);
        rest %= t.piece_radix;
    }
    piece_squares(t, rest, pos.square + 2);
    if (!check) return true;
    if (!position_is_legal(pos)) return false;
    // Decoded pieces of a kind are in order, a pawn slice is canonical and
    // a king pair too: only kings both on the long diagonal leave a second
    // image of the position to compare with.
    if (t.pawns) return true;
    int symmetries[2];
    king_pair_of(pos.square[0], pos.square[1], symmetries);
    return symmetries[1] < 0 || five_index(t, pos) == index;
}

int five_progress(const EgPosition& pos) {
    int g = 0;
    // Kings are left out. A piece counts 6 and a pawn 0 to 5, by the ranks it has advanced from
    // its starting one.
    for (int i = 2; i < pos.count; i++) {
        if (pos.type[i] != PAWN)
            g += 6;
        else
            g += pos.colour[i] == WHITE ? rank_of(pos.square[i]) - 1 : 6 - rank_of(pos.square[i]);
    }
    return g;
}

int32_t five_score(int wdl, int distance, int progress) {
    if (wdl == 0) return 0;
    // The distance term moves between 0 and 500, less than the 640 of one progress step, so
    // progress decides first and a shorter win then scores higher. Progress 12 at distance 10
    // gives 4000 + 7680 + 500 - 20 = 12160. Negated for a loss, the same term favours the longer
    // one.
    int32_t v = 4000 + 640 * progress + 500 - 2 * std::min(distance, 250);
    return wdl > 0 ? v : -v;
}

namespace {

bool wdl_of_value(uint16_t v, int& wdl, int& distance) {
    if (!v_final(v)) return false;
    wdl = v == V_DRAW ? 0 : v_wins(v) ? 1 : -1;
    distance = v == V_DRAW ? 0 : v_wins(v) ? v : v - V_LOSS;
    return true;
}

bool is_zeroing(const EgPosition& pos, const EgMove& move) {
    return move.captured >= 0 || pos.type[move.man] == PAWN;
}

// The result of a capture or pawn move for the side that makes it; false
// when a table it needs is missing.
bool zeroing_result(const EgPosition& pos, const EgMove& move, const EgPosition& child, int& result) {
    int w, d;
    if (!five_probe(child, w, d)) return false;
    // The probe of child leaves out en passant replies, so they are tried here and raise the
    // opponent's result where they are better. The sign turns at each ply.
    int pawn = double_step_pawn(pos, move);
    if (pawn >= 0) {
        EgMove captures[MAX_MEN];
        for (int k = 0, c = gen_eg_ep_captures(child, pawn, captures); k < c; k++) {
            EgPosition next;
            int wn, dn;
            if (!make_eg_move(child, captures[k], next)) continue;
            if (!five_probe(next, wn, dn)) return false;
            w = std::max(w, -wn);
        }
    }
    result = -w;
    return true;
}

}  // namespace

int capture_result(const EgPosition& pos, bool& known) {
    known = true;
    // -2 stands for no legal capture with a known result; otherwise the result is -1, 0 or 1 for
    // the side to move.
    int best = -2;
    EgMove moves[MAX_EG_MOVES];
    for (int i = 0, n = gen_eg_captures(pos, moves); i < n && best < 1; i++) {
        EgPosition child;
        if (!make_eg_move(pos, moves[i], child)) continue;
        uint8_t c = probe_code(child);
        if (!code_is_value(c)) {
            known = false;
            // The search goes on, since a winning capture settles the result even when another
            // child has no known value.
            continue;
        }
        best = std::max(best, code_loses(c) ? 1 : c == CODE_DRAW ? 0 : -1);
    }
    return best;
}

void five_symbol(const FiveTable& t, uint32_t index, int side, uint16_t value, uint8_t& symbol,
                 uint8_t& freedom) {
    symbol = symbol_of_value(value);
    freedom = PACK_FIXED;
    EgPosition pos;
    if (symbol == SYMBOL_DONT_CARE || !five_decode(t, index, side, pos, false)) {
        symbol = 0, freedom = PACK_ANY;
        return;
    }
    bool known;
    five_symbol_of(value, capture_result(pos, known), symbol, freedom);
}

void five_symbol_of(uint16_t value, int capture, uint8_t& symbol, uint8_t& freedom) {
    symbol = symbol_of_value(value);
    freedom = PACK_FIXED;
    // five_probe_stored answers a winning capture before it reads the table, so such an entry may
    // hold anything. With a drawing capture it reads a stored loss as a draw, so a draw may be
    // written as either.
    if (symbol == SYMBOL_DONT_CARE || capture == 1)
        symbol = 0, freedom = PACK_ANY;
    else if (capture == 0 && value == V_DRAW)
        freedom = PACK_DRAW_OR_LOSS;
}

namespace {

// The stored side to move of a held table, position in table order: a
// capture that wins is found by trying them, the file holds the rest (as
// a loss, maybe, where a capture draws).
bool five_probe_stored(const FiveTable& t, const EgPosition& p, int& wdl, int& distance) {
    bool known;
    int c = capture_result(p, known);
    if (c == 1) {
        wdl = 1, distance = 1;
        return true;
    }
    uint32_t index = five_index(t, p);
    // An unknown capture could be better than the stored value, so the entry alone is no answer.
    if (!known || index >= t.size || !t.packed) return false;
    if (!wdl_of_value(value_of_symbol(packed_symbol(*t.packed, index)), wdl, distance)) return false;
    // The packer may have written a loss for this draw; the capture guarantees at least a draw.
    if (c == 0 && wdl < 0) wdl = 0, distance = 0;
    return true;
}

// The other side to move: its moves, each answered for the stored side.
bool five_probe_other(const EgPosition& p, int& wdl, int& distance) {
    // Works out the side that the file leaves out. Quiet moves and plain pawn steps lead to the
    // stored side of the same table, captures to four men and promotions to a table with fewer
    // pawns, so the recursion through five_probe ends.
    EgMove moves[MAX_EG_MOVES];
    int n = gen_eg_moves(p, moves);
    bool any = false, draw = false;
    int win = -1, loss = -1;  // quickest win, slowest loss
    for (int i = 0; i < n; i++) {
        EgPosition child;
        if (!make_eg_move(p, moves[i], child)) continue;
        any = true;
        // The distance runs to the next capture or pawn move, so such a move counts 1 whatever
        // follows.
        int mine, dist = 1;
        if (is_zeroing(p, moves[i])) {
            // A double step is answered with White's best of the table and en passant.
            if (!zeroing_result(p, moves[i], child, mine)) return false;
        } else {
            int w, d;
            // One child without an answer makes the whole probe fail, even after a win was found.
            if (!five_probe(child, w, d)) return false;
            mine = -w, dist = d + 1;
        }
        if (mine > 0)
            win = win < 0 ? dist : std::min(win, dist);
        else if (mine == 0)
            draw = true;
        else
            loss = std::max(loss, dist);
    }
    if (!any) {
        wdl = in_check(p, p.side) ? -1 : 0;
        distance = 0;
    } else if (win >= 0) {
        // The side wins as fast and loses as slowly as it can: wins at 3 and 7 give 3, losses at 3
        // and 7 give 7.
        wdl = 1, distance = win;
    } else if (draw) {
        wdl = 0, distance = 0;
    } else {
        wdl = -1, distance = loss;
    }
    return true;
}

}  // namespace

// Gives the result and distance for the side to move, or false when a needed table is absent or
// the position is illegal; wdl and distance are then not to be used.
bool five_probe(const EgPosition& pos, int& wdl, int& distance) {
    if (pos.count < 5) {
        uint8_t c = probe_code(pos);
        if (!code_is_value(c)) return false;
        wdl = c == CODE_DRAW ? 0 : code_wins(c) ? 1 : -1;
        distance = c == CODE_DRAW ? 0 : c - 1;
        return true;
    }
    bool swap_colours;
    int id = five_table_of(pos, swap_colours);
    if (id < 0 || !five_tables[id].packed) return false;
    EgPosition p;
    five_position_for_table(pos, id, swap_colours, p);
    if (!position_is_legal(p)) return false;
    if (p.side == five_tables[id].stored) return five_probe_stored(five_tables[id], p, wdl, distance);
    return five_probe_other(p, wdl, distance);
}

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; k++) out.push_back(uint8_t(v >> (8 * k)));
}

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

const uint8_t MAGIC[4] = {'V', 'M', '5', 'B'};
constexpr uint8_t FORMAT_VERSION = 6;  // 6: a win at 1 ply kept apart from 2 to 9
// 4 magic bytes, version, side, two step constants, 8 bytes of name and 4 of size.
constexpr int HEADER_BYTES = 20;

// Two bits per entry, rounded up to whole bytes: 10 entries take 3.
size_t wdl_stride(const FiveTable& t) { return (size_t(t.size) + 3) / 4; }

}  // namespace

bool five_wdl_save(const FiveTable& t, const char* folder, int threads) {
    char path[1024];
    join_table_path(path, sizeof path, folder, t.name, ".wdl");
    if (!path[0] || t.value[0].size() != t.size || t.value[1].size() != t.size) return false;
    size_t stride = wdl_stride(t);
    std::vector<uint8_t> out(2 * stride, 0xff);
    // Whole bytes (four entries) to each thread.
    std::atomic<size_t> next{0};
    auto work = [&] {
        constexpr size_t CHUNK = 1 << 16;
        // Each thread claims ranges of bytes from the shared counter, so no byte is written by two
        // threads and out needs no lock.
        for (size_t from; (from = next.fetch_add(CHUNK)) < stride;)
            for (int s = 0; s < 2; s++)
                for (size_t k = from; k < std::min(stride, from + CHUNK); k++) {
                    uint8_t b = 0xff;
                    for (uint32_t j = 0; j < 4 && 4 * k + j < t.size; j++) {
                        uint16_t v = t.value[s][4 * k + j];
                        uint8_t code = v == V_DRAW ? 0 : v_wins(v) ? 1 : v_loses(v) ? 2 : 3;
                        b = uint8_t((b & ~(3 << (2 * j))) | code << (2 * j));
                    }
                    out[s * stride + k] = b;
                }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too; with threads at 1 or less no other is
    // created.
    for (int k = 1; k < threads; k++) pool.emplace_back(work);
    work();
    for (std::thread& th : pool) th.join();
    return replace_file(path, out);
}

bool five_wdl_map(FiveTable& t, const char* folder) {
    if (t.wdl_file.data) return true;
    char path[1024];
    join_table_path(path, sizeof path, folder, t.name, ".wdl");
    if (!path[0] || !map_file(path, t.wdl_file)) return false;
    // The size has to match exactly, as five_wdl computes its offsets from the table size alone.
    if (t.wdl_file.size != 2 * wdl_stride(t)) {
        unmap_file(t.wdl_file);
        return false;
    }
    return true;
}

int five_wdl(const FiveTable& t, int side, uint32_t index) {
    static const int RESULT[4] = {0, 1, -1, 2};
    if (!t.wdl_file.data || index >= t.size) return 2;
    // Side 1 follows side 0 after one stride. Entry 9 is in byte 2, bits 2 and 3.
    uint8_t b = t.wdl_file.data[side * wdl_stride(t) + index / 4];
    return RESULT[(b >> (2 * (index % 4))) & 3];
}

bool five_save(const FiveTable& t, const char* folder, int side, const std::vector<uint8_t>& packed) {
    char path[1024];
    join_table_path(path, sizeof path, folder, t.name, ".vbb");
    if (!path[0]) return false;
    std::vector<uint8_t> out(MAGIC, MAGIC + 4);
    out.push_back(FORMAT_VERSION);
    out.push_back(uint8_t(side));
    // Both constants are part of the format: five_load refuses a file whose distances were rounded
    // by other steps.
    out.push_back(uint8_t(DISTANCE_STEP)), out.push_back(uint8_t(EXACT_DISTANCE));
    out.insert(out.end(), t.name, t.name + 8);
    put32(out, t.size);
    out.insert(out.end(), packed.begin(), packed.end());
    return replace_file(path, out);
}

void five_release(FiveTable& t) {
    // The decoder goes before the mapping its data lies in, and the cleared pointer lets a second
    // call pass without effect.
    delete t.packed;
    t.packed = nullptr;
    unmap_file(t.file);
}

bool five_load(FiveTable& t, const char* folder, size_t max_bytes, size_t& used) {
    // A reload starts from an empty table, so after a failure the table is simply absent and
    // probes that need it return false.
    five_release(t);
    char path[1024];
    join_table_path(path, sizeof path, folder, t.name, ".vbb");
    if (!path[0] || !map_file(path, t.file)) return false;
    const uint8_t* header = t.file.data;
    bool ok = t.file.size >= size_t(HEADER_BYTES) && std::memcmp(header, MAGIC, 4) == 0 &&
              header[4] == FORMAT_VERSION && header[5] <= 1 && header[6] == DISTANCE_STEP &&
              header[7] == EXACT_DISTANCE && std::memcmp(header + 8, t.name, 8) == 0 &&
              get32(header + 16) == t.size;
    size_t at = HEADER_BYTES;
    if (ok) {
        t.stored = header[5];
        t.packed = new PackedSymbols;
        // at has to land exactly on the file's end, so surplus bytes are refused too. The limit
        // counts the decoder object, not the mapped bytes, and used grows only on success.
        ok = read_packed(t.file.data, t.file.size, at, t.size, *t.packed) && at == t.file.size &&
             used + sizeof(PackedSymbols) <= max_bytes;
    }
    if (!ok) {
        five_release(t);
        return false;
    }
    used += sizeof(PackedSymbols);
    return true;
}

bool five_file_valid(const FiveTable& t, const char* folder) {
    // Loads into a scratch table holding just the fields five_load needs, so the registered table
    // keeps its state; no memory limit applies.
    FiveTable probe_only;
    std::memcpy(probe_only.name, t.name, sizeof t.name);
    probe_only.size = t.size;
    probe_only.packed = nullptr;
    probe_only.file = MappedFile{nullptr, 0};
    size_t used = 0;
    bool ok = five_load(probe_only, folder, SIZE_MAX, used);
    five_release(probe_only);
    return ok;
}

size_t five_load_all(const char* folder, size_t max_bytes, size_t used) {
    // Tables that fail to load are passed over. used is a local copy that grows through the calls,
    // so the caller has to take the returned total.
    for (int i = 0; i < FIVE_COUNT; i++) five_load(five_tables[i], folder, max_bytes, used);
    return used;
}

void five_release_all() {
    for (int i = 0; i < FIVE_COUNT; i++) five_release(five_tables[i]);
}

}  // namespace egbb
