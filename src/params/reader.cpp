#include "params/reader.h"

// Filled in with the reader; declared so that the callers link.
bool load_parameter_file(const char*) { return false; }
bool read_parameter_file(std::FILE*) { return false; }
void apply_parameter_line(const char*) {}
void defer_parameter_read() {}
void finish_pending_parameter_read() {}
