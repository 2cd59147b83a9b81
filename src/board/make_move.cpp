/*
 * Plays moves on a Position and takes them back, keeping the mailbox, the man lists with their
 * square_index, the bit sets, the pawn files, the counts, the piece-square sums and the keys in
 * step. make_move saves the scalar state in MoveUndo, then changes the men through remove_man,
 * add_man and move_man. unmake_move runs the same helpers backwards without sums and keys, and
 * copies the saved state back at the end. Moves must be taken back last first, each with its own
 * move and undo record, because list indices and the key history depend on that order.
 */
#include "board/make_move.h"

#include <cassert>
#include <cstddef>
#include <cstring>

#include "board/bitboard.h"
#include "board/piece_square.h"

// The three elementary updates carry all list work. UPDATE adds the
// piece-square sums and the keys: make asks for them, unmake restores the
// saved values instead.

// A man list keeps its order and its 0 terminator; the squares that shift
// take their new index with them.
static inline void list_remove(Position& pos, int32_t* list, int32_t& size, int index) {
    int n = size;
    // Closing the gap instead of swapping in the last man keeps the order, so unmake can put the
    // man back at its old index and the king stays at index 0 of piece_list. For the last man the
    // loop does nothing.
    for (int i = index; i < n - 1; i++) {
        list[i] = list[i + 1];
        pos.square_index[list[i]] = i;
    }
    list[n - 1] = 0;
    size = n - 1;
}

static inline void list_insert(Position& pos, int32_t* list, int32_t& size, int index, int square) {
    int n = size;
    // Runs from the back so that no entry is overwritten before it is copied. An index equal to
    // size appends. The list needs room for n + 2 entries, and the caller sets square_index of the
    // new man.
    for (int i = n - 1; i >= index; i--) {
        list[i + 1] = list[i];
        pos.square_index[list[i + 1]] = i + 1;
    }
    list[n + 1] = 0;
    size = n + 1;
    list[index] = square;
}

template <bool UPDATE>
static inline void remove_man(Position& pos, int square) {
    assert(is_on_board(square) && kind12[pos.square[square]] >= 0);
    // The code and the index are read first, since the square is wiped before the lists are
    // updated.
    int code = pos.square[square];
    int c = colour_of(code);
    int k = kind12[code];
    int index = pos.square_index[square];
    pos.square[square] = EMPTY;
    pos.square_index[square] = -1;
    const Bitboard bit = square_bit(square);
    pos.colour_set[c] ^= bit;
    pos.kind_set[k] ^= bit;
    if (code & PAWN_BITS) {
        list_remove(pos, pos.pawn_list[c], pos.pawn_list_size[c], index);
        // Pawn files are seen from their own side: a black pawn on row 10 gives 10 ^ 15 = 5, the
        // same bit as a white pawn on its start row.
        pos.pawn_file[c][column_of(square)] ^= rank_bit[row_of(square) ^ rank_flip[c]];
    } else {
        list_remove(pos, pos.piece_list[c], pos.piece_list_size[c], index);
    }
    // The counts and the material change in both modes; unmake relies on this, as it skips just
    // the block below.
    pos.man_count--;
    pos.kind_count[k]--;
    pos.material[c] -= piece_value[code];
    if (UPDATE) {
        const PstEntry& e = pst_entry(code, square);
        pos.pst_opening -= e.opening;
        pos.pst_endgame -= e.endgame;
        uint64_t mk = man_key(code, square);
        pos.key ^= mk;
        if (code & PAWN_BITS) pos.pawn_key ^= mk;
        // The count is already lowered here, while add_man uses it before raising it, so both
        // toggle the same entry. With two white knights (k = 2) a removal lowers the count to 1
        // and toggles entry 33; adding one back toggles 33 again.
        pos.material_key ^= Random64[16 * k + pos.kind_count[k]];
    }
}

