#include "eval/evaluate.h"

#include <cstdint>
#include <cstring>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/geometry.h"
#include "board/move.h"
#include "board/position.h"
#include "board/see.h"
#include "eval/endgame.h"
#include "eval/king_safety.h"
#include "eval/params.h"
#include "eval/pieces.h"
#include "eval/pst.h"

namespace {

constexpr int TEMPO_OPENING = 20, TEMPO_ENDGAME = 10;

inline int dist(int a, int b) { return distance[a - b]; }

inline int blend(int op, int eg, int phase) { return (op * (256 - phase) + eg * phase) / 256; }

// Adds a term's change of (op, eg) to the trace, when there is one.
struct Recorder {
    EvalTrace* trace;
    int last_op, last_eg;
    void mark(int term, int op, int eg) {
        if (trace) {
            trace->opening[term] += op - last_op;
            trace->endgame[term] += eg - last_eg;
        }
        last_op = op;
        last_eg = eg;
    }
};

bool is_unstoppable(const Position& pos, int c, int s, int t, int r) {
    const int enemy = c ^ 1;
    const int file = s & 15;
    const int q = (c == 0 ? 11 : 4) * 16 + file;
    const int enemy_king = pos.piece_list[enemy][0];
    const int own_king = pos.piece_list[c][0];

    // Rule of the square, when no own piece stands in the pawn's way.
    bool path_free = true;
    for (int i = 0; i < pos.piece_list_size[c]; i++) {
        const int x = pos.piece_list[c][i];
        if ((x & 15) == file && (c == 0 ? x > s : x < s)) path_free = false;
    }
    if (path_free) {
        const int from = r == 5 ? t : s;
        const int d = dist(from, q) + (pos.turn == enemy ? 1 : 0);
        if (d < dist(q, enemy_king)) return true;
    }
    // Escort: the own king covers the path, unless it blocks a rook pawn.
    if (dist(own_king, q) <= 1 && dist(own_king, s) <= 1) {
        const bool rook_file = file == 4 || file == 11;
        if (!((own_king & 15) == file && rook_file)) return true;
    }
    return false;
}

// Whether no man of enemy reaches the empty square t once the pawn on s has
// left for it. Then no exchange follows the push, so it keeps its pawn: most
// pushes are answered so, without the exchange evaluator.
bool push_unopposed(const Position& pos, int enemy, int s, int t) {
    const Bitboard occupied = (pos.colour_set[WHITE] | pos.colour_set[BLACK]) & ~square_bit(s);
    return !attacked_with(pos, square_to_sq64[t], enemy, occupied, pos.kind_set[KIND_WHITE_PAWN + enemy]);
}

// What one evaluation found, for the evaluation cache: everything the
// result depends on besides the window.
struct EvalOutcome {
    bool drawn;          // both scales 0
    bool lazy_possible;  // enough pieces for the lazy cut-off
    int lazy_value;      // side to move's view, before the cut-off test
    bool complete;       // value holds the full evaluation
    int value;
};

// TRACED is a template argument so that the search's evaluation carries no
// test of the trace at every step.
template <bool TRACED>
int evaluate_impl(const Position& pos, int alpha, int beta, int thread, EvalTrace* trace_to_fill,
                  EvalOutcome* outcome) {
    EvalTrace* const trace = TRACED ? trace_to_fill : nullptr;
    Recorder rec{trace, 0, 0};
    if constexpr (TRACED) std::memset(trace_to_fill, 0, sizeof *trace_to_fill);

    // Step 1: material and the incremental piece-square sums.
    const MaterialEntry m = material_probe(pos, thread);
    int op = m.opening, eg = m.endgame;
    rec.mark(TERM_MATERIAL, op, eg);
    op += pos.pst_opening;
    eg += pos.pst_endgame;
    rec.mark(TERM_PIECE_SQUARE, op, eg);
    int scale[2] = {m.scale[0], m.scale[1]};
    const int phase = m.phase;
    if (trace) trace->phase = phase;

    // Step 2: pawn structure.
    const PawnEntry p = pawn_probe(pos, thread);
    op += p.opening;
    eg += p.endgame;
    rec.mark(TERM_PAWNS, op, eg);

    // Step 3: the rules can only lower a scale.
    apply_draw_rules(pos, m, p, scale);
    for (int c = 0; c < 2; c++)
        if (scale[c] > m.scale[c]) scale[c] = m.scale[c];
    if (trace) {
        trace->scale[0] = scale[0];
        trace->scale[1] = scale[1];
    }
    if (scale[0] == 0 && scale[1] == 0) {
        if (trace) trace->drawn = true;
        if (outcome) outcome->drawn = true;
        return 0;
    }

    // Step 4: the side to move gains a tempo.
    if (pos.turn == 0) {
        op += TEMPO_OPENING;
        eg += TEMPO_ENDGAME;
    } else {
        op -= TEMPO_OPENING;
        eg -= TEMPO_ENDGAME;
    }
    rec.mark(TERM_TEMPO, op, eg);

    // Step 5: fixed patterns (trapped and blocked pieces).
    eval_patterns(pos, op, eg);
    rec.mark(TERM_PATTERNS, op, eg);

    // Step 6: passed pawns.
    int po[2], pe[2];
    eval_passers(pos, p, po, pe);
    op += (po[0] - po[1]) * params.passed_pawn_weight / 256;
    eg += (pe[0] - pe[1]) * params.passed_pawn_weight / 256;
    rec.mark(TERM_PASSERS, op, eg);

    // Step 7: far outside the window the rest cannot bring it back.
    const bool lazy_possible = pos.piece_list_size[0] > 3 && pos.piece_list_size[1] > 3;
    if (outcome && lazy_possible) {
        // Kept whatever the switch says, so that the cache follows the switch.
        outcome->lazy_possible = true;
        outcome->lazy_value = blend(op, eg, phase) * (pos.turn == 1 ? -1 : 1);
    }
    if (params.use_lazy_eval && lazy_possible) {
        int v = blend(op, eg, phase);
        if (pos.turn == 1) v = -v;
        if (v - params.lazy_eval_margin >= beta || alpha >= v + params.lazy_eval_margin) {
            if (trace) {
                trace->lazy = true;
                trace->blended = pos.turn == 0 ? v : -v;
                trace->value = v;
            }
            return v;
        }
    }

    // Step 8: piece activity and king safety.
    KingAttackers attackers;
    eval_pieces(pos, m, p, op, eg, &attackers);
    rec.mark(TERM_PIECES, op, eg);
    eval_king(pos, m, op, eg, trace ? -1 : thread, attackers);  // a trace is fresh
    rec.mark(TERM_KING, op, eg);

    // Step 9: the two phases blended.
    int v = blend(op, eg, phase);
    if (trace) trace->blended = v;

    // Step 10: bishops of opposite colours.
    // The piece-count test guards against an entry from a colliding slot.
    if ((m.flags & MAT_BISHOP_ENDING) && pos.piece_list_size[0] == 2 && pos.piece_list_size[1] == 2) {
        const int wb = pos.piece_list[0][1], bb = pos.piece_list[1][1];
        const int wc = (((wb & 15) - 4) ^ ((wb >> 4) - 4)) & 1;
        const int bc = (((bb & 15) - 4) ^ ((bb >> 4) - 4)) & 1;
        if (wc != bc)
            for (int c = 0; c < 2; c++)
                if (scale[c] == 16) scale[c] = 8;
    }
    if (trace) {
        trace->scale[0] = scale[0];
        trace->scale[1] = scale[1];
    }

    // Step 11: the scale of the side ahead.
    if (v > 0)
        v = v * scale[0] / 16;
    else if (v < 0)
        v = v * scale[1] / 16;

    // Step 12: never a mate score, and the side to move's view.
    if (v > EVAL_BOUND) v = EVAL_BOUND;
    if (v < -EVAL_BOUND) v = -EVAL_BOUND;
    v = pos.turn == 0 ? v : -v;
    if (trace) trace->value = v;
    if (outcome) {
        outcome->complete = true;
        outcome->value = v;
    }
    return v;
}

// The evaluation cache: per thread, by the position key. An entry holds
// what the evaluation depends on apart from the window, so a hit returns
// exactly what evaluating afresh would.
struct EvalCacheEntry {
    uint64_t key;
    int32_t lazy_value;  // not yet bounded, so it needs the full width
    int16_t value;       // within EVAL_BOUND
    uint8_t flags;       // EVAL_CACHE_* bits; 0 in an unused slot
};
static_assert(sizeof(EvalCacheEntry) == 16, "an entry is 16 bytes");

constexpr uint8_t EVAL_CACHE_USED = 1, EVAL_CACHE_DRAWN = 2, EVAL_CACHE_LAZY = 4, EVAL_CACHE_COMPLETE = 8;
constexpr uint32_t EVAL_CACHE_SIZE = 32768;

// A cache whose allocation failed leaves its thread evaluating afresh.
HashCache<EvalCacheEntry> eval_caches[EVAL_THREADS];

// Evaluates afresh and keeps the outcome in slot.
int evaluate_and_store(const Position& pos, int alpha, int beta, int thread, EvalCacheEntry& slot) {
    EvalOutcome outcome{false, false, 0, false, 0};
    const int v = evaluate_impl<false>(pos, alpha, beta, thread, nullptr, &outcome);
    slot.key = pos.key;
    slot.flags =
        uint8_t(EVAL_CACHE_USED | (outcome.drawn ? EVAL_CACHE_DRAWN : 0) |
                (outcome.lazy_possible ? EVAL_CACHE_LAZY : 0) | (outcome.complete ? EVAL_CACHE_COMPLETE : 0));
    slot.lazy_value = outcome.lazy_value;
    slot.value = int16_t(outcome.value);
    return v;
}

}  // namespace

