/*
 * Builds move lists from a position and uses them to detect mate and count nodes. Piece moves are
 * attack sets masked by the squares wanted, pawn moves come from the square-by-square board, and
 * both follow the order of the piece and pawn lists. The plain generators leave exposure of the
 * own king to filter_legal. gen_legal_moves tests for check first and goes either to gen_evasions
 * or to all_moves, whose pin shortcuts hold just while the king is not attacked. Only perft
 * changes the position, and it restores it.
 */
#include "board/movegen.h"

#include "board/bitboard.h"
#include "board/make_move.h"

namespace {

// Room kept free before a man's moves are generated: a queen has at most 27
// moves, a pawn 12, en passant and castling 4 together. Only positions no
// game can reach (a FEN with a crowd of queens) ever come near the end of a
// list; there the list is cut short instead of overrun.
constexpr int ROOM = 32;
inline bool full(const MoveList& list) { return list.count > MAX_MOVES - ROOM; }

inline void add(MoveList& list, int from, int to) { list.move[list.count++] = make_move_code(from, to); }

// Takes 0-63 squares and packs them directly: a2a3 is 8 * 64 + 16 = 528. Squares of the mailbox
// board must go through add, which converts them.
inline void add_sq64(MoveList& list, int from, int to) { list.move[list.count++] = Move(from * 64 + to); }

// The pieces' moves (king included) to the squares of allowed, in list order,
// each piece's in its delta order and, along a line, outward. Ascending
// squares are the delta order of a knight's or king's targets. CAPTURES:
// allowed holds only enemy men, so a line has one target at most.
// LEGAL: only the moves filter_legal keeps, the side not in check: the
// king's steps to squares not attacked, a pinned piece's moves along the pin.
template <bool CAPTURES, bool LEGAL = false>
inline void add_piece_moves(MoveList& list, const Position& pos, Bitboard allowed, Bitboard pinned = 0) {
    const Bitboard occupied = pos.colour_set[WHITE] | pos.colour_set[BLACK];
    const int king = pos.piece_list[pos.turn][0];
    for (const int32_t* p = pos.piece_list[pos.turn]; *p && !full(list); p++) {
        const int code = pos.square[*p];
        const int sq = square_to_sq64[*p];
        // A pinned man keeps the ray from its king through itself, up to and including the pinner,
        // since its own attack set ends there. A pinned knight is left with no move, as its jump
        // leaves the line.
        Bitboard mine = allowed;
        // The squares from which the king sees the line through the man, on its side.
        if (LEGAL && (pinned & sq64_bit(sq)))
            mine &= ray_bits[ray_index[line_step[*p - king]]][square_to_sq64[king]];
        if (code & (KNIGHT | KING)) {
            Bitboard targets = mine & (code & KNIGHT ? knight_attack_bits[sq] : king_attack_bits[sq]);
            for (; targets; targets &= targets - 1) {
                const int to = lowest_sq64(targets);
                // The king still stands on its old square in this test and would hide the squares
                // behind it from a slider giving check. That is why LEGAL requires a side not in
                // check.
                if (LEGAL && (code & KING) && is_attacked(pos, sq64_to_square[to], pos.turn ^ 1)) continue;
                add_sq64(list, sq, to);
            }
            continue;
        }
        Bitboard reached = 0;
        if (code & BISHOP) reached |= bishop_attack_bits(sq, occupied);
        if (code & ROOK) reached |= rook_attack_bits(sq, occupied);
        const Bitboard targets = reached & mine;
        if (!targets) continue;
        // A lone target needs no order.
        if (!(targets & (targets - 1))) {
            add_sq64(list, sq, lowest_sq64(targets));
            continue;
        }
        for (const int* d = delta_list[code]; *d; d++) {
            const int dir = ray_index[*d];
            Bitboard t = targets & ray_bits[dir][sq];
            if (CAPTURES) {
                if (t) add_sq64(list, sq, lowest_sq64(t));
            } else if (*d > 0) {
                for (; t; t &= t - 1) add_sq64(list, sq, lowest_sq64(t));
            } else {
                // Square numbers fall in this direction, so the highest bit is the nearest. A rook
                // on d4 (27) moving down meets 19, 11 and 3; moving up it meets 35 and 43 first,
                // taken from the lowest bit.
                for (; t; t ^= sq64_bit(highest_sq64(t))) add_sq64(list, sq, highest_sq64(t));
            }
        }
    }
}

inline void add_kind(MoveList& list, int from, int to, Move kind) {
    list.move[list.count++] = Move(make_move_code(from, to) | kind);
}

// Promotions always come as queen, knight, rook, bishop.
inline void add_promotions(MoveList& list, int from, int to) {
    Move m = make_move_code(from, to);
    list.move[list.count++] = Move(m | PROMOTE_QUEEN);
    list.move[list.count++] = Move(m | PROMOTE_KNIGHT);
    list.move[list.count++] = Move(m | PROMOTE_ROOK);
    list.move[list.count++] = Move(m | PROMOTE_BISHOP);
}

inline void add_pawn_move(MoveList& list, int from, int to) {
    if (back_rank[to])
        add_promotions(list, from, to);
    else
        add(list, from, to);
}

// Folds Black's rows onto White's, so that PAWN_START_ROW and PROMOTION_ROW, the row a pawn
// promotes from, serve both sides.
inline int relative_row(int square, int side) { return row_of(square) ^ rank_flip[side]; }

inline bool is_slider(int code) { return (code & (BISHOP | ROOK)) != 0; }

// Collects the moves of gen_evasions; with stop set, the first move ends
// the generation instead.
struct EvasionSink {
    MoveList& list;
    bool stop;
    bool found;
    // The result of gen_evasions once add has asked to end.
    int result() const { return found ? 1 : 0; }
    // Returns true when generation must end.
    bool add(Move m) {
        // Nothing is written to the list in this mode; found alone carries the answer. A full list
        // below also ends the generation but leaves found false, so result() then gives 0.
        if (stop) {
            found = true;
            return true;
        }
        if (list.count >= MAX_MOVES) return true;  // see ROOM
        list.move[list.count++] = m;
        return false;
    }
    bool add_pawn(int from, int to) {
        Move m = make_move_code(from, to);
        if (!back_rank[to]) return add(m);
        return add(Move(m | PROMOTE_QUEEN)) || add(Move(m | PROMOTE_KNIGHT)) || add(Move(m | PROMOTE_ROOK)) ||
               add(Move(m | PROMOTE_BISHOP));
    }
};

// Pieces other than the king that reach s, in list order.
inline bool add_piece_moves_to(EvasionSink& sink, const Position& pos, int s, bool legal_only) {
    int side = pos.turn;
    const int sq = square_to_sq64[s];
    const uint64_t* kinds = pos.kind_set + side;  // kind12 of side's men are even + side
    const Bitboard occupied = pos.colour_set[WHITE] | pos.colour_set[BLACK];
    const Bitboard queens = kinds[KIND_WHITE_QUEEN];
    Bitboard reaching = (knight_attack_bits[sq] & kinds[KIND_WHITE_KNIGHT]) |
                        diagonal_sliders_to(sq, occupied, kinds[KIND_WHITE_BISHOP] | queens) |
                        straight_sliders_to(sq, occupied, kinds[KIND_WHITE_ROOK] | queens);
    for (const int32_t* p = pos.piece_list[side] + 1; *p && reaching; p++) {
        int from = *p;
        const Bitboard bit = square_bit(from);
        if (!(reaching & bit)) continue;
        reaching ^= bit;
        // The checker and the squares between it and the king lie off the pin line, so a pinned
        // man cannot capture or block without exposing the king.
        if (legal_only && is_pinned(pos, from, side)) continue;
        if (sink.add(make_move_code(from, s))) return true;
    }
    return false;
}

}  // namespace

