// Whole-file loading for the bounded readers.
#include "kernel/bread.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Loads the file in chunks of up to 64 KB until fread returns 0. The size from fstat only sets the
// reservation, so a file whose length changes meanwhile is still taken as far as it reads. On
// ReadFailed the bytes read before the error stay in the vector.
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

MappedFile::~MappedFile()
{
    if (map_) munmap(map_, size_);
}

FileLoad MappedFile::Open(const char* path)
{
    if (!path) return FileLoad::OpenFailed;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileLoad::OpenFailed;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return FileLoad::OpenFailed;
    }
    // mmap refuses a length of zero, so an empty file skips to the ordinary read and ends as Ok
    // with size 0.
    if (st.st_size > 0) {
        void* m = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (m != MAP_FAILED) {
            // A mapping outlives its descriptor, so the file can be closed at once.
            close(fd);
            map_ = m;
            data_ = (const uint8_t*)m;
            size_ = (size_t)st.st_size;
            return FileLoad::Ok;
        }
    }
    close(fd);
    // Not mappable (or empty): read it the ordinary way.
    FileLoad result = LoadWholeFile(path, copy_);
    // data_ points into copy_ here and map_ stays null, so the destructor unmaps nothing and the
    // vector frees the bytes.
    data_ = copy_.data();
    size_ = copy_.size();
    return result;
}
