// "key FEN": the position key as 16 hex digits.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "board/geometry.h"
#include "board/position.h"
#include "tools.h"

namespace {

Position position;

int run_key(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vormask-tools key FEN\n");
        return 2;
    }
    // The FEN may come as one argument or as its six fields.
    std::string fen = argv[1];
    for (int i = 2; i < argc; i++) fen += std::string(" ") + argv[i];
    init_board_tables();
    if (const char* fault = set_position_from_fen(position, fen.c_str())) {
        std::fprintf(stderr, "vormask-tools: %s\n", fault);
        return 1;
    }
    std::printf("%016" PRIx64 "\n", position.key);
    return 0;
}

const ToolCommand key_command("key", "FEN: the position key as 16 hex digits", run_key);

}  // namespace
