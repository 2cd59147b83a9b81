// Move generators, attack queries and legality. Perft counts are the main
// oracle; the generators are also checked against each other and against
// making the move over whole trees of the perft positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/make_move.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "eval/evaluate.h"

namespace {

class Movegen : public ::testing::Test {
   protected:
    static void SetUpTestSuite() {
        init_board_tables();
        eval_init();
    }
};

Position& scratch() {
    static Position pos;  // too large for a comfortable stack frame
    return pos;
}

Position& set_fen(const std::string& fen) {
    Position& pos = scratch();
    EXPECT_EQ(set_position_from_fen(pos, fen.c_str()), nullptr) << fen;
    return pos;
}

// The oracle for the check generators: appends move when, made, it leaves
// the other king attacked; pos comes back unchanged.
void add_if_check(MoveList& list, Position& pos, Move move) {
    MoveUndo undo;
    make_move(pos, move, undo);
    if (list.count < MAX_MOVES && is_attacked(pos, pos.piece_list[pos.turn][0], pos.turn ^ 1))
        list.move[list.count++] = move;
    unmake_move(pos, move, undo);
}

std::string text(Move m) {
    char buffer[8];
    move_to_text(m, buffer, sizeof buffer);
    return buffer;
}

std::vector<std::string> texts(const MoveList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count; i++) out.push_back(text(list.move[i]));
    return out;
}

