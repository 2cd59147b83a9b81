#pragma once
// What differs between Linux and Windows, and nothing else: the two clocks,
// shared-library loading, the processor count, the program's own folder and
// the large-page hint. Standard input is in platform/input.h.
#include <cstddef>
#include <string>

#include "platform/input.h"  // the input test, for the callers that took it from here

// Seconds from an arbitrary origin; only differences are meaningful. A
// monotonic clock finer than a millisecond that does not wrap.
double wall_clock_seconds();
// User CPU time of the process in seconds (Linux); the runtime's processor
// clock on Windows.
double cpu_clock_seconds();

// Shared libraries. A handle of nullptr means the library did not load; a
// function of nullptr means the export was not found. Callers cast the
// function to its real type. A file name that names a folder, a device or
// a named pipe is not loaded.
using LibraryFunction = void (*)();
void* library_load(const char* file_name);
LibraryFunction library_function(void* library, const char* name);
// Releases a library from library_load; nullptr is ignored.
void library_unload(void* library);

// True when path names something that exists but is not a plain file: a
// folder, a device, a named pipe. Opening a named pipe waits for a writer
// (or reader) for ever, so files the engine opens by name are tested first.
bool path_is_special_file(const char* path);
// Whether path names something that exists, of any kind; and a folder.
bool path_exists(const char* path);
bool path_is_folder(const char* path);

// Ends the process at once with this status: no destructors, no exit
// handlers. On Windows not even the libraries' detach callbacks run, which
// ExitProcess calls after it has stopped the other threads: under wine the
// 32-bit program crashed in them at about one exit in ten.
[[noreturn]] void exit_process(int status);

// Processors this process may run on (its affinity), at least 1.
int processor_count();

// The folder of the running program, with its trailing separator, or ""
// when the system cannot tell. GUIs start engines in folders of their own,
// so files shipped beside the program are looked for there too.
std::string program_folder();
// True when path names a place relative to the working folder.
bool path_is_relative(const char* path);

// Bytes of the large pages the system can back memory with (a power of
// two), or 0 when there are none to ask for.
std::size_t large_page_size();
// Asks for large pages behind [start, start + bytes), both multiples of
// large_page_size(). Only a hint: fewer address-translation misses on a big
// table read at random. The memory and its contents are unchanged.
void advise_large_pages(void* start, std::size_t bytes);