template <bool UPDATE>
static inline void add_man(Position& pos, int square, int code, int index) {
    assert(is_on_board(square) && pos.square[square] == EMPTY && kind12[code] >= 0);
    int c = colour_of(code);
    int k = kind12[code];
    pos.square[square] = code;
    const Bitboard bit = square_bit(square);
    pos.colour_set[c] ^= bit;
    pos.kind_set[k] ^= bit;
    if (code & PAWN_BITS) {
        list_insert(pos, pos.pawn_list[c], pos.pawn_list_size[c], index, square);
        pos.pawn_file[c][column_of(square)] ^= rank_bit[row_of(square) ^ rank_flip[c]];
    } else {
        list_insert(pos, pos.piece_list[c], pos.piece_list_size[c], index, square);
    }
    // list_insert has moved the men behind the new one but not set its own index.
    pos.square_index[square] = index;
    if (UPDATE) {
        const PstEntry& e = pst_entry(code, square);
        pos.pst_opening += e.opening;
        pos.pst_endgame += e.endgame;
        uint64_t mk = man_key(code, square);
        pos.key ^= mk;
        if (code & PAWN_BITS) pos.pawn_key ^= mk;
        pos.material_key ^= Random64[16 * k + pos.kind_count[k]];
    }
    pos.man_count++;
    pos.kind_count[k]++;
    pos.material[c] += piece_value[code];
}

template <bool UPDATE>
static inline void move_man(Position& pos, int from, int to) {
    assert(is_on_board(from) && is_on_board(to) && pos.square[to] == EMPTY && kind12[pos.square[from]] >= 0);
    int code = pos.square[from];
    // The man keeps its place in the list, so no other index changes and no list is shifted.
    int index = pos.square_index[from];
    pos.square[from] = EMPTY;
    pos.square[to] = code;
    pos.square_index[from] = -1;
    pos.square_index[to] = index;
    int c = colour_of(code);
    // One xor clears from and sets to in both sets; this holds because from is occupied and to is
    // empty.
    const Bitboard bits = square_bit(from) | square_bit(to);
    pos.colour_set[c] ^= bits;
    pos.kind_set[kind12[code]] ^= bits;
    if (code & PAWN_BITS) {
        pos.pawn_list[c][index] = to;
        // Two toggles, as a capture changes the file: a push alters one file set twice, a capture
        // alters two.
        pos.pawn_file[c][column_of(from)] ^= rank_bit[row_of(from) ^ rank_flip[c]];
        pos.pawn_file[c][column_of(to)] ^= rank_bit[row_of(to) ^ rank_flip[c]];
    } else {
        pos.piece_list[c][index] = to;
    }
    if (UPDATE) {
        const PstEntry& a = pst_entry(code, from);
        const PstEntry& b = pst_entry(code, to);
        pos.pst_opening += b.opening - a.opening;
        pos.pst_endgame += b.endgame - a.endgame;
        uint64_t mk = man_key(code, from) ^ man_key(code, to);
        pos.key ^= mk;
        if (code & PAWN_BITS) pos.pawn_key ^= mk;
    }
}