namespace {

// gen_all_moves; LEGAL: filtered as filter_legal filters, in the same order.
template <bool LEGAL>
void all_moves(MoveList& list, const Position& pos) {
    list.count = 0;
    const int32_t* board = pos.square;
    int side = pos.turn;
    int enemy = colour_bit(side ^ 1);
    const Bitboard pinned = LEGAL ? pinned_set(pos, side) : 0;
    add_piece_moves<false, LEGAL>(list, pos, ~pos.colour_set[side], pinned);
    int push = pawn_push[side];
    const int king = pos.piece_list[side][0];
    for (const int32_t* p = pos.pawn_list[side]; *p && !full(list); p++) {
        int from = *p;
        int to = from + push;
        const int start = list.count;
        // No edge test is made, so the border beside the a- and h-files must hold a value without
        // the enemy's colour bit.
        if (board[to - 1] & enemy) add_pawn_move(list, from, to - 1);
        if (board[to + 1] & enemy) add_pawn_move(list, from, to + 1);
        if (board[to] == EMPTY) {
            add_pawn_move(list, from, to);
            if (relative_row(from, side) == PAWN_START_ROW && board[to + push] == EMPTY)
                add(list, from, to + push);
        }
        // A pinned pawn keeps the moves that stay on the pin line.
        if (LEGAL && (pinned & square_bit(from))) {
            // Example: king e1, pawn e2, enemy rook e8. e2e3 and e2e4 have the same line step from
            // the king as e2 and stay; a capture on d3 does not match and is dropped.
            int kept = start;
            for (int i = start; i < list.count; i++)
                if (line_step[king - move_to(list.move[i])] == line_step[king - from])
                    list.move[kept++] = list.move[i];
            list.count = kept;
        }
    }
    // En passant and castling begin here and get their own tests. The first clears two squares at
    // once, which the pin set does not cover; for the second, gen_castling has already tested the
    // square the king crosses, so its destination remains.
    const int tail = list.count;
    if (pos.ep_square) gen_ep_captures(list, pos, pos.ep_square);
    gen_castling(list, pos);
    if (LEGAL) {
        int kept = tail;
        for (int i = tail; i < list.count; i++) {
            const Move m = list.move[i];
            const bool legal = is_en_passant(m) ? ep_capture_is_safe(pos, move_from(m), move_to(m))
                                                : !is_attacked(pos, move_to(m), side ^ 1);
            if (legal) list.move[kept++] = m;
        }
        list.count = kept;
    }
}

}  // namespace

