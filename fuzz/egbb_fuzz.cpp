// The bitbase library's probe on arbitrary argument lists, with the tables
// of a few endings made at start. Any answer must be 99999, 0 or a win
// or loss strictly between 3000 and 29744 in size. When the arguments name
// a legal position whose table is held, the answer must also agree with its
// mirror images (files turned, colours swapped) and with the answers one
// move later: a win is one ply slower than the best reply's loss, a loss one
// ply quicker than the slowest reply's win, a draw has no reply that loses.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "egbb.h"
#include "fuzz_common.h"
#include "rules.h"
#include "tables.h"

using namespace egbb;

namespace {

struct Args {
    int v[9];
};

int probe(const Args& a) {
    return probe_egbb_5men(a.v[0], a.v[1], a.v[2], a.v[3], a.v[4], a.v[5], a.v[6], a.v[7], a.v[8]);
}

// The probe's piece numbers: White's queen .. pawn 2 .. 6, Black's 8 .. 12.
int number_of(uint8_t type, uint8_t colour) { return type + 1 + (colour == BLACK ? 6 : 0); }

Args args_of(const EgPosition& pos) {
    Args a = {{pos.side, pos.square[0], pos.square[1], 0, 0, 0, 0, 0, 0}};
    for (int i = 2; i < pos.count; i++) {
        a.v[3 + 2 * (i - 2)] = number_of(pos.type[i], pos.colour[i]);
        a.v[4 + 2 * (i - 2)] = pos.square[i];
    }
    return a;
}

// The position the arguments name, when they name one of at most four men.
bool position_of(const Args& a, EgPosition& pos) {
    if (a.v[0] < 0 || a.v[0] > 1) return false;
    pos.count = 2;
    pos.side = a.v[0];
    pos.type[0] = pos.type[1] = KING;
    pos.colour[0] = WHITE;
    pos.colour[1] = BLACK;
    for (int k = 0; k < 2; k++) {
        if (a.v[1 + k] < 0 || a.v[1 + k] > 63) return false;
        pos.square[k] = uint8_t(a.v[1 + k]);
    }
    for (int i = 0; i < 3; i++) {
        int number = a.v[3 + 2 * i], square = a.v[4 + 2 * i];
        if (number == 0) continue;
        bool white = number >= 2 && number <= 6, black = number >= 8 && number <= 12;
        if ((!white && !black) || square < 0 || square > 63 || pos.count == MAX_MEN) return false;
        pos.type[pos.count] = uint8_t(white ? number - 1 : number - 7);
        pos.colour[pos.count] = white ? WHITE : BLACK;
        pos.square[pos.count] = uint8_t(square);
        pos.count++;
    }
    return true;
}

[[noreturn]] void fail(const char* what, const Args& a, int score) {
    std::fprintf(stderr, "%s: probe(%d, %d, %d, %d, %d, %d, %d, %d, %d) = %d\n", what, a.v[0], a.v[1], a.v[2],
                 a.v[3], a.v[4], a.v[5], a.v[6], a.v[7], a.v[8], score);
    abort();
}

bool is_win(int s) { return s > 3000 && s < 29744; }
bool is_loss(int s) { return s < -3000 && s > -29744; }

void check_position(const EgPosition& pos, const Args& a, int score) {
    if (!position_is_legal(pos)) return;

    // Mirror images: the same ending seen turned or with the colours swapped.
    EgPosition turned = pos, swapped = pos;
    for (int i = 0; i < pos.count; i++) turned.square[i] = uint8_t(pos.square[i] ^ 7);
    swapped.side = pos.side ^ 1;
    std::swap(swapped.square[0], swapped.square[1]);
    for (int i = 0; i < pos.count; i++) {
        swapped.square[i] = uint8_t(swapped.square[i] ^ 56);
        if (i >= 2) swapped.colour[i] = uint8_t(pos.colour[i] ^ 1);
    }
    if (probe(args_of(turned)) != score) fail("differs from the position turned left to right", a, score);
    if (probe(args_of(swapped)) != score) fail("differs from the position with colours swapped", a, score);

    // One move later; nothing to compare for an ending without its table.
    if (score == PROBE_UNKNOWN) return;
    EgMove moves[MAX_EG_MOVES];
    if (pos.count == 5) {
        // Five men: the results (their distances come in steps). A win has a
        // reply that loses for the opponent, a loss only replies that win.
        bool any = false, win = false, draw = false;
        for (int i = 0, n = gen_eg_moves(pos, moves); i < n; i++) {
            EgPosition child;
            if (!make_eg_move(pos, moves[i], child)) continue;
            any = true;
            int c = probe(args_of(child));
            if (c == PROBE_UNKNOWN) return;
            win = win || c < 0;
            draw = draw || c == 0;
        }
        int expected = !any ? (in_check(pos, pos.side) ? -1 : 0) : win ? 1 : draw ? 0 : -1;
        if ((score > 0) - (score < 0) != expected)
            fail("five-man result disagrees with the replies", a, score);
        return;
    }
    int n = gen_eg_moves(pos, moves);
    bool any = false, unknown = false;
    int best = -1000000;  // the best reply for the side to move, from its view
    for (int i = 0; i < n; i++) {
        EgPosition child;
        if (!make_eg_move(pos, moves[i], child)) continue;
        any = true;
        int c = child.count == 2 ? 0 : probe(args_of(child));
        if (c == PROBE_UNKNOWN) {
            unknown = true;
            continue;
        }
        if (-c > best) best = -c;
    }
    if (unknown) return;
    if (!any) {
        int expected = in_check(pos, pos.side) ? -WIN_SCORE : 0;
        if (score != expected) fail("mate or stalemate scored wrongly", a, score);
        return;
    }
    int expected = is_win(best) ? best - SCORE_PER_PLY : is_loss(best) ? best + SCORE_PER_PLY : 0;
    if (best == 0) expected = 0;
    if (score != expected) fail("disagrees with the replies", a, score);
}

}  // namespace

// The tables of every ending of three men, of KB v KN, KR v KN and KQQ v K
// and of KQQQ v K come
// from egbb_tables, built beside this program without sanitizers.
extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    std::string maker = std::string((*argv)[0]);
    maker = std::filesystem::absolute(maker.substr(0, maker.rfind('/') + 1) + "egbb_tables").string();
    fuzz_private_directory();
    fuzz_silence_stdout();
    if (std::system((maker + " .").c_str()) != 0) abort();
    char folder[] = "./";
    if (load_egbb_5men(folder, 64 << 20, 0) != 1) abort();
    return 0;
}

// The first byte chooses how the rest is read: 9 signed bytes (small values
// that often name a position) or 9 whole 32-bit numbers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Args a = {{0, 0, 0, 0, 0, 0, 0, 0, 0}};
    bool wide = data[0] & 1;
    size_t width = wide ? 4 : 1;
    for (int i = 0; i < 9 && 1 + (i + 1) * width <= size; i++) {
        if (wide) {
            uint32_t v;
            std::memcpy(&v, data + 1 + 4 * i, 4);
            a.v[i] = int32_t(v);
        } else {
            a.v[i] = int8_t(data[1 + i]);
        }
    }
    int score = probe(a);
    if (score != PROBE_UNKNOWN && score != 0 && !is_win(score) && !is_loss(score) && score != -WIN_SCORE)
        fail("answer out of scale", a, score);
    EgPosition pos;
    if (position_of(a, pos)) check_position(pos, a, score);
    return 0;
}
