#pragma once
// Attack queries and legality, computed on the fly from the mailbox, the
// bit sets and the geometry tables; nothing more is kept in the position.
#include <cstdint>

#include "board/bitboard.h"
#include "board/move.h"
#include "board/position.h"

// Checks against the side to move.
struct CheckInfo {
    int32_t checker_count;         // 0, 1 or 2: a third checker (FEN only) is not recorded
    int32_t checker_square[3];     // in the order found, then 0
    int32_t checker_direction[3];  // unit step from the king toward a slider, 0 for a pawn or knight
};

// Whether a man of colour attacks the square sq64 with the men of occupied
// in the way; pawns are the pawns of colour that count.
inline bool attacked_with(const Position& pos, int sq64, int colour, Bitboard occupied, Bitboard pawns) {
    const uint64_t* kinds = pos.kind_set + colour;  // kind12 of colour's men are even + colour
    const Bitboard queens = kinds[KIND_WHITE_QUEEN];
    // A pawn of colour attacks s from where a pawn of the other colour on s would attack.
    const Bitboard diagonal = kinds[KIND_WHITE_BISHOP] | queens, straight = kinds[KIND_WHITE_ROOK] | queens;
    return (pawn_attack_set(sq64_bit(sq64), colour ^ 1) & pawns) ||
           (knight_attack_bits[sq64] & kinds[KIND_WHITE_KNIGHT]) ||
           (king_attack_bits[sq64] & kinds[KIND_WHITE_KING]) ||
           diagonal_sliders_to(sq64, occupied, diagonal) || straight_sliders_to(sq64, occupied, straight);
}

// Whether a man of colour attacks square (empty or not).
bool is_attacked(const Position& pos, int square, int colour);
// Whether the man of colour on square shields its king from an enemy slider.
bool is_pinned(const Position& pos, int square, int colour);
// The sq64 set of the men of colour for which is_pinned holds.
uint64_t pinned_set(const Position& pos, int colour);
void compute_check_info(CheckInfo& info, const Position& pos);
// Whether the own king is safe after a pseudo-legal move. In check, only
// moves of gen_evasions may be passed: a king step straight away from a
// checking slider would pass the test.
bool is_legal(const Position& pos, Move move);
// is_legal with the pins known: pinned is pinned_set(pos, pos.turn).
bool is_legal_given_pins(const Position& pos, Move move, uint64_t pinned);
// Whether is_legal_given_pins needs the pins for move: a king move, an
// en-passant capture and a man on no line through its king are judged
// without them, so a node can put off finding its pins until a move needs them.
inline bool legality_needs_pins(const Position& pos, Move move) {
    const int king = pos.piece_list[pos.turn][0];
    const int from = move_from(move);
    return from != king && !is_en_passant(move) && line_step[king - from] != 0;
}
// Whether the king of the side to move is safe on to, the king taken off its
// square for the test (to is next to the king, empty or an enemy man).
bool king_step_is_safe(const Position& pos, int to);
// Whether the own king is safe after the en-passant capture from -> to of the
// side to move: the removal of both pawns from their squares may open a line.
bool ep_capture_is_safe(const Position& pos, int from, int to);
