#include "bitbase/bitbase.h"

#include <cstdio>
#include <cstring>

#include "board/geometry.h"
#include "board/movegen.h"
#include "board/value.h"
#include "egbb.h"
#include "platform/console.h"
#include "platform/platform.h"

#ifdef _WIN32
const char* const BITBASE_LIBRARY_NAME = "egbbdll.dll";
#else
const char* const BITBASE_LIBRARY_NAME = "egbbso.so";
#endif

bool bitbases_enabled = false;
int32_t bitbase_cache_bytes = 0;
std::string bitbase_path;
int32_t bitbases_loaded = 0;

static void* library = nullptr;
static EgbbLoadFn load_egbb = nullptr;
static EgbbProbeFn probe_egbb = nullptr;

// What the last bitbase_load did, for the info line: the file it tried and,
// when it failed, why.
static char tried_file[256];
static const char* load_failure = nullptr;

#ifdef _WIN32
static const char SEPARATOR = '\\';
#else
static const char SEPARATOR = '/';
#endif

static void report_load() {
    if (!load_failure)
        print_line("info string bitbase library loaded from %s", tried_file);
    else if (!tried_file[0])
        print_line("info string bitbase library not loaded: %s", load_failure);
    else
        print_line("info string bitbase library not loaded: %s %s", tried_file, load_failure);
}

// The option holds the cache to 16..1024 MB; held here too, so that the
// bytes always fit 32 bits.
static int32_t cache_bytes_of(int cache_megabytes) {
    if (cache_megabytes < 16) cache_megabytes = 16;
    if (cache_megabytes > 1024) cache_megabytes = 1024;
    return static_cast<int32_t>(cache_megabytes) << 20;
}

void bitbases_init(bool enabled, const char* path, int cache_megabytes) {
    bitbases_enabled = enabled;
    if (!bitbases_enabled) return;
    bitbase_cache_bytes = cache_bytes_of(cache_megabytes);
    bitbase_path = path;
    bitbases_loaded = bitbase_load(bitbase_path.c_str(), bitbase_cache_bytes);
    report_load();
}

void bitbases_retry(bool enabled, const char* path, int cache_megabytes) {
    if (!bitbases_loaded) {
        if (bitbases_enabled) bitbases_init(enabled, path, cache_megabytes);
        return;
    }
    // GUIs send the options in the order announced, so the path (and the
    // load) comes before the cache: the library is given the new cache.
    int32_t cache_bytes = cache_bytes_of(cache_megabytes);
    if (cache_bytes == bitbase_cache_bytes || !load_egbb) return;
    bitbase_cache_bytes = cache_bytes;
    load_egbb(bitbase_path.c_str(), cache_bytes, 1);
    print_line("info string bitbase library from %s now has a cache of %d MB", tried_file, cache_bytes >> 20);
}

static bool join_name(const char* path, const char* separator, char* out, size_t size) {
    size_t path_len = strlen(path), sep_len = strlen(separator), name_len = strlen(BITBASE_LIBRARY_NAME);
    if (size == 0 || path_len >= size || sep_len >= size - path_len || name_len >= size - path_len - sep_len)
        return false;
    memcpy(out, path, path_len);
    memcpy(out + path_len, separator, sep_len);
    memcpy(out + path_len + sep_len, BITBASE_LIBRARY_NAME, name_len + 1);
    return true;
}

bool bitbase_library_file(const char* path, char* out, size_t size) {
    if (!join_name(path, "", out, size)) return false;
    size_t n = strlen(path);
    bool ends_in_separator = n > 0 && (path[n - 1] == '/' || path[n - 1] == '\\');
    if (path_exists(out) || ends_in_separator || !path_is_folder(path)) return true;
    const char separator[2] = {SEPARATOR, 0};
    return join_name(path, separator, out, size);
}

