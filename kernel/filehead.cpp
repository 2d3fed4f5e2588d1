// Bounded prefix reading.
#include "kernel/filehead.h"
#include "kernel/inputfile.h"

#include <algorithm>
#include <unistd.h>

FileLoad LoadFileHead(const char* path, size_t limit, std::vector<uint8_t>& bytes)
{
    // With no extent function the second read never happens, so the result is one read of at most
    // limit bytes.
    return LoadFileExtent(path, limit, nullptr, bytes, limit);
}

FileLoad LoadFileExtent(const char* path, size_t head, size_t (*extent)(const uint8_t* data, size_t size),
                        std::vector<uint8_t>& bytes, size_t limit)
{
    bytes.clear();
    uint64_t size = 0;
    int fd = OpenRegularFile(path, size);
    if (fd < 0) return FileLoad::OpenFailed;
    size_t want = (size_t)std::min<uint64_t>({size, head, limit});
    size_t got = 0;
    bytes.resize(want);
    bool ok = ReadFileAt(fd, bytes.data(), want, 0, got);
    bytes.resize(got);
    // The extent is asked for only when the whole first part arrived. With head 512, a 5000-byte
    // file and an extent of 3000, the first read takes 512 bytes and the second takes 2488 from
    // offset 512.
    if (ok && extent && got == want) {
        size_t more = (size_t)std::min<uint64_t>({size, extent(bytes.data(), bytes.size()), limit});
        if (more > got) {
            bytes.resize(more);
            size_t rest = 0;
            ok = ReadFileAt(fd, bytes.data() + got, more - got, got, rest);
            // Trims the buffer to what arrived, so no zero filler passes for file data.
            bytes.resize(got + rest);
        }
    }
    close(fd);
    return ok ? FileLoad::Ok : FileLoad::ReadFailed;
}
