// The FEN reader on arbitrary text. Whatever the text, the position it
// leaves must be complete (every redundant field equal to a fresh
// recomputation). When the reader calls it playable, every legal move (by
// an independent reference generator) is made and unmade: each position
// reached must be complete too, and unmaking must restore the original;
// and the engine's own legal move generator must give the same moves.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/movegen.h"
#include "board_test_support.h"
#include "fuzz_common.h"

namespace {

bool same_position(const Position& a, const Position& b) {
    return std::memcmp(a.square, b.square, sizeof a.square) == 0 && a.turn == b.turn &&
           a.castle_flags == b.castle_flags && a.ep_square == b.ep_square && a.ply_clock == b.ply_clock &&
           a.key == b.key && a.pawn_key == b.pawn_key && a.material_key == b.material_key &&
           a.pst_opening == b.pst_opening && a.pst_endgame == b.pst_endgame &&
           a.history_size == b.history_size && a.man_count == b.man_count;
}

[[noreturn]] void fail(const char* what, const std::string& fen, Move move = 0) {
    std::fprintf(stderr, "%s: fen \"%s\" move %s\n", what, fen.c_str(), move ? move_text(move).c_str() : "-");
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    init_board_for_tests();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 512) return 0;  // a FEN is short; longer texts add nothing
    std::string fen(reinterpret_cast<const char*>(data), size);
    static Position pos;
    const char* fault = set_position_from_fen(pos, fen.c_str());
    if (!position_is_ok(pos)) fail("incomplete position", fen);
    if (fault) return 0;
    if (pos.key != compute_key(pos)) fail("key", fen);

    if (reference_attacked(pos, pos.piece_list[pos.turn ^ 1][0], pos.turn)) fail("side not to move in check", fen);

    // The engine's legal moves are the reference generator's, in any order.
    std::vector<Move> reference = reference_legal_moves(pos);
    static MoveList list;
    gen_legal_moves(list, pos);
    std::vector<Move> generated(list.move, list.move + list.count);
    std::sort(reference.begin(), reference.end());
    std::sort(generated.begin(), generated.end());
    if (generated != reference) fail("legal moves differ from the reference", fen);

    static Position before;
    before = pos;
    for (Move move : reference) {
        MoveUndo undo;
        make_move(pos, move, undo);
        if (!position_is_ok(pos)) fail("incomplete after make", fen, move);
        if (pos.key != compute_key(pos) || pos.pawn_key != compute_pawn_key(pos) ||
            pos.material_key != compute_material_key(pos))
            fail("keys after make", fen, move);
        unmake_move(pos, move, undo);
        if (!same_position(pos, before) || !position_is_ok(pos)) fail("unmake", fen, move);
    }
    return 0;
}
