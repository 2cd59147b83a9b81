#include "eval/material.h"

#include <cstring>

#include "board/position.h"
#include "eval/params.h"

MaterialTable material_tables[EVAL_THREADS];

namespace {

// Counts of one side's men, seen from that side.
struct SideCount {
    int pawns, knights, bishops, rooks, queens;
    int minors() const { return knights + bishops; }
    int men() const { return pawns + knights + bishops + rooks + queens; }
};

SideCount side_count(const Position& pos, int colour) {
    SideCount s;
    s.pawns = pos.kind_count[0 + colour];
    s.knights = pos.kind_count[2 + colour];
    s.bishops = pos.kind_count[4 + colour];
    s.rooks = pos.kind_count[6 + colour];
    s.queens = pos.kind_count[8 + colour];
    return s;
}

// Code of a one-man-each ending, White's man first.
int one_v_one_code(const SideCount& w, const SideCount& b) {
    if (w.queens == 1) {
        if (b.queens == 1) return REC_KQKQ;
        if (b.pawns == 1) return REC_KQKP;
        return REC_NONE;
    }
    if (w.rooks == 1) {
        if (b.rooks == 1) return REC_KRKR;
        if (b.pawns == 1) return REC_KRKP;
        return REC_NONE;
    }
    if (w.bishops == 1) {
        if (b.bishops == 1) return REC_KBKB;
        if (b.pawns == 1) return REC_KBKP;
        return REC_NONE;
    }
    if (w.knights == 1) {
        if (b.knights == 1) return REC_KNKN;
        if (b.pawns == 1) return REC_KNKP;
        return REC_NONE;
    }
    if (w.pawns == 1) {
        if (b.queens == 1) return REC_KPKQ;
        if (b.rooks == 1) return REC_KPKR;
        if (b.bishops == 1) return REC_KPKB;
        if (b.knights == 1) return REC_KPKN;
    }
    return REC_NONE;
}

int recognizer_code(const SideCount& w, const SideCount& b) {
    const int u = w.men(), v = b.men();
    if (u == 0) {
        if (v == 0) return REC_KK;
        if (v == 1) {
            if (b.pawns == 1) return REC_KKP;
            if (b.knights == 1) return REC_KKN;
            if (b.bishops == 1) return REC_KKB;
            return REC_NONE;
        }
        if (v == 2) {
            if (b.knights == 1 && b.pawns == 1) return REC_KKNP;
            if (b.bishops == 1 && b.pawns == 1) return REC_KKBP;
        }
        return REC_NONE;
    }
    if (u == 1) {
        if (v == 0) {
            if (w.pawns == 1) return REC_KPK;
            if (w.knights == 1) return REC_KNK;
            if (w.bishops == 1) return REC_KBK;
            return REC_NONE;
        }
        if (v == 1) return one_v_one_code(w, b);
        if (v == 2) {
            if (w.bishops == 1 && b.bishops == 1 && b.pawns == 1) return REC_KBKBP;
            if (w.rooks == 1 && b.rooks == 1 && b.pawns == 1) return REC_KRKRP;
        }
        return REC_NONE;
    }
    if (u == 2) {
        if (v == 0) {
            if (w.knights == 1 && w.pawns == 1) return REC_KNPK;
            if (w.bishops == 1 && w.pawns == 1) return REC_KBPK;
            return REC_NONE;
        }
        if (v == 1) {
            if (w.bishops == 1 && w.pawns == 1 && b.bishops == 1) return REC_KBPKB;
            if (w.rooks == 1 && w.pawns == 1 && b.rooks == 1) return REC_KRPKR;
        }
    }
    return REC_NONE;
}

// Scale of side a (0..16) against side b: how much of a's advantage counts.
int side_scale(const SideCount& a, const SideCount& b) {
    const int s = a.minors() + 2 * (a.rooks + 2 * a.queens);
    const int t = b.minors() + 2 * b.rooks + 4 * b.queens;
    const int j = a.rooks + 2 * a.queens;
    if (a.pawns == 0) {
        if (s == 1) return 0;
        if (s == 2 && a.knights == 2) return (t == 0 && b.pawns > 0) ? 1 : 0;
        if (s == 2 && a.bishops == 2 && t == 1 && b.knights == 1) return 8;
        if (s - t < 2) return j > 2 ? 16 : 2;
        return 16;
    }
    if (a.pawns == 1 && b.minors() > 0) {
        if (s == 1 || (s == 2 && a.knights == 2)) return 4;
        if (s <= t) return j > 2 ? 16 : 8;
        return 16;
    }
    if (a.pawns == 1 && b.rooks > 0) {
        if (s == 1 || (s == 2 && a.knights == 2)) return 4;
        if (s < t) return j > 2 ? 16 : 8;
        return 16;
    }
    return 16;
}

uint8_t side_flags_of(const SideCount& a, const SideCount& b) {
    uint8_t f = 0;
    if (a.knights == 0 && a.rooks == 0 && a.queens == 0 && a.pawns > 0) {
        f |= MAT_PAWNS_BISHOPS;
        if (a.bishops < 2 && b.men() > b.pawns) f |= MAT_ONE_BISHOP_VS_PIECES;
    }
    if (a.men() == 2 && a.knights == 1 && a.pawns == 1 && b.men() > b.pawns) f |= MAT_KNIGHT_PAWN_VS_PIECES;
    if (b.queens > 0 && b.knights + b.bishops + b.rooks + b.queens > 1) f |= MAT_ENEMY_QUEEN_ATTACK;
    return f;
}

// The hand-made corrections for unbalanced material, White minus Black.
void imbalance(const SideCount& w, const SideCount& b, int& op, int& eg) {
    const int W = params.material_imbalance_weight;
    auto u = [W](int x) { return x * W / 256; };
    const int P = w.pawns, N = w.knights, B = w.bishops, R = w.rooks, Q = w.queens;
    const int p = b.pawns, n = b.knights, bb = b.bishops, r = b.rooks, q = b.queens;
    const int M = N + B, m = n + bb;
    const int t = 2 * (M + R + Q + m + r + q) * W / 256;
    const int z = 2 * (P + p) * W / 256;
    int both = 0, opening_only = 0;

    // Each rule comes twice, for White and then for Black. Rook and bishop
    // against rook and knight, and the same doubled.
    if (R == 1 && B == 1 && N == 0 && r == 1 && bb == 0 && n == 1) both += u(10);
    if (R == 1 && B == 0 && N == 1 && r == 1 && bb == 1 && n == 0) both -= u(10);
    if (R == 2 && B == 2 && N == 0 && r == 2 && bb == 0 && n == 2) both += u(10);
    if (R == 2 && B == 0 && N == 2 && r == 2 && bb == 2 && n == 0) both -= u(10);
    // A minor piece against three or four pawns.
    if (M == m + 1 && P == p - 3) both += u(50) + t;
    if (m == M + 1 && p == P - 3) both -= u(50) + t;
    if (M == m + 1 && P == p - 4) both += u(25) + t;
    if (m == M + 1 && p == P - 4) both -= u(25) + t;
    // The exchange, with three minors against four.
    if (R == r + 1 && M == 3 && m == 4) both -= u(25);
    if (r == R + 1 && m == 3 && M == 4) both += u(25);
    // A rook and a pawn less against two minors; a bishop among them helps.
    if (R == r + 1 && M == m - 2 && P == p - 1) {
        both -= t;
        if (B == 1) both += u(20);
    }
    if (r == R + 1 && m == M - 2 && p == P - 1) {
        both += t;
        if (bb == 1) both -= u(20);
    }
    // Rook and knight against two bishops and a pawn.
    if (R == 1 && N == 1 && B == 0 && Q == 0 && r == 0 && n == 0 && bb == 2 && q == 0 && P == p - 1)
        both -= u(20);
    if (r == 1 && n == 1 && bb == 0 && q == 0 && R == 0 && N == 0 && B == 2 && Q == 0 && p == P - 1)
        both += u(20);
    // A queen against rook, minor and pawn, the minors there more knights
    // than bishops.
    if (Q == 1 && q == 0 && R == r - 1 && M == m - 1 && P == p - 1 && bb < n) both -= u(10);
    if (q == 1 && Q == 0 && r == R - 1 && m == M - 1 && p == P - 1 && B < N) both += u(10);
    // A queen against two rooks, by the minors left.
    if (Q == 1 && q == 0 && R == 0 && r == 2) {
        if (M + m == 0)
            both -= u(50);
        else if (M == 1 && m == 1)
            both -= u(25);
        else if (M > 1 && m > 1)
            both += u(25);
    }
    if (q == 1 && Q == 0 && r == 0 && R == 2) {
        if (M + m == 0)
            both += u(50);
        else if (M == 1 && m == 1)
            both += u(25);
        else if (M > 1 && m > 1)
            both -= u(25);
    }
    // A queen, or two rooks, against three minors: in the opening only.
    if (Q == 1 && q == 0 && M == m - 3) opening_only -= u(50);
    if (q == 1 && Q == 0 && m == M - 3) opening_only += u(50);
    if (R == 2 && r == 0 && M == m - 3) opening_only -= u(50);
    if (r == 2 && R == 0 && m == M - 3) opening_only += u(50);
    // A queen against rook and two minors, by the pawns.
    if (Q == 1 && q == 0 && R == r - 1 && M == m - 2) {
        if (P == p + 2)
            both += u(25);
        else if (P == p + 1)
            both -= u(75);
    }
    if (q == 1 && Q == 0 && r == R - 1 && m == M - 2) {
        if (p == P + 2)
            both -= u(25);
        else if (p == P + 1)
            both += u(75);
    }
    // A rook against knight and two pawns: better with few pawns left.
    if (R == r + 1 && N == n - 1 && P == p - 2) both += (P + p < 6) ? u(20) : -z;
    if (r == R + 1 && n == N - 1 && p == P - 2) both -= (P + p < 6) ? u(20) : -z;

    op += both + opening_only;
    eg += both;
}

}  // namespace

