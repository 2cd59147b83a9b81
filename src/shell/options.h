#pragma once
// The UCI option table. Every row keeps its current value as text. The shell
// reads the values through option_bool / option_int / option_text and hands
// them to the subsystems; nothing below the shell reads an option.

#include <cstdint>
#include <string>

struct UciOption {
    const char* name;           // as announced; matched without regard to case
    bool announced;             // listed in the "uci" reply
    const char* default_value;  // value given at start-up
    const char* type;           // "check", "spin" or "string"
    const char* extra;          // printed after the default ("min 16 max 1024"), or ""
    std::string value;          // current value, stored as the GUI sent it
};

// Rows of the table, in the order of the "uci" reply.
enum OptionId {
    OPTION_BITBASES,
    OPTION_BITBASE_PATH,
    OPTION_BITBASE_CACHE,
    OPTION_OWN_BOOK,
    OPTION_BOOK_PATH,
    OPTION_DYNAMIC_HASH,
    OPTION_NODES_PER_SECOND,
    OPTION_SECONDS_PER_MOVE,
    OPTION_HASH,
    OPTION_LOG,
    OPTION_MAX_THREADS,
    OPTION_MULTIPV,
    OPTION_PONDER,
    OPTION_SEARCH_TIME,
    OPTION_SEARCH_DEPTH,
    OPTION_MORE_INFO,
    OPTION_COUNT
};
extern UciOption options[OPTION_COUNT];

// Every row's value becomes its default.
void init_options();

// The row whose name equals `name` without regard to case, or nullptr.
UciOption* find_option(const char* name);
// Stores a copy of `value` in the named row; false when there is no such row.
// A spin row stores only a number, held to its announced "min .. max" and
// written in plain decimal; any other text leaves its value as it was.
bool set_option(const char* name, const char* value);
void set_option(OptionId id, const char* value);

// "true", "yes" or "1" in any case is true; everything else is false.
bool option_bool(OptionId id);
// Leading decimal integer of the value, 0 when there is none, held to a
// spin's announced "min .. max".
int option_int(OptionId id);
// The current value itself.
const char* option_text(OptionId id);

// Megabytes of transposition table the options ask for, before the table
// clamps them: "Nodes Per Second" times "Seconds Per Move" in 32 KB units
// under "Dynamic Hash", else "Hash".
int64_t requested_hash_megabytes();

// The option lines of the "uci" reply, one per announced row.
void announce_options();

// "setoption name <name> value <value>": stores the value and carries out the
// side effects of the named option.
void handle_setoption(const char* line);
