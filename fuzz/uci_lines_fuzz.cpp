// "go" and "setoption" lines. Every input is read as one line and handed to
// both parsers. The go words must give a bounded move list and time
// limits that are numbers of seconds, never negative; the setoption line
// must change exactly the row that an independent reading of the line
// names, to exactly the value it gives (for a spin: the number held to its
// range, or no change when the value is not a number), and nothing else. Lines that would
// reopen the book at a path or allocate a hash table larger than 64 MB are
// not carried out (a path may name a device; a gigabyte per run only tests
// the allocator).

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bitbase/bitbase.h"
#include "board/geometry.h"
#include "board/position.h"
#include "book/book.h"
#include "fuzz_common.h"
#include "search/threads.h"
#include "search/trans.h"
#include "shell/go.h"
#include "shell/options.h"
#include "shell/position_command.h"

namespace {

bool same_any_case(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

[[noreturn]] void fail(const char* what, const std::string& line) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, line.c_str());
    abort();
}

void check_limits(const GoLimits& limits, const std::string& line) {
    if (!limits.time_limited) return;
    for (double t : {limits.time_limit_1, limits.time_limit_2})
        if (!std::isfinite(t) || t < 0) fail("bad time limit", line);
}

void check_go(const std::string& line) {
    static GoCommand go;
    parse_go(line.c_str(), game_position, go);
    if (go.searchmoves.count < 0 || go.searchmoves.count > MAX_MOVES) fail("move list overrun", line);
    for (bool ponder : {false, true})
        for (int search_time : {0, 5}) {
            go_ponder = ponder;
            go_search_time = search_time;
            check_limits(compute_go_limits(go, true), line);
            check_limits(compute_go_limits(go, false), line);
        }
    go_ponder = false;
    go_search_time = 0;
}

// What a spin row must hold after "value" text: the number (blanks around it
// and a sign allowed) held to the row's "min .. max", or `before` when the
// text is not a number.
std::string expected_spin(const UciOption& row, const std::string& text, const std::string& before) {
    size_t i = 0, n = text.size();
    auto blank = [&](size_t k) { return k < n && (text[k] == ' ' || text[k] == '\t'); };
    while (blank(i)) i++;
    bool negative = i < n && text[i] == '-';
    if (i < n && (text[i] == '+' || text[i] == '-')) i++;
    size_t digits = i;
    long long value = 0;
    for (; i < n && std::isdigit(static_cast<unsigned char>(text[i])); i++)
        if (value < 1000000000000LL) value = value * 10 + (text[i] - '0');  // far beyond any maximum
    if (i == digits) return before;
    while (blank(i)) i++;
    if (i != n) return before;
    if (negative) value = -value;
    int min = 0, max = 0;
    if (std::sscanf(row.extra, "min %d max %d", &min, &max) != 2) fail("spin without a range", row.name);
    return std::to_string(value < min ? min : value > max ? max : value);
}

void check_setoption(const std::string& line) {
    // The reading to compare with: the first "name " and the first "value ".
    size_t name_at = line.find("name "), value_at = line.find("value ");
    bool used = name_at != std::string::npos && value_at != std::string::npos && name_at < value_at;
    std::string name, value;
    if (used) {
        size_t begin = name_at + 5;
        name = value_at >= begin + 1 ? line.substr(begin, value_at - 1 - begin) : "";
        value = line.substr(value_at + 6);
    }
    bool path = same_any_case(name, "Book Path") || same_any_case(name, "Bitbase Path");
    bool hash = same_any_case(name, "Hash") || same_any_case(name, "Dynamic Hash") ||
                same_any_case(name, "Nodes Per Second") || same_any_case(name, "Seconds Per Move");
    if (path && value.find('/') != std::string::npos) return;
    if (hash) {
        const UciOption* option = find_option(name.c_str());
        std::string old_value = option ? option->value : "";
        set_option(name.c_str(), value.c_str());
        int64_t wanted = requested_hash_megabytes();
        set_option(name.c_str(), old_value.c_str());
        if (trans_slots_for(wanted) * 16 > (uint64_t(64) << 20)) return;
    }

    std::string before[OPTION_COUNT];
    for (int i = 0; i < OPTION_COUNT; i++) before[i] = options[i].value;
    handle_setoption(line.c_str());
    for (int i = 0; i < OPTION_COUNT; i++) {
        bool named = used && same_any_case(name, options[i].name);
        bool spin = std::string(options[i].type) == "spin";
        const std::string expected = !named ? before[i]
                                     : spin ? expected_spin(options[i], value, before[i])
                                            : value;
        if (options[i].value != expected) fail(options[i].name, line);
    }
    int multipv = option_int(OPTION_MULTIPV), threads = option_int(OPTION_MAX_THREADS);
    if (multipv < 1 || multipv > 10 || threads < 1 || threads > 16) fail("range", line);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_private_directory();
    fuzz_silence_stdout();
    init_board_tables();
    init_options();
    set_option("Dynamic Hash", "false");
    set_option("Hash", "8");
    book_init();
    trans_resize(requested_hash_megabytes());
    set_position_from_fen(game_position, START_FEN);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.substr(0, line.find('\0'));
    line = line.substr(0, line.find('\n'));
    check_go(line);
    check_setoption(line);
    return 0;
}