int bitbase_load(const char* path, int32_t cache_bytes) {
    // Step 1: the file name, refused when it does not fit.
    tried_file[0] = 0;
    load_failure = nullptr;
    if (!bitbase_library_file(path, tried_file, sizeof tried_file)) {
        tried_file[0] = 0;
        load_failure = "its file name would be longer than 255 characters";
        return 0;
    }

    // Step 2: a later load replaces the library.
    if (library) library_unload(library);
    library = nullptr;
    load_egbb = nullptr;
    probe_egbb = nullptr;

    // Step 3-4: load it; without both exports it does not count as loaded.
    // A named pipe under the library's name would block the loader for ever.
    if (!path_exists(tried_file)) {
        load_failure = "does not exist";
        return 0;
    }
    if (path_is_special_file(tried_file)) {
        load_failure = "is not a plain file";
        return 0;
    }
    void* lib = library_load(tried_file);
    if (!lib) {
        load_failure = "could not be loaded";
        return 0;
    }
    EgbbLoadFn load = reinterpret_cast<EgbbLoadFn>(library_function(lib, "load_egbb_5men"));
    EgbbProbeFn probe = reinterpret_cast<EgbbProbeFn>(library_function(lib, "probe_egbb_5men"));
    if (!load || !probe) {
        library_unload(lib);
        load_failure = load ? "has no probe_egbb_5men" : "has no load_egbb_5men";
        return 0;
    }
    library = lib;
    load_egbb = load;
    probe_egbb = probe;

    // Steps 5-6: the library opens its tables (and prints as it likes);
    // our output then goes on from a line of its own.
    load(path, cache_bytes, 1);
    fputs("\n", stdout);
    fflush(stdout);
    return 1;
}

// Piece number of the probe call: queen 2, rook 3, bishop 4, knight 5,
// pawn 6 for White; 6 more for Black.
static int probe_piece(int code) {
    int number = 6 - kind12[code] / 2;
    return (code & 2) ? number + 6 : number;
}

// Whether the side to move can take en passant. The probe has no way to
// say so, and the library's answer is then for another position, one where
// that capture is missing.
static bool en_passant_available(const Position& pos) {
    int ep = pos.ep_square;
    if (!ep) return false;
    int behind = ep - pawn_push[pos.turn];
    for (int from : {behind + 1, behind - 1})
        if (pos.square[from] == pawn_code[pos.turn] && ep_capture_is_safe(pos, from, ep)) return true;
    return false;
}

bool bitbase_probe(const Position& pos, int& value) {
    if (!probe_egbb) return false;  // never loaded: nothing to ask
    if (en_passant_available(pos)) return false;
    // Step 1: up to three (piece, square) slots: White's pieces then pawns,
    // then Black's; kings go by their own arguments.
    int piece[3] = {0, 0, 0}, sq[3] = {0, 0, 0}, used = 0;
    for (int side = 0; side < 2; side++) {
        for (int i = 1; i < pos.piece_list_size[side] && used < 3; i++, used++) {
            int s = pos.piece_list[side][i];
            piece[used] = probe_piece(pos.square[s]);
            sq[used] = square_to_sq64[s];
        }
        for (int i = 0; i < pos.pawn_list_size[side] && used < 3; i++, used++) {
            int s = pos.pawn_list[side][i];
            piece[used] = probe_piece(pos.square[s]);
            sq[used] = square_to_sq64[s];
        }
    }

    // Steps 2-4: a loss for the side to move that is a checkmate on the
    // board is mate now; the "unknown" answer is no answer.
    int v = probe_egbb(pos.turn, square_to_sq64[pos.piece_list[0][0]], square_to_sq64[pos.piece_list[1][0]],
                       piece[0], sq[0], piece[1], sq[1], piece[2], sq[2]);
    if (v < 0 && is_mate(pos)) {
        value = -VALUE_MATE;
        return true;
    }
    if (v == BITBASE_UNKNOWN) return false;
    value = v;
    return true;
}
