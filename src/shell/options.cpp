#include "shell/options.h"

#include <cstring>

#include "bitbase/bitbase.h"
#include "book/book.h"
#include "platform/console.h"
#include "search/threads.h"
#include "search/trans.h"
#include "shell/go.h"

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

bool same_text_any_case(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

// Reads "min <a> max <b>" from a spin's extra text.
bool announced_range(const UciOption& option, int& min, int& max) {
    const char* low = std::strstr(option.extra, "min ");
    const char* high = std::strstr(option.extra, "max ");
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
    if (*text < '0' || *text > '9') return false;
    while (*text >= '0' && *text <= '9') text++;
    while (is_blank(*text)) text++;
    return *text == '\0';
}

int clamp_to_range(const UciOption& option, int value) {
    int min = 0, max = 0;
    if (!announced_range(option, min, max)) return value;
    return value < min ? min : value > max ? max : value;
}

// Side effects of a setoption, by option name. Each subsystem that reacts to
// an option adds its row here; all matching rows run, in this order.
void apply_log() { log_enabled = option_bool("Log"); }

struct SideEffect {
    const char* names[4];
    void (*apply)();
};

const SideEffect SIDE_EFFECTS[] = {
    {{"Bitbases", "Bitbase Path", "Bitbase Cache"}, bitbases_retry},
    {{"OwnBook", "Book Path"}, book_open},
    {{"Log"}, apply_log},
    {{"Ponder"}, apply_ponder_option},
    {{"Search Depth"}, apply_search_depth_option},
    {{"Max Threads"}, set_thread_count},
    {{"Search Time"}, apply_search_time_option},
    {{"Dynamic Hash", "Nodes Per Second", "Seconds Per Move", "Hash"}, trans_resize},
};

void apply_side_effects(const char* name) {
    for (const SideEffect& effect : SIDE_EFFECTS)
        for (const char* effect_name : effect.names)
            if (effect_name && same_text_any_case(name, effect_name)) {
                effect.apply();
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
    if (!is_spin(*option)) {
        option->value = value;
        return true;
    }
    // A spin holds a number within the range it announces, so every reader
    // and the "uci" reply see the value in force; other text changes nothing.
    if (is_number(value)) option->value = std::to_string(clamp_to_range(*option, parse_int(value)));
    return true;
}

bool option_bool(const char* name) {
    const char* value = option_text(name);
    return same_text_any_case(value, "true") || same_text_any_case(value, "yes") ||
           same_text_any_case(value, "1");
}

int option_int(const char* name) { return parse_int(option_text(name)); }

int option_int_in_range(const char* name) {
    const UciOption* option = find_option(name);
    return option ? clamp_to_range(*option, option_int(name)) : 0;
}

const char* option_text(const char* name) {
    const UciOption* option = find_option(name);
    return option ? option->value.c_str() : "";
}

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
    if (name_end < name_begin) name_end = name_begin;
    std::string name(name_begin, size_t(name_end - name_begin));
    const char* value = value_at + 6;
    // A spin value that is not a number keeps the old one: nothing to redo.
    const UciOption* option = find_option(name.c_str());
    if (option && is_spin(*option) && !is_number(value)) return;
    set_option(name.c_str(), value);
    apply_side_effects(name.c_str());
}
