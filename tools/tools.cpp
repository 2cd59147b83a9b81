#include "tools.h"

#include <cstdio>
#include <cstring>

#include "board/geometry.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "search/driver.h"
#include "search/threads.h"
#include "search/trans.h"

namespace {

constexpr int MAX_COMMANDS = 32;

struct Registry {
    const ToolCommand* commands[MAX_COMMANDS];
    int count = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

int usage() {
    std::printf("usage: vormask-tools COMMAND [ARGS]\n\ncommands:\n");
    const Registry& r = registry();
    for (int i = 0; i < r.count; i++) std::printf("  %-10s %s\n", r.commands[i]->name, r.commands[i]->usage);
    if (r.count == 0) std::printf("  (none yet)\n");
    return 2;
}

}  // namespace

ToolCommand::ToolCommand(const char* n, const char* u, int (*f)(int, char**)) : name(n), usage(u), run(f) {
    Registry& r = registry();
    if (r.count < MAX_COMMANDS) r.commands[r.count++] = this;
}

const char* tools_program_path = "vormask-tools";

int main(int argc, char** argv) {
    if (argc > 0 && argv[0] && argv[0][0]) tools_program_path = argv[0];
    if (argc < 2) return usage();
    const Registry& r = registry();
    for (int i = 0; i < r.count; i++)
        if (std::strcmp(argv[1], r.commands[i]->name) == 0) return r.commands[i]->run(argc - 1, argv + 1);
    std::fprintf(stderr, "vormask-tools: unknown command '%s'\n", argv[1]);
    return usage();
}

void start_tool_search(int hash_megabytes, int threads) {
    init_board_tables();
    trans_resize(hash_megabytes);
    set_thread_count(threads);
    eval_init();
    create_workers();
    reset_search_state();
    params.display_best = params.display_depth_start = params.display_depth_end = false;
    params.display_currmove = params.display_stats = false;
    params.use_event = false;
}
