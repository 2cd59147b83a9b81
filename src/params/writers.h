#pragma once

// The "default" and "random" commands' files: the same 20 groups and 158
// keys, with the current values or with values drawn from each key's range.
// Each prints "writing ... vormask.cfg..." and "done." around the write, or
// says that the file cannot be written; returns whether it was written.
bool write_default_parameters();
bool write_random_parameters();

// Either file under another name (for tests and tools); the messages name it.
bool write_parameter_file(const char* file_name, bool random);

// A random file's draws: the standard generator is seeded once with the
// calendar time in seconds, then each key takes a + (the generator's next
// output modulo (b - a + 1)). Needs a <= b; a range of one number gives it.
void seed_random_parameters();
int random_in_range(int a, int b);

// The whole "default" / "random" command: writes the file, then reads it
// again with start-up's messages, at once when idle or, during a search,
// once the search has ended (finish_pending_parameter_read). A file that
// could not be written is not read: the current values stay.
void run_parameter_command(bool random, bool searching);