void gen_all_moves(MoveList& list, const Position& pos) { all_moves<false>(list, pos); }

void gen_castling(MoveList& list, const Position& pos) {
    if (list.count > MAX_MOVES - 2) return;
    const int32_t* board = pos.square;
    // The flags must imply that king and rook stand on their home squares, as neither is looked up
    // here. Being in check is for the caller to exclude, and an attacked destination for the
    // legality filters.
    int flags = pos.castle_flags;
    if (pos.turn == WHITE) {
        if ((flags & CASTLE_WHITE_KING) && board[SQ_F1] == EMPTY && board[SQ_G1] == EMPTY &&
            !is_attacked(pos, SQ_F1, BLACK))
            add_kind(list, SQ_E1, SQ_G1, MOVE_CASTLE);
        // b1 has to be empty for the rook, but may be attacked because the king does not cross it.
        if ((flags & CASTLE_WHITE_QUEEN) && board[SQ_D1] == EMPTY && board[SQ_C1] == EMPTY &&
            board[SQ_B1] == EMPTY && !is_attacked(pos, SQ_D1, BLACK))
            add_kind(list, SQ_E1, SQ_C1, MOVE_CASTLE);
    } else {
        if ((flags & CASTLE_BLACK_KING) && board[SQ_F8] == EMPTY && board[SQ_G8] == EMPTY &&
            !is_attacked(pos, SQ_F8, WHITE))
            add_kind(list, SQ_E8, SQ_G8, MOVE_CASTLE);
        if ((flags & CASTLE_BLACK_QUEEN) && board[SQ_D8] == EMPTY && board[SQ_C8] == EMPTY &&
            board[SQ_B8] == EMPTY && !is_attacked(pos, SQ_D8, WHITE))
            add_kind(list, SQ_E8, SQ_C8, MOVE_CASTLE);
    }
}

