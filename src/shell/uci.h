#pragma once
// The command interpreter: one line of standard input per call, matched
// against the command table. It runs in the main thread only, at the top
// level and again from the master's periodic check during a search.

// Command state, written by the main thread only.
extern bool searching;      // a "go" is being carried out
extern bool hold_bestmove;  // the search was "infinite" or "ponder" and no "stop"/"ponderhit" came yet
extern bool bestmove_owed;  // the search ended while held: its bestmove line is still to print

// Lines are read in pieces of at most this many characters.
constexpr int MAX_LINE_LENGTH = 65535;

// Reads one line and acts on it. Ends the process with status 0 at the end
// of input and on "quit". Returns once the command is done; for "go" that is
// after the whole search.
void process_command();

// Acts on one line as if it had been read (exposed for the unit tests).
void execute_command(const char* line);
