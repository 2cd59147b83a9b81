/*
 * Converts 16-bit move codes to coordinate text and back. Reading checks the two squares and the
 * promotion letter, then consults the board to mark en passant and castling, because text such as
 * e1g1 does not carry the kind. Writing needs no position.
 */
#include "board/move.h"

#include "board/position.h"

int move_to_text(Move move, char* buffer, int size) {
    if (size < 6) return 0;
    if (move == MOVE_NULL) {
        buffer[0] = 'n', buffer[1] = 'u', buffer[2] = 'l', buffer[3] = 'l', buffer[4] = 0;
        return 1;
    }
    int from = move_from(move), to = move_to(move);
    buffer[0] = char('a' + column_of(from) - FIRST_COLUMN);
    buffer[1] = char('1' + row_of(from) - FIRST_ROW);
    buffer[2] = char('a' + column_of(to) - FIRST_COLUMN);
    buffer[3] = char('1' + row_of(to) - FIRST_ROW);
    buffer[4] = 0;
    if (is_promotion(move)) {
        // The black letter of the kind: always lower case.
        buffer[4] = PIECE_LETTERS[kind12[promotion_piece[(move >> 12) & 3] | BLACK_BIT]];
        buffer[5] = 0;
    }
    return 1;
}

int square_from_text(const char* text) {
    if (text[0] < 'a' || text[0] > 'h') return 0;
    // A string that ends early fails the digit test, as NUL is below '1', so text[2] is read just
    // when two characters precede it.
    if (text[1] < '1' || text[1] > '8' || text[2] != 0) return 0;
    return make_square(row_of_char(text[1]), file_of_char(text[0]));
}

Move text_to_move(const char* text, const Position& pos) {
    // Squares are read in place, so test the characters here rather than
    // copying them into NUL-terminated pairs.
    for (int i = 0; i < 4; i++)
        if (!text[i]) return MOVE_NONE;
    char from_text[3] = {text[0], text[1], 0}, to_text[3] = {text[2], text[3], 0};
    int from = square_from_text(from_text), to = square_from_text(to_text);
    if (!from || !to) return MOVE_NONE;
    Move move = make_move_code(from, to);
    // Some GUIs and scripts write the promotion letter in upper case.
    switch (text[4]) {
        case 0:
            break;
        case 'n':
        case 'N':
            move |= PROMOTE_KNIGHT;
            break;
        case 'b':
        case 'B':
            move |= PROMOTE_BISHOP;
            break;
        case 'r':
        case 'R':
            move |= PROMOTE_ROOK;
            break;
        case 'q':
        case 'Q':
            move |= PROMOTE_QUEEN;
            break;
        default:
            return MOVE_NONE;
    }
    int piece = pos.square[from];
    // With no en-passant square ep_square is 0, which cannot equal to, known here to be nonzero. A
    // king on e1 sent to g1 or c1 gets the castling kind, while a one-square step stays normal.
    if ((piece & PAWN_BITS) && to == pos.ep_square)
        move |= MOVE_EN_PASSANT;
    else if ((piece & KING) && (to == from + 2 || from == to + 2))
        move |= MOVE_CASTLE;
    return move;
}