// Also delivers straight promotions, which gen_quiet_moves leaves out, so the two lists share no
// move. En passant and castling are in neither and come from their own generators.
void gen_captures(MoveList& list, const Position& pos) {
    const int32_t* board = pos.square;
    int side = pos.turn;
    int enemy = colour_bit(side ^ 1);
    add_piece_moves<true>(list, pos, pos.colour_set[side ^ 1]);
    // Only pawns that capture or stand on the seventh rank add moves; the
    // others are passed over without a look at the board.
    const Bitboard pawns = pos.kind_set[KIND_WHITE_PAWN + side];
    const Bitboard enemy_men = pos.colour_set[side ^ 1];
    // Squares from which a pawn attacks an enemy man, found backwards. For White and an enemy on
    // d5 (35), 35 - 7 = 28 is e4 and 35 - 9 = 26 is c4. The file masks drop men whose shift would
    // wrap round the edge of the board.
    const Bitboard targets = side == WHITE
                                 ? ((enemy_men & ~FILE_H_BITS) >> 7) | ((enemy_men & ~FILE_A_BITS) >> 9)
                                 : ((enemy_men & ~FILE_H_BITS) << 9) | ((enemy_men & ~FILE_A_BITS) << 7);
    const Bitboard seventh = side == WHITE ? 0x00FF000000000000ULL : 0x000000000000FF00ULL;
    Bitboard active = pawns & (targets | seventh);
    if (!active) return;
    // In pawn-list order: by the pawns' list indices.
    int movers[16], n = 0;
    // The bits come in square order, so an insertion sort by square_index restores list order.
    // Stopping at 16 keeps movers within bounds whatever the position holds.
    for (; active && n < 16; active &= active - 1) {
        const int from = sq64_to_square[lowest_sq64(active)];
        int j = n++;
        for (; j > 0 && pos.square_index[movers[j - 1]] > pos.square_index[from]; j--)
            movers[j] = movers[j - 1];
        movers[j] = from;
    }
    int push = pawn_push[side];
    for (int i = 0; i < n && !full(list); i++) {
        int from = movers[i];
        int to = from + push;
        if (board[to - 1] & enemy) add_pawn_move(list, from, to - 1);
        if (board[to + 1] & enemy) add_pawn_move(list, from, to + 1);
        if (relative_row(from, side) == PROMOTION_ROW && board[to] == EMPTY) add_promotions(list, from, to);
    }
}

void gen_quiet_moves(MoveList& list, const Position& pos) {
    const int32_t* board = pos.square;
    int side = pos.turn;
    add_piece_moves<false>(list, pos, ~(pos.colour_set[WHITE] | pos.colour_set[BLACK]));
    int push = pawn_push[side];
    for (const int32_t* p = pos.pawn_list[side]; *p && !full(list); p++) {
        int from = *p;
        int row = relative_row(from, side);
        if (row == PROMOTION_ROW || board[from + push] != EMPTY) continue;
        add(list, from, from + push);
        if (row == PAWN_START_ROW && board[from + 2 * push] == EMPTY) add(list, from, from + 2 * push);
    }
}

void gen_ep_captures(MoveList& list, const Position& pos, int ep) {
    if (list.count > MAX_MOVES - 2) return;
    int side = pos.turn;
    int pawn = pawn_code[side];
    // This is the square of the pawn to be taken, and the capturers stand beside it: for White and
    // ep on e6 it is e5, with f5 tried before d5. ep must be a real square, not 0.
    int behind = ep - pawn_push[side];
    if (pos.square[behind + 1] == pawn) add_kind(list, behind + 1, ep, MOVE_EN_PASSANT);
    if (pos.square[behind - 1] == pawn) add_kind(list, behind - 1, ep, MOVE_EN_PASSANT);
}

