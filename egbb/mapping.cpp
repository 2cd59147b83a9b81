#include "mapping.h"

namespace egbb {

namespace {
// A 32-bit build maps at most 1 GB of one file; the tables are far smaller.
bool fits_in_memory(uint64_t bytes) { return sizeof(size_t) >= 8 || bytes < (uint64_t(1) << 30); }
}  // namespace
}  // namespace egbb

#ifdef _WIN32

#include <windows.h>

namespace egbb {

bool map_file(const char* path, MappedFile& out) {
    out.data = nullptr;
    out.size = 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
              fits_in_memory(uint64_t(size.QuadPart));
    HANDLE mapping = ok ? CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr;
    // The view keeps the mapping and the file open by itself.
    void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (mapping) CloseHandle(mapping);
    CloseHandle(file);
    if (!view) return false;
    out.data = static_cast<const uint8_t*>(view);
    out.size = size_t(size.QuadPart);
    return true;
}

void unmap_file(MappedFile& file) {
    if (!file.data) return;
    UnmapViewOfFile(file.data);
    file.data = nullptr;
    file.size = 0;
}

}  // namespace egbb

#else

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace egbb {

bool map_file(const char* path, MappedFile& out) {
    out.data = nullptr;
    out.size = 0;
    // O_NONBLOCK: a named pipe under a table's name must not hold the open.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
              fits_in_memory(uint64_t(info.st_size));
    void* view = ok ? mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    close(fd);  // the mapping keeps the file
    if (view == MAP_FAILED) return false;
    out.data = static_cast<const uint8_t*>(view);
    out.size = size_t(info.st_size);
    return true;
}

void unmap_file(MappedFile& file) {
    if (!file.data) return;
    munmap(const_cast<uint8_t*>(file.data), file.size);
    file.data = nullptr;
    file.size = 0;
}

}  // namespace egbb

#endif
