/*
 * Converts chess positions between board, FEN text and a packed form for labelled data, and writes
 * moves in SAN. On the way in, read_labelled_file has parse_labelled_line split a line into FEN
 * and label, sets up a Position from the FEN and lets pack_position store it with its score;
 * unpack_position rebuilds a board from that. The text functions work on a board whose playing
 * squares have rows and columns 4 to 11.
 */
#include "tuning/labelled.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/movegen.h"

namespace {

// Piece codes in kind12 order ("PpNnBbRrQqKk").
constexpr int KIND_CODES[12] = {WHITE_PAWN,   BLACK_PAWN,   WHITE_KNIGHT, BLACK_KNIGHT,
                                WHITE_BISHOP, BLACK_BISHOP, WHITE_ROOK,   BLACK_ROOK,
                                WHITE_QUEEN,  BLACK_QUEEN,  WHITE_KING,   BLACK_KING};

// A game result "1-0", "0-1", "1/2-1/2".
bool parse_game_result(const std::string& text, double& result) {
    if (text == "1-0") return result = 1.0, true;
    if (text == "0-1") return result = 0.0, true;
    if (text == "1/2-1/2") return result = 0.5, true;
    return false;
}

// An expected score: a plain decimal number from 0 to 1.
bool parse_score(const std::string& text, double& result) {
    // The test of the first character keeps out signs, leading blanks and words such as nan that
    // strtod would accept.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(v >= 0.0 && v <= 1.0)) return false;
    result = v;
    return true;
}

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) a++;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) b--;
    return s.substr(a, b - a);
}

int count_fields(const std::string& s) {
    int n = 0;
    bool in_field = false;
    for (char ch : s) {
        const bool space = std::isspace(static_cast<unsigned char>(ch));
        if (!space && !in_field) n++;
        in_field = !space;
    }
    return n;
}

}  // namespace

// Puts two squares in a byte, the even index in the low half. 0 is an empty square and a man is
// its kind12 index plus 1: a black knight, kind 3, on index 1 adds 4 << 4 = 64 to board[0]. The
// move counters are not kept.
PackedPosition pack_position(const Position& pos, int score) {
    PackedPosition p{};
    for (int i = 0; i < 64; i++) {
        const int k = kind12[pos.square[sq64_to_square[i]]];
        const int nibble = k < 0 ? 0 : k + 1;
        p.board[i / 2] |= uint8_t(nibble << (4 * (i & 1)));
    }
    p.turn = uint8_t(pos.turn);
    p.castle_flags = uint8_t(pos.castle_flags);
    // Position uses square 0 for no en passant, but 0 is a real index among the 64, so the packed
    // form uses 64.
    p.ep_sq64 = pos.ep_square ? uint8_t(square_to_sq64[pos.ep_square]) : uint8_t(64);
    p.result = uint8_t(score < 0 ? 0 : score > SCORE_ONE ? SCORE_ONE : score);
    return p;
}

// Nibbles must be 0 to 12, as pack_position writes them. ply_clock starts at 0 because it was not
// stored, and complete_position runs last, once the squares and state are set.
void unpack_position(const PackedPosition& packed, Position& pos) {
    for (int i = 0; i < 64; i++) {
        const int nibble = (packed.board[i / 2] >> (4 * (i & 1))) & 15;
        pos.square[sq64_to_square[i]] = nibble ? KIND_CODES[nibble - 1] : EMPTY;
    }
    pos.turn = packed.turn;
    pos.castle_flags = packed.castle_flags;
    pos.ep_square = packed.ep_sq64 < 64 ? sq64_to_square[packed.ep_sq64] : 0;
    pos.ply_clock = 0;
    complete_position(pos);
}

// c9 is looked for first, so a line with both forms is read by its quoted result. fen is set on
// success alone, but result may already be changed when the field count refuses the line.
bool parse_labelled_line(const char* line, std::string& fen, double& result) {
    const std::string text(line);
    std::string board, label;
    bool game_result = false;
    // `... c9 "1-0";`: the opcode names the game result.
    size_t c9 = text.find(" c9 ");
    size_t bracket = text.find('[');
    if (c9 != std::string::npos) {
        board = text.substr(0, c9);
        const size_t open = text.find('"', c9);
        const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        if (close == std::string::npos) return false;
        label = text.substr(open + 1, close - open - 1);
        game_result = true;
    } else if (bracket != std::string::npos) {
        board = text.substr(0, bracket);
        const size_t close = text.find(']', bracket);
        if (close == std::string::npos) return false;
        label = text.substr(bracket + 1, close - bracket - 1);
    } else {
        return false;
    }
    board = trim(board);
    if (!(game_result ? parse_game_result(trim(label), result) : parse_score(trim(label), result)))
        return false;
    // Four fields lack the counters of a FEN and get 0 1; six are taken as they are, and another
    // count is refused.
    const int fields = count_fields(board);
    if (fields == 4)
        board += " 0 1";
    else if (fields != 6)
        return false;
    fen = board;
    return true;
}