// Lists uncovered checks first, then direct ones by pieces, then by pawns. Captures and promotions
// are left out, castling has castling_gives_check, and the own king's safety is not tested.
void gen_quiet_checks(MoveList& list, const Position& pos) {
    const int32_t* board = pos.square;
    int side = pos.turn;
    int push = pawn_push[side];
    int k = pos.piece_list[side ^ 1][0];

    // Own men that shield the enemy king from an own slider, in the order
    // found; at most one per line through the king.
    const Bitboard occupied = pos.colour_set[WHITE] | pos.colour_set[BLACK];
    const int k64 = square_to_sq64[k];
    int candidates[9];
    int n = 0;
    for (const int32_t* p = pos.piece_list[side] + 1; *p; p++) {
        int s = *p;
        int code = board[s];
        // Drops sliders that are not aligned with the king in a way they move, so line_step and
        // ray_index below get a difference that has a direction.
        if (!is_slider(code) || !(code & attack_mask[k - s])) continue;
        const int dir = ray_index[line_step[k - s]];
        // The first man met must be an own one and the next must be the king. With a rook on e1, a
        // knight on e4 and the king on e8, the knight is a candidate; another man on e6 would rule
        // it out.
        const int t = first_on_ray(square_to_sq64[s], dir, occupied);
        if (t < 0 || !(pos.colour_set[side] & sq64_bit(t))) continue;
        if (first_on_ray(t, dir, occupied) == k64 && n < 8) candidates[n++] = sq64_to_square[t];
    }
    candidates[n] = 0;

    for (int i = 0; i < n && !full(list); i++) {
        int c = candidates[i];
        int code = board[c];
        int line = line_step[c - k];
        if (code & PAWN_BITS) {
            int row = relative_row(c, side);
            // A push along the line of the check does not uncover it.
            if (row != PROMOTION_ROW && board[c + push] == EMPTY && line_step[c + push - k] != line) {
                add(list, c, c + push);
                if (row == PAWN_START_ROW && board[c + 2 * push] == EMPTY) add(list, c, c + 2 * push);
            }
        } else if (is_slider(code)) {
            // No line test is needed: a slider that could move along this line would already
            // attack the king, so a shielding one leaves the line with its first step.
            for (const int* d = delta_list[code]; *d; d++)
                for (int t = c + *d; board[t] == EMPTY; t += *d) add(list, c, t);
        } else {
            for (const int* d = delta_list[code]; *d; d++) {
                int t = c + *d;
                // A knight leaves the line with its jump anyway; the test matters for the own
                // king, which can be the shield and would keep the line shut by stepping along it.
                if (board[t] == EMPTY && line_step[t - k] != line) add(list, c, t);
            }
        }
    }

    // Direct checks: the empty squares from which the piece would reach the
    // king are those the king's own lines (or jumps) reach first.
    const Bitboard empty = ~occupied;
    const Bitboard diagonal_checks = bishop_attack_bits(k64, occupied) & empty;
    const Bitboard straight_checks = rook_attack_bits(k64, occupied) & empty;
    const Bitboard knight_checks = knight_attack_bits[k64] & empty;
    for (const int32_t* p = pos.piece_list[side] + 1; *p && !full(list); p++) {
        int s = *p;
        bool candidate = false;
        for (int i = 0; i < n; i++)
            if (candidates[i] == s) candidate = true;
        // A candidate's quiet moves off the line are already listed, direct checks among them;
        // going on would list those twice.
        if (candidate) continue;
        const int code = board[s];
        const int sq = square_to_sq64[s];
        if (code & KNIGHT) {
            for (Bitboard t = knight_attack_bits[sq] & knight_checks; t; t &= t - 1)
                add_sq64(list, sq, lowest_sq64(t));
            continue;
        }
        Bitboard reached = 0, checks = 0;
        if (code & BISHOP) {
            reached |= bishop_attack_bits(sq, occupied);
            checks |= diagonal_checks;
        }
        if (code & ROOK) {
            reached |= rook_attack_bits(sq, occupied);
            checks |= straight_checks;
        }
        const Bitboard targets = reached & checks;
        if (!targets) continue;
        if (!(targets & (targets - 1))) {
            add_sq64(list, sq, lowest_sq64(targets));
            continue;
        }
        // Per direction in delta order, outward.
        for (const int* d = delta_list[code]; *d; d++) {
            Bitboard t = targets & ray_bits[ray_index[*d]][sq];
            if (*d > 0) {
                for (; t; t &= t - 1) add_sq64(list, sq, lowest_sq64(t));
            } else {
                for (; t; t ^= sq64_bit(highest_sq64(t))) add_sq64(list, sq, highest_sq64(t));
            }
        }
    }

    if (full(list)) return;
    int pawn = pawn_code[side];
    // The squares from which a pawn attacks the king: for White and a king on e8, f7 and d7. They
    // lie a row short of the king, so they are not on the last rank and a plain add misses no
    // promotion.
    const int targets[2] = {k - push + 1, k - push - 1};
    for (int t : targets) {
        if (board[t] != EMPTY) continue;
        // Such a pawn is a knight's jump from the king or, for a double step, three rows and one
        // file away. Neither shares a line with the king, so it was no candidate and its move is
        // not repeated.
        if (board[t - push] == pawn) {
            add(list, t - push, t);
        } else if (board[t - push] == EMPTY && board[t - 2 * push] == pawn &&
                   relative_row(t - 2 * push, side) == PAWN_START_ROW) {
            add(list, t - 2 * push, t);
        }
    }
}

