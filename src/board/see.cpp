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
    Bitboard occupied;
    Bitboard diagonal, straight;  // what the lines from the target reach first
};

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
inline void xray(Exchange& x, int from) {
    const int step = line_step[x.target - from];
    if (step == 0) return;
    const int s = first_on_ray(square_to_sq64[from], ray_index[-step], x.occupied);
    if (s < 0) return;  // the edge
    if (x.board.square[sq64_to_square[s]] & slider_bits_by_step[step]) add_attacker(x, sq64_to_square[s]);
}

// The pieces of colour that reach the target in one move, lines empty.
Bitboard piece_attackers(const Exchange& x, int colour) {
    const uint64_t* kinds = x.board.kind_set + colour;  // kind12 of colour's men are even + colour
    const int sq = square_to_sq64[x.target];
    const Bitboard queens = kinds[KIND_WHITE_QUEEN];
    return (knight_attack_bits[sq] & kinds[KIND_WHITE_KNIGHT]) |
           (king_attack_bits[sq] & kinds[KIND_WHITE_KING]) |
           (x.diagonal & (kinds[KIND_WHITE_BISHOP] | queens)) |
           (x.straight & (kinds[KIND_WHITE_ROOK] | queens));
}

// Every man of `colour` that reaches the target in one move, lines empty;
// attackers holds its pieces.
void collect(Exchange& x, int colour, Bitboard attackers) {
    const Position& b = x.board;
    const int t = x.target;
    const int pawn = colour == 0 ? 5 : 10;
    const int push = colour == 0 ? 16 : -16;
    if (b.square[t - push - 1] == pawn) add_attacker(x, t - push - 1);
    if (b.square[t - push + 1] == pawn) add_attacker(x, t - push + 1);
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

namespace {

// The exchange's value (DECIDE false), or whether it is at least threshold
// (DECIDE true). The decision often follows from bounds before the lists
// are built: the value lies between the gain less the mover and the gain
// less what the mover is worth above the other side's first capturer.
template <bool DECIDE>
int exchange_on(Move move, const Position& board, int threshold) {
    const int from = move_from(move), to = move_to(move);
    const bool promotion = (move & 0xC000) == 0x8000;
    const bool en_passant = move >= 0xC000;
    const int mover_code = promotion ? promotion_code(move) : board.square[from];
    // No man on the origin square: nothing moves.
    if (!(board.square[from] & (WHITE_BIT | BLACK_BIT))) return DECIDE ? 0 >= threshold : 0;
    const int us = colour_of(board.square[from]);
    const int them = us ^ 1;
    const int v = piece_value[mover_code];

    int g = piece_value[board.square[to]];
    if (promotion) g += v - 100;
    if (en_passant) g += 100;

    // A pawn of theirs that reaches the target is their cheapest capturer:
    // the bounds below often decide before any line is looked at.
    const int their_pawn = them == 0 ? 5 : 10, their_push = them == 0 ? 16 : -16;
    const bool their_pawns =
        board.square[to - their_push - 1] == their_pawn || board.square[to - their_push + 1] == their_pawn;
    const bool promotion_rank = (to >> 4) == 4 || (to >> 4) == 11;
    if (DECIDE && their_pawns && !promotion_rank) {
        if (v == KING_VALUE) return g - KING_VALUE >= threshold;
        if (g - v >= threshold) return 1;
        if (g - (v > 100 ? v - 100 : 0) < threshold) return 0;
    }

    const Bitboard board_men = board.colour_set[WHITE] | board.colour_set[BLACK];
    Exchange x{board,
               to,
               promotion_rank,
               {},
               board_men,
               bishop_attack_bits(square_to_sq64[to], board_men),
               rook_attack_bits(square_to_sq64[to], board_men)};

    // The mover leaves its square, and a pawn taken en passant its own: the
    // lines behind them open.
    xray(x, from);
    if (en_passant) xray(x, to - (us == 0 ? 16 : -16));

    // Nothing of the other side can join: the gain stands.
    const Bitboard theirs = piece_attackers(x, them);
    if (!theirs && x.list[them].count == 0 && !their_pawns) return DECIDE ? g >= threshold : g;

    // Without a promotion on the target no capturer changes its value, so the
    // other side's first capturer is worth e and the mover's recapturers win
    // back at most e: the value lies in [g - v, g - max(0, v - e)].
    if (DECIDE && !x.promotion_rank) {
        if (v == KING_VALUE) return g - KING_VALUE >= threshold;
        int e = KING_VALUE;
        if (their_pawns) {
            e = 100;
        } else {
            const uint64_t* kinds = board.kind_set + them;
            if (theirs & (kinds[KIND_WHITE_KNIGHT] | kinds[KIND_WHITE_BISHOP]))
                e = 325;
            else if (theirs & kinds[KIND_WHITE_ROOK])
                e = 500;
            else if (theirs & kinds[KIND_WHITE_QUEEN])
                e = 1000;
            for (int i = 0; i < x.list[them].count; i++) {
                const int w = piece_value[board.square[x.list[them].square[i]]];
                if (w < e) e = w;
            }
        }
        if (g - v >= threshold) return 1;
        if (g - (v > e ? v - e : 0) < threshold) return 0;
        // Only the king can take: it takes the mover unless a man of ours
        // would take it back, which it never allows. A slider of ours behind
        // the king counts: the king would step along the line it is checked on.
        if (e == KING_VALUE) {
            xray(x, sq64_to_square[lowest_sq64(theirs)]);
            const int our_pawn = us == 0 ? 5 : 10, our_push = us == 0 ? 16 : -16;
            const int left = to - our_push - 1, right = to - our_push + 1;
            const bool ours = (piece_attackers(x, us) & ~square_bit(from)) || x.list[us].count > 0 ||
                              (board.square[left] == our_pawn && left != from) ||
                              (board.square[right] == our_pawn && right != from);
            return (ours ? g : g - v) >= threshold;
        }
    }

    collect(x, them, theirs);
    collect(x, us, piece_attackers(x, us));
    remove_attacker(x.list[us], from);

    // The first recapture, then the rest of the exchange, in which each side
    // may stop when going on would lose.
    const int a = take_least_valuable(x, them);
    int value;
    if (v == KING_VALUE) {
        value = g - KING_VALUE;
    } else {
        int mover = v;
        int e = piece_value[board.square[a]];
        if (e == 100 && x.promotion_rank) {
            mover = v + 900;
            e = 1000;
        }
        const int rest = mover - see_exchange(x, us, e);
        value = rest < 0 ? g : g - rest;
    }
    return DECIDE ? value >= threshold : value;
}

}  // namespace

int see_move(Move move, const Position& board) { return exchange_on<false>(move, board, 0); }

bool see_at_least(Move move, const Position& board, int threshold) {
    return exchange_on<true>(move, board, threshold) != 0;
}