void eval_passers(const Position& pos, const PawnEntry& pawns, int po[2], int pe[2]) {
    for (int c = 0; c < 2; c++) {
        po[c] = pe[c] = 0;
        if (pawns.passed_files[c] == 0) continue;  // the common case
        const int enemy = c ^ 1;
        const int flip = c == 0 ? 0 : 15;
        const int forward = c == 0 ? 16 : -16;
        const int own_king = pos.piece_list[c][0];
        const int enemy_king = pos.piece_list[enemy][0];
        const bool bare_enemy = pos.piece_list_size[enemy] == 1;

        for (int files = pawns.passed_files[c]; files != 0; files &= files - 1) {
            const int file = __builtin_ctz(unsigned(files)) + 4;
            // A colliding cache entry can name a file without a pawn of c.
            if (pos.pawn_file[c][file] == 0) continue;

            // Step 1: the most advanced pawn of the file.
            const int r = highest_row[pos.pawn_file[c][file]];
            const int s = ((r ^ flip) << 4) + file;
            const int t = s + forward;
            const int w = pawn_rank_weight[r];

            // Step 2: the opening bonus grows with the rank.
            po[c] +=
                params.passed_pawn_bonus_opening_min +
                ((params.passed_pawn_bonus_opening_max - params.passed_pawn_bonus_opening_min) * w + 128) /
                    256;

            // A pawn already on the last rank (only from a set-up position)
            // has weight 0, so nothing below could count.
            if (r >= 11) {
                pe[c] += params.passed_pawn_bonus_endgame_min;
                continue;
            }

            // Steps 3 to 5: unstoppable against a bare king, else a free and
            // safe square ahead.
            int bonus = params.passed_pawn_bonus_endgame_max - params.passed_pawn_bonus_endgame_min;
            if (bare_enemy && is_unstoppable(pos, c, s, t, r)) {
                bonus += params.unstoppable_passed_pawn_bonus;
            } else if (pos.square[t] == 0) {
                const Move push = make_move_code(s, t);
                if (push_unopposed(pos, enemy, s, t) || see_at_least(push, pos, 0))
                    bonus += params.passed_pawn_bonus;
            }

            // Step 6: the kings' distances to the square ahead.
            bonus -= dist(t, own_king) * params.attacker_distance;
            bonus += dist(t, enemy_king) * params.defender_distance;

            // Step 7: the endgame bonus, weighted by the rank.
            pe[c] += params.passed_pawn_bonus_endgame_min;
            if (bonus > 0) pe[c] += (bonus * w + 128) / 256;
        }
    }
}

