// Start-up in its fixed order, then the command loop for ever. Each step that
// belongs to another subsystem is called in its place; the order matters
// (the option table before anything reads an option, unbuffered streams
// before the first message that is not a protocol line, and so on).

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "eval/evaluate.h"
#include "params/reader.h"
#include "shell/console.h"
#include "shell/options.h"
#include "shell/uci.h"

namespace {

char parameter_file_name[64];

void build_parameter_file_name() {
    // The lower-case program name with ".cfg".
    std::snprintf(parameter_file_name, sizeof parameter_file_name, "%s.cfg", "vormask");
}

}  // namespace

int main() {
    // 1. Banner (print_line adds one more newline).
    print_line("\nVormask 1.0\n\nby Ivo Larrend\nbased on Quendle and Brask\nSat Jul 04 21:14:14 2009\n");

    // 2. Parameter file name.
    build_parameter_file_name();

    // 3. Board tables: distances, then attacks, directions and king-approach
    //    lists; then the castling key and castling mask tables (board).

    // 4. Random generator for the book choice and the random parameter file.
    std::srand(unsigned(std::time(nullptr)));

    // 5. Option defaults, before anything reads an option.
    init_options();

    // 6. Piece-kind and square-conversion tables (board).

    // 7. Unbuffered standard streams: each line leaves at once, and no typed
    //    byte hides in a buffer that the input test cannot see.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    // 8. Piece value table (board); mark the book as not open (book).

    // 9. Open the book when "OwnBook" is on (book).

    // 10. Load the bitbase library when "Bitbases" is on (bitbase).

    // 11. Transposition table record and its allocation, "hash: %d MB" (search).

    // 12. Search thread count: min("Max Threads", processors, 16) (search).

    // 13. The parameter file, with its found / not-found messages.
    load_parameter_file(parameter_file_name);

    // 14. Per-thread pawn and material tables, piece-square and other
    //     evaluation tables from the parameters just read (eval).
    eval_caches_init();

    // 15. Clear quit_requested; create the display lock (search).
    quit_requested = false;

    // 16. Worker threads 1 .. N-1, asleep (search).

    // 17. Command state and search state reset (search resets its part).
    searching = false;
    hold_bestmove = false;
    bestmove_owed = false;

    // 18. game_position from the start position (board).

    // 19. The command loop; it ends the process itself.
    for (;;) process_command();
}