MaterialEntry material_compute(const Position& pos) {
    const SideCount w = side_count(pos, 0), b = side_count(pos, 1);
    MaterialEntry e;
    std::memset(&e, 0, sizeof e);

    // Step 1: recognised small endings.
    const int code = recognizer_code(w, b);
    e.recognizer = static_cast<uint8_t>(code);

    // Step 2: endings the search may call drawn without searching.
    const bool no_heavy = w.pawns + w.rooks + w.queens + b.pawns + b.rooks + b.queens == 0;
    if (no_heavy) {
        if (w.minors() + b.minors() < 2 || code == REC_KBKB) e.flags |= MAT_RECOGNIZABLE;
    } else if (code == REC_KPK || code == REC_KKP || code == REC_KBPK || code == REC_KKBP) {
        e.flags |= MAT_RECOGNIZABLE;
    }

    // Step 3: one bishop each and nothing else but pawns.
    if (w.bishops == 1 && b.bishops == 1 &&
        w.knights + b.knights + w.rooks + b.rooks + w.queens + b.queens == 0 && w.pawns - b.pawns > -3 &&
        w.pawns - b.pawns < 3)
        e.flags |= MAT_BISHOP_ENDING;

    // Step 4: how much an advantage is worth in endings that are hard to win.
    e.scale[0] = static_cast<uint8_t>(side_scale(w, b));
    e.scale[1] = static_cast<uint8_t>(side_scale(b, w));
    if (code == REC_KRKR || code == REC_KQKQ) e.scale[0] = e.scale[1] = 0;

    // Step 5: what each side's men tell the other terms.
    e.side_flags[0] = side_flags_of(w, b);
    e.side_flags[1] = side_flags_of(b, w);

    // Step 6: 268 rather than 256, so a board without pieces leans past the endgame.
    int x = 24 - w.minors() - b.minors() - 2 * (w.rooks + b.rooks) - 4 * (w.queens + b.queens);
    if (x < 0) x = 0;
    e.phase = static_cast<int16_t>(x * 268 / 24);

    // Step 7: balance.
    const int white_pieces = w.knights * params.knight_value_opening +
                             w.bishops * params.bishop_value_opening + w.rooks * params.rook_value_opening +
                             w.queens * params.queen_value_opening;
    const int black_pieces = b.knights * params.knight_value_opening +
                             b.bishops * params.bishop_value_opening + b.rooks * params.rook_value_opening +
                             b.queens * params.queen_value_opening;
    int op = w.pawns * params.pawn_value_opening + white_pieces - black_pieces -
             b.pawns * params.pawn_value_opening;
    int eg = (w.pawns - b.pawns) * params.pawn_value_endgame +
             (w.knights - b.knights) * params.knight_value_endgame +
             (w.bishops - b.bishops) * params.bishop_value_endgame +
             (w.rooks - b.rooks) * params.rook_value_endgame +
             (w.queens - b.queens) * params.queen_value_endgame;

    // Step 8: the side ahead in pieces but behind in pawns wants to trade.
    if (black_pieces < white_pieces && w.pawns < b.pawns) {
        op += params.opening_exchange_penalty;
        eg += params.endgame_exchange_penalty;
    } else if (white_pieces < black_pieces && b.pawns < w.pawns) {
        op -= params.opening_exchange_penalty;
        eg -= params.endgame_exchange_penalty;
    }

    // Step 9: bishop pair, worth less with many pawns.
    if (w.bishops == 2 && b.bishops < 2) {
        int extra = b.minors() == 0 ? 20 : 0;
        op += params.bishop_pair_value_opening + extra - 2 * (w.pawns + b.pawns);
        eg += params.bishop_pair_value_endgame + extra - 2 * (w.pawns + b.pawns);
    } else if (b.bishops == 2 && w.bishops < 2) {
        int extra = w.minors() == 0 ? 20 : 0;
        op -= params.bishop_pair_value_opening + extra - 2 * (w.pawns + b.pawns);
        eg -= params.bishop_pair_value_endgame + extra - 2 * (w.pawns + b.pawns);
    }

    // Step 10: corrections for unbalanced material.
    if (params.use_material_imbalance) imbalance(w, b, op, eg);

    // Step 11: weighted into the 16-bit fields.
    e.opening = weighted_score16(op, params.material_weight);
    e.endgame = weighted_score16(eg, params.material_weight);
    return e;
}

MaterialEntry material_probe(const Position& pos, int thread) {
    // The switch is taken from the table built at start-up, not from a later re-read.
    return material_tables[thread].probe(pos.material_key, [&] { return material_compute(pos); });
}