int evaluate(const Position& pos, int alpha, int beta, int thread) {
    const HashCache<EvalCacheEntry>& cache = eval_caches[thread];
    if (!cache.entries) return evaluate_impl<false>(pos, alpha, beta, thread, nullptr, nullptr);
    EvalCacheEntry& slot = cache.slot(pos.key);
    if (slot.key != pos.key || !(slot.flags & EVAL_CACHE_USED))
        return evaluate_and_store(pos, alpha, beta, thread, slot);
    if (slot.flags & EVAL_CACHE_DRAWN) return 0;
    if (params.use_lazy_eval && (slot.flags & EVAL_CACHE_LAZY)) {
        const int v = slot.lazy_value;
        if (v - params.lazy_eval_margin >= beta || alpha >= v + params.lazy_eval_margin) return v;
    }
    if (slot.flags & EVAL_CACHE_COMPLETE) return slot.value;
    // Only the lazy value was known and this window needs the full one.
    return evaluate_and_store(pos, alpha, beta, thread, slot);
}

int evaluate_traced(const Position& pos, int alpha, int beta, int thread, EvalTrace& trace) {
    return evaluate_impl<true>(pos, alpha, beta, thread, &trace, nullptr);
}

void eval_cache_clear() {
    for (HashCache<EvalCacheEntry>& cache : eval_caches) cache.clear();
    for (ShelterTable& table : shelter_tables) table.clear();
}

void eval_init() {
    pst_init();
    // A failed allocation leaves that thread computing every entry afresh.
    const uint32_t pawn_slots = params.use_pawn_table ? eval_table_slots(params.pawn_table_size) : 0;
    const uint32_t material_slots =
        params.use_material_table ? eval_table_slots(params.material_table_size) : 0;
    for (int t = 0; t < EVAL_THREADS; t++) {
        pawn_tables[t].resize(pawn_slots);
        material_tables[t].resize(material_slots);
        eval_caches[t].resize(EVAL_CACHE_SIZE);
        shelter_tables[t].resize(SHELTER_TABLE_SIZE);
    }
}

void eval_params_changed() {
    pst_init();
    for (int t = 0; t < EVAL_THREADS; t++) {
        pawn_tables[t].clear();
        material_tables[t].clear();
    }
    eval_cache_clear();
}
