#pragma once
// Set-up shared by the fuzz targets: a private working directory (the engine
// reads and writes its files where it runs) and a silenced standard output,
// so that the echo and protocol lines cost nothing.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

inline char* fuzz_directory() {
    static char templ[] = "/tmp/vormask-fuzz-XXXXXX";
    return templ;
}

inline void fuzz_remove_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(fuzz_directory(), ignored);
}

// Removed at a normal exit; a crash leaves it for a look.
inline void fuzz_private_directory() {
    if (!mkdtemp(fuzz_directory()) || chdir(fuzz_directory()) != 0) abort();
    std::atexit(fuzz_remove_directory);
}

// For targets that start the search threads: like the engine, end without
// running the static destructors, which would wait for the sleeping
// workers for ever. Register it after the threads exist. libFuzzer reports
// its findings with _Exit and an error status, so only the normal end of a
// run passes through here.
inline void fuzz_end_without_teardown() {
    std::atexit([] {
        fuzz_remove_directory();
        _exit(0);
    });
}

inline void fuzz_silence_stdout() {
    std::fflush(stdout);
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd < 0 || dup2(null_fd, 1) < 0) abort();
    close(null_fd);
}

inline std::string fuzz_read_file(const char* name) {
    std::string text;
    if (std::FILE* file = std::fopen(name, "rb")) {
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
        std::fclose(file);
    }
    return text;
}

inline void fuzz_write_file(const char* name, const void* data, size_t size) {
    std::FILE* file = std::fopen(name, "wb");
    if (!file) abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) abort();
    std::fclose(file);
}
