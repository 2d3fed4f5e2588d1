// The kernel's memory below the image table: the default allocator behind
// SetKernelAllocator, and the huge-page mappings it shares with the input
// buffers.
#pragma once
#include "kernel/imageio.h"

#include <cstddef>
#include <cstdint>

constexpr size_t HUGE_PAGE = 2 * 1024 * 1024;

// An anonymous zero-filled mapping of `length` bytes (a multiple of
// HUGE_PAGE) at a 2 MiB boundary, so the kernel may back all of it with huge
// pages; nullptr when the system has none to give. munmap(p, length) gives
// it back.
uint8_t* MapHugeAligned(size_t length);

// Records from the C heap; pixel blocks of a quarter megabyte and more in
// huge-page mappings, the rest from the C heap. Zero-filled, except the
// uncleared blocks, which come from the C heap up to 32 MiB.
extern const KernelAllocator g_defaultAllocator;
