// Bounded prefix reading.
#include "kernel/filehead.h"
#include "kernel/bread.h"

#include <cstdio>
#include <sys/stat.h>

FileLoad LoadFileHead(const char* path, size_t limit, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (!path) return FileLoad::OpenFailed;
    FILE* f = OpenRegularStream(path);
    if (!f) return FileLoad::OpenFailed;
    struct stat st {};
    if (fstat(fileno(f), &st) != 0) {
        std::fclose(f);
        return FileLoad::OpenFailed;
    }
    size_t want = st.st_size > 0 && (uint64_t)st.st_size < limit ? (size_t)st.st_size : limit;
    bytes.resize(want);
    size_t got = want ? std::fread(bytes.data(), 1, want, f) : 0;
    bytes.resize(got);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? FileLoad::ReadFailed : FileLoad::Ok;
}
