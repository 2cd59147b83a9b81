#pragma once
// Console output, the log copy, and number reading from GUI text. Below
// every subsystem, so that the table's "hash" line and the bitbase binding's
// info lines need no way up to the shell; the input test is in platform.h.

#include <cstdint>

#include "platform/platform.h"

#if defined(__MINGW_PRINTF_FORMAT)
#define VORMASK_PRINTF_FORMAT(f, a) __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#elif defined(__GNUC__)
#define VORMASK_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define VORMASK_PRINTF_FORMAT(f, a)
#endif

// Lines are copied to the log while this is on. Off at start-up whatever the
// "Log" option says; only a setoption naming "Log" changes it.
extern bool log_enabled;

constexpr int PRINT_LINE_SIZE = 4096;  // a printed line holds at most 4095 characters

// Formats one protocol line, adds the newline and writes it to standard
// output in one write; a longer text is cut at 4095 characters. Copies the
// line to the log when logging is on.
void print_line(const char* format, ...) VORMASK_PRINTF_FORMAT(1, 2);

// Appends text and a newline to "vormask.log" when logging is on. The file is
// opened and closed for every line, so it may be moved away at any time; a
// log that cannot be opened only loses the copy.
void log_line(const char* text);

// Leading decimal number: blanks and one sign allowed before the digits,
// reading stops at the first other character, 0 when there are no digits.
// Saturates instead of overflowing.
int64_t parse_int64(const char* text);
int parse_int(const char* text);
