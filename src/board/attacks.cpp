#include "board/attacks.h"

// Whether a man of colour attacks s on the board given by at(square). The
// generic form lets the en-passant test look at the board after the capture
// without changing the position.
template <typename Board>
static inline bool attacked_on(const Position& pos, const Board& at, int s, int colour) {
    int e = pawn_push[colour];
    int pawn = pawn_code[colour];
    if (at(s - e + 1) == pawn || at(s - e - 1) == pawn) return true;
    for (const int32_t* m = pos.piece_list[colour]; *m; m++) {
        int from = *m;
        int delta = s - from;
        if (!(at(from) & attack_mask[delta])) continue;
        int step = move_step[delta];
        int t = from + step;
        while (t != s && at(t) == EMPTY) t += step;
        if (t == s) return true;
    }
    return false;
}

bool is_attacked(const Position& pos, int s, int colour) {
    const int32_t* board = pos.square;
    return attacked_on(
        pos, [board](int t) { return board[t]; }, s, colour);
}

bool is_pinned(const Position& pos, int s, int colour) {
    int king = pos.piece_list[colour][0];
    int d = line_step[king - s];
    if (d == 0) return false;
    int t = s + d;
    while (pos.square[t] == EMPTY) t += d;
    if (t != king) return false;
    t = s - d;
    while (pos.square[t] == EMPTY) t -= d;
    int b = pos.square[t];
    return (b & colour_bit(colour ^ 1)) && (b & slider_bits_by_step[d]);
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
    for (const int32_t* m = pos.piece_list[enemy] + 1; *m && n < 2; m++) {
        int from = *m;
        int code = pos.square[from];
        int delta = king - from;
        if (!(code & attack_mask[delta])) continue;
        if (code & KNIGHT) {
            info.checker_square[n] = from;
            info.checker_direction[n++] = 0;
            continue;
        }
        int step = line_step[delta];
        int t = from + step;
        while (t != king && pos.square[t] == EMPTY) t += step;
        if (t == king) {
            info.checker_square[n] = from;
            info.checker_direction[n++] = -step;
        }
    }
    info.checker_count = n;
    info.checker_square[n] = 0;
    info.checker_direction[n] = 0;
}

// The board after the capture differs on three squares only, and the enemy
// piece list is unchanged (a pawn was taken), so testing the king on that
// board gives what making the move and testing would give.
bool ep_capture_is_safe(const Position& pos, int from, int to) {
    int own = pos.turn;
    int taken = to ^ 16;
    int pawn = pawn_code[own];
    const int32_t* board = pos.square;
    auto after = [board, from, to, taken, pawn](int t) {
        if (t == to) return pawn;
        if (t == from || t == taken) return int(EMPTY);
        return int(board[t]);
    };
    return !attacked_on(pos, after, pos.piece_list[own][0], own ^ 1);
}

// Taking the king off its square lets a slider's line pass it; with the
// steps straight away from the checkers left out this changes nothing, but
// it stays right when a FEN sets up more checkers than CheckInfo holds.
bool king_step_is_safe(const Position& pos, int to) {
    int own = pos.turn;
    int king = pos.piece_list[own][0];
    const int32_t* board = pos.square;
    auto without_king = [board, king](int t) { return t == king ? int(EMPTY) : int(board[t]); };
    return !attacked_on(pos, without_king, to, own ^ 1);
}

bool is_legal(const Position& pos, Move move) {
    int from = move_from(move);
    int to = move_to(move);
    int own = pos.turn;
    if (is_en_passant(move)) return ep_capture_is_safe(pos, from, to);
    int king = pos.piece_list[own][0];
    if (from == king) return !is_attacked(pos, to, own ^ 1);
    if (!is_pinned(pos, from, own)) return true;
    return line_step[king - to] == line_step[king - from];
}
