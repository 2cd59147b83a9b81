// The evaluation on positions read from arbitrary FEN text. Besides memory
// and undefined-behaviour errors it checks that the value from the side to
// move's view survives turning the board over and exchanging the colours,
// with and without the lazy cut-off. Two terms are left out of that
// comparison because their rules are not colour-blind: the king attack (its
// approach lists favour squares above the king, so near the edge a position
// and its mirror can differ) and the free-push bonus of a passed pawn (the
// exchange on the square in front takes the last-added of two equal
// attackers first, and the order of a side's men of one kind follows the
// board from a1 upwards).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/geometry.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "eval/pst.h"
#include "fuzz_common.h"

namespace {

Position pos, flipped;

// FEN of pos turned over: rank r becomes rank 9 - r, White becomes Black.
void write_flipped_fen(const Position& p, char* out) {
    char* s = out;
    for (int row = 4; row <= 11; row++) {
        int empty = 0;
        for (int column = 4; column <= 11; column++) {
            const int code = p.square[row * 16 + column];
            if (code == EMPTY) {
                empty++;
                continue;
            }
            if (empty) *s++ = char('0' + empty);
            empty = 0;
            const int other = code ^ (WHITE_BIT | BLACK_BIT) ^ ((code & PAWN_BITS) ? PAWN_BITS : 0);
            *s++ = piece_letter(other);
        }
        if (empty) *s++ = char('0' + empty);
        *s++ = row < 11 ? '/' : ' ';
    }
    *s++ = p.turn == WHITE ? 'b' : 'w';
    *s++ = ' ';
    const int c = p.castle_flags;
    if (c & CASTLE_BLACK_KING) *s++ = 'K';
    if (c & CASTLE_BLACK_QUEEN) *s++ = 'Q';
    if (c & CASTLE_WHITE_KING) *s++ = 'k';
    if (c & CASTLE_WHITE_QUEEN) *s++ = 'q';
    if (c == 0) *s++ = '-';
    *s++ = ' ';
    if (p.ep_square) {
        *s++ = char('a' + column_of(p.ep_square) - 4);
        *s++ = char('1' + (11 - row_of(p.ep_square)));
    } else {
        *s++ = '-';
    }
    std::strcpy(s, " 0 1");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_silence_stdout();
    init_board_tables();
    eval_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char text[256];
    if (size >= sizeof text) size = sizeof text - 1;
    std::memcpy(text, data, size);
    text[size] = 0;
    if (set_position_from_fen(pos, text) != nullptr) return 0;  // not playable

    char mirror[128];
    write_flipped_fen(pos, mirror);
    if (const char* fault = set_position_from_fen(flipped, mirror)) {
        std::fprintf(stderr, "flipped position %s: %s\n", mirror, fault);
        abort();
    }
    const int windows[2][2] = {{-32768, 32768}, {32768, -32768}};
    reset_eval_params(params);
    eval_cache_clear();
    for (const auto& w : windows) {
        const int v = evaluate(pos, w[0], w[1], 0);
        if (v < -EVAL_BOUND || v > EVAL_BOUND) abort();
    }
    // Sixteen men of one kind or more make material keys of different
    // configurations collide, and a cached entry may belong to the other one.
    for (int count : pos.kind_count)
        if (count >= 16) return 0;
    params.use_king_attack = false;
    params.passed_pawn_bonus = 0;
    eval_cache_clear();
    for (const auto& w : windows) {
        const int a = evaluate(pos, w[0], w[1], 0);
        const int b = evaluate(flipped, w[0], w[1], 1);
        if (a != b || a < -EVAL_BOUND || a > EVAL_BOUND) {
            char again[128];
            write_flipped_fen(flipped, again);
            std::fprintf(stderr, "position %s: %d, flipped %s: %d\n", again, a, mirror, b);
            abort();
        }
    }
    return 0;
}
