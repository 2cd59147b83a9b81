#pragma once

#include <atomic>
#include <cstdio>

// The parameter file in the working directory.
constexpr const char* PARAMETER_FILE_NAME = "vormask.cfg";

// How a key's value is read, stored, echoed and written.
enum ParamType { PARAM_FLAG, PARAM_INT, PARAM_WEIGHT, PARAM_REAL, PARAM_ATOMIC_INT };

// One key of "vormask.cfg": its group, its field in `params` and the range
// the random writer draws from (both ends included; unused for reals).
struct ParamKey {
    const char* key;
    int group;
    ParamType type;
    void* field;
    int random_min;
    int random_max;
};

constexpr int PARAM_GROUP_COUNT = 20;
constexpr int PARAM_KEY_COUNT = 158;

// Keys in file order and the comment text of each group ("lazy eval", ...).
extern const ParamKey param_keys[PARAM_KEY_COUNT];
extern const char* const param_group_names[PARAM_GROUP_COUNT];

// Start-up's read of the parameter file: opens file_name, prints
// "<name> found:", the echo of every recognised line and an empty line, or
// the not-found messages when there is no such file. A file that exists but
// cannot be read is reported and leaves every value as it was. Returns
// whether the file was read.
bool load_parameter_file(const char* file_name);

// Start-up's read: file_name in the working folder or, when there is none
// there, the file of that name beside the program (a GUI may start the
// engine in a folder of its own); the found line names the file read, by
// its full path when it is the one beside the program. The not-found
// messages when neither exists.
bool load_start_parameter_file(const char* file_name);

// Reads an open file line by line (lines longer than 255 characters in
// pieces) and applies every line. Returns false on a read error, in which
// case nothing has been applied.
bool read_parameter_file(std::FILE* file);

// Sets the parameter named by the line's first token from its second token
// and echoes the setting; a line whose first token is no key is ignored.
void apply_parameter_line(const char* text);

// "default" and "random" during a search write the file at once but hold
// its re-read back: rereading now would race with the searching threads.
// The go handler calls finish_pending_parameter_read() once the search has
// ended; it reads the file (with the usual messages) if a read is owed.
void defer_parameter_read();
void finish_pending_parameter_read();
