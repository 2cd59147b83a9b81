#include "board/attacks.h"

static inline Bitboard occupied_set(const Position& pos) {
    return pos.colour_set[WHITE] | pos.colour_set[BLACK];
}

bool is_attacked(const Position& pos, int s, int colour) {
    return attacked_with(pos, square_to_sq64[s], colour, occupied_set(pos),
                         pos.kind_set[KIND_WHITE_PAWN + colour]);
}

bool is_pinned(const Position& pos, int s, int colour) {
    int king = pos.piece_list[colour][0];
    int d = line_step[king - s];
    if (d == 0) return false;
    const Bitboard occupied = occupied_set(pos);
    const int sq = square_to_sq64[s];
    if (first_on_ray(sq, ray_index[d], occupied) != square_to_sq64[king]) return false;
    const int b = first_on_ray(sq, ray_index[-d], occupied);
    if (b < 0) return false;  // the edge
    const int code = pos.square[sq64_to_square[b]];
    return (code & colour_bit(colour ^ 1)) && (code & slider_bits_by_step[d]);
}

uint64_t pinned_set(const Position& pos, int colour) {
    const int king = pos.piece_list[colour][0];
    const int sq = square_to_sq64[king];
    const Bitboard occupied = occupied_set(pos);
    const uint64_t* kinds = pos.kind_set + (colour ^ 1);
    const Bitboard queens = kinds[KIND_WHITE_QUEEN];
    // Enemy sliders on a line of their kind through the king, the board empty.
    Bitboard snipers = (bishop_line_bits[sq] & (kinds[KIND_WHITE_BISHOP] | queens)) |
                       (rook_line_bits[sq] & (kinds[KIND_WHITE_ROOK] | queens));
    Bitboard pinned = 0;
    for (; snipers; snipers &= snipers - 1) {
        const int s = lowest_sq64(snipers);
        const int dir = ray_index[line_step[sq64_to_square[s] - king]];
        const Bitboard between = ray_bits[dir][sq] & ~ray_bits[dir][s] & ~sq64_bit(s) & occupied;
        if (between && !(between & (between - 1))) pinned |= between & pos.colour_set[colour];
    }
    return pinned;
}

void compute_check_info(CheckInfo& info, const Position& pos) {
    int own = pos.turn;
    int enemy = own ^ 1;
    int king = pos.piece_list[own][0];
    int e = pawn_push[enemy];
    int n = 0;
    int pawn = pawn_code[enemy];
    if (pos.square[king - e + 1] == pawn) {
        info.checker_square[n] = king - e + 1;
        info.checker_direction[n++] = 0;
    }
    if (pos.square[king - e - 1] == pawn) {
        info.checker_square[n] = king - e - 1;
        info.checker_direction[n++] = 0;
    }
    const int sq = square_to_sq64[king];
    const Bitboard occupied = occupied_set(pos);
    const uint64_t* kinds = pos.kind_set + enemy;
    const Bitboard queens = kinds[KIND_WHITE_QUEEN];
    Bitboard checkers = (knight_attack_bits[sq] & kinds[KIND_WHITE_KNIGHT]) |
                        diagonal_sliders_to(sq, occupied, kinds[KIND_WHITE_BISHOP] | queens) |
                        straight_sliders_to(sq, occupied, kinds[KIND_WHITE_ROOK] | queens);
    // In list order, the enemy king left out.
    for (const int32_t* m = pos.piece_list[enemy] + 1; checkers && *m && n < 2; m++) {
        const Bitboard bit = square_bit(*m);
        if (!(checkers & bit)) continue;
        checkers ^= bit;
        info.checker_square[n] = *m;
        info.checker_direction[n++] = (pos.square[*m] & KNIGHT) ? 0 : -line_step[king - *m];
    }
    info.checker_count = n;
    info.checker_square[n] = 0;
    info.checker_direction[n] = 0;
}

// The board after the capture differs on three squares only, and the enemy
// pieces are unchanged (a pawn was taken), so testing the king on that
// board gives what making the move and testing would give.
bool ep_capture_is_safe(const Position& pos, int from, int to) {
    int own = pos.turn;
    const Bitboard taken = square_bit(to ^ 16);
    const Bitboard occupied = occupied_set(pos) ^ square_bit(from) ^ taken ^ square_bit(to);
    return !attacked_with(pos, square_to_sq64[pos.piece_list[own][0]], own ^ 1, occupied,
                          pos.kind_set[KIND_WHITE_PAWN + (own ^ 1)] & ~taken);
}

// Taking the king off its square lets a slider's line pass it; with the
// steps straight away from the checkers left out this changes nothing, but
// it stays right when a FEN sets up more checkers than CheckInfo holds.
bool king_step_is_safe(const Position& pos, int to) {
    int own = pos.turn;
    const Bitboard occupied = occupied_set(pos) ^ square_bit(pos.piece_list[own][0]);
    return !attacked_with(pos, square_to_sq64[to], own ^ 1, occupied,
                          pos.kind_set[KIND_WHITE_PAWN + (own ^ 1)]);
}

namespace {

// The legality test with the pin question left to the caller: one square's
// test, or a look-up in the node's pinned set.
template <typename PinTest>
inline bool legal_by(const Position& pos, Move move, PinTest from_is_pinned) {
    int from = move_from(move);
    int to = move_to(move);
    int own = pos.turn;
    if (is_en_passant(move)) return ep_capture_is_safe(pos, from, to);
    int king = pos.piece_list[own][0];
    if (from == king) return !is_attacked(pos, to, own ^ 1);
    if (!from_is_pinned(from)) return true;
    return line_step[king - to] == line_step[king - from];
}

}  // namespace

bool is_legal(const Position& pos, Move move) {
    return legal_by(pos, move, [&pos](int from) { return is_pinned(pos, from, pos.turn); });
}

bool is_legal_given_pins(const Position& pos, Move move, uint64_t pinned) {
    return legal_by(pos, move, [pinned](int from) { return (pinned & square_bit(from)) != 0; });
}
