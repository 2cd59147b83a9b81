#include "platform/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

bool log_enabled = false;

namespace {

const char* const LOG_FILE = "vormask.log";

// Bypasses stdio so that a line leaves the process at once even before
// start-up has made standard output unbuffered, in one write call.
void write_stdout(const char* text, size_t length) {
    while (length > 0) {
#ifdef _WIN32
        int written = _write(1, text, unsigned(length));
#else
        ssize_t written = write(1, text, length);
#endif
        if (written <= 0) return;  // nobody is reading: nothing to do about it
        text += written;
        length -= size_t(written);
    }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

void print_line(const char* format, ...) {
    char line[PRINT_LINE_SIZE + 1];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(line, PRINT_LINE_SIZE, format, args);
    va_end(args);
    if (length < 0) length = 0;
    if (length > PRINT_LINE_SIZE - 1) length = PRINT_LINE_SIZE - 1;
    line[length] = '\n';
    write_stdout(line, size_t(length) + 1);
    if (log_enabled) {
        line[length] = '\0';
        log_line(line);
    }
}

void log_line(const char* text) {
    if (!log_enabled) return;
    // A named pipe in its place would block the engine until someone reads.
    if (path_is_special_file(LOG_FILE)) return;
    FILE* log = std::fopen(LOG_FILE, "a+");
    if (!log) return;
    std::fputs(text, log);
    std::fputc('\n', log);
    std::fclose(log);
}

int64_t parse_int64(const char* text) {
    const int64_t max = std::numeric_limits<int64_t>::max();
    const int64_t min = std::numeric_limits<int64_t>::min();
    while (is_blank(*text)) text++;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;  // kept negative so that the minimum fits
    for (; *text >= '0' && *text <= '9'; text++) {
        int digit = *text - '0';
        if (value < (min + digit) / 10) {
            value = min;
            while (text[1] >= '0' && text[1] <= '9') text++;
            continue;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    return value == min ? max : -value;
}

int parse_int(const char* text) {
    int64_t value = parse_int64(text);
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(value);
}
