#pragma once
// The two functions of the bitbase library, the whole of its interface: the
// engine finds them by name in a library it loads at run time, so they are
// plain C functions with the platform's standard calling convention. The
// library, the engine's binding, the tests' stand-in library and the tests
// all take their signatures from here.
//
// load_egbb_5men(path, cache_bytes, mode): path is the folder of the table
// files (with or without its trailing separator), cache_bytes what the
// library may copy into memory; mode is passed on by the engine as 1.
//
// probe_egbb_5men(side, white_king, black_king, piece1, square1, piece2,
// square2, piece3, square3): side 0 White to move, 1 Black; squares a1 = 0
// .. h8 = 63; a piece slot holds one of the numbers below, an empty slot 0
// and square 0. The answer is EGBB_UNKNOWN when the library has none, 0 for
// a draw, above 3000 when the side to move wins (a quicker win higher) and
// below -3000 when it loses.

#ifdef _WIN32
#define EGBB_CALL __cdecl
#else
#define EGBB_CALL
#endif

// Defined by a library that provides the two functions, before it includes
// this header.
#ifdef EGBB_PROVIDE_EXPORTS
#ifdef _WIN32
#define EGBB_EXPORT __declspec(dllexport)
#else
#define EGBB_EXPORT __attribute__((visibility("default")))
#endif
#else
#define EGBB_EXPORT
#endif

enum : int {
    EGBB_WHITE_QUEEN = 2,
    EGBB_WHITE_ROOK = 3,
    EGBB_WHITE_BISHOP = 4,
    EGBB_WHITE_KNIGHT = 5,
    EGBB_WHITE_PAWN = 6,
    EGBB_BLACK_QUEEN = 8,
    EGBB_BLACK_ROOK = 9,
    EGBB_BLACK_BISHOP = 10,
    EGBB_BLACK_KNIGHT = 11,
    EGBB_BLACK_PAWN = 12,
};

constexpr int EGBB_UNKNOWN = 99999;

extern "C" {
EGBB_EXPORT int EGBB_CALL load_egbb_5men(const char* path, int cache_bytes, int mode);
EGBB_EXPORT int EGBB_CALL probe_egbb_5men(int side, int white_king, int black_king, int piece1, int square1,
                                          int piece2, int square2, int piece3, int square3);
}

// The functions as found by name in a loaded library.
typedef decltype(&load_egbb_5men) EgbbLoadFn;
typedef decltype(&probe_egbb_5men) EgbbProbeFn;
