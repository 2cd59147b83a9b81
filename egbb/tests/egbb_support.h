#pragma once
// Shared by the bitbase tests: a fresh folder holding the named tables and a
// copy of the library, as the engine's "Bitbase Path" would name it.
#include <initializer_list>
#include <string>

#ifdef _WIN32
#define EGBB_LIBRARY_FILE "egbbdll.dll"
#else
#define EGBB_LIBRARY_FILE "egbbso.so"
#endif

// Generates the tables (and those they lead to) in memory and writes the
// named ones; returns the folder with its trailing separator, "" on failure.
std::string egbb_folder_with(std::initializer_list<const char*> names);
void egbb_folder_remove(const std::string& folder);
