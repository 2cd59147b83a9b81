#pragma once
// Move generators. The order in which each generator appends its moves is
// fixed: the move ordering sorts stably, so it keeps this order among moves
// of equal value. Generation is pseudo-legal except gen_evasions in its
// legal mode.
#include <cstdint>

#include "board/attacks.h"
#include "board/move.h"
#include "board/position.h"

constexpr int MAX_MOVES = 256;

struct MoveList {
    int32_t count;
    Move move[MAX_MOVES];
    int16_t value[MAX_MOVES];  // sort values, written by the move ordering only
};

// Clear the list first. The side to move must not be in check.
void gen_all_moves(MoveList& list, const Position& pos);
// Answers to a check (checks has at least one checker). legal_only: only
// legal moves. stop_at_first: return 1 at the first evasion found (the list
// is then undefined); otherwise fill the list and return 0.
int gen_evasions(MoveList& list, const Position& pos, const CheckInfo& checks, int legal_only,
                 int stop_at_first);

// Append to the list.
void gen_captures(MoveList& list, const Position& pos);     // all promotions, no en passant
void gen_quiet_moves(MoveList& list, const Position& pos);  // no promotions, no castling
void gen_castling(MoveList& list, const Position& pos);     // side to move not in check
void gen_ep_captures(MoveList& list, const Position& pos, int ep);
void gen_quiet_checks(MoveList& list, const Position& pos);
// Whether a castling move of gen_castling gives check, without making it:
// only the rook on its new square can reach the enemy king (or the king,
// next to it, which the legality test then refuses).
bool castling_gives_check(const Position& pos, Move move);

// Legal lists and tests.
void gen_legal_evasions(MoveList& list, const Position& pos, const CheckInfo& checks);
void gen_legal_moves(MoveList& list, const Position& pos);
void filter_legal(MoveList& list, const Position& pos);  // keeps order and values
bool is_mate(const Position& pos);                       // in check and no legal evasion

int list_contains(const MoveList& list, Move move);

// Number of legal move paths of depth plies; the last ply is counted, not
// played. pos is returned unchanged.
uint64_t perft(Position& pos, int depth);
