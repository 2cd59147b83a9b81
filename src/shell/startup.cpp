// Each step that belongs to another subsystem is called in its place; the
// order matters (the option table before anything reads an option,
// unbuffered streams before the first message that is not a protocol line,
// and so on).

#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bitbase/bitbase.h"
#include "board/position.h"
#include "book/book.h"
#include "eval/evaluate.h"
#include "params/reader.h"
#include "platform/console.h"
#include "search/driver.h"
#include "search/threads.h"
#include "search/trans.h"
#include "shell/go.h"
#include "shell/options.h"
#include "shell/position_command.h"
#include "shell/uci.h"

namespace {

char parameter_file_name[64];

void build_parameter_file_name() {
    // The lower-case program name with ".cfg".
    std::snprintf(parameter_file_name, sizeof parameter_file_name, "%s.cfg", "vormask");
}

}  // namespace

void start_engine(void (*adjust_options)()) {
    // 1. Banner (print_line adds one more newline).
    print_line("\nVormask 1.0\n\nby Ivo Larrend\nbased on Quendle and Brask\nSat Jul 04 21:14:14 2009\n");

    // 2. Parameter file name.
    build_parameter_file_name();

    // 3. Board tables: distances, then attacks, directions and king-approach
    //    lists; then the castling key and castling mask tables. The piece
    //    kind, square conversion and piece value tables of steps 6 and 8 are
    //    built here too: nothing before step 13 reads them.
    init_board_tables();

    // 4. Random generator for the book choice and the random parameter file.
    std::srand(unsigned(std::time(nullptr)));

    // 5. Option defaults, before anything reads an option, and the go
    //    handler's copies of them.
    init_options();
    if (adjust_options) adjust_options();
    init_go_settings();

    // 6. Piece-kind and square-conversion tables: built at step 3.

    // 7. Unbuffered standard streams: each line leaves at once, and no typed
    //    byte hides in a buffer that the input test cannot see.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    // 8. Piece value table: built at step 3. Mark the book as not open.
    book_init();

    // 9. Open the book when "OwnBook" is on.
    book_open(option_bool(OPTION_OWN_BOOK), option_text(OPTION_BOOK_PATH));

    // 10. Load the bitbase library when "Bitbases" is on (the switch is
    //     remembered for later setoptions).
    bitbases_init(option_bool(OPTION_BITBASES), option_text(OPTION_BITBASE_PATH),
                  option_int(OPTION_BITBASE_CACHE));

    // 11. Transposition table record and its allocation, "hash: %d MB".
    trans_resize(requested_hash_megabytes());

    // 12. Search thread count: min("Max Threads", processors, 16).
    set_thread_count(option_int(OPTION_MAX_THREADS));

    // 13. The parameter file, with its found / not-found messages: the one in
    //     the working folder, else the one beside the program.
    load_start_parameter_file(parameter_file_name);

    // 14. Per-thread pawn and material tables, piece-square and other
    //     evaluation tables from the parameters just read.
    eval_init();

    // 15. Clear quit_requested; the display lock is a static mutex.
    quit_requested = false;

    // 16. Worker threads 1 .. N-1, asleep.
    create_workers();

    // 17. Command state and search state reset. A running search reads the
    //     commands that arrive through the interpreter.
    searching = false;
    hold_bestmove = false;
    bestmove_owed = false;
    reset_search_state();
    search_command_hook = process_command;

    // 18. game_position from the start position.
    set_position_from_fen(game_position, START_FEN);
}
