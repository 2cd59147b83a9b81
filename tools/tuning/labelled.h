#pragma once
// Labelled positions for tuning: a position and the result of the game it
// was played in, White's view. Files hold one FEN (or the four fields of an
// EPD line) a line, followed by the result as `c9 "1-0";` (also "0-1",
// "1/2-1/2") or as `[1.0]`, `[0.5]`, `[0.0]`. The bracket form also takes
// any expected score from 0 to 1, `[0.731]`, as a stronger engine's value
// gives it.
#include <cstdint>
#include <string>
#include <vector>

#include "board/move.h"
#include "board/position.h"

// A position in 36 bytes, so that a million of them stay small: one nibble
// per square (kind12 + 1, 0 empty), a1 first.
struct PackedPosition {
    uint8_t board[32];
    uint8_t turn;
    uint8_t castle_flags;
    uint8_t ep_sq64;  // 64: none
    uint8_t result;   // White's score in 200ths: 0, 100 or 200 for a game result
};

constexpr int SCORE_ONE = 200;
inline double packed_score(const PackedPosition& p) { return p.result / double(SCORE_ONE); }

// score: White's score in 200ths (0 .. SCORE_ONE).
PackedPosition pack_position(const Position& pos, int score);
// Sets pos up from the packed form; the fifty-move clock reads 0. pos must
// have been set up from a FEN once (the board's edge squares).
void unpack_position(const PackedPosition& packed, Position& pos);

// Reads one line. Returns true and fills fen (with a move counter added to
// four EPD fields) and result (0 to 1) when the line holds a position and a
// result in one of the forms above; the position itself is not checked
// here.
bool parse_labelled_line(const char* line, std::string& fen, double& result);

struct LabelledReadStats {
    long lines = 0;  // not counting empty ones
    long read = 0;
    long bad = 0;  // no result, an unknown result or an unplayable position
};

// Appends every good line of the file to out. False when the file cannot be
// opened.
bool read_labelled_file(const char* path, std::vector<PackedPosition>& out, LabelledReadStats& stats);

// FEN text of pos with the given move number.
std::string position_to_fen(const Position& pos, int move_number);

// Standard algebraic text of a legal move ("Nbd7", "exd6", "e8=Q+", "O-O#").
// pos comes back unchanged.
std::string move_to_san(Position& pos, Move move);

// Whether the side to move is in check.
bool side_in_check(const Position& pos);
