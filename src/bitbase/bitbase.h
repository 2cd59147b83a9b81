#pragma once
#include <cstdint>
#include <string>

#include "board/position.h"

// Binding of the outside endgame bitbase library, loaded at run time by
// file name from "Bitbase Path". Loading happens only in the command
// thread while no search runs; probes come from every search thread.

extern bool bitbases_enabled;        // "Bitbases" at the last bitbases_init
extern int32_t bitbase_cache_bytes;  // "Bitbase Cache" megabytes in bytes
extern std::string bitbase_path;     // "Bitbase Path" used at the last load
extern int32_t bitbases_loaded;      // 1 after a successful load

// Library file name of this platform, appended to the path.
extern const char* const BITBASE_LIBRARY_NAME;
// The probe's "not available" answer (the library's EGBB_UNKNOWN).
constexpr int BITBASE_UNKNOWN = 99999;

// Start-up, with the values of "Bitbases", "Bitbase Path" and "Bitbase
// Cache" (megabytes). Each load attempt ends with one "info string" line:
// loaded from which file, or why not.
void bitbases_init(bool enabled, const char* path, int cache_megabytes);
// The "setoption" side effect of the three bitbase options: bitbases_init
// again while enabled and nothing is loaded; once loaded, a changed cache
// size is passed to the library's load_egbb_5men again.
void bitbases_retry(bool enabled, const char* path, int cache_megabytes);
// 1 when the library file of path (bitbase_library_file) is loaded and has
// both exports, else 0. A name longer than 255 characters is refused.
int bitbase_load(const char* path, int32_t cache_bytes);
// Writes the library's file name into out: path + BITBASE_LIBRARY_NAME, or,
// when that names nothing and path is a folder given without its trailing
// separator, path + separator + BITBASE_LIBRARY_NAME. False when it does not
// fit.
bool bitbase_library_file(const char* path, char* out, size_t size);

// Probes a position of at most five men. Returns false when the library
// has no answer, and without asking when the side to move can take en
// passant (the probe cannot pass that on); value is from the side to
// move's view, -VALUE_MATE when the side to move is checkmated and the library
// says it loses.
bool bitbase_probe(const Position& pos, int& value);

// Whether the full-width search probes this node. With t = two thirds of
// the iteration depth: the library is loaded, at most five men (five only
// up to height t), and the node is at height t or deeper or follows a
// capture, promotion or pawn move.
// Asked at every node, so kept inline.
inline bool bitbase_probe_wanted(const Position& pos, int iteration_depth, int height) {
    if (!bitbases_loaded || pos.man_count > 5) return false;
    int t = 2 * iteration_depth / 3;
    if (pos.man_count == 5 && height > t) return false;
    return height >= t || pos.last_capture_square != 0 || (pos.last_moved_piece & PAWN_BITS) != 0;
}
