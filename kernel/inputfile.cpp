// Whole-file loading for the bounded readers.
#include "kernel/inputfile.h"

#include "kernel/allocator.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFile(const char* path)
{
    if (!path) {
        errno = ENOENT;
        return -1;
    }
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool directory = S_ISDIR(st.st_mode);
        close(fd);
        errno = directory ? EISDIR : EINVAL;
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

int OpenRegularFile(const char* path, uint64_t& size)
{
    int fd = OpenRegularFile(path);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) != 0) {
        close(fd);
        // This path leaves size as the caller had it; a failed open sets it to 0.
        return -1;
    }
    size = fd >= 0 ? (uint64_t)st.st_size : 0;
    return fd;
}

FILE* OpenRegularStream(const char* path, const char* mode)
{
    int fd = OpenRegularFile(path);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, mode);
    // A failed fdopen does not take over the descriptor, so it is still ours to close; on success
    // fclose closes it.
    if (!f) close(fd);
    return f;
}

bool ReadFileAt(int fd, uint8_t* out, size_t n, uint64_t offset, size_t& got)
{
    got = 0;
    while (got < n) {
        ssize_t k = pread(fd, out + got, n - got, (off_t)(offset + got));
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return false;
        // End of file is no error: the result is true with got below n, so callers that need all n
        // bytes must compare got.
        if (k == 0) break;
        got += (size_t)k;
    }
    return true;
}

namespace {

// Buffers of a quarter megabyte and more are huge-page mappings: filling a
// fresh 1 MiB buffer page by page costs more than reading the file into it.
constexpr size_t LARGE_BUFFER = 256 * 1024;

}  // namespace

InputFile::~InputFile() { Release(); }

void InputFile::Release()
{
    if (mapped_) {
        munmap(data_, capacity_);
    } else {
        std::free(data_);
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
    mapped_ = false;
}

bool InputFile::Reserve(size_t capacity)
{
    bool large = capacity >= LARGE_BUFFER;
    // Rounded up to whole huge pages, and the rounded figure is kept in capacity_ because Release
    // passes it to munmap as the length.
    if (large) capacity = (capacity + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    uint8_t* fresh = large ? MapHugeAligned(capacity) : (uint8_t*)std::malloc(capacity);
    if (!fresh) return false;
    if (size_) std::memcpy(fresh, data_, size_);
    // Release zeroes size_, so the count is saved across it. The old buffer goes only after the
    // copy, so a failed allocation leaves the contents intact.
    size_t keep = size_;
    Release();
    data_ = fresh;
    size_ = keep;
    capacity_ = capacity;
    mapped_ = large;
    return true;
}

FileLoad InputFile::Open(const char* path)
{
    Release();
    if (!path) return FileLoad::OpenFailed;
    int fd = OpenRegularFile(path);
    if (fd < 0) return FileLoad::OpenFailed;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return FileLoad::OpenFailed;
    }
    // One byte more than the file holds, so its end is seen without a copy;
    // a file that grows meanwhile is read on into a larger buffer.
    FileLoad result = FileLoad::Ok;
    // An empty file still reserves one byte, so capacity_ is never 0 and doubling it always makes
    // room.
    if (!Reserve((size_t)st.st_size + 1)) result = FileLoad::ReadFailed;
    while (result == FileLoad::Ok) {
        if (size_ == capacity_ && !Reserve(capacity_ * 2)) {
            result = FileLoad::ReadFailed;
            break;
        }
        // There is always room here: a read of zero bytes would return 0 and pass for the end of
        // the file. An interrupted read changes nothing and the loop tries again.
        ssize_t n = read(fd, data_ + size_, capacity_ - size_);
        if (n > 0) {
            size_ += (size_t)n;
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            result = FileLoad::ReadFailed;
        }
    }
    close(fd);
    if (result != FileLoad::Ok) Release();
    return result;
}

std::string ExecutableDir()
{
#ifdef __EMSCRIPTEN__
    // The browser edition's file system is laid out as an installed tree
    // (app/web/CMakeLists.txt): the default settings in /usr/share/ordwell.
    return "/usr/bin";
#else
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    buf[n] = 0;
    std::string p(buf);
    return p.substr(0, p.rfind('/'));
#endif
}