std::vector<Move> sorted(const MoveList& list) {
    std::vector<Move> v(list.move, list.move + list.count);
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<Move> sorted_unique(const MoveList& list) {
    std::vector<Move> v = sorted(list);
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// Moves from a text like "e1d2 e1e2"; the kinds come from the position.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

bool king_attacked_after(Position& pos, Move m) {
    MoveUndo undo;
    make_move(pos, m, undo);
    bool attacked = is_attacked(pos, pos.piece_list[pos.turn ^ 1][0], pos.turn);
    unmake_move(pos, m, undo);
    return attacked;
}

struct EpdLine {
    std::string fen;
    std::vector<uint64_t> counts;  // counts[d - 1] for depth d
};

std::vector<EpdLine> read_perft_file() {
    std::vector<EpdLine> lines;
    std::ifstream in(std::string(VORMASK_TEST_DATA) + "/perft.epd");
    for (std::string line; std::getline(in, line);) {
        size_t semi = line.find(';');
        if (line.empty() || line[0] == '#' || semi == std::string::npos) continue;
        EpdLine e;
        e.fen = line.substr(0, semi);
        while (!e.fen.empty() && e.fen.back() == ' ') e.fen.pop_back();
        for (size_t at = semi; at != std::string::npos; at = line.find(';', at + 1)) {
            int depth;
            unsigned long long n;
            if (std::sscanf(line.c_str() + at, ";D%d %llu", &depth, &n) == 2 &&
                depth == int(e.counts.size()) + 1)
                e.counts.push_back(n);
        }
        lines.push_back(e);
    }
    return lines;
}

// ------------------------------------------------------------------ perft

// Every line of the suite to the deepest depth whose count stays small; the
// full depths run through "vormask-tools perftsuite".
TEST_F(Movegen, PerftSuiteShallow) {
    std::vector<EpdLine> lines = read_perft_file();
    ASSERT_GE(lines.size(), 30u);
    for (const EpdLine& e : lines) {
        Position& pos = set_fen(e.fen);
        for (size_t d = 1; d <= e.counts.size() && (d == 1 || e.counts[d - 1] <= 120000); d++)
            EXPECT_EQ(perft(pos, int(d)), e.counts[d - 1]) << e.fen << " depth " << d;
    }
}

// ------------------------------------------- generators against each other

// Generation order by walking the mailbox: pieces in list order, each in
// its delta order and outward along a line, then the pawns in list order.
enum WalkedKind { WALK_ALL, WALK_CAPTURES, WALK_QUIET };

std::vector<Move> walked_moves(const Position& pos, WalkedKind kind) {
    std::vector<Move> moves;
    const int side = pos.turn, enemy = colour_bit(side ^ 1);
    auto add = [&](int from, int to) {
        const Move m = make_move_code(from, to);
        if (!(pos.square[from] & PAWN_BITS) || !back_rank[to]) {
            moves.push_back(m);
            return;
        }
        for (Move p : {PROMOTE_QUEEN, PROMOTE_KNIGHT, PROMOTE_ROOK, PROMOTE_BISHOP})
            moves.push_back(Move(m | p));
    };
    for (int i = 0; i < pos.piece_list_size[side]; i++) {
        const int from = pos.piece_list[side][i];
        const int code = pos.square[from];
        for (const int* d = delta_list[code]; *d; d++) {
            int to = from + *d;
            for (; pos.square[to] == EMPTY; to += *d) {
                if (kind != WALK_CAPTURES) add(from, to);
                if (!(code & (BISHOP | ROOK))) break;
            }
            if (kind != WALK_QUIET && (pos.square[to] & enemy)) add(from, to);
        }
    }
    for (int i = 0; i < pos.pawn_list_size[side]; i++) {
        const int from = pos.pawn_list[side][i];
        const int to = from + pawn_push[side];
        if (kind != WALK_QUIET) {
            if (pos.square[to - 1] & enemy) add(from, to - 1);
            if (pos.square[to + 1] & enemy) add(from, to + 1);
        }
        if (pos.square[to] != EMPTY || (kind == WALK_CAPTURES && !back_rank[to]) ||
            (kind == WALK_QUIET && back_rank[to]))
            continue;
        add(from, to);
        if (kind != WALK_CAPTURES && (row_of(from) ^ rank_flip[side]) == 5 &&
            pos.square[to + pawn_push[side]] == EMPTY)
            add(from, to + pawn_push[side]);
    }
    if (kind == WALK_ALL) {
        MoveList tail;
        tail.count = 0;
        if (pos.ep_square) gen_ep_captures(tail, pos, pos.ep_square);
        gen_castling(tail, pos);
        moves.insert(moves.end(), tail.move, tail.move + tail.count);
    }
    return moves;
}

// Pinned by walking: nothing between the man and its king, and beyond it
// an enemy slider that moves along that line.
bool walked_pinned(const Position& pos, int s, int colour) {
    const int king = pos.piece_list[colour][0];
    const int d = line_step[king - s];
    if (d == 0) return false;
    int t = s + d;
    while (pos.square[t] == EMPTY) t += d;
    if (t != king) return false;
    t = s - d;
    while (pos.square[t] == EMPTY) t -= d;
    return (pos.square[t] & colour_bit(colour ^ 1)) && (pos.square[t] & slider_bits_by_step[d]);
}

// The quiet checks in generation order, by walking: discovered checks by
// the men that shield the king from an own slider, then direct checks by
// the other pieces, then pawn pushes onto the two pawn-check squares.
std::vector<Move> walked_quiet_checks(const Position& pos) {
    std::vector<Move> moves;
    const int side = pos.turn, own = colour_bit(side), push = pawn_push[side];
    const int k = pos.piece_list[side ^ 1][0];
    auto first_man = [&](int s, int step) {
        for (s += step; pos.square[s] == EMPTY; s += step) {
        }
        return s;
    };
    std::vector<int> shields;
    for (int i = 1; i < pos.piece_list_size[side]; i++) {
        const int s = pos.piece_list[side][i], code = pos.square[s];
        if (!(code & (BISHOP | ROOK)) || !(code & attack_mask[k - s])) continue;
        const int t = first_man(s, line_step[k - s]);
        if ((pos.square[t] & own) && first_man(t, line_step[k - s]) == k) shields.push_back(t);
    }
    for (int c : shields) {
        const int code = pos.square[c], line = line_step[c - k];
        if (code & PAWN_BITS) {
            const int row = row_of(c) ^ rank_flip[side];
            if (row != 10 && pos.square[c + push] == EMPTY && line_step[c + push - k] != line) {
                moves.push_back(make_move_code(c, c + push));
                if (row == 5 && pos.square[c + 2 * push] == EMPTY)
                    moves.push_back(make_move_code(c, c + 2 * push));
            }
            continue;
        }
        for (const int* d = delta_list[code]; *d; d++)
            for (int t = c + *d; pos.square[t] == EMPTY; t += *d) {
                if ((code & (BISHOP | ROOK)) || line_step[t - k] != line)
                    moves.push_back(make_move_code(c, t));
                if (!(code & (BISHOP | ROOK))) break;
            }
    }
    for (int i = 1; i < pos.piece_list_size[side]; i++) {
        const int s = pos.piece_list[side][i], code = pos.square[s];
        if (std::find(shields.begin(), shields.end(), s) != shields.end()) continue;
        for (const int* d = delta_list[code]; *d; d++)
            for (int t = s + *d; pos.square[t] == EMPTY; t += *d) {
                if ((code & attack_mask[k - t]) && ((code & KNIGHT) || first_man(t, move_step[k - t]) == k))
                    moves.push_back(make_move_code(s, t));
                if (code & KNIGHT) break;
            }
    }
    for (int t : {k - push + 1, k - push - 1}) {
        if (pos.square[t] != EMPTY) continue;
        if (pos.square[t - push] == pawn_code[side])
            moves.push_back(make_move_code(t - push, t));
        else if (pos.square[t - push] == EMPTY && pos.square[t - 2 * push] == pawn_code[side] &&
                 (row_of(t - 2 * push) ^ rank_flip[side]) == 5)
            moves.push_back(make_move_code(t - 2 * push, t));
    }
    return moves;
}

std::vector<Move> in_order(const MoveList& list) {
    return std::vector<Move>(list.move, list.move + list.count);
}

// At every node of a small tree: the generators agree with each other, with
// is_legal and with making the move.
void check_node(Position& pos, const std::string& where) {
    CheckInfo checks;
    compute_check_info(checks, pos);
    int own = pos.turn;
    bool in_check = is_attacked(pos, pos.piece_list[own][0], own ^ 1);
    ASSERT_EQ(checks.checker_count > 0, in_check) << where;
    for (int c = WHITE; c <= BLACK; c++) {
        const uint64_t pinned = pinned_set(pos, c);
        for (int i = 0; i < 64; i++) {
            const int s = sq64_to_square[i];
            const bool man_of_c = (pos.square[s] & colour_bit(c)) != 0;
            if (man_of_c) {
                EXPECT_EQ(is_pinned(pos, s, c), walked_pinned(pos, s, c)) << where << " " << s;
            }
            EXPECT_EQ(((pinned >> i) & 1) != 0, man_of_c && walked_pinned(pos, s, c)) << where << " " << s;
        }
    }

    // Pseudo-legal moves without castling: the parts of gen_all_moves.
    MoveList parts;
    parts.count = 0;
    gen_captures(parts, pos);
    EXPECT_EQ(in_order(parts), walked_moves(pos, WALK_CAPTURES)) << where;
    gen_quiet_moves(parts, pos);
    if (pos.ep_square) gen_ep_captures(parts, pos, pos.ep_square);
    int castling_start = parts.count;
    if (!in_check) gen_castling(parts, pos);
    for (int i = castling_start; i < parts.count; i++) EXPECT_TRUE(is_castling(parts.move[i])) << where;

    // Legal by making the move.
    std::vector<Move> legal;
    for (int i = 0; i < parts.count; i++)
        if (!king_attacked_after(pos, parts.move[i])) legal.push_back(parts.move[i]);
    std::sort(legal.begin(), legal.end());

    MoveList list;
    gen_legal_moves(list, pos);
    EXPECT_EQ(sorted(list), legal) << where;
    EXPECT_EQ(is_mate(pos), in_check && legal.empty()) << where;

    if (!in_check) {
        MoveList all;
        gen_all_moves(all, pos);
        EXPECT_EQ(in_order(all), walked_moves(pos, WALK_ALL)) << where;
        EXPECT_EQ(sorted(all), sorted(parts)) << where;
        // The legal list is the full list filtered, in the same order.
        MoveList filtered = all;
        filter_legal(filtered, pos);
        EXPECT_EQ(in_order(list), in_order(filtered)) << where;
        const uint64_t pinned = pinned_set(pos, own);
        for (int i = 0; i < all.count; i++) {
            const bool playable = !king_attacked_after(pos, all.move[i]);
            EXPECT_EQ(is_legal(pos, all.move[i]), playable) << where << " " << text(all.move[i]);
            EXPECT_EQ(is_legal_given_pins(pos, all.move[i], pinned), playable)
                << where << " " << text(all.move[i]);
        }

        MoveList checks_list;
        checks_list.count = 0;
        gen_quiet_checks(checks_list, pos);
        EXPECT_EQ(in_order(checks_list), walked_quiet_checks(pos)) << where;
        MoveList quiet;
        quiet.count = 0;
        gen_quiet_moves(quiet, pos);
        EXPECT_EQ(in_order(quiet), walked_moves(pos, WALK_QUIET)) << where;
        MoveList giving;
        giving.count = 0;
        for (int i = 0; i < quiet.count; i++) add_if_check(giving, pos, quiet.move[i]);
        MoveList castling;
        castling.count = 0;
        gen_castling(castling, pos);
        for (int i = 0; i < castling.count; i++) {
            MoveList made;
            made.count = 0;
            add_if_check(made, pos, castling.move[i]);
            EXPECT_EQ(castling_gives_check(pos, castling.move[i]), made.count == 1)
                << where << " " << text(castling.move[i]);
        }
        for (int i = 0; i < checks_list.count; i++)
            EXPECT_TRUE(list_contains(quiet, checks_list.move[i]))
                << where << " " << text(checks_list.move[i]);
        // Compared among legal moves: an illegal king step next to the enemy
        // king "attacks" it without being a check.
        filter_legal(checks_list, pos);
        filter_legal(giving, pos);
        EXPECT_EQ(sorted_unique(checks_list), sorted_unique(giving))
            << where << ": " << ::testing::PrintToString(texts(checks_list)) << " vs "
            << ::testing::PrintToString(texts(giving));
    } else {
        // The pseudo-legal mode, filtered by is_legal, gives the legal mode.
        MoveList pseudo;
        gen_evasions(pseudo, pos, checks, 0, 0);
        const uint64_t pinned = pinned_set(pos, own);
        for (int i = 0; i < pseudo.count; i++)
            EXPECT_EQ(is_legal_given_pins(pos, pseudo.move[i], pinned), is_legal(pos, pseudo.move[i]))
                << where << " " << text(pseudo.move[i]);
        filter_legal(pseudo, pos);
        EXPECT_EQ(sorted(pseudo), legal) << where;
        MoveList first;
        EXPECT_EQ(gen_evasions(first, pos, checks, 1, 1), legal.empty() ? 0 : 1) << where;
    }
}

// where: the root FEN and the moves played from it.
void walk(Position& pos, int depth, const std::string& where) {
    check_node(pos, where);
    if (depth == 0 || ::testing::Test::HasFailure()) return;
    MoveList list;
    gen_legal_moves(list, pos);
    for (int i = 0; i < list.count; i++) {
        MoveUndo undo;
        make_move(pos, list.move[i], undo);
        walk(pos, depth - 1, where + " " + text(list.move[i]));
        unmake_move(pos, list.move[i], undo);
    }
}

TEST_F(Movegen, GeneratorsAgreeOverPerftTrees) {
    for (const EpdLine& e : read_perft_file()) {
        int depth = 1;
        while (depth < 3 && depth < int(e.counts.size()) && e.counts[depth] <= 3000) depth++;
        walk(set_fen(e.fen), depth, e.fen + " moves");
        if (HasFailure()) break;
    }
}

// ---------------------------------------------------------- order of moves

TEST_F(Movegen, StartPositionOrder) {
    Position& pos = set_fen(START_FEN);
    MoveList list;
    gen_all_moves(list, pos);
    EXPECT_EQ(texts(list), split("b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 "
                                 "f2f3 f2f4 g2g3 g2g4 h2h3 h2h4"));
}

TEST_F(Movegen, PromotionOrder) {
    // Queen, knight, rook, bishop; lower file, higher file, then the push.
    const auto expected = split("b7a8q b7a8n b7a8r b7a8b b7c8q b7c8n b7c8r b7c8b b7b8q b7b8n b7b8r b7b8b");
    Position& pos = set_fen("r1r4k/1P6/8/8/8/8/8/7K w - - 0 1");
    MoveList all;
    gen_all_moves(all, pos);
    std::vector<std::string> pawn_moves;
    for (const std::string& m : texts(all))
        if (m.compare(0, 2, "b7") == 0) pawn_moves.push_back(m);
    EXPECT_EQ(pawn_moves, expected);
    MoveList captures;
    captures.count = 0;
    gen_captures(captures, pos);
    EXPECT_EQ(texts(captures), expected);

    // Black: toward the lower file first too.
    Position& black = set_fen("7k/8/8/8/8/8/1p6/R1R4K b - - 0 1");
    captures.count = 0;
    gen_captures(captures, black);
    EXPECT_EQ(texts(captures),
              split("b2a1q b2a1n b2a1r b2a1b b2c1q b2c1n b2c1r b2c1b b2b1q b2b1n b2b1r b2b1b"));
    MoveList quiet;
    quiet.count = 0;
    gen_quiet_moves(quiet, black);
    for (int i = 0; i < quiet.count; i++) EXPECT_FALSE(is_promotion(quiet.move[i]));
}

TEST_F(Movegen, Castling) {
    struct Case {
        const char* fen;
        const char* castling;  // what gen_castling yields
        bool legal;            // is_legal of the first move yielded
        const char* checking;  // those of them that give check
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1 e1c1", true, ""},
        {"4k3/8/8/8/8/7b/8/4K2R w K - 0 1", "", false, ""},      // f1 attacked: not generated
        {"4k3/8/8/8/8/8/7b/4K2R w K - 0 1", "e1g1", false, ""},  // g1 attacked: generated, not legal
        {"4k3/8/8/8/8/8/6p1/4K2R w K - 0 1", "", false, ""},     // the g2 pawn attacks f1
        {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", "", false, ""},      // b1 must be empty
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true, ""},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", "", false, ""},  // no rights
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8g8 e8c8", true, ""},
        {"r3k2r/8/8/8/8/8/3R4/4K3 b kq - 0 1", "e8g8", true, ""},  // d8 attacked by the d2 rook
        // The rook checks from its new square, along a file or along the
        // rank the king has left.
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true, "e1g1"},
        {"5k2/5p2/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true, ""},
        {"8/8/8/8/8/8/8/R3K2k w Q - 0 1", "e1c1", true, "e1c1"},
        {"r3k3/8/8/8/8/8/8/3K4 b q - 0 1", "e8c8", true, "e8c8"},
    };
    for (const Case& c : cases) {
        Position& pos = set_fen(c.fen);
        MoveList list;
        list.count = 0;
        gen_castling(list, pos);
        EXPECT_EQ(texts(list), split(c.castling)) << c.fen;
        for (int i = 0; i < list.count; i++) EXPECT_TRUE(is_castling(list.move[i])) << c.fen;
        if (list.count > 0) {
            EXPECT_EQ(is_legal(pos, list.move[0]), c.legal) << c.fen;
        }
        MoveList checking, made;
        checking.count = made.count = 0;
        for (int i = 0; i < list.count; i++) {
            if (castling_gives_check(pos, list.move[i])) checking.move[checking.count++] = list.move[i];
            add_if_check(made, pos, list.move[i]);
        }
        EXPECT_EQ(texts(checking), split(c.checking)) << c.fen;
        EXPECT_EQ(texts(made), split(c.checking)) << c.fen;
    }
}

TEST_F(Movegen, QuietChecks) {
    struct Case {
        const char* fen;
        const char* checks;  // gen_quiet_checks, in order
    };
    const Case cases[] = {
        // The king shields the black king from the a1 rook: its steps off the rank.
        {"8/8/8/8/8/8/8/R3K2k w - - 0 1", "e1d2 e1e2 e1f2"},
        // Direct checks: rook to the file or rank of the king, knight jumps.
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8"},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", ""},
        {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4d6 e4f6"},
        // Pawn pushes toward the king, single and double.
        {"8/8/8/3k4/8/8/2P1P3/4K3 w - - 0 1", "e2e4 c2c4"},
        {"8/8/8/3k4/8/2P1P3/8/4K3 w - - 0 1", "e3e4 c3c4"},
        // A pawn on the file of a rook: neither push along the file uncovers it.
        {"4k3/8/8/8/8/8/4P3/4RK2 w - - 0 1", ""},
        // A pawn on a diagonal: the push uncovers the bishop's check.
        {"7k/8/8/8/8/8/1P6/B3K3 w - - 0 1", "b2b3 b2b4"},
    };
    for (const Case& c : cases) {
        Position& pos = set_fen(c.fen);
        MoveList list;
        list.count = 0;
        gen_quiet_checks(list, pos);
        EXPECT_EQ(texts(list), split(c.checks)) << c.fen;
    }
}

TEST_F(Movegen, Evasions) {
    struct Case {
        const char* fen;
        const char* pseudo;  // gen_evasions(.., 0, 0), in order
        const char* legal;   // gen_evasions(.., 1, 0), in order
    };
    const Case cases[] = {
        // Rook on the rank, not adjacent: no step away from it; the step toward it
        // is generated and then found attacked.
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1d1 e1d2 e1e2 e1f2", "e1d2 e1e2 e1f2"},
        // Double check by a rook and a knight: king moves only.
        {"k3r3/8/8/8/8/3n4/8/4K3 w - - 0 1", "e1d1 e1f1 e1d2 e1e2 e1f2", "e1d1 e1f1 e1d2"},
        // Blocks by a rook and by a bishop that is pinned, so left out in legal mode.
        {"k3r3/8/8/b7/8/2B5/6R1/4K3 w - - 0 1", "e1d1 e1f1 e1d2 e1e2 e1f2 g2e2 c3e5",
         "e1d1 e1f1 e1d2 e1f2 g2e2"},
        // The checking pawn taken by the king and en passant.
        {"8/8/8/5k2/3pP3/8/8/4K3 b - e3 0 1", "f5e4 f5f4 f5g4 f5e5 f5g5 f5e6 f5f6 f5g6 d4e3",
         "f5e4 f5f4 f5g4 f5e5 f5g5 f5e6 f5f6 f5g6 d4e3"},
        // Blocks by pawn pushes: single and double, nearest to the king first.
        {"4k3/8/8/8/r6K/2P5/1P6/8 w - - 0 1", "h4g3 h4h3 h4g4 h4g5 h4h5 c3c4 b2b4",
         "h4g3 h4h3 h4g5 h4h5 c3c4 b2b4"},
        // A block on the back rank comes as the four promotions.
        {"r6K/2P5/8/8/8/8/8/4k3 w - - 0 1", "h8g7 h8h7 h8g8 c7c8q c7c8n c7c8r c7c8b",
         "h8g7 h8h7 c7c8q c7c8n c7c8r c7c8b"},
        // En passant that blocks a bishop: after the capture of the checker,
        // before the other blocks; Black's mirror image too.
        {"1b6/8/8/2Pp4/2N4k/8/7K/1R6 w - d6 0 1", "h2g1 h2h1 h2g2 h2g3 h2h3 b1b8 c5d6 c4e5 c4d6",
         "h2g1 h2h1 h2g2 b1b8 c5d6 c4e5 c4d6"},
        {"1r6/7k/8/2n4K/2pP4/8/8/1B6 b - d3 0 1", "h7g6 h7h6 h7g7 h7g8 h7h8 b8b1 c4d3 c5e4 c5d3",
         "h7g7 h7g8 h7h8 b8b1 c4d3 c5e4 c5d3"},
        // En passant that would block the rook but uncovers the bishop on h1.
        {"8/8/2K4r/3pP3/8/8/8/k6b w - d6 0 1", "c6b5 c6c5 c6d5 c6d6 c6b7 c6c7 c6d7 e5d6 e5e6",
         "c6b5 c6c5 c6b7 c6c7 c6d7 e5e6"},
    };
    for (const Case& c : cases) {
        Position& pos = set_fen(c.fen);
        CheckInfo checks;
        compute_check_info(checks, pos);
        ASSERT_GT(checks.checker_count, 0) << c.fen;
        MoveList list;
        gen_evasions(list, pos, checks, 0, 0);
        EXPECT_EQ(texts(list), split(c.pseudo)) << c.fen;
        gen_evasions(list, pos, checks, 1, 0);
        EXPECT_EQ(texts(list), split(c.legal)) << c.fen;
    }
}

TEST_F(Movegen, MateAndStalemate) {
    struct Case {
        const char* fen;
        bool mate;
        int legal;
    };
    const Case cases[] = {
        {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", false, 0},  // stalemate is not mate
        {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", true, 0},
        {"k7/1Q6/8/8/8/8/8/7K b - - 0 1", false, 1},         // the king takes the queen
        {"6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1", true, 0},       // smothered
        {"1b4r1/8/8/2Pp4/7k/8/7K/r7 w - d6 0 1", false, 1},  // only en passant blocks the check
    };
    for (const Case& c : cases) {
        Position& pos = set_fen(c.fen);
        EXPECT_EQ(is_mate(pos), c.mate) << c.fen;
        MoveList list;
        gen_legal_moves(list, pos);
        EXPECT_EQ(list.count, c.legal) << c.fen;
    }
}

// Positions no game reaches: a FEN may set up more checkers than CheckInfo
// records, or more moves than a list holds.
TEST_F(Movegen, ImpossiblePositionsStaySafe) {
    // Two queens give check; the FEN reader refuses a third checker, so the
    // rook is put on the board afterwards. Only the queens are recorded, yet
    // the rook's line through the king still rules out the step to f1.
    Position& pos = set_fen("4k3/8/8/8/7q/8/3q4/4K3 w - - 0 1");
    MoveList list;
    gen_legal_moves(list, pos);
    EXPECT_EQ(texts(list), split("e1f1 e1d2"));
    pos.square[SQ_A1] = BLACK_ROOK;
    complete_position(pos);
    CheckInfo checks;
    compute_check_info(checks, pos);
    EXPECT_EQ(checks.checker_count, 2);
    gen_legal_moves(list, pos);
    EXPECT_EQ(texts(list), split("e1d2"));
    EXPECT_FALSE(is_mate(pos));

    // Twenty-four queens: 255 queen moves and a king move. Appending
    // generators stop short of the end of the list instead of overrunning it.
    Position& crowd = set_fen("knQ1QQ2/ppQ3QQ/QQ5Q/Q2Q3Q/Q6Q/Q6Q/1Q5Q/1QQQQQQK w - - 0 1");
    gen_all_moves(list, crowd);
    EXPECT_LE(list.count, MAX_MOVES);
    for (int start : {0, 100, MAX_MOVES - 40, MAX_MOVES - 3, MAX_MOVES}) {
        list.count = start;
        gen_captures(list, crowd);
        gen_quiet_moves(list, crowd);
        gen_quiet_checks(list, crowd);
        gen_castling(list, crowd);
        gen_ep_captures(list, crowd, SQ_E3);
        add_if_check(list, crowd, text_to_move("h1g2", crowd));
        EXPECT_LE(list.count, MAX_MOVES) << start;
        EXPECT_GE(list.count, start) << start;
    }
}

// ----------------------------------------------------- attacks and legality

TEST_F(Movegen, Legality) {
    struct Case {
        const char* fen;
        const char* move;
        bool legal;
    };
    const Case cases[] = {
        // A rook pinned on the file may move along it, not off it.
        {"k3r3/8/8/8/4R3/8/8/4K3 w - - 0 1", "e4e6", true},
        {"k3r3/8/8/8/4R3/8/8/4K3 w - - 0 1", "e4e2", true},
        {"k3r3/8/8/8/4R3/8/8/4K3 w - - 0 1", "e4e8", true},
        {"k3r3/8/8/8/4R3/8/8/4K3 w - - 0 1", "e4d4", false},
        // A pinned knight never moves.
        {"k3r3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4d6", false},
        {"k3r3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4c3", false},
        // Diagonal pin: a bishop slides along it, a pawn may take the pinner only.
        {"k7/8/8/8/7b/8/5B2/4K3 w - - 0 1", "f2g3", true},
        {"k7/8/8/8/7b/8/5B2/4K3 w - - 0 1", "f2e3", false},
        {"k7/8/8/8/8/6b1/5P2/4K3 w - - 0 1", "f2g3", true},
        {"k7/8/8/8/8/6b1/5P2/4K3 w - - 0 1", "f2f3", false},
        // En passant that opens the rank to the king; and the same without the rook.
        {"k7/8/8/KPp4r/8/8/8/8 w - c6 0 1", "b5c6", false},
        {"k7/8/8/KPp5/8/8/8/8 w - c6 0 1", "b5c6", true},
        // En passant that opens a diagonal through the taken pawn; one along the
        // pin line of the capturing pawn; one off it.
        {"b6k/8/8/3pP3/8/8/6K1/8 w - d6 0 1", "e5d6", false},
        {"1b5k/8/8/3pP3/8/8/7K/8 w - d6 0 1", "e5d6", true},
        {"1b5k/8/8/4Pp2/8/8/7K/8 w - f6 0 1", "e5f6", false},
        // The enemy king attacks the squares around it.
        {"8/8/8/3k4/8/3K4/8/8 w - - 0 1", "d3d4", false},
        {"8/8/8/3k4/8/3K4/8/8 w - - 0 1", "d3c2", true},
        // A protected man cannot be taken by the king.
        {"k7/8/8/8/8/2b5/3n4/4K3 w - - 0 1", "e1d2", false},
        {"k7/8/8/8/8/8/3n4/4K3 w - - 0 1", "e1d2", true},
    };
    for (const Case& c : cases) {
        Position& pos = set_fen(c.fen);
        Move m = text_to_move(c.move, pos);
        ASSERT_NE(m, MOVE_NONE) << c.fen << " " << c.move;
        MoveList all;
        gen_all_moves(all, pos);
        ASSERT_TRUE(list_contains(all, m)) << c.fen << " " << c.move;
        EXPECT_EQ(is_legal(pos, m), c.legal) << c.fen << " " << c.move;
    }
}

TEST_F(Movegen, AttacksAndPins) {
    struct Case {
        const char* fen;
        const char* square;
        int colour;
        bool attacked;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R1N4K w - - 0 1", "b1", WHITE, true},
        {"4k3/8/8/8/8/8/8/R1N4K w - - 0 1", "d1", WHITE, false},  // behind an own man
        {"4k3/8/8/8/8/8/8/R1n4K w - - 0 1", "d1", WHITE, false},  // behind an enemy man
        {"4k3/8/8/8/8/8/8/R1n4K w - - 0 1", "c1", WHITE, true},   // the man itself
        {"4k3/8/8/8/8/8/8/R6K w - - 0 1", "a2", BLACK, false},
        {"4k3/8/8/8/8/8/8/R6K w - - 0 1", "d7", BLACK, true},   // by the king
        {"4k3/8/8/8/8/8/3p4/7K w - - 0 1", "e1", BLACK, true},  // pawn: diagonal forward
        {"4k3/8/8/8/8/8/3p4/7K w - - 0 1", "d1", BLACK, false},
        {"4k3/8/8/8/8/8/3P4/7K w - - 0 1", "c3", WHITE, true},
        {"4k3/8/8/8/8/8/3P4/7K w - - 0 1", "d3", WHITE, false},
        {"4k3/8/8/8/8/8/8/7K w - - 0 1", "h8", WHITE, false},
        {"Q7/8/8/8/8/8/8/4k2K w - - 0 1", "h1", WHITE, true},  // the long diagonal
    };
    for (const Case& c : cases) {
        Position& pos = set_fen(c.fen);
        EXPECT_EQ(is_attacked(pos, square_from_text(c.square), c.colour), c.attacked)
            << c.fen << " " << c.square;
    }

    struct PinCase {
        const char* fen;
        const char* square;
        bool pinned;
    };
    const PinCase pins[] = {
        {"k3r3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4", true},
        {"k3r3/8/8/8/4N3/4P3/8/4K3 w - - 0 1", "e4", false},  // a second man on the line
        {"k3b3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4", false},    // a bishop does not slide on a file
        {"k3q3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4", true},
        {"k7/8/8/8/7b/8/5B2/4K3 w - - 0 1", "f2", true},
        {"k7/8/8/8/7r/8/5B2/4K3 w - - 0 1", "f2", false},
        {"4R3/8/8/8/4N3/8/8/k3K3 w - - 0 1", "e4", false},  // own rook behind
    };
    for (const PinCase& c : pins) {
        Position& pos = set_fen(c.fen);
        EXPECT_EQ(is_pinned(pos, square_from_text(c.square), pos.turn), c.pinned) << c.fen;
    }
}

TEST_F(Movegen, CheckInfoOrderAndDirections) {
    struct Case {
        const char* fen;
        int count;
        const char* squares;
        int direction[2];
    };
    const Case cases[] = {
        {"k3r3/8/8/8/8/3n4/8/4K3 w - - 0 1", 2, "e8 d3", {16, 0}},  // rook first, then knight
        {"k7/8/8/8/8/8/8/r3K3 w - - 0 1", 1, "a1", {-1, 0}},
        {"k7/8/8/8/8/8/8/b3K3 w - - 0 1", 0, "", {0, 0}},
        {"k7/8/8/8/8/8/3p4/4K3 w - - 0 1", 1, "d2", {0, 0}},
        {"k7/8/8/8/8/8/7q/4K3 w - - 0 1", 0, "", {0, 0}},
        {"k7/8/8/8/7q/8/8/4K3 w - - 0 1", 1, "h4", {17, 0}},
        {"4k3/8/8/8/8/8/8/4K2R b - - 0 1", 0, "", {0, 0}},
        {"4k3/8/8/1B6/8/8/8/4K3 b - - 0 1", 1, "b5", {-17, 0}},
    };
    for (const Case& c : cases) {
        Position& pos = set_fen(c.fen);
        CheckInfo info;
        compute_check_info(info, pos);
        ASSERT_EQ(info.checker_count, c.count) << c.fen;
        std::vector<std::string> squares = split(c.squares);
        for (int i = 0; i < c.count; i++) {
            EXPECT_EQ(info.checker_square[i], square_from_text(squares[i].c_str())) << c.fen;
            EXPECT_EQ(info.checker_direction[i], c.direction[i]) << c.fen;
        }
        EXPECT_EQ(info.checker_square[c.count], 0) << c.fen;
        EXPECT_EQ(info.checker_direction[c.count], 0) << c.fen;
    }
}

TEST_F(Movegen, ListHelpers) {
    Position& pos = set_fen(START_FEN);
    MoveList list;
    gen_all_moves(list, pos);
    for (int i = 0; i < list.count; i++) list.value[i] = int16_t(i);
    Move e2e4 = text_to_move("e2e4", pos);
    EXPECT_EQ(list_contains(list, e2e4), 1);
    EXPECT_EQ(list_contains(list, Move(e2e4 | PROMOTE_QUEEN)), 0);  // all 16 bits count
    EXPECT_EQ(list_contains(list, text_to_move("e2e5", pos)), 0);

    // filter_legal keeps the values with their moves.
    Position& pinned = set_fen("k3r3/8/8/8/4R3/8/8/4K3 w - - 0 1");
    gen_all_moves(list, pinned);
    for (int i = 0; i < list.count; i++) list.value[i] = int16_t(list.move[i] & 0x7FFF);
    filter_legal(list, pinned);
    for (int i = 0; i < list.count; i++) {
        EXPECT_EQ(list.value[i], int16_t(list.move[i] & 0x7FFF));
        EXPECT_TRUE(is_legal(pinned, list.move[i]));
    }
    EXPECT_EQ(list.count, 5 + 6);  // five king moves, the rook along the e-file
}

}  // namespace
