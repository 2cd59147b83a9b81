#pragma once
// The full-width search below the root, the quiescence search, and the
// new-depth (extension) rule that the root search shares.
//
// All searches return fail-soft values. board is the thread's own
// position and comes back unchanged. pv receives the node's principal
// variation, 0-terminated (MAX_PV moves at most). When the thread's
// `aborted` flag is set (see search/thread.h) they return at once with a
// meaningless value, having stored nothing.
#include "board/move.h"
#include "board/position.h"

// Node types.
constexpr int NODE_PV = 0;
constexpr int NODE_CUT = 1;
constexpr int NODE_ALL = -1;

// History-pruning threshold: 70 % of 16384, fixed at start-up from the
// built-in default.
constexpr int HISTORY_PRUNING_THRESHOLD = (70 * 16384 + 50) / 100;

int full_search(Position& board, int alpha, int beta, int depth, int height, Move* pv, int node_type,
                bool capture_extension, int thread);

int quiescence_search(Position& board, int alpha, int beta, int depth, int height, Move* pv, int thread);

// Child depth for move (made afterwards): depth or depth - 1. child_flag
// receives the capture-extension flag for the child. board comes back
// unchanged (some check tests make the move).
int new_depth(int depth, Move move, Position& board, bool single_reply, bool pv_node, bool capture_extension,
              bool& child_flag);

// The null-move verification: a plain search of every move at depth.
int verification_search(Position& board, int alpha, int beta, int depth, int height, Move* pv, int trans_move,
                        Move& best_move, int thread);

// Mate-distance pruning: narrows (alpha, beta) to the mates still possible
// at height; true when the window closes, with the node's value in alpha.
bool mate_distance_prune(const Position& board, int height, int& alpha, int& beta);

// Whether the move gives check (directly or by discovery); castling,
// promotions and en passant are tested by making the move.
bool move_gives_check(Move move, Position& board);
// A pawn move whose destination is passed: no pawn ahead on its file, no
// enemy pawn ahead on the adjacent files.
bool pawn_move_to_passed_square(Move move, const Position& board);
