/*
 * Finds and runs the command named in argv[1]. Static ToolCommand objects enter themselves in one
 * shared registry while they are constructed, and main searches it by name and passes the
 * remaining arguments on. The registry keeps pointers, so a command object has to live as long as
 * the program. Asking for help returns 0; a missing or unknown command prints the same help and
 * returns 2. The start-up and flag helpers at the end are shared by the commands.
 */
#include "tools.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// A static inside the function is built on first use. The commands of other source files may be
// constructed before this file's own globals, and still find it ready.
Registry& registry() {
    static Registry r;
    return r;
}

// The help lists the commands by group, in this order. A command that no
// group names still shows, last, under "other".
struct Group {
    const char* title;
    // Room for five names and the closing nullptr, which the loops over a group need in order to
    // stop.
    const char* commands[6];  // nullptr-terminated
};
const Group GROUPS[] = {
    {"board", {"perft", "divide", "perftsuite", "key", nullptr}},
    {"evaluation", {"eval", "evalbench", nullptr}},
    {"search", {"bench", nullptr}},
    {"bitbases", {"bitbases", "bitbase-diff", "bitbase-bench", "bitbase-fens", nullptr}},
    {"tuning", {"selfplay", "openings", "tune", "gametune", "games", nullptr}},
};

const ToolCommand* find_command(const char* name) {
    const Registry& r = registry();
    for (int i = 0; i < r.count; i++)
        if (std::strcmp(name, r.commands[i]->name) == 0) return r.commands[i];
    return nullptr;
}

bool in_a_group(const char* name) {
    for (const Group& g : GROUPS)
        for (const char* const* c = g.commands; *c; c++)
            if (std::strcmp(*c, name) == 0) return true;
    return false;
}

// "NAME ARGS" and what the command does, the latter in a column of its own
// (on the next line when the first part is too long for it).
void print_command(const ToolCommand& command) {
    // The first ": " parts the arguments from the description. Without one the whole usage counts
    // as arguments and the description is empty.
    const char* split = std::strstr(command.usage, ": ");
    const int args_length = split ? int(split - command.usage) : int(std::strlen(command.usage));
    char head[160];
    std::snprintf(head, sizeof head, "%s %.*s", command.name, args_length, command.usage);
    const char* what = split ? split + 2 : "";
    constexpr int COLUMN = 30;
    // A head of 29 characters still shares its line with the description; one of 30 pushes it to
    // the next line, indented to the same column.
    if (int(std::strlen(head)) < COLUMN)
        std::printf("  %-*s %s\n", COLUMN - 1, head, what);
    else
        std::printf("  %s\n  %-*s %s\n", head, COLUMN - 1, "", what);
}

void print_help() {
    std::printf("usage: vormask-tools COMMAND [ARGS]\n");
    for (const Group& g : GROUPS) {
        bool any = false;
        for (const char* const* c = g.commands; *c; c++) {
            const ToolCommand* command = find_command(*c);
            // A group may name a command that is not registered. It is passed over, and a group
            // with none gets no title.
            if (!command) continue;
            if (!any) std::printf("\n%s:\n", g.title);
            any = true;
            print_command(*command);
        }
    }
    const Registry& r = registry();
    bool any = false;
    for (int i = 0; i < r.count; i++) {
        if (in_a_group(r.commands[i]->name)) continue;
        if (!any) std::printf("\nother:\n");
        any = true;
        print_command(*r.commands[i]);
    }
}

}  // namespace

ToolCommand::ToolCommand(const char* n, const char* u, int (*f)(int, char**)) : name(n), usage(u), run(f) {
    Registry& r = registry();
    if (r.count < MAX_COMMANDS) r.commands[r.count++] = this;
}

const char* tools_program_path = "vormask-tools";

int main(int argc, char** argv) {
    // argv[0] may be absent or empty; the default name then stays.
    if (argc > 0 && argv[0] && argv[0][0]) tools_program_path = argv[0];
    if (argc < 2) {
        print_help();
        return 2;
    }
    if (std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0 ||
        std::strcmp(argv[1], "-h") == 0) {
        print_help();
        return 0;
    }
    // Shifted by one, so the command sees its own name as argv[0] and its arguments from argv[1].
    if (const ToolCommand* command = find_command(argv[1])) return command->run(argc - 1, argv + 1);
    std::fprintf(stderr, "vormask-tools: unknown command '%s'\n", argv[1]);
    print_help();
    return 2;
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

bool flag_value(int argc, char** argv, int& i, long lo, long hi, long& v) {
    if (i + 1 >= argc) return false;
    char* end = nullptr;
    // strtol stops at the first character that is no digit: "12x" leaves end at the x and is
    // refused. v has been overwritten by then.
    v = std::strtol(argv[++i], &end, 10);
    return *end == '\0' && v >= lo && v <= hi;
}

bool flag_value(int argc, char** argv, int& i, int lo, int hi, int& v) {
    // Parsed into a local first, which is how v keeps its old value on a refusal.
    long n = 0;
    if (!flag_value(argc, argv, i, long(lo), long(hi), n)) return false;
    v = int(n);
    return true;
}

bool flag_value(int argc, char** argv, int& i, std::string& v) {
    if (i + 1 >= argc) return false;
    v = argv[++i];
    return true;
}