// Works on the position before castling, with the castling side to move. For e1g1 the rook goes
// from h1 to f1; toggling the four squares empties e1 and h1 and fills g1 and f1, which relies on
// the target squares being empty beforehand.
bool castling_gives_check(const Position& pos, Move move) {
    const int king_from = move_from(move), king_to = move_to(move);
    const bool king_side = king_to > king_from;
    const int rook_from = king_side ? king_from + 3 : king_from - 4;
    const int rook_to = king_side ? king_from + 1 : king_from - 1;
    // Lines through the squares left open end on the edge behind them, so
    // nothing else can start to reach the king.
    const Bitboard occupied = (pos.colour_set[WHITE] | pos.colour_set[BLACK]) ^ square_bit(king_from) ^
                              square_bit(king_to) ^ square_bit(rook_from) ^ square_bit(rook_to);
    const Bitboard enemy_king = square_bit(pos.piece_list[pos.turn ^ 1][0]);
    return ((rook_attack_bits(square_to_sq64[rook_to], occupied) |
             king_attack_bits[square_to_sq64[king_to]]) &
            enemy_king) != 0;
}

// Tries king steps, then captures of the checker, then blocks. checks must belong to pos, with the
// king attacked. With stop_at_first the result is 1 once a move is found and the list stays empty;
// otherwise the moves are in the list and the result is 0, whatever their number.
int gen_evasions(MoveList& list, const Position& pos, const CheckInfo& checks, int legal_only,
                 int stop_at_first) {
    list.count = 0;
    EvasionSink sink{list, stop_at_first != 0, false};
    const int32_t* board = pos.square;
    int side = pos.turn;
    int enemy_bit = colour_bit(side ^ 1);
    int king = pos.piece_list[side][0];
    int d1 = checks.checker_direction[0];
    int d2 = checks.checker_direction[1];

    for (const int* d = king_deltas; *d; d++) {
        // A step straight away from a checking slider stays on its line. With the king on e4 and a
        // rook on e8, e3 is skipped because the rook sees through the vacated e4. A zero direction
        // matches no step.
        if (*d == -d1 || *d == -d2) continue;
        int to = king + *d;
        if (board[to] != EMPTY && !(board[to] & enemy_bit)) continue;
        if (legal_only && !king_step_is_safe(pos, to)) continue;
        if (sink.add(make_move_code(king, to))) return sink.result();
    }
    // No single capture or block answers two checkers, so king steps are all there is; in stop
    // mode none was found if control gets here.
    if (checks.checker_count >= 2) return 0;

    int checker = checks.checker_square[0];
    int push = pawn_push[side];
    int pawn = pawn_code[side];
    const int capturers[2] = {checker - push + 1, checker - push - 1};
    for (int from : capturers) {
        if (board[from] != pawn) continue;
        if (legal_only && is_pinned(pos, from, side)) continue;
        if (sink.add_pawn(from, checker)) return sink.result();
    }

    int ep = pos.ep_square;
    // ep ^ 16 lies one row from ep, on the proper side for either colour: the pawn that has just
    // advanced two squares. If it gives check, en passant removes it although the capturer lands
    // elsewhere.
    if (ep && checker == (ep ^ 16)) {
        const int ep_capturers[2] = {ep - push + 1, ep - push - 1};
        for (int from : ep_capturers) {
            if (board[from] != pawn) continue;
            if (legal_only && !ep_capture_is_safe(pos, from, ep)) continue;
            if (sink.add(Move(make_move_code(from, ep) | MOVE_EN_PASSANT))) return sink.result();
        }
    }

    if (add_piece_moves_to(sink, pos, checker, legal_only)) return sink.result();

    // An en-passant capture can also block a slider, its pawn landing between
    // king and checker. No game gets there, but a FEN can.
    if (ep && d1) {
        int s = king + d1;
        while (s != checker && s != ep) s += d1;
        if (s == ep) {
            const int ep_capturers[2] = {ep - push + 1, ep - push - 1};
            for (int from : ep_capturers) {
                if (board[from] != pawn) continue;
                if (legal_only && !ep_capture_is_safe(pos, from, ep)) continue;
                if (sink.add(Move(make_move_code(from, ep) | MOVE_EN_PASSANT))) return sink.result();
            }
        }
    }

    if (d1) {
        // A checker next to the king leaves no square to fill, so the loop does not run. The
        // squares in between are empty, which is why pawns are tried for pushes and not for
        // captures.
        for (int s = king + d1; s != checker; s += d1) {
            int from = 0;
            if (board[s - push] == pawn)
                from = s - push;
            else if (board[s - push] == EMPTY && relative_row(s, side) == 7 && board[s - 2 * push] == pawn)
                from = s - 2 * push;
            // The adding happens inside the condition, last in the chain, so that a missing or
            // pinned pawn does not reach it. A block on the last rank yields the four promotions.
            if (from && !(legal_only && is_pinned(pos, from, side)) && sink.add_pawn(from, s))
                return sink.result();
            if (add_piece_moves_to(sink, pos, s, legal_only)) return sink.result();
        }
    }
    return 0;
}

