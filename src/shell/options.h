#pragma once
// The UCI option table. Every row keeps its current value as text; users
// read it through option_bool / option_int / option_text when they need it.

#include <string>

struct UciOption {
    const char* name;           // as announced; matched without regard to case
    bool announced;             // listed in the "uci" reply
    const char* default_value;  // value given at start-up
    const char* type;           // "check", "spin" or "string"
    const char* extra;          // printed after the default ("min 16 max 1024"), or ""
    std::string value;          // current value, stored as the GUI sent it
};

constexpr int OPTION_COUNT = 16;
extern UciOption options[OPTION_COUNT];  // in the order of the "uci" reply

// Every row's value becomes its default.
void init_options();

// The row whose name equals `name` without regard to case, or nullptr.
UciOption* find_option(const char* name);
// Stores a copy of `value` in the named row; false when there is no such row.
// A spin row stores only a number, held to its announced "min .. max" and
// written in plain decimal; any other text leaves its value as it was.
bool set_option(const char* name, const char* value);

// "true", "yes" or "1" in any case is true; everything else is false.
bool option_bool(const char* name);
// Leading decimal integer of the value, 0 when there is none.
int option_int(const char* name);
// option_int held to the row's announced "min .. max"; every spin is read
// through it (0 for an unknown name).
int option_int_in_range(const char* name);
// The current value itself ("" for an unknown name).
const char* option_text(const char* name);

// The option lines of the "uci" reply, one per announced row.
void announce_options();

// "setoption name <name> value <value>": stores the value and carries out the
// side effects of the named option.
void handle_setoption(const char* line);
