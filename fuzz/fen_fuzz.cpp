// The FEN reader and the "position" command on arbitrary text. Whatever the
// text, the position read is complete and inside its tables; when it is
// accepted, the engine's legal moves equal the tests' reference generator's
// and every one of them makes and unmakes back to the same record.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "board/movegen.h"
#include "board_test_support.h"
#include "fuzz_common.h"
#include "shell/position_command.h"

namespace {

void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, text.c_str());
    std::abort();
}

bool same_record(const Position& a, const Position& b) {
    return a.history_size == b.history_size && std::memcmp(&a, &b, offsetof(Position, key_history)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_private_directory();
    fuzz_silence_stdout();  // the refusal lines
    init_board_for_tests();
    set_position_from_fen(game_position, START_FEN);  // as start-up does
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1000) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));

    static Position pos;
    const char* fault = set_position_from_fen(pos, text.c_str());
    for (int s = 0; s < 256; s++)
        if (!is_on_board(s) && pos.square[s] != EDGE) fail("edge square overwritten", text);
    if (!position_is_ok(pos)) fail("incomplete position", text);

    if (!fault) {
        MoveList list;
        gen_legal_moves(list, pos);
        std::multiset<Move> engine(list.move, list.move + list.count);
        std::vector<Move> reference = reference_legal_moves(pos);
        if (engine != std::multiset<Move>(reference.begin(), reference.end()))
            fail("legal moves differ from the reference", text);
        static Position before;
        for (int i = 0; i < list.count; i++) {
            before = pos;
            MoveUndo undo;
            make_move(pos, list.move[i], undo);
            if (!position_is_ok(pos)) fail("make leaves the position inconsistent", text);
            unmake_move(pos, list.move[i], undo);
            if (!same_record(before, pos)) fail("unmake differs", text);
        }
    }

    // The command keeps a playable game position whatever the line.
    handle_position(("position fen " + text).c_str());
    if (!position_is_ok(game_position)) fail("position command leaves an inconsistent game position", text);
    return 0;
}
