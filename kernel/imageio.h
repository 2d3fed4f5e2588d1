// The image record, its lifetime, and every access to its pixels.
//
// An IMAGE is reached through a 16-bit HIMAGE; 0 means none. Handles are not
// reused soon after release, and a released or never-issued handle is refused
// by every routine (ImageRecord returns nullptr), never dereferenced.
#pragma once
#include "kernel/status.h"

#include <cstddef>
#include <cstdint>

typedef uint16_t HIMAGE;
typedef uint16_t HPIXELS;  // handle of a pixel block; 0 means none

// The desktop's widest and tallest image: what it has always shown. The
// command line, Python and batches read whole frames up to IMAGE_SIDE_MAX.
constexpr int16_t IMAGE_MAX_SIZE = 1024;
constexpr int16_t IMAGE_SIDE_MAX = 32767;  // what a side's 16 bits hold
constexpr int IMAGE_COLORS = 256;
// Whole paths, whatever their length: the name is never cut, so Save writes
// to the file that was opened.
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
    int32_t stride;  // bytes a row: the width rounded up to 4, past 16 bits for a 32767-wide frame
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
    // The FITS header's cards the image was read with (IMAGE_CARD bytes
    // each, as read, in order, END left out), then the HISTORY cards of the
    // operations run on it since. Null and 0 for an image from any other
    // file. The record owns the block: DuplicateImage copies it, DestroyImage
    // frees it, SetImageCards and AddImageCards replace it.
    char* cards;
    int32_t cardCount;
};
static_assert(sizeof(float) == 4);
constexpr size_t IMAGE_CARD = 80;  // a FITS header card's bytes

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
// A new gray image, or 0. Sides above maxSide (1 to IMAGE_SIDE_MAX; the
// desktop's IMAGE_MAX_SIZE unless said) are cut to it, each with a "KERNEL
// ERROR (FBIO)" warning in status. The pixel block's size is checked against
// the memory the process may have before it is asked for: a frame that cannot
// fit is NO_MEMORY ("Not enough memory"), as is an allocation that fails.
HIMAGE CreateImage(int16_t width, int16_t height, Status& status, int16_t maxSide = IMAGE_MAX_SIZE);
// Sides above maxSide cut to it, each with CreateImage's warning: for readers
// whose files state sizes past 16 bits, before they create the image.
void CutToImageSize(int64_t& width, int64_t& height, Status& status, int16_t maxSide = IMAGE_MAX_SIZE);
// 0 on success. A block or record the allocator will not take back leaves the
// handle valid and returned, with a NO_MEMORY "KERNEL ERROR (FBIO)" notice
// ("Unable to Free Global Memory", "Unable to Free Local Memory") in *status
// when the caller passed one.
HIMAGE DestroyImage(HIMAGE image, Status* status = nullptr);
// A new image with source's record (size, palette, tables, a copy of its
// header cards) and a fresh, zeroed block; 0 with a NO_MEMORY status.
HIMAGE DuplicateImage(HIMAGE source, Status& status);
void CopyImagePal(HIMAGE source, HIMAGE destination);

// ---- Header cards (the record's `cards`)
// Each takes count cards of IMAGE_CARD bytes at cards and returns false, with
// a NO_MEMORY "KERNEL ERROR (FBIO)" notice, when there is no room for them
// (the image keeps the cards it had). SetImageCards replaces the image's
// cards (count 0: none), AddImageCards puts them after those it holds.
bool SetImageCards(HIMAGE image, const char* cards, int32_t count, Status& status);
bool AddImageCards(HIMAGE image, const char* cards, int32_t count, Status& status);
// destination's cards become a copy of source's: an operation's result
// carries its source's header.
bool CopyImageCards(HIMAGE source, HIMAGE destination, Status& status);
// A "KERNEL ERROR (FBIO)" notice (exclamation beep and icon) added to status:
// a warning, or a failure with code.
void ImageMessage(Status& status, const char* text, StatusCode code = StatusCode::OK);

// The record behind a handle, or nullptr for 0 and for stale handles. The
// record does not move; the pointer is good until DestroyImage.
IMAGE* ImageRecord(HIMAGE image);

// The pixel block, locked for one access (nullptr when there is none). No
// pointer into the block may be kept past the unlock.
uint8_t* LockImagePixels(HIMAGE image);
void UnlockImagePixels(HIMAGE image);

// Byte offset of P(x, y) in the bottom-up block, in 64 bits (a whole frame's
// block passes 2^31 bytes once sides near 32767 and rows are padded).
inline int64_t PixelOffset(const IMAGE& im, int x, int y) { return (int64_t)(im.height - 1 - y) * im.stride + x; }

// A gray image as the writers see it: colour not set and a display table
// that is the gray ramp. PNG and TIFF write such an image as 8-bit grayscale,
// so other programs read it as one channel; anything else keeps its palette.
inline bool IsGrayRampImage(const IMAGE& im)
{
    if (im.color) return false;
    for (int i = 0; i < IMAGE_COLORS; ++i)
        if (im.lut[i].red != i || im.lut[i].green != i || im.lut[i].blue != i) return false;
    return true;
}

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
