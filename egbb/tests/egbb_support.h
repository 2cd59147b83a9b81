#pragma once
// Shared by the bitbase tests: a fresh folder holding the named tables and a
// copy of the library, as the engine's "Bitbase Path" would name it.
#include <initializer_list>
#include <string>
#include <utility>

#ifdef _WIN32
#define EGBB_LIBRARY_FILE "egbbdll.dll"
#else
#define EGBB_LIBRARY_FILE "egbbso.so"
#endif

// Generates the tables (and those they lead to) in memory and writes the
// named ones; returns the folder with its trailing separator, "" on failure.
// The library copied beside them is the one built here unless another
// (built for another engine program) and its file name are given.
std::string egbb_folder_with(std::initializer_list<const char*> names, const std::string& library = "",
                             const std::string& file_name = EGBB_LIBRARY_FILE);
void egbb_folder_remove(const std::string& folder);

// Legal moves of a position of at most four men by the library's own rules,
// or -1 when the position is impossible. Men use the probe's numbers, with 1
// for the white king and 7 for the black king; squares are a1 = 0 .. h8 = 63.
int egbb_legal_move_count(int side, int count, const int* pieces, const int* squares);

// Removes its folder when it goes out of scope, failed assertions included.
struct ScopedEgbbFolder {
    std::string path;
    explicit ScopedEgbbFolder(std::string p) : path(std::move(p)) {}
    ~ScopedEgbbFolder() { egbb_folder_remove(path); }
    ScopedEgbbFolder(const ScopedEgbbFolder&) = delete;
    ScopedEgbbFolder& operator=(const ScopedEgbbFolder&) = delete;
};
