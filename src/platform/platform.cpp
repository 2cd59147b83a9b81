#include "platform/platform.h"

#ifdef _WIN32

#include <sys/stat.h>
#include <windows.h>

#include <cstdlib>
#include <ctime>

double wall_clock_seconds() {
    // The performance counter: monotonic, far finer than a millisecond, and
    // 64 bits wide. The tick count steps by 10 to 16 ms and wraps after 49.7
    // days. Counted from the first call, so that the double keeps its
    // fraction however long the machine has been up.
    static const struct Counter {
        LARGE_INTEGER origin, frequency;
        Counter() {
            QueryPerformanceFrequency(&frequency);
            QueryPerformanceCounter(&origin);
        }
    } counter;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart - counter.origin.QuadPart) / double(counter.frequency.QuadPart);
}

double cpu_clock_seconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

void* library_load(const char* file_name) {
    if (path_is_special_file(file_name)) return nullptr;
    return reinterpret_cast<void*>(LoadLibraryA(file_name));
}

LibraryFunction library_function(void* library, const char* name) {
    if (!library) return nullptr;
    return reinterpret_cast<LibraryFunction>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void library_unload(void* library) {
    if (library) FreeLibrary(static_cast<HMODULE>(library));
}

bool path_is_special_file(const char* path) {
    struct _stat64 info;
    if (_stat64(path, &info) != 0) return false;
    return (info.st_mode & _S_IFMT) != _S_IFREG;
}

bool path_exists(const char* path) {
    struct _stat64 info;
    return _stat64(path, &info) == 0;
}

bool path_is_folder(const char* path) {
    struct _stat64 info;
    return _stat64(path, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFDIR;
}

void exit_process(int status) {
    TerminateProcess(GetCurrentProcess(), UINT(status));
    std::_Exit(status);
}

int processor_count() {
    // The processors this process may run on, which a launcher may limit.
    DWORD_PTR process_mask = 0, system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) && process_mask) {
        int count = 0;
        for (; process_mask; process_mask &= process_mask - 1) count++;
        return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? int(info.dwNumberOfProcessors) : 1;
}

std::string program_folder() {
    char path[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A name cut at MAX_PATH is no name.
    if (length == 0 || length >= MAX_PATH) return "";
    std::string name(path, length);
    size_t slash = name.find_last_of("\\/");
    return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

bool path_is_relative(const char* path) {
    if (path[0] == '\\' || path[0] == '/') return false;
    bool letter = (path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z');
    return !(letter && path[1] == ':');
}

std::size_t large_page_size() { return 0; }

void advise_large_pages(void*, std::size_t) {}

#else

#include <dlfcn.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

double wall_clock_seconds() {
    // Monotonic: a change of the time of day during a search (by hand or by
    // NTP) must not make it end at once or never.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 0.000000001;
}

double cpu_clock_seconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) * 0.000001;
}

void* library_load(const char* file_name) {
    // Opening a named pipe would wait for a writer for ever.
    if (path_is_special_file(file_name)) return nullptr;
    return dlopen(file_name, RTLD_NOW);
}

LibraryFunction library_function(void* library, const char* name) {
    if (!library) return nullptr;
    return reinterpret_cast<LibraryFunction>(dlsym(library, name));
}

void library_unload(void* library) {
    if (library) dlclose(library);
}

bool path_is_special_file(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0) return false;
    return !S_ISREG(info.st_mode);
}

bool path_exists(const char* path) {
    struct stat info;
    return stat(path, &info) == 0;
}

bool path_is_folder(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

void exit_process(int status) { std::_Exit(status); }

int processor_count() {
    // The processors this process may run on ("taskset", a container's CPU
    // set), not all those of the machine.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        int count = CPU_COUNT(&allowed);
        if (count > 0) return count;
    }
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? int(count) : 1;
}

std::string program_folder() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // A name that fills the buffer may have been cut.
    if (length <= 0 || size_t(length) >= sizeof path) return "";
    std::string name(path, size_t(length));
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

bool path_is_relative(const char* path) { return path[0] != '/'; }

std::size_t large_page_size() {
#ifdef MADV_HUGEPAGE
    return std::size_t(1) << 21;
#else
    return 0;
#endif
}

void advise_large_pages(void* start, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    if (start && bytes) madvise(start, bytes, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

#endif