// Appends to out and adds to stats, so several files can be read into one set. Bad lines are
// counted and skipped; false means that the file could not be opened.
bool read_labelled_file(const char* path, std::vector<PackedPosition>& out, LabelledReadStats& stats) {
    std::FILE* file = std::fopen(path, "r");
    if (!file) return false;
    static Position pos;
    char line[1024];
    std::string fen;
    while (std::fgets(line, sizeof line, file)) {
        const size_t len = std::strlen(line);
        // A line too long for the buffer is no position: skip the rest of it.
        if (len == sizeof line - 1 && line[len - 1] != '\n') {
            int ch;
            while ((ch = std::fgetc(file)) != EOF && ch != '\n') {
            }
            stats.lines++;
            stats.bad++;
            continue;
        }
        if (trim(line).empty()) continue;
        stats.lines++;
        double result;
        if (!parse_labelled_line(line, fen, result) || set_position_from_fen(pos, fen.c_str()) != nullptr) {
            stats.bad++;
            continue;
        }
        out.push_back(pack_position(pos, int(result * SCORE_ONE + 0.5)));
        stats.read++;
    }
    std::fclose(file);
    return true;
}

std::string position_to_fen(const Position& pos, int move_number) {
    std::string fen;
    // Row 11 is the eighth rank, which FEN lists first. A run of empty squares becomes one digit
    // when a man or the edge ends it.
    for (int row = 11; row >= 4; row--) {
        int empty = 0;
        for (int col = 4; col <= 11; col++) {
            const int code = pos.square[make_square(row, col)];
            if (kind12[code] < 0) {
                empty++;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += piece_letter(code);
        }
        if (empty) fen += char('0' + empty);
        if (row > 4) fen += '/';
    }
    fen += pos.turn == WHITE ? " w " : " b ";
    std::string rights;
    if (pos.castle_flags & CASTLE_WHITE_KING) rights += 'K';
    if (pos.castle_flags & CASTLE_WHITE_QUEEN) rights += 'Q';
    if (pos.castle_flags & CASTLE_BLACK_KING) rights += 'k';
    if (pos.castle_flags & CASTLE_BLACK_QUEEN) rights += 'q';
    fen += rights.empty() ? "-" : rights;
    fen += ' ';
    if (pos.ep_square) {
        // In ASCII, column 4 plus 93 is 97, the letter a, and row 4 plus 45 is 49, the digit 1.
        fen += char(column_of(pos.ep_square) + 93);
        fen += char(row_of(pos.ep_square) + 45);
    } else {
        fen += '-';
    }
    char counters[32];
    std::snprintf(counters, sizeof counters, " %d %d", pos.ply_clock < 0 ? 0 : pos.ply_clock, move_number);
    return fen + counters;
}

bool side_in_check(const Position& pos) {
    CheckInfo checks;
    compute_check_info(checks, pos);
    return checks.checker_count > 0;
}

// The move must be legal and not yet made. pos is changed for the check test and restored by
// unmake_move before returning.
std::string move_to_san(Position& pos, Move move) {
    const int from = move_from(move), to = move_to(move);
    const int piece = pos.square[from];
    std::string san;
    auto square_text = [](int s) { return std::string{char(column_of(s) + 93), char(row_of(s) + 45)}; };
    if (is_castling(move)) {
        san = to > from ? "O-O" : "O-O-O";
    } else if (piece & PAWN_BITS) {
        const bool capture = is_en_passant(move) || pos.square[to] != EMPTY;
        if (capture) san += char(column_of(from) + 93), san += 'x';
        san += square_text(to);
        if (is_promotion(move)) {
            san += '=';
            san += piece_letter(promotion_piece[(move >> 12) & 3] | WHITE_BIT);
        }
    } else {
        san += piece_letter((piece & ~(WHITE_BIT | BLACK_BIT)) | WHITE_BIT);
        // Another man of the same kind that can go to the same square.
        MoveList legal;
        // Only legal moves are compared, so a pinned man that cannot go there adds no extra
        // letter.
        gen_legal_moves(legal, pos);
        bool same_file = false, same_row = false, other = false;
        for (int i = 0; i < legal.count; i++) {
            const Move m = legal.move[i];
            const int f = move_from(m);
            if (m == move || move_to(m) != to || f == from || pos.square[f] != piece) continue;
            other = true;
            if (column_of(f) == column_of(from)) same_file = true;
            if (row_of(f) == row_of(from)) same_row = true;
        }
        if (other) {
            // The file is preferred, then the rank, then both. Knights on b1 and f3 that reach d2
            // give Nbd2; rooks on a1 and a5 that reach a3 give R1a3.
            if (!same_file)
                san += char(column_of(from) + 93);
            else if (!same_row)
                san += char(row_of(from) + 45);
            else
                san += square_text(from);
        }
        if (pos.square[to] != EMPTY) san += 'x';
        san += square_text(to);
    }
    MoveUndo undo;
    make_move(pos, move, undo);
    // The opponent is to move now, so this asks whether the move gave check; without a legal reply
    // it is mate.
    if (side_in_check(pos)) {
        MoveList replies;
        gen_legal_moves(replies, pos);
        san += replies.count == 0 ? '#' : '+';
    }
    unmake_move(pos, move, undo);
    return san;
}
