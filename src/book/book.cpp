// The book file stays open for the whole run and is read one record at a
// time; it is never held in memory.
#ifndef _WIN32
#define _FILE_OFFSET_BITS 64  // books above 2 GB on the 32-bit Linux build
#endif
#include "book/book.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/movegen.h"
#include "platform/platform.h"

int64_t book_entry_count = 0;

static FILE* book_file = nullptr;

static bool file_seek(FILE* f, int64_t offset, int whence) {
#ifdef _WIN32
    return _fseeki64(f, offset, whence) == 0;
#else
    return fseeko(f, static_cast<off_t>(offset), whence) == 0;
#endif
}

static int64_t file_tell(FILE* f) {
#ifdef _WIN32
    return _ftelli64(f);
#else
    return static_cast<int64_t>(ftello(f));
#endif
}

void book_init() {
    book_file = nullptr;
    book_entry_count = 0;
}

void book_close() {
    if (book_file) fclose(book_file);
    book_file = nullptr;
    book_entry_count = 0;
}

bool book_is_open() { return book_file != nullptr; }

// Reads record i into e; false when it cannot be read (then e is all zero).
static bool read_record(int64_t i, BookEntry& e);

// A folder, a device or a named pipe is no book (a pipe would block).
static FILE* open_book_file(const char* path) {
    if (path_is_special_file(path)) return nullptr;
    return fopen(path, "rb");
}

void book_open(bool enabled, const char* path) {
    book_close();
    if (!enabled) return;
    FILE* f = open_book_file(path);
    // Some GUIs start the engine in a folder of their own: a relative name
    // not found there is looked for beside the program.
    if (!f && path_is_relative(path)) {
        std::string folder = program_folder();
        if (!folder.empty()) f = open_book_file((folder + path).c_str());
    }
    if (!f) return;
    int64_t size = -1;
    if (file_seek(f, 0, SEEK_END)) size = file_tell(f);
    if (size < 0) {  // not a seekable file: treat it as no book at all
        fclose(f);
        return;
    }
    book_file = f;
    book_entry_count = size / 16;
    // Some systems open a directory for reading and give it a size; a book
    // whose first record cannot be read is no book.
    BookEntry first;
    if (book_entry_count > 0 && !read_record(0, first)) book_close();
}

static uint64_t big_endian(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; i++) v = (v << 8) | p[i];
    return v;
}

static bool read_record(int64_t i, BookEntry& e) {
    e = BookEntry{0, 0, 0, {0, 0}};
    unsigned char b[16];
    if (!book_file || i < 0 || i >= book_entry_count) return false;
    if (!file_seek(book_file, i * 16, SEEK_SET)) return false;
    if (fread(b, 1, 16, book_file) != 16) {
        clearerr(book_file);  // a file that shrank under us; keep going
        return false;
    }
    e.key = big_endian(b, 8);
    e.move = static_cast<uint16_t>(big_endian(b + 8, 2));
    e.weight = static_cast<uint16_t>(big_endian(b + 10, 2));
    e.learn[0] = static_cast<uint16_t>(big_endian(b + 12, 2));
    e.learn[1] = static_cast<uint16_t>(big_endian(b + 14, 2));
    return true;
}

BookEntry book_read_entry(int64_t i) {
    BookEntry e;
    read_record(i, e);
    return e;
}

int64_t book_find(uint64_t key) {
    int64_t lo = 0, hi = book_entry_count - 1;
    if (hi > 0) {
        while (lo < hi) {
            int64_t mid = lo + (hi - lo) / 2;
            if (key <= book_read_entry(mid).key)
                hi = mid;
            else
                lo = mid + 1;
        }
    }
    BookEntry e;
    if (read_record(lo, e) && e.key == key) return lo;
    return book_entry_count;
}

uint64_t random_below(uint64_t n) {
    // Exact floor(r * n / R) without overflow: split n = q * R + m.
    const uint64_t range = static_cast<uint64_t>(RAND_MAX) + 1;
    uint64_t r = static_cast<uint64_t>(rand());
    return r * (n / range) + r * (n % range) / range;
}

// Does the legal move m stand for this book move? Besides the plain
// from/to match, the format writes castling as the king taking its own
// rook (e1h1, e1a1, e8h8, e8a8) and promotions with pieces 1..4.
static bool book_move_matches(Move m, uint16_t book) {
    int promo = book >> 12;
    if (promo == 0) {
        if ((m & 0x0FFF) == book) return true;
        if ((m & 0xC000) != 0x4000) return false;
        int from = (m >> 6) & 63, to = m & 63;
        int rook = (to & 7) == 6 ? to + 1 : to - 2;  // g-file -> h, c-file -> a
        return ((from << 6) | rook) == book;
    }
    if (promo > 4 || (m & 0xC000) != 0x8000) return false;
    return (m & 0x0FFF) == (book & 0x0FFF) && ((m >> 12) & 3) == promo - 1;
}

Move book_move(const Position& pos) {
    // Step 1-2: the first record of this position.
    if (!book_file || book_entry_count == 0) return 0;
    int64_t i = book_find(pos.key);
    if (i >= book_entry_count) return 0;

    // Step 3: every record is kept with probability weight / running total,
    // which leaves each one chosen in proportion to its weight.
    uint16_t chosen = 0;
    uint64_t total = 0;
    for (; i < book_entry_count; i++) {
        BookEntry e;
        if (!read_record(i, e) || e.key != pos.key) break;
        total += e.weight;
        if (random_below(total) < e.weight) chosen = e.move;
    }
    if (chosen == 0) return 0;

    // Step 4-5: play it only if it is legal here.
    MoveList list;
    gen_legal_moves(list, pos);
    for (int k = 0; k < list.count; k++)
        if (book_move_matches(list.move[k], chosen)) return list.move[k];
    return 0;
}
