// memory.cpp: the two heaps and the unbuffered file calls as thin wrappers.
// A movable block is a header with its bytes; locking hands out the bytes.
#include "platform/core/state.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Present only in live blocks: FromHandle and AnyBlock refuse a handle without it, and
// GlobalReAlloc and GlobalFree clear it before releasing the memory.
constexpr uint32_t kMagic = 0x4D454D42;  // "MEMB"

struct Block {
    uint32_t magic;
    // Lock count of a movable block; 0xFFFFFFFF marks a fixed one, which is never counted up or
    // down.
    uint32_t locks;
    size_t size;
    alignas(16) unsigned char bytes[1];
};

Block* FromHandle(HGLOBAL h)
{
    if (!h) return nullptr;
    auto* b = (Block*)h;
    return b->magic == kMagic ? b : nullptr;
}

Block* Allocate(size_t bytes, bool zero)
{
    // A request for 0 bytes still gets one byte of storage, while `size` records 0.
    auto* b = (Block*)std::malloc(offsetof(Block, bytes) + (bytes ? bytes : 1));
    if (!b) return nullptr;
    b->magic = kMagic;
    b->locks = 0;
    b->size = bytes;
    if (zero) std::memset(b->bytes, 0, bytes ? bytes : 1);
    return b;
}

}  // namespace

// Rounds to the nearest whole number, halves away from zero: 7 * 1 / 2 has quotient 3 and
// remainder 1, and 2 * 1 >= 2 makes it 4; -7 gives -4. A zero denominator returns -1.
int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0) return -1;
    int64_t p = (int64_t)number * numerator;
    int64_t q = p / denominator, r = p % denominator;
    if (2 * (r < 0 ? -r : r) >= (denominator < 0 ? -(int64_t)denominator : denominator))
        q += ((p < 0) != (denominator < 0)) ? -1 : 1;
    return (int)q;
}

// Fixed blocks are handed out as the address of their bytes; movable ones as
// their header. Both come back to GlobalFree.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes)
{
    Block* b = Allocate(bytes, (flags & GMEM_ZEROINIT) != 0);
    if (!b) return nullptr;
    if (!(flags & GMEM_MOVEABLE)) {
        b->locks = 0xFFFFFFFF;
        return (HGLOBAL)b->bytes;
    }
    return (HGLOBAL)b;
}

// Takes either form of handle: first as a header, then as the address of a fixed block's bytes,
// stepping back to the header. The lock marker is required there, so the pointer GlobalLock gives
// for a movable block is not accepted as a handle.
static Block* AnyBlock(HGLOBAL h)
{
    if (Block* b = FromHandle(h)) return b;
    if (!h) return nullptr;
    auto* b = (Block*)((unsigned char*)h - offsetof(Block, bytes));
    return b->magic == kMagic && b->locks == 0xFFFFFFFF ? b : nullptr;
}

// The block always moves, so the caller must use the returned handle and lock again for a new
// pointer. It stays fixed or movable as it was, whatever `flags` says, and keeps its lock count.
HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags)
{
    Block* b = AnyBlock(h);
    if (!b) return nullptr;
    bool fixed = b->locks == 0xFFFFFFFF;
    Block* n = Allocate(bytes, (flags & GMEM_ZEROINIT) != 0);
    // The old block is still whole here, so after a failure the caller's handle remains valid.
    if (!n) return nullptr;
    std::memcpy(n->bytes, b->bytes, std::min<size_t>(b->size, bytes));
    n->locks = b->locks;
    b->magic = 0;
    std::free(b);
    return fixed ? (HGLOBAL)n->bytes : (HGLOBAL)n;
}

void* GlobalLock(HGLOBAL h)
{
    Block* b = AnyBlock(h);
    if (!b) return nullptr;
    if (b->locks != 0xFFFFFFFF) ++b->locks;
    return b->bytes;
}

// TRUE while locks remain: after two locks the first unlock returns TRUE, the second FALSE.
BOOL GlobalUnlock(HGLOBAL h)
{
    Block* b = AnyBlock(h);
    if (!b) return FALSE;
    if (b->locks != 0xFFFFFFFF && b->locks > 0) --b->locks;
    return b->locks != 0 && b->locks != 0xFFFFFFFF;
}

// Null means freed; an unrecognized handle comes back unchanged. Outstanding locks don't prevent
// freeing.
HGLOBAL GlobalFree(HGLOBAL h)
{
    Block* b = AnyBlock(h);
    if (!b) return h;
    b->magic = 0;
    std::free(b);
    return nullptr;
}

DWORD GlobalSize(HGLOBAL h)
{
    Block* b = AnyBlock(h);
    return b ? (DWORD)b->size : 0;
}

DWORD GlobalCompact(DWORD) { return 0x7FFFFFFF; }
DWORD GetFreeSpace(UINT) { return 0x7FFFFFFF; }

// Local handles are global ones, so either family of calls accepts them.
HLOCAL LocalAlloc(UINT flags, UINT bytes) { return GlobalAlloc(flags, bytes); }
void* LocalLock(HLOCAL h) { return GlobalLock(h); }
BOOL LocalUnlock(HLOCAL h) { return GlobalUnlock(h); }
HLOCAL LocalFree(HLOCAL h) { return GlobalFree(h); }
UINT LocalSize(HLOCAL h) { return GlobalSize(h); }

HFILE _lopen(LPCSTR path, int mode)
{
    if (!path) return HFILE_ERROR;
    int flags = (mode & 3) == OF_WRITE ? O_WRONLY : (mode & 3) == OF_READWRITE ? O_RDWR : O_RDONLY;
    if (mode & OF_CREATE) flags |= O_CREAT | O_TRUNC;
    int fd = ::open(path, flags | O_CLOEXEC, 0644);
    return fd < 0 ? HFILE_ERROR : fd;
}

HFILE _lcreat(LPCSTR path, int)
{
    if (!path) return HFILE_ERROR;
    int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd < 0 ? HFILE_ERROR : fd;
}

// Repeats short reads, so a count below `bytes` means end of file. An error returns (UINT)-1 even
// after some bytes arrived.
UINT _lread(HFILE file, void* buffer, UINT bytes)
{
    size_t done = 0;
    while (done < bytes) {
        ssize_t n = ::read(file, (char*)buffer + done, bytes - done);
        if (n < 0) return (UINT)-1;
        if (n == 0) break;
        done += (size_t)n;
    }
    return (UINT)done;
}

UINT _lwrite(HFILE file, const void* buffer, UINT bytes)
{
    size_t done = 0;
    while (done < bytes) {
        ssize_t n = ::write(file, (const char*)buffer + done, bytes - done);
        // A write of nothing counts as failure; otherwise the loop might never end.
        if (n <= 0) return (UINT)-1;
        done += (size_t)n;
    }
    return (UINT)done;
}

LONG _llseek(HFILE file, LONG offset, int origin)
{
    off_t r = ::lseek(file, offset, origin == 2 ? SEEK_END : origin == 1 ? SEEK_CUR : SEEK_SET);
    return r < 0 ? -1 : (LONG)r;
}

HFILE _lclose(HFILE file) { return ::close(file) == 0 ? 0 : HFILE_ERROR; }
