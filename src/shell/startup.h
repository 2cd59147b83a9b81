#pragma once
// The engine's start-up in its fixed order, everything before the command
// loop. The engine and the commands fuzz target share it, so that the
// target starts exactly as the program does.

// Runs the start-up and returns with the start position set and the workers
// asleep. When given, adjust_options runs right after the option defaults
// are in place and before anything reads an option; the fuzz target uses it
// for a small table and two threads. The engine passes nothing.
void start_engine(void (*adjust_options)() = nullptr);
