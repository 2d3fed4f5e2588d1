// The default allocator and the huge-page mappings.
//
// Blocks of a quarter megabyte and more come straight from the system, in
// 2 MiB-aligned mappings the kernel may back with huge pages: touching a
// fresh 1 MiB block page by page costs more than most commands take. Each
// pixel block carries a header that says how it was obtained. The allocator
// keeps nothing between calls, so any thread may allocate and release.
//
// A block its caller writes whole (an operation's result) comes from the C
// heap uncleared: a fresh mapping is cleared by the system page by page,
// which for combine costs twice the operation, while the C library hands the
// same memory back from one call to the next (as numpy's arrays get theirs).
// Blocks past what the C library keeps in its heap take the mapping.
#include "kernel/allocator.h"

#include <cstdlib>
#include <sys/mman.h>

uint8_t* MapHugeAligned(size_t length)
{
    size_t span = length + HUGE_PAGE;
    void* m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    uintptr_t start = ((uintptr_t)m + HUGE_PAGE - 1) & ~(uintptr_t)(HUGE_PAGE - 1);
    // Trim to the aligned part, so the whole mapping can be huge pages.
    if (start > (uintptr_t)m) munmap(m, start - (uintptr_t)m);
    uintptr_t end = (uintptr_t)m + span;
    if (end > start + length) munmap((void*)(start + length), end - (start + length));
#ifdef MADV_HUGEPAGE
    madvise((void*)start, length, MADV_HUGEPAGE);
#endif
    return (uint8_t*)start;
}

namespace {

constexpr size_t BLOCK_HEADER = 64;
constexpr size_t LARGE_BLOCK = 256 * 1024;
#ifdef __EMSCRIPTEN__
constexpr bool MAP_LARGE_BLOCKS = false;  // the browser's memory has no pages to map: the heap serves all
#else
constexpr bool MAP_LARGE_BLOCKS = true;
#endif
constexpr uint64_t MAGIC_HEAP = 0x4F5244484541500Aull;
constexpr uint64_t MAGIC_MAP = 0x4F52444D4150500Aull;
// glibc keeps freed blocks up to this size in its heap for the next request
// (its largest dynamic mmap threshold on 64-bit systems); it maps larger ones
// afresh each time, where a huge-page mapping of ours does better.
constexpr size_t HEAP_REUSE_MAX = 32 * 1024 * 1024;
// From here on a heap block's whole huge pages are offered to the system's
// transparent huge pages, as numpy does for its arrays.
constexpr size_t HEAP_HUGE_MIN = 4 * 1024 * 1024;

struct BlockHeader {
    uint64_t magic;
    void* base;     // what to give back
    size_t length;  // of the mapping
};
static_assert(sizeof(BlockHeader) <= BLOCK_HEADER);

void* DefaultAlloc(KernelHeap heap, size_t bytes)
{
    if (heap == HEAP_LOCAL) return std::calloc(1, bytes ? bytes : 1);
    if (MAP_LARGE_BLOCKS && bytes >= LARGE_BLOCK) {
        size_t want = (bytes + BLOCK_HEADER + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        if (uint8_t* start = MapHugeAligned(want)) {
            *(BlockHeader*)start = BlockHeader{MAGIC_MAP, start, want};
            return start + BLOCK_HEADER;
        }
    }
    uint8_t* p = (uint8_t*)std::calloc(1, bytes + BLOCK_HEADER);
    if (!p) return nullptr;
    *(BlockHeader*)p = BlockHeader{MAGIC_HEAP, p, 0};
    return p + BLOCK_HEADER;
}

void* DefaultAllocUncleared(size_t bytes)
{
    if (bytes + 2 * BLOCK_HEADER > HEAP_REUSE_MAX) return DefaultAlloc(HEAP_GLOBAL, bytes);
    // The pixels start on a cache line, as a mapping's do, so whole rows of
    // a width of 64 are whole lines; the header is in the line before.
    uint8_t* p = (uint8_t*)std::malloc(bytes + 2 * BLOCK_HEADER);
    if (!p) return nullptr;
    uint8_t* pixels = (uint8_t*)(((uintptr_t)p + 2 * BLOCK_HEADER - 1) & ~(uintptr_t)(BLOCK_HEADER - 1));
#ifdef MADV_HUGEPAGE
    if (bytes >= HEAP_HUGE_MIN) {
        const uintptr_t start = ((uintptr_t)p + HUGE_PAGE - 1) & ~(uintptr_t)(HUGE_PAGE - 1);
        const uintptr_t end = ((uintptr_t)pixels + bytes) & ~(uintptr_t)(HUGE_PAGE - 1);
        if (end > start) madvise((void*)start, end - start, MADV_HUGEPAGE);
    }
#endif
    *(BlockHeader*)(pixels - BLOCK_HEADER) = BlockHeader{MAGIC_HEAP, p, 0};
    return pixels;
}

bool DefaultRelease(KernelHeap heap, void* block)
{
    if (heap == HEAP_LOCAL) {
        std::free(block);
        return true;
    }
    auto* h = (BlockHeader*)((uint8_t*)block - BLOCK_HEADER);
    if (h->magic == MAGIC_MAP) return munmap(h->base, h->length) == 0;
    std::free(h->base);
    return true;
}

}  // namespace

const KernelAllocator g_defaultAllocator{DefaultAlloc, DefaultRelease, DefaultAllocUncleared};
