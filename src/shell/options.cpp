/*
 * Keeps the engine's options as rows of text and turns that text into switches, numbers and
 * strings whenever a reader asks. A setoption line passes through handle_setoption, which finds
 * the row, stores the value with set_option and then runs the side effects tied to that row.
 * Calling set_option directly changes the text alone and leaves the subsystems as they were. Rows
 * start with an empty value, so init_options has to run before anything reads them. A row's index
 * is its OptionId, so table and enum must stay in the same order.
 */
#include "shell/options.h"

#include <cstring>

#include "bitbase/bitbase.h"
#include "book/book.h"
#include "platform/console.h"
#include "search/threads.h"
#include "search/trans.h"
#include "shell/go.h"

// In OptionId order.
UciOption options[OPTION_COUNT] = {
    {"Bitbases", true, "true", "check", "", {}},
    {"Bitbase Path", true, "c:/egbb/", "string", "", {}},
    {"Bitbase Cache", true, "16", "spin", "min 16 max 1024", {}},
    {"OwnBook", true, "true", "check", "", {}},
    {"Book Path", true, "book.bin", "string", "", {}},
    {"Dynamic Hash", true, "true", "check", "", {}},
    {"Nodes Per Second", true, "750000", "spin", "min 10000 max 10000000", {}},
    {"Seconds Per Move", true, "5", "spin", "min 1 max 3600", {}},
    {"Hash", true, "64", "spin", "min 8 max 1024", {}},
    {"Log", true, "false", "check", "", {}},
    {"Max Threads", true, "16", "spin", "min 1 max 16", {}},
    {"MultiPV", true, "1", "spin", "min 1 max 10", {}},
    {"Ponder", true, "true", "check", "", {}},
    {"Search Time", true, "0", "spin", "min 0 max 3600", {}},
    {"Search Depth", true, "0", "spin", "min 0 max 20", {}},
    {"More Info:", true, "https://vormask.example.org/", "string", "", {}},
};

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The loop stops at the end of the shorter text, so the last comparison is equal only when both
// ended together: "Hash" does not match "Hash2".
bool same_text_any_case(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

// Reads "min <a> max <b>" from a spin's extra text.
bool announced_range(const UciOption& option, int& min, int& max) {
    const char* low = std::strstr(option.extra, "min ");
    const char* high = std::strstr(option.extra, "max ");
    // Check and string rows lack these words and so have no range.
    if (!low || !high) return false;
    min = parse_int(low + 4);
    max = parse_int(high + 4);
    return min <= max;
}

bool is_spin(const UciOption& option) { return std::strcmp(option.type, "spin") == 0; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// An integer and nothing else: blanks around it and one sign are allowed.
bool is_number(const char* text) {
    while (is_blank(*text)) text++;
    if (*text == '+' || *text == '-') text++;
    // At least one digit is required, so an empty text or a lone sign is refused.
    if (*text < '0' || *text > '9') return false;
    while (*text >= '0' && *text <= '9') text++;
    while (is_blank(*text)) text++;
    return *text == '\0';
}

// For "Hash" (8 to 1024), 4 becomes 8 and 5000 becomes 1024; a row without a range returns the
// value unchanged.
int clamp_to_range(const UciOption& option, int value) {
    int min = 0, max = 0;
    if (!announced_range(option, min, max)) return value;
    return value < min ? min : value > max ? max : value;
}

// Side effects of a setoption, by option. Each subsystem that reacts to an
// option has its row here; all matching rows run, in this order.
void apply_bitbase_options() {
    bitbases_retry(option_bool(OPTION_BITBASES), option_text(OPTION_BITBASE_PATH),
                   option_int(OPTION_BITBASE_CACHE));
}
void apply_book_options() { book_open(option_bool(OPTION_OWN_BOOK), option_text(OPTION_BOOK_PATH)); }
void apply_log() { log_enabled = option_bool(OPTION_LOG); }
void apply_thread_options() { set_thread_count(option_int(OPTION_MAX_THREADS)); }
// Resizing also clears the table, so setting any of the four hash options drops the stored
// entries.
void apply_hash_options() { trans_resize(requested_hash_megabytes()); }

// Unused places in ids are zero, which equals OPTION_BITBASES, so a scan must stop at count.
struct SideEffect {
    OptionId ids[4];
    int count;
    void (*apply)();
};

// "MultiPV" needs no row because handle_go reads it at each search.
const SideEffect SIDE_EFFECTS[] = {
    {{OPTION_BITBASES, OPTION_BITBASE_PATH, OPTION_BITBASE_CACHE}, 3, apply_bitbase_options},
    {{OPTION_OWN_BOOK, OPTION_BOOK_PATH}, 2, apply_book_options},
    {{OPTION_LOG}, 1, apply_log},
    {{OPTION_PONDER}, 1, apply_ponder_option},
    {{OPTION_SEARCH_DEPTH}, 1, apply_search_depth_option},
    {{OPTION_MAX_THREADS}, 1, apply_thread_options},
    {{OPTION_SEARCH_TIME}, 1, apply_search_time_option},
    {{OPTION_DYNAMIC_HASH, OPTION_NODES_PER_SECOND, OPTION_SECONDS_PER_MOVE, OPTION_HASH},
     4,
     apply_hash_options},
};

void apply_side_effects(OptionId id) {
    for (const SideEffect& effect : SIDE_EFFECTS)
        for (int i = 0; i < effect.count; i++)
            if (effect.ids[i] == id) {
                effect.apply();
                // Leaves only the inner loop: a row runs once at most, and later rows are still
                // tried.
                break;
            }
}

}  // namespace

void init_options() {
    for (UciOption& option : options) option.value = option.default_value;
}

UciOption* find_option(const char* name) {
    for (UciOption& option : options)
        if (same_text_any_case(option.name, name)) return &option;
    return nullptr;
}

bool set_option(const char* name, const char* value) {
    UciOption* option = find_option(name);
    if (!option) return false;
    set_option(OptionId(option - options), value);
    return true;
}

// "4" sent for "Hash" is stored as "8", while check and string rows keep whatever text arrives.
void set_option(OptionId id, const char* value) {
    UciOption& option = options[id];
    if (!is_spin(option)) {
        option.value = value;
        return;
    }
    // A spin holds a number within the range it announces, so every reader
    // and the "uci" reply see the value in force; other text changes nothing.
    if (is_number(value)) option.value = std::to_string(clamp_to_range(option, parse_int(value)));
}

bool option_bool(OptionId id) {
    const char* value = option_text(id);
    return same_text_any_case(value, "true") || same_text_any_case(value, "yes") ||
           same_text_any_case(value, "1");
}

// Clamping again on reading covers defaults, which init_options copies unchecked.
int option_int(OptionId id) { return clamp_to_range(options[id], parse_int(option_text(id))); }

// The pointer belongs to the row's string and may dangle once that row is stored again.
const char* option_text(OptionId id) { return options[id].value.c_str(); }

int64_t requested_hash_megabytes() {
    if (option_bool(OPTION_DYNAMIC_HASH)) {
        // Widened before multiplying, since 10000000 * 3600 overflows 32 bits. The defaults give
        // 750000 * 5 / 32768 = 114.
        int64_t bytes =
            int64_t(option_int(OPTION_NODES_PER_SECOND)) * int64_t(option_int(OPTION_SECONDS_PER_MOVE));
        if (bytes < 0) bytes = -bytes;
        return bytes / 32768;
    }
    return option_int(OPTION_HASH);
}

// The word "default" is followed by the current value, so a reply after a setoption shows the new
// setting.
void announce_options() {
    for (const UciOption& option : options) {
        if (!option.announced) continue;
        if (option.extra[0])
            print_line("option name %s type %s default %s %s", option.name, option.type, option.value.c_str(),
                       option.extra);
        else
            print_line("option name %s type %s default %s", option.name, option.type, option.value.c_str());
    }
}

void handle_setoption(const char* line) {
    const char* name_at = std::strstr(line, "name ");
    const char* value_at = std::strstr(line, "value ");
    if (!name_at || !value_at || name_at >= value_at) return;
    // The name runs up to the blank in front of "value " and may hold blanks.
    const char* name_begin = name_at + 5;
    const char* name_end = value_at - 1;
    // In "name value 5" both keywords touch and the end falls before the beginning; without this
    // the length would wrap to a huge size. The empty name then matches no row.
    if (name_end < name_begin) name_end = name_begin;
    std::string name(name_begin, size_t(name_end - name_begin));
    // Runs to the end of the line, so a path may contain blanks.
    const char* value = value_at + 6;
    const UciOption* option = find_option(name.c_str());
    if (!option) return;
    // A spin value that is not a number keeps the old one: nothing to redo.
    if (is_spin(*option) && !is_number(value)) return;
    const OptionId id = OptionId(option - options);
    // Stored first, because the side effects read their settings back from the table.
    set_option(id, value);
    apply_side_effects(id);
}
