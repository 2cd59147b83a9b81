/*
 * Chess rules for positions held as a short list of men: attack tests, move generation forwards
 * and backwards, and legality. A geometry table built at start-up serves the attack tests and
 * gives the generators the paths of kings, knights and sliding pieces. The forward generators
 * return moves that may leave the mover's own king attacked; make_eg_move plays one into a child
 * position and tells whether it was legal. En-passant captures come from a generator of their own,
 * for a pawn the caller names. The kings must sit in slots 0 and 1, numbered like their colours.
 */
#include "rules.h"

namespace egbb {

namespace {

// Row of Geometry::reach for Black's pawns; the other rows are numbered by piece type, so this
// number must differ from all of those.
constexpr int BLACK_PAWN_REACH = 6;
bool attacked_with(const EgPosition& pos, int target, int by_colour, uint64_t occ);

// Entry d of both arrays makes one step: d = 5 goes one file up and one rank down. slides and the
// line table rely on 0 to 3 being straight and 4 to 7 diagonal.
const int DIR_FILE[8] = {1, -1, 0, 0, 1, 1, -1, -1};  // rook directions first
const int DIR_RANK[8] = {0, 0, 1, -1, 1, -1, 1, -1};
const int KNIGHT_FILE[8] = {1, 2, 2, 1, -1, -2, -2, -1};
const int KNIGHT_RANK[8] = {2, 1, -1, -2, -2, -1, 1, 2};

struct Geometry {
    uint64_t king_attacks[64];
    uint64_t knight_attacks[64];
    uint64_t between[64][64];  // squares strictly between two aligned squares
    uint8_t line[64][64];      // 1 along a rank or file, 2 along a diagonal
    int8_t ray[64][8][8];      // squares along each direction, -1 past the edge
    uint64_t reach[7][64];     // by type, on an empty board (pawns: White's captures; then Black's)

