// The default allocator and the huge-page mappings.
//
// Blocks of a quarter megabyte and more come straight from the system, in
// 2 MiB-aligned mappings the kernel may back with huge pages: touching a
// fresh 1 MiB block page by page costs more than most commands take. Each
// pixel block carries a header that says how it was obtained. The allocator
// keeps nothing between calls, so any thread may allocate and release.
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

const KernelAllocator g_defaultAllocator{DefaultAlloc, DefaultRelease};
