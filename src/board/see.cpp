#include "board/see.h"

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/geometry.h"
#include "board/move.h"
#include "board/position.h"

namespace {

constexpr int KING_VALUE = 10000;

// Attackers of one colour on the target square, most valuable first; the
// next capturer is always taken from the end.
struct AttackerList {
    int square[32];
    int count;
    // Squares are only read below count, so they are left unset.
    AttackerList() : count(0) {}
};

struct Exchange {
    const Position& board;
    int target;
    bool promotion_rank;  // a pawn capturing here becomes a queen
    AttackerList list[2];
    Bitboard diagonal, straight;  // what the lines from the target reach first
};

inline int colour_of(int code) { return (code & 3) - 1; }

void add_attacker(Exchange& x, int square) {
    const int code = x.board.square[square];
    AttackerList& l = x.list[colour_of(code)];
    if (l.count >= 32) return;
    // After every entry whose code is the same or higher.
    int i = l.count;
    while (i > 0 && x.board.square[l.square[i - 1]] < code) {
        l.square[i] = l.square[i - 1];
        i--;
    }
    l.square[i] = square;
    l.count++;
}

void remove_attacker(AttackerList& l, int square) {
    for (int i = 0; i < l.count; i++)
        if (l.square[i] == square) {
            for (int j = i + 1; j < l.count; j++) l.square[j - 1] = l.square[j];
            l.count--;
            return;
        }
}

// A slider standing behind `from` on its line to the target joins in.
void xray(Exchange& x, int from) {
    const int step = line_step[x.target - from];
    if (step == 0) return;
    const Bitboard occupied = x.board.colour_set[0] | x.board.colour_set[1];
    const int s = first_on_ray(square_to_sq64[from], ray_index[-step], occupied);
    if (s < 0) return;  // the edge
    if (x.board.square[sq64_to_square[s]] & slider_bits_by_step[step]) add_attacker(x, sq64_to_square[s]);
}

// Every man of `colour` that reaches the target in one move, lines empty.
void collect(Exchange& x, int colour) {
    const Position& b = x.board;
    const int t = x.target;
    const int pawn = colour == 0 ? 5 : 10;
    const int push = colour == 0 ? 16 : -16;
    if (b.square[t - push - 1] == pawn) add_attacker(x, t - push - 1);
    if (b.square[t - push + 1] == pawn) add_attacker(x, t - push + 1);
    const uint64_t* kinds = b.kind_set;
    const int sq = square_to_sq64[t];
    const Bitboard queens = kinds[KIND_WHITE_QUEEN + colour];
    Bitboard attackers = (knight_attack_bits[sq] & kinds[KIND_WHITE_KNIGHT + colour]) |
                         (king_attack_bits[sq] & kinds[KIND_WHITE_KING + colour]) |
                         (x.diagonal & (kinds[KIND_WHITE_BISHOP + colour] | queens)) |
                         (x.straight & (kinds[KIND_WHITE_ROOK + colour] | queens));
    // In piece-list order, which decides the order among men of one kind:
    // by the men's list indices.
    int found[32], n = 0;
    for (; attackers && n < 32; attackers &= attackers - 1) {
        const int s = sq64_to_square[lowest_sq64(attackers)];
        const int index = b.square_index[s];
        int j = n++;
        for (; j > 0 && b.square_index[found[j - 1]] > index; j--) found[j] = found[j - 1];
        found[j] = s;
    }
    for (int i = 0; i < n; i++) add_attacker(x, found[i]);
}

int take_least_valuable(Exchange& x, int colour) {
    AttackerList& l = x.list[colour];
    const int s = l.square[--l.count];
    xray(x, s);
    return s;
}

int see_exchange(Exchange& x, int side, int b) {
    if (x.list[side].count == 0) return 0;
    const int s = take_least_valuable(x, side);
    if (b == KING_VALUE) return KING_VALUE;
    int e = piece_value[x.board.square[s]];
    if (e == 100 && x.promotion_rank) {
        b += 900;
        e = 1000;
    }
    const int rest = b - see_exchange(x, side ^ 1, e);
    return rest > 0 ? rest : 0;
}

}  // namespace

int see_move(Move move, const Position& board) {
    const int from = move_from(move), to = move_to(move);
    const bool promotion = (move & 0xC000) == 0x8000;
    const bool en_passant = move >= 0xC000;
    const int mover_code = promotion ? promotion_code(move) : board.square[from];
    const int us = colour_of(board.square[from]);
    if (us < 0) return 0;  // no man on the origin square: nothing moves
    const int them = us ^ 1;
    const int v = piece_value[mover_code];

    int g = piece_value[board.square[to]];
    if (promotion) g += v - 100;
    if (en_passant) g += 100;

    // Whatever the exchange brings in later, the other side takes part only
    // with men that reach the target once the mover (and a pawn taken en
    // passant) has left. With none, the gain stands.
    Bitboard occupied = (board.colour_set[WHITE] | board.colour_set[BLACK]) ^ square_bit(from);
    if (en_passant) occupied ^= square_bit(to - (us == 0 ? 16 : -16));
    if (!attacked_with(board, square_to_sq64[to], them, occupied, board.kind_set[KIND_WHITE_PAWN + them]))
        return g;

    const Bitboard board_men = board.colour_set[WHITE] | board.colour_set[BLACK];
    Exchange x{board,
               to,
               (to >> 4) == 4 || (to >> 4) == 11,
               {},
               bishop_attack_bits(square_to_sq64[to], board_men),
               rook_attack_bits(square_to_sq64[to], board_men)};

    // The mover leaves its square, and a pawn taken en passant its own: the
    // lines behind them open.
    xray(x, from);
    if (en_passant) xray(x, to - (us == 0 ? 16 : -16));

    // Both sides' attackers, the mover not among its own.
    collect(x, them);
    if (x.list[them].count == 0) return g;
    collect(x, us);
    remove_attacker(x.list[us], from);

    // The first recapture, then the rest of the exchange, in which each side
    // may stop when going on would lose.
    const int a = take_least_valuable(x, them);
    if (v == KING_VALUE) return g - KING_VALUE;
    int mover = v;
    int e = piece_value[board.square[a]];
    if (e == 100 && x.promotion_rank) {
        mover = v + 900;
        e = 1000;
    }
    const int rest = mover - see_exchange(x, us, e);
    return rest < 0 ? g : g - rest;
}