void gen_legal_evasions(MoveList& list, const Position& pos, const CheckInfo& checks) {
    gen_evasions(list, pos, checks, 1, 0);
}

void gen_legal_moves(MoveList& list, const Position& pos) {
    CheckInfo checks;
    compute_check_info(checks, pos);
    if (checks.checker_count > 0) {
        gen_legal_evasions(list, pos, checks);
        return;
    }
    all_moves<true>(list, pos);
}

// The same test as is_legal, with the pins found once for the whole list.
void filter_legal(MoveList& list, const Position& pos) {
    // Being in check is not examined: an unpinned man's move passes whatever it does about a
    // check. The list must therefore belong to a position without check or come from gen_evasions.
    int side = pos.turn;
    int king = pos.piece_list[side][0];
    bool pins_known = false;
    Bitboard pinned = 0;
    int kept = 0;
    for (int i = 0; i < list.count; i++) {
        Move m = list.move[i];
        int from = move_from(m);
        int to = move_to(m);
        bool legal;
        if (is_en_passant(m)) {
            legal = ep_capture_is_safe(pos, from, to);
        } else if (from == king) {
            legal = !is_attacked(pos, to, side ^ 1);
        } else {
            if (!pins_known) {
                pinned = pinned_set(pos, side);
                pins_known = true;
            }
            legal = !(pinned & sq64_bit((m >> 6) & 63)) || line_step[king - to] == line_step[king - from];
        }
        if (!legal) continue;
        // Compacts in place, as kept cannot pass i. The value travels with its move, so the two
        // arrays stay paired.
        list.move[kept] = list.move[i];
        list.value[kept] = list.value[i];
        kept++;
    }
    list.count = kept;
}

bool is_mate(const Position& pos) {
    CheckInfo checks;
    compute_check_info(checks, pos);
    if (checks.checker_count == 0) return false;
    MoveList scratch;
    // legal_only has to be 1 here, as a pseudo-legal evasion that leaves the king attacked would
    // otherwise hide a mate.
    return gen_evasions(scratch, pos, checks, 1, 1) == 0;
}

int list_contains(const MoveList& list, Move move) {
    // The whole code is compared, kind and promotion bits included: e1g1 as a normal move does not
    // match the castling code.
    for (int i = 0; i < list.count; i++)
        if (list.move[i] == move) return 1;
    return 0;
}

uint64_t perft(Position& pos, int depth) {
    if (depth <= 0) return 1;
    MoveList list;
    gen_legal_moves(list, pos);
    // The list holds legal moves, so at the last level its length is the count and no move need be
    // made.
    if (depth == 1) return uint64_t(list.count);
    uint64_t nodes = 0;
    // One record per level is enough, since each move is taken back before the next is made. The
    // caller must leave room in key_history for depth - 1 moves.
    MoveUndo undo;
    for (int i = 0; i < list.count; i++) {
        make_move(pos, list.move[i], undo);
        nodes += perft(pos, depth - 1);
        unmake_move(pos, list.move[i], undo);
    }
    return nodes;
}