    Geometry() {
        for (int sq = 0; sq < 64; sq++) {
            king_attacks[sq] = knight_attacks[sq] = 0;
            for (int d = 0; d < 8; d++) {
                int f = file_of(sq) + DIR_FILE[d], r = rank_of(sq) + DIR_RANK[d];
                if (f >= 0 && f < 8 && r >= 0 && r < 8) king_attacks[sq] |= 1ULL << (r * 8 + f);
                f = file_of(sq) + KNIGHT_FILE[d], r = rank_of(sq) + KNIGHT_RANK[d];
                if (f >= 0 && f < 8 && r >= 0 && r < 8) knight_attacks[sq] |= 1ULL << (r * 8 + f);
            }
            for (int to = 0; to < 64; to++) between[sq][to] = 0, line[sq][to] = 0;
            for (int d = 0; d < 8; d++) {
                // Squares already walked over in this direction. It is stored before the current
                // square is added, so both ends stay out: from a1 (0) to d1 (3) it holds b1 and
                // c1, bits 1 and 2.
                uint64_t passed = 0;
                int f = file_of(sq), r = rank_of(sq);
                for (int k = 0; k < 8; k++) {
                    f += DIR_FILE[d], r += DIR_RANK[d];
                    bool inside = f >= 0 && f < 8 && r >= 0 && r < 8;
                    ray[sq][d][k] = inside ? int8_t(r * 8 + f) : -1;
                    if (!inside) continue;
                    int to = r * 8 + f;
                    between[sq][to] = passed;
                    line[sq][to] = d < 4 ? 1 : 2;
                    passed |= 1ULL << to;
                }
            }
        }
        for (int sq = 0; sq < 64; sq++) {
            reach[KING][sq] = king_attacks[sq];
            reach[KNIGHT][sq] = knight_attacks[sq];
            reach[QUEEN][sq] = reach[ROOK][sq] = reach[BISHOP][sq] = 0;
            for (int to = 0; to < 64; to++) {
                // Still 0 for the square itself and for squares not aligned with it, so no man
                // reaches its own square.
                if (line[sq][to] == 0) continue;
                reach[QUEEN][sq] |= 1ULL << to;
                reach[line[sq][to] == 1 ? ROOK : BISHOP][sq] |= 1ULL << to;
            }
            reach[PAWN][sq] = reach[BLACK_PAWN_REACH][sq] = 0;
            for (int df = -1; df <= 1; df += 2) {
                int f = file_of(sq) + df;
                // Without this test a capture from the a or h file would wrap round to the far
                // side of the board.
                if (f < 0 || f > 7) continue;
                if (rank_of(sq) < 7) reach[PAWN][sq] |= 1ULL << (sq + 8 + df);
                if (rank_of(sq) > 0) reach[BLACK_PAWN_REACH][sq] |= 1ULL << (sq - 8 + df);
            }
        }
    }
};

// Filled during static initialisation and only read afterwards. A static initialiser in another
// source file must not call into these rules, as it could run before the table is filled.
const Geometry geo;

bool slides(uint8_t type, int dir) {
    return type == QUEEN || (type == ROOK && dir < 4) || (type == BISHOP && dir >= 4);
}

// The set must not be empty: the builtin has no defined result for 0, and the loop would shift
// past bit 63.
int lowest_square(uint64_t set) {
#if defined(__GNUC__)
    return __builtin_ctzll(set);
#else
    int sq = 0;
    while (!((set >> sq) & 1)) sq++;
    return sq;
#endif
}

int man_on(const EgPosition& pos, int sq) {
    for (int i = 0; i < pos.count; i++)
        if (pos.square[i] == sq) return i;
    return -1;
}

}  // namespace

uint64_t occupancy(const EgPosition& pos) {
    uint64_t occ = 0;
    for (int i = 0; i < pos.count; i++) occ |= 1ULL << pos.square[i];
    return occ;
}

// Whether the man bears on target, whatever stands there: an empty square or a man of its own
// colour counts too. Neither end is part of between, so occ may include both.
bool attacks_square(const EgPosition& pos, int man, int target, uint64_t occ) {
    int from = pos.square[man];
    uint8_t type = pos.type[man];
    int kind = type == PAWN && pos.colour[man] == BLACK ? BLACK_PAWN_REACH : type;
    return ((geo.reach[kind][from] >> target) & 1) && (geo.between[from][target] & occ) == 0;
}

namespace {
bool attacked_with(const EgPosition& pos, int target, int by_colour, uint64_t occ) {
    for (int i = 0; i < pos.count; i++) {
        if (pos.colour[i] != by_colour) continue;
        int from = pos.square[i];
        int kind = pos.type[i] == PAWN && by_colour == BLACK ? BLACK_PAWN_REACH : pos.type[i];
        // between is empty for steps and knight jumps, so one test serves every man
        if (((geo.reach[kind][from] >> target) & 1) && (geo.between[from][target] & occ) == 0) return true;
    }
    return false;
}
}  // namespace

bool square_attacked(const EgPosition& pos, int target, int by_colour) {
    return attacked_with(pos, target, by_colour, occupancy(pos));
}

// The colour doubles as the slot of its king.
bool in_check(const EgPosition& pos, int colour) {
    return square_attacked(pos, pos.square[colour], colour ^ 1);
}

// The moves of the side to move, before any test of its king's safety and without en passant.
// Nothing checks the length of moves, so the caller must give enough room.
int gen_eg_moves(const EgPosition& pos, EgMove* moves) {
    int n = 0;
    uint64_t occ = occupancy(pos);
    auto add = [&](int man, int to, int promotion) {
        // Looks up the man on the target square, if there is one, and drops the move when it is
        // the mover's own. The king, knight and slider loops can therefore offer occupied squares
        // unchecked.
        int victim = (occ >> to) & 1 ? man_on(pos, to) : -1;
        if (victim >= 0 && pos.colour[victim] == pos.side) return;
        moves[n++] = EgMove{uint8_t(man), uint8_t(to), uint8_t(promotion), int8_t(victim)};
    };
    for (int i = 0; i < pos.count; i++) {
        if (pos.colour[i] != pos.side) continue;
        int from = pos.square[i];
        uint8_t type = pos.type[i];
        if (type == KING || type == KNIGHT) {
            uint64_t targets = type == KING ? geo.king_attacks[from] : geo.knight_attacks[from];
            for (; targets; targets &= targets - 1) add(i, lowest_square(targets), 0);
        } else if (type == PAWN) {
            int step = pos.side == WHITE ? 8 : -8;
            int last = pos.side == WHITE ? 7 : 0;
            int start = pos.side == WHITE ? 1 : 6;
            int one = from + step;
            bool promotes = rank_of(one) == last;
            auto add_pawn = [&](int to) {
                if (!promotes) {
                    add(i, to, 0);
                    return;
                }
                for (int p = QUEEN; p <= KNIGHT; p++) add(i, to, p);
            };
            // add would take an enemy man straight ahead as a victim, so this test is what keeps a
            // push from capturing. The double step is nested in it because the pawn cannot jump
            // over a man.
            if (!((occ >> one) & 1)) {
                add_pawn(one);
                int two = one + step;
                if (rank_of(from) == start && !((occ >> two) & 1)) add(i, two, 0);
            }
            for (int df = -1; df <= 1; df += 2) {
                int f = file_of(from) + df;
                if (f < 0 || f > 7) continue;
                int to = one + df;
                if ((occ >> to) & 1) {
                    int victim = man_on(pos, to);
                    if (pos.colour[victim] != pos.side) add_pawn(to);
                }
            }
        } else {
            for (int d = 0; d < 8; d++) {
                if (!slides(type, d)) continue;
                for (int k = 0; k < 8; k++) {
                    int to = geo.ray[from][d][k];
                    if (to < 0) break;
                    add(i, to, 0);
                    // Stops after add has seen the man met: an enemy there has become a capture,
                    // and one of the mover's own was refused.
                    if ((occ >> to) & 1) break;
                }
            }
        }
    }
    return n;
}

// Pairs the mover's men with the enemy men instead of walking over squares, which is short work
// with few men. En passant is left out, and legality is again for make_eg_move to decide.
int gen_eg_captures(const EgPosition& pos, EgMove* moves) {
    int n = 0;
    uint64_t occ = occupancy(pos);
    for (int i = 0; i < pos.count; i++) {
        if (pos.colour[i] != pos.side) continue;
        for (int victim = 0; victim < pos.count; victim++) {
            int to = pos.square[victim];
            if (pos.colour[victim] == pos.side || !attacks_square(pos, i, to, occ)) continue;
            // A pawn's captures lead forwards, so whichever of the two edge ranks it reaches is
            // its promotion rank.
            if (pos.type[i] == PAWN && (rank_of(to) == 0 || rank_of(to) == 7)) {
                for (int p = QUEEN; p <= KNIGHT; p++)
                    moves[n++] = EgMove{uint8_t(i), uint8_t(to), uint8_t(p), int8_t(victim)};
            } else {
                moves[n++] = EgMove{uint8_t(i), uint8_t(to), 0, int8_t(victim)};
            }
        }
    }
    return n;
}

// Pawn moves without capture, promotions included, in the same unchecked form as gen_eg_moves. A
// pawn must not stand on its last rank, or the square ahead would be off the board.
int gen_eg_pawn_pushes(const EgPosition& pos, EgMove* moves) {
    int n = 0;
    uint64_t occ = occupancy(pos);
    int step = pos.side == WHITE ? 8 : -8;
    int start = pos.side == WHITE ? 1 : 6, last = pos.side == WHITE ? 7 : 0;
    for (int i = 0; i < pos.count; i++) {
        if (pos.colour[i] != pos.side || pos.type[i] != PAWN) continue;
        int from = pos.square[i], one = from + step;
        if ((occ >> one) & 1) continue;
        if (rank_of(one) == last) {
            for (int p = QUEEN; p <= KNIGHT; p++)
                moves[n++] = EgMove{uint8_t(i), uint8_t(one), uint8_t(p), -1};
            continue;
        }
        moves[n++] = EgMove{uint8_t(i), uint8_t(one), 0, -1};
        int two = one + step;
        if (rank_of(from) == start && !((occ >> two) & 1))
            moves[n++] = EgMove{uint8_t(i), uint8_t(two), 0, -1};
    }
    return n;
}

// Tries the moves to empty squares of the king and the pieces, and stops at the first legal one.
// Pawns are passed over, so false says nothing about their pushes; gen_eg_pawn_pushes lists those.
bool has_legal_quiet_move(const EgPosition& pos) {
    uint64_t occ = occupancy(pos);
    EgPosition child;
    auto legal = [&](int man, int to) {
        return make_eg_move(pos, EgMove{uint8_t(man), uint8_t(to), 0, -1}, child);
    };
    for (int i = 0; i < pos.count; i++) {
        if (pos.colour[i] != pos.side) continue;
        int from = pos.square[i];
        uint8_t type = pos.type[i];
        if (type == KING || type == KNIGHT) {
            uint64_t targets = (type == KING ? geo.king_attacks[from] : geo.knight_attacks[from]) & ~occ;
            for (; targets; targets &= targets - 1)
                if (legal(i, lowest_square(targets))) return true;
        } else if (type != PAWN) {
            for (int d = 0; d < 8; d++) {
                if (!slides(type, d)) continue;
                for (int k = 0; k < 8; k++) {
                    int to = geo.ray[from][d][k];
                    if (to < 0 || ((occ >> to) & 1)) break;
                    if (legal(i, to)) return true;
                }
            }
        }
    }
    return false;
}

// Fills child even when the answer is false, which means that the mover's king is left attacked.
// child must not be the same object as pos, since pos.side is read again after child.side is set.
bool make_eg_move(const EgPosition& pos, const EgMove& move, EgPosition& child) {
    child = pos;
    child.square[move.man] = move.to;
    if (move.promotion) child.type[move.man] = move.promotion;
    if (move.captured >= 0) {
        // Closes the gap, so men listed after the victim move down one slot and slot numbers taken
        // from pos may not fit child. The kings keep slots 0 and 1, as a victim comes after them.
        // Removal goes by slot, not by target square, which lets en passant work as well.
        for (int i = move.captured; i + 1 < child.count; i++) {
            child.type[i] = child.type[i + 1];
            child.colour[i] = child.colour[i + 1];
            child.square[i] = child.square[i + 1];
        }
        child.count--;
    }
    child.side = pos.side ^ 1;
    // From the child's men: an en-passant capture empties a square besides from.
    return !attacked_with(child, child.square[pos.side], pos.side ^ 1, occupancy(child));
}

// En-passant captures of the given pawn, as if it had just made its double step; only its colour
// and rank are tested, so the caller must know that the step was possible. With a white pawn on e4
// (28), the square passed is e3 (20), and black pawns on d4 (27) and f4 (29) can take there.
int gen_eg_ep_captures(const EgPosition& pos, int pawn, EgMove* moves) {
    int at = pos.square[pawn];
    bool white = pos.colour[pawn] == WHITE;
    if (pos.type[pawn] != PAWN || pos.colour[pawn] == pos.side || rank_of(at) != (white ? 3 : 4)) return 0;
    int passed = white ? at - 8 : at + 8;
    int n = 0;
    for (int i = 2; i < pos.count; i++) {
        if (pos.colour[i] != pos.side || pos.type[i] != PAWN) continue;
        int sq = pos.square[i];
        if (rank_of(sq) == rank_of(at) && (file_of(sq) == file_of(at) + 1 || file_of(sq) + 1 == file_of(at)))
            moves[n++] = EgMove{uint8_t(i), uint8_t(passed), 0, int8_t(pawn)};
    }
    return n;
}

bool has_eg_ep_capture(const EgPosition& pos, int pawn) {
    EgMove moves[MAX_MEN];
    EgPosition child;
    for (int i = 0, n = gen_eg_ep_captures(pos, pawn, moves); i < n; i++)
        if (make_eg_move(pos, moves[i], child)) return true;
    return false;
}

// Steps the side that has just moved back by one move without capture or promotion, and stores
// each position from which that move could have been played. Taking back captures and promotions
// is not covered; pawns = false leaves out pawn moves too.
int gen_eg_unmoves(const EgPosition& pos, EgPosition* preds, bool pawns) {
    int n = 0;
    int mover = pos.side ^ 1;
    uint64_t occ = occupancy(pos);
    auto add = [&](int man, int from) {
        // The position is written before it is tested, and a rejected one is overwritten by the
        // next. preds therefore needs room for one entry more than the number returned.
        EgPosition& p = preds[n];
        p = pos;
        p.square[man] = uint8_t(from);
        p.side = mover;
        // The test is on the side to move in pos: it may be in check there, but not one move
        // earlier, when it was the other side's turn.
        uint64_t occ_p = occ ^ (1ULL << pos.square[man]) ^ (1ULL << from);
        if (!attacked_with(p, p.square[pos.side], mover, occ_p)) n++;
    };
    for (int i = 0; i < pos.count; i++) {
        if (pos.colour[i] != mover) continue;
        int at = pos.square[i];
        uint8_t type = pos.type[i];
        if (type == KING || type == KNIGHT) {
            uint64_t sources = (type == KING ? geo.king_attacks[at] : geo.knight_attacks[at]) & ~occ;
            for (; sources; sources &= sources - 1) add(i, lowest_square(sources));
        } else if (type == PAWN) {
            if (!pawns) continue;
            int back = mover == WHITE ? -8 : 8;
            int r = mover == WHITE ? rank_of(at) : 7 - rank_of(at);  // rank seen from the mover
            int one = at + back;
            // A pawn on its starting rank (r = 1) has no earlier square. From r = 3 it may also
            // have come two squares: a white pawn on e4 (28) from e3 (20) or e2 (12), the latter
            // only if e3 is empty too.
            if (r >= 2 && !((occ >> one) & 1)) {
                add(i, one);
                int two = one + back;
                if (r == 3 && !((occ >> two) & 1)) add(i, two);
            }
        } else {
            for (int d = 0; d < 8; d++) {
                if (!slides(type, d)) continue;
                for (int k = 0; k < 8; k++) {
                    int from = geo.ray[at][d][k];
                    if (from < 0 || ((occ >> from) & 1)) break;
                    add(i, from);
                }
            }
        }
    }
    return n;
}

// Accepts a position when its men stand on different squares of the board, no pawn is on an edge
// rank, and the side not to move is not in check. The side to move may be in check.
bool position_is_legal(const EgPosition& pos) {
    uint64_t occ = 0;
    for (int i = 0; i < pos.count; i++) {
        int sq = pos.square[i];
        // The range test comes first, as the shift and the geometry tables hold only for squares 0
        // to 63.
        if (sq > 63 || ((occ >> sq) & 1)) return false;
        if (pos.type[i] == PAWN && (rank_of(sq) == 0 || rank_of(sq) == 7)) return false;
        occ |= 1ULL << sq;
    }
    // A quick early exit: kings side by side would fail the check test below as well, since a king
    // counts as an attacker there.
    if ((geo.king_attacks[pos.square[0]] >> pos.square[1]) & 1) return false;
    return !in_check(pos, pos.side ^ 1);
}

}  // namespace egbb