// SavedState mirrors a run of Position fields byte for byte.
#define SAME_OFFSET(field) \
    static_assert(offsetof(Position, field) - offsetof(Position, turn) == offsetof(SavedState, field), #field)
// save_state and restore_state copy this run with a single memcpy from turn onward. A field added
// or moved in one struct alone shifts an offset and stops the build here.
SAME_OFFSET(castle_flags);
SAME_OFFSET(ep_square);
SAME_OFFSET(ply_clock);
SAME_OFFSET(last_capture_square);
SAME_OFFSET(last_moved_piece);
SAME_OFFSET(pst_opening);
SAME_OFFSET(pst_endgame);
SAME_OFFSET(key);
SAME_OFFSET(pawn_key);
SAME_OFFSET(material_key);
#undef SAME_OFFSET
// With padding at the end the copy would run past material_key, and a restore would put old bytes
// over whatever Position holds there.
static_assert(sizeof(SavedState) == offsetof(SavedState, material_key) + sizeof(uint64_t), "no tail padding");

static inline void save_state(const Position& pos, SavedState& state) {
    std::memcpy(&state, reinterpret_cast<const char*>(&pos) + offsetof(Position, turn), sizeof state);
}
static inline void restore_state(Position& pos, const SavedState& state) {
    std::memcpy(reinterpret_cast<char*>(&pos) + offsetof(Position, turn), &state, sizeof state);
}

// Rook squares of a castling move, by the king's target.
static inline void castling_rook(int king_to, int& rook_from, int& rook_to) {
    // The default stands for a king on c8, so call this for castling moves only.
    switch (king_to) {
        case SQ_G1:
            rook_from = SQ_H1, rook_to = SQ_F1;
            break;
        case SQ_C1:
            rook_from = SQ_A1, rook_to = SQ_D1;
            break;
        case SQ_G8:
            rook_from = SQ_H8, rook_to = SQ_F8;
            break;
        default:
            rook_from = SQ_A8, rook_to = SQ_D8;
            break;
    }
}

void make_move(Position& pos, Move move, MoveUndo& undo) {
    undo.captured = 0;
    // Must come before the first change to the saved fields. The copy includes turn, from which
    // unmake_move learns who moved.
    save_state(pos, undo.state);

    int from = move_from(move), to = move_to(move);
    int piece = pos.square[from];
    int side = pos.turn;
    assert(piece & colour_bit(side));
    assert(pos.history_size < KEY_HISTORY_SIZE);
    pos.last_moved_piece = piece;

    // The key before the move, for the repetition test.
    pos.key_history[pos.history_size++] = pos.key;
    // From here on pos.turn is the opponent and side is the mover.
    pos.turn ^= 1;

    // A king or rook that moves, or a rook that is taken, takes its rights
    // with it: the masks clear them by square.
    int flags = pos.castle_flags & castle_mask[from] & castle_mask[to];
    // castle_key is indexed by the rights that are lost, so castle_flags must keep its old value
    // until this line is done.
    pos.key ^= Random64[RANDOM_TURN] ^ castle_key[pos.castle_flags ^ flags];
    pos.castle_flags = flags;

    // An en-passant chance lasts one ply. The old square leaves the key before a new one can enter
    // it; whether this move is such a capture is read from the move itself.
    if (pos.ep_square) {
        pos.key ^= ep_key(pos.ep_square);
        pos.ep_square = 0;
    }

    // For e2 (88) to e4 (120) the square passed over is 104, e3. The neighbours of to need no
    // bounds test: beside the a and h files lies EDGE, which equals no pawn code.
    if (piece & PAWN_BITS) {
        // The en-passant square is only set when a capture onto it is possible.
        if ((to == from + 32 || from == to + 32) &&
            (pos.square[to - 1] == pawn_code[pos.turn] || pos.square[to + 1] == pawn_code[pos.turn])) {
            pos.ep_square = (from + to) / 2;
            pos.key ^= ep_key(pos.ep_square);
        }
        pos.ply_clock = 0;
    } else {
        pos.ply_clock++;
    }
    pos.last_capture_square = 0;

    // The pawn taken en passant stands one row behind to, and flipping the lowest row bit finds it
    // for both colours: e6 (152) gives e5 (136), e3 (104) gives e4 (120).
    int capture_square = is_en_passant(move) ? to ^ 16 : to;
    if (pos.square[capture_square]) {
        undo.captured = 1;
        undo.capture_square = capture_square;
        undo.captured_piece = pos.square[capture_square];
        // The index is saved before remove_man clears it. The removal itself must precede the
        // mover's arrival, since move_man and add_man expect an empty target.
        undo.captured_index = pos.square_index[capture_square];
        remove_man<true>(pos, capture_square);
        pos.ply_clock = 0;
        pos.last_capture_square = to;
    }

    if (!is_promotion(move)) {
        move_man<true>(pos, from, to);
        if (is_castling(move)) {
            int rook_from, rook_to;
            castling_rook(to, rook_from, rook_to);
            move_man<true>(pos, rook_from, rook_to);
        }
        assert(position_is_ok(pos));
        return;
    }

    undo.promo_pawn_index = pos.square_index[from];
    remove_man<true>(pos, from);
    int code = promotion_code(move);
    // Behind the men of the same kind, so the list stays in descending order.
    int j = pos.piece_list_size[side];
    while (j > 0 && pos.square[pos.piece_list[side][j - 1]] < code) j--;
    // With codes 129, 97, 65, 17 in the list, a new rook (65) passes the knight and stops behind
    // the first rook, at index 3. The king has the highest code, so it keeps index 0, where the
    // legality tests look for it.
    add_man<true>(pos, to, code, j);
    // Set for a promotion even when nothing was taken.
    pos.last_capture_square = to;
    assert(position_is_ok(pos));
}

void unmake_move(Position& pos, Move move, const MoveUndo& undo) {
    int from = move_from(move), to = move_to(move);
    // pos.turn still names the opponent until restore_state has run.
    int side = undo.state.turn;
    // The men go back in the reverse order of make, so that each list index
    // saved on the way is valid when it is used again.
    if (is_castling(move)) {
        int rook_from, rook_to;
        castling_rook(to, rook_from, rook_to);
        move_man<false>(pos, rook_to, rook_from);
        move_man<false>(pos, to, from);
    } else if (is_promotion(move)) {
        // The promoted man goes and a pawn returns at its old list index, which leaves the other
        // pawns in the order they had before the move.
        remove_man<false>(pos, to);
        add_man<false>(pos, from, pawn_code[side], undo.promo_pawn_index);
    } else {
        move_man<false>(pos, to, from);
    }
    // Comes after the mover has left, because in an ordinary capture both men used the same
    // square.
    if (undo.captured) add_man<false>(pos, undo.capture_square, undo.captured_piece, undo.captured_index);

    // Brings back turn, rights, clock, sums and keys together, which is why the helpers above run
    // with UPDATE false.
    restore_state(pos, undo.state);
    pos.history_size--;
    assert(position_is_ok(pos));
}

// Passing the move: no man moves. The fifty-move count starts again, so no
// repetition is seen across a null move; its key still enters the history,
// which keeps one entry per ply.
void make_null_move(Position& pos, NullMoveUndo& saved) {
    // Fields that a null move leaves alone, such as the castling rights, the pawn key and the
    // piece-square sums, need no saving.
    saved.turn = pos.turn;
    saved.ep_square = pos.ep_square;
    saved.ply_clock = pos.ply_clock;
    saved.last_capture_square = pos.last_capture_square;
    saved.last_moved_piece = pos.last_moved_piece;
    saved.key = pos.key;
    pos.key_history[pos.history_size++] = pos.key;
    pos.key ^= Random64[RANDOM_TURN];
    pos.turn ^= 1;
    if (pos.ep_square) {
        pos.key ^= ep_key(pos.ep_square);
        pos.ep_square = 0;
    }
    pos.ply_clock = 0;
    pos.last_capture_square = 0;
    pos.last_moved_piece = 0;
    assert(position_is_ok(pos));
}

void unmake_null_move(Position& pos, const NullMoveUndo& saved) {
    pos.turn = saved.turn;
    pos.ep_square = saved.ep_square;
    pos.ply_clock = saved.ply_clock;
    pos.last_capture_square = saved.last_capture_square;
    pos.last_moved_piece = saved.last_moved_piece;
    // The whole key was saved, so neither the turn nor the en-passant part has to be toggled back.
    pos.key = saved.key;
    pos.history_size--;
    assert(position_is_ok(pos));
}
