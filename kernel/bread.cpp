// Whole-file loading for the bounded readers.
#include "kernel/bread.h"

#include <cstdio>
#include <sys/stat.h>

FileLoad LoadWholeFile(const char* path, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (!path) return FileLoad::OpenFailed;
    FILE* f = std::fopen(path, "rb");
    if (!f) return FileLoad::OpenFailed;
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return FileLoad::OpenFailed;
    }
    if (st.st_size > 0) bytes.reserve((size_t)st.st_size);
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? FileLoad::ReadFailed : FileLoad::Ok;
}
