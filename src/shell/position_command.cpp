#include "shell/position_command.h"

#include <cstring>

#include "board/make_move.h"
#include "board/movegen.h"
#include "platform/console.h"
#include "shell/uci.h"

Position game_position;
const char* refused_position_fault = nullptr;

namespace {

// The FEN is read into a scratch position first, so a refused one leaves
// the game position as it was.
Position candidate;

// Copies the FEN text between "fen " and the blank before "moves " (or the
// end of the line) into buffer.
void copy_fen(const char* fen, const char* moves, char* buffer, size_t size) {
    size_t n = moves && moves > fen ? size_t(moves - fen) : std::strlen(fen);
    if (n > 0 && moves && fen[n - 1] == ' ') n--;  // the blank in front of "moves "
    if (n >= size) n = size - 1;
    std::memcpy(buffer, fen, n);
    buffer[n] = 0;
}

// Plays the move texts after "moves " on game_position. A text that does not
// parse or is not legal ends the list: the moves before it stay played.
void play_moves(const char* text) {
    static MoveList legal;
    // A carriage return or a tab separates like a blank, so a line that ends
    // in CR LF still plays its last move.
    const char* const blanks = " \t\r\n";
    for (;;) {
        text += std::strspn(text, blanks);
        if (!*text) return;
        // One token; a move is four or five characters.
        size_t length = std::strcspn(text, blanks);
        char token[8];
        if (length > 5) return;
        std::memcpy(token, text, length);
        token[length] = 0;
        text += length;

        Move move = text_to_move(token, game_position);
        if (move == MOVE_NONE) return;
        gen_legal_moves(legal, game_position);
        if (!list_contains(legal, move)) return;
        // A very long game keeps its most recent keys and room for a search line.
        if (game_position.history_size >= GAME_HISTORY_LIMIT)
            trim_key_history(game_position, GAME_HISTORY_LIMIT / 2);
        MoveUndo undo;
        make_move(game_position, move, undo);
    }
}

}  // namespace

void handle_position(const char* line) {
    const char* fen = std::strstr(line, "fen ");
    const char* moves = std::strstr(line, "moves ");
    static char fen_text[MAX_LINE_LENGTH + 1];
    if (fen) {
        copy_fen(fen + 4, moves, fen_text, sizeof fen_text);
    } else {
        std::strcpy(fen_text, START_FEN);
    }
    if (const char* fault = set_position_from_fen(candidate, fen_text)) {
        print_line("info string position refused: %s", fault);
        refused_position_fault = fault;
        return;
    }
    refused_position_fault = nullptr;
    game_position = candidate;
    if (moves) play_moves(moves + 6);
}
