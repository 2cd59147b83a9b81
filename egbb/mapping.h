#pragma once
// Table files mapped read-only into memory: the library's only platform
// code. The system pages a table in as probes touch it and can drop clean
// pages again under memory pressure, so a mapped table costs no cache.

#include <cstddef>
#include <cstdint>

namespace egbb {

struct MappedFile {
    const uint8_t* data;  // null when nothing is mapped
    size_t size;
};

// Maps the whole of a plain, non-empty file; false (and nothing mapped)
// otherwise.
bool map_file(const char* path, MappedFile& out);
// Unmaps and clears; a file with nothing mapped is left as it is.
void unmap_file(MappedFile& file);

}  // namespace egbb
