// The image record, its lifetime, and every access to its pixels.
//
// An IMAGE is reached through a 16-bit HIMAGE; 0 means none. Handles are not
// reused soon after release, and a released or never-issued handle is refused
// by every routine (ImageRecord returns nullptr), never dereferenced.
#pragma once
#include <cstddef>
#include <cstdint>

typedef uint16_t HIMAGE;
typedef uint16_t HPIXELS;  // handle of a pixel block; 0 means none

constexpr int16_t IMAGE_MAX_SIZE = 1024;  // widest and tallest image
constexpr int IMAGE_COLORS = 256;
// Whole paths, whatever their length: the name is never cut, so Save writes
// to the file that was opened (the original held 80 characters).
constexpr size_t IMAGE_NAME_MAX = 4096;
constexpr size_t IMAGE_TEXT_MAX = 82;

struct PALENTRY {  // red, green, blue, flags: a logical-palette entry's order
    uint8_t red, green, blue, flags;
};
static_assert(sizeof(PALENTRY) == 4);

struct IRECT {  // right and bottom exclusive for every consumer
    int16_t left, top, right, bottom;
};
static_assert(sizeof(IRECT) == 8);

struct IMAGE {
    char name[IMAGE_NAME_MAX];
    char text[IMAGE_TEXT_MAX];
    int16_t color;
    int16_t stride;
    int16_t colors;
    int16_t width;
    int16_t height;
    int16_t bits;
    float gamma;
    IRECT rect;
    HPIXELS hPixels;
    int16_t index[IMAGE_COLORS];
    PALENTRY palette[IMAGE_COLORS];
    PALENTRY lut[IMAGE_COLORS];
};
static_assert(sizeof(float) == 4);

// ---- Memory: the two heaps, injectable so allocation failures can be tested.
enum KernelHeap { HEAP_LOCAL, HEAP_GLOBAL };  // records; pixel blocks
struct KernelAllocator {
    void* (*alloc)(KernelHeap heap, size_t bytes);  // zero-filled, or nullptr
    bool (*release)(KernelHeap heap, void* block);  // false: the release failed
};
// nullptr restores the default (kernel/allocator.h: the C heap for records and
// small blocks, 2 MiB-aligned mappings for large ones). Returns the previous one.
const KernelAllocator* SetKernelAllocator(const KernelAllocator* allocator);

// ---- Record and lifetime
HIMAGE CreateImage(int16_t width, int16_t height);
// Sides above IMAGE_MAX_SIZE cut to it, each with CreateImage's warning: for
// readers whose files state sizes past 16 bits, before they create the image.
void CutToImageSize(int64_t& width, int64_t& height);
HIMAGE DestroyImage(HIMAGE image);  // 0 on success; see the routine for failures
HIMAGE DuplicateImage(HIMAGE source);
void CopyImagePal(HIMAGE source, HIMAGE destination);
void ImageMessage(const char* text);  // "KERNEL ERROR (FBIO)" box

// The record behind a handle, or nullptr for 0 and for stale handles. The
// record does not move; the pointer is good until DestroyImage.
IMAGE* ImageRecord(HIMAGE image);

// The pixel block, locked for one access (nullptr when there is none). No
// pointer into the block may be kept past the unlock.
uint8_t* LockImagePixels(HIMAGE image);
void UnlockImagePixels(HIMAGE image);

// Byte offset of P(x, y) in the bottom-up block, in 32 bits.
inline int32_t PixelOffset(const IMAGE& im, int x, int y) { return (int32_t)(im.height - 1 - y) * im.stride + x; }

// ---- Pixel, row, column and rectangle access
int16_t GetImagePixel(HIMAGE image, int16_t x, int16_t y, uint8_t* value);
int16_t SetImagePixel(HIMAGE image, int16_t x, int16_t y, int16_t value);
int16_t GetImageRow(HIMAGE image, int16_t x, int16_t y, uint8_t* buffer, int16_t length);
int16_t PutImageRow(HIMAGE image, int16_t x, int16_t y, const uint8_t* buffer, int16_t length);
int16_t GetImageCol(HIMAGE image, int16_t x, int16_t y, uint8_t* buffer, int16_t length);
int16_t PutImageCol(HIMAGE image, int16_t x, int16_t y, const uint8_t* buffer, int16_t length);
int16_t GetImageScan(HIMAGE image, int16_t y, uint8_t* buffer);
int16_t GetImageRect(HIMAGE image, const IRECT* rect, uint8_t* buffer);
int16_t PutImageRect(HIMAGE image, const IRECT* rect, const uint8_t* buffer);
int16_t SetImageRow(HIMAGE image, int16_t x, int16_t y, int16_t count, int16_t value);
int16_t SetImageCol(HIMAGE image, int16_t x, int16_t y, int16_t count, int16_t value);
int16_t SetImageRect(HIMAGE image, const IRECT* rect, int16_t value);
void CopyImageRow(HIMAGE source, HIMAGE destination, int16_t x, int16_t y, int16_t count);
void CopyImageRect(HIMAGE source, HIMAGE destination, const IRECT* rect);
void CopyImageData(HIMAGE source, HIMAGE destination);
void ClearImage(HIMAGE image);
