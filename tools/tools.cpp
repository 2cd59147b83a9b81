#include "tools.h"

#include <cstdio>
#include <cstring>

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
