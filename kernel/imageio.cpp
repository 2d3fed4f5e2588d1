// The image record and its lifetime, the kernel's error box, and every
// access to pixels, rows, columns and rectangles.
//
// Handles are slots of a 64K table, handed out round-robin so a released
// handle is not issued again until every other value has been; a handle whose
// slot is empty is stale and every routine refuses it. Pixel blocks get their
// own handles from a second table in the same way. Any thread may create,
// read and destroy images: issuing and dropping take the table's lock, and a
// slot is an atomic pointer, so looking a handle up needs no lock.
//
// Sections:
//   Pixel access helpers
//   Memory
//   Record and lifetime
//   Pixels, rows and columns
//   Copies between images
#include "kernel/imageio.h"

#include "kernel/allocator.h"
#include "kernel/report.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/resource.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#else
#include <sys/sysinfo.h>
#endif

namespace {

std::atomic<const KernelAllocator*> g_allocator{&g_defaultAllocator};

constexpr size_t HANDLE_SLOTS = 65536;

struct HandleTable {
    std::atomic<void*> slot[HANDLE_SLOTS] = {};
    std::mutex lock;  // over Issue and Drop, so two threads never take one slot
    uint16_t next = 1;

    // 0 when every handle is taken.
    uint16_t Issue(void* p)
    {
        std::lock_guard<std::mutex> hold(lock);
        for (size_t tries = 0; tries < HANDLE_SLOTS; ++tries) {
            uint16_t h = next++;
            if (next == 0) next = 1;
            if (h != 0 && !slot[h].load(std::memory_order_relaxed)) {
                slot[h].store(p, std::memory_order_release);
                return h;
            }
        }
        return 0;
    }
    void* Get(uint16_t h) const { return slot[h].load(std::memory_order_acquire); }
    void Drop(uint16_t h)
    {
        std::lock_guard<std::mutex> hold(lock);
        slot[h].store(nullptr, std::memory_order_release);
    }
};

HandleTable g_images;
HandleTable g_blocks;

const KernelAllocator& Allocator() { return *g_allocator.load(std::memory_order_acquire); }

HPIXELS AllocPixels(int64_t bytes, bool cleared)
{
    const KernelAllocator& a = Allocator();
    void* p = !cleared && a.allocUncleared ? a.allocUncleared((size_t)bytes) : a.alloc(HEAP_GLOBAL, (size_t)bytes);
    if (!p) return 0;
    HPIXELS h = g_blocks.Issue(p);
    if (!h) Allocator().release(HEAP_GLOBAL, p);
    return h;
}

// Whether a block of this size can be had at all: no more than the memory
// and swap the machine has, nor the process's address-space limit. A frame
// that cannot fit is refused before it is asked for, so no allocation of
// gigabytes is made only to fail (or to be killed for later). Small blocks
// are not checked: any process that runs has room for them.
bool PixelsFit(int64_t bytes)
{
    if (bytes < ((int64_t)64 << 20)) return true;
#ifdef __EMSCRIPTEN__
    // In a browser the page's memory can grow to this much and no more.
    return (uint64_t)bytes <= (uint64_t)emscripten_get_heap_max();
#else
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
        const uint64_t total = ((uint64_t)info.totalram + (uint64_t)info.totalswap) * unit;
        if (total && (uint64_t)bytes > total) return false;
    }
    struct rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && (uint64_t)bytes > limit.rlim_cur)
        return false;
    return true;
#endif
}

// 0 when released, the handle when the release failed (the block stays).
HPIXELS FreePixels(HPIXELS h)
{
    void* p = g_blocks.Get(h);
    if (!p) return 0;
    if (!Allocator().release(HEAP_GLOBAL, p)) return h;
    g_blocks.Drop(h);
    return 0;
}

IMAGE* AllocRecord() { return (IMAGE*)Allocator().alloc(HEAP_LOCAL, sizeof(IMAGE)); }

// A record that never became an image, and its cards.
void ReleaseRecord(IMAGE* im)
{
    if (im->cards) Allocator().release(HEAP_LOCAL, im->cards);
    Allocator().release(HEAP_LOCAL, im);
}

// A block of count cards: the first `kept` from `first`, the rest from
// `more`; nullptr when there is no memory for it.
char* CardBlock(const char* first, int32_t kept, const char* more, int32_t count)
{
    char* block = (char*)Allocator().alloc(HEAP_LOCAL, (size_t)count * IMAGE_CARD);
    if (!block) return nullptr;
    if (kept > 0) std::memcpy(block, first, (size_t)kept * IMAGE_CARD);
    if (count > kept) std::memcpy(block + (size_t)kept * IMAGE_CARD, more, (size_t)(count - kept) * IMAGE_CARD);
    return block;
}

int32_t StrideFor(int32_t width) { return width % 4 == 0 ? width : width / 4 * 4 + 4; }

// ---- Pixel access helpers

// The record and its block together, for one call; both null for a stale
// handle or an image without a block.
struct Locked {
    IMAGE* im = nullptr;
    uint8_t* px = nullptr;
    explicit operator bool() const { return im && px; }
    uint8_t* Row(int y) const { return px + (int64_t)(im->height - 1 - y) * im->stride; }
    bool HasRow(int y) const { return y >= 0 && y < im->height; }
};

Locked Lock(HIMAGE h)
{
    Locked l;
    l.im = ImageRecord(h);
    if (l.im) l.px = (uint8_t*)g_blocks.Get(l.im->hPixels);
    if (!l.px) l.im = nullptr;
    return l;
}

// A run of `length` cells starting at `start`, stepping by +1 (length > 0) or
// -1 (length < 0), restricted to lo <= cell < hi. Gives the buffer indices
// [first, last) that fall inside; first >= last when none do.
void RunWindow(int start, int length, int lo, int hi, int& first, int& last)
{
    if (length > 0) {
        first = std::max(0, lo - start);
        last = std::min(length, hi - start);
    } else {
        // cell = start - k for k = 0 .. -length - 1
        first = std::max(0, start - (hi - 1));
        last = std::min(-length, start - lo + 1);
    }
}

// Row run between an image row and a buffer, in either direction.
void RowRun(HIMAGE image, int x, int y, uint8_t* buffer, int length, bool toImage)
{
    Locked l = Lock(image);
    if (!l || !buffer || length == 0 || !l.HasRow(y)) return;
    int first, last;
    RunWindow(x, length, 0, l.im->width, first, last);
    if (first >= last) return;
    uint8_t* row = l.Row(y);
    if (length > 0) {
        if (toImage)
            std::memcpy(row + x + first, buffer + first, (size_t)(last - first));
        else
            std::memcpy(buffer + first, row + x + first, (size_t)(last - first));
    } else if (toImage) {
        for (int k = first; k < last; ++k) row[x - k] = buffer[k];
    } else {
        for (int k = first; k < last; ++k) buffer[k] = row[x - k];
    }
}

// Column run; x may reach into the row tails (the column is not tested
// against the width, only kept inside the block).
void ColRun(HIMAGE image, int x, int y, uint8_t* buffer, int length, bool toImage)
{
    Locked l = Lock(image);
    if (!l || !buffer || length == 0 || x < 0 || x >= l.im->stride) return;
    int first, last;
    RunWindow(y, length, 0, l.im->height, first, last);
    int step = length > 0 ? 1 : -1;
    for (int k = first; k < last; ++k) {
        uint8_t* p = l.Row(y + step * k) + x;
        if (toImage)
            *p = buffer[k];
        else
            buffer[k] = *p;
    }
}

}  // namespace

// ---- Memory

const KernelAllocator* SetKernelAllocator(const KernelAllocator* allocator)
{
    return g_allocator.exchange(allocator ? allocator : &g_defaultAllocator);
}

// ---- Record and lifetime

void ImageMessage(Status& status, const char* text, StatusCode code)
{
    if (code == StatusCode::OK)
        status.Warn("KERNEL ERROR (FBIO)", text, KB_OK | KB_ICONEXCLAMATION, KB_ICONEXCLAMATION);
    else
        status.Fail(code, "KERNEL ERROR (FBIO)", text, KB_OK | KB_ICONEXCLAMATION, KB_ICONEXCLAMATION);
}

IMAGE* ImageRecord(HIMAGE image) { return image ? (IMAGE*)g_images.Get(image) : nullptr; }

void CutToImageSize(int64_t& width, int64_t& height, Status& status, int16_t maxSide)
{
    const int64_t side = std::clamp<int64_t>(maxSide, 1, IMAGE_SIDE_MAX);
    char text[96];
    if (width > side) {
        std::snprintf(text, sizeof text, "Width exceeds %d pixels, image will be truncated", (int)side);
        ImageMessage(status, text);
        width = side;
    }
    if (height > side) {
        std::snprintf(text, sizeof text, "Height exceeds %d pixels, image will be truncated", (int)side);
        ImageMessage(status, text);
        height = side;
    }
}

namespace {

// The record and block for an image of im's size and stride; the record is
// im itself, freed when the block cannot be had. 0 after the notice. An
// uncleared block has only its rows' tails past the width cleared.
HIMAGE IssueImage(IMAGE* im, Status& status, bool cleared = true)
{
    const int64_t bytes = (int64_t)im->stride * im->height;
    if (!PixelsFit(bytes)) {
        ReleaseRecord(im);
        status.Fail(StatusCode::NO_MEMORY, "ERROR", "Not enough memory", KB_OK | KB_ICONEXCLAMATION,
                    KB_ICONEXCLAMATION);
        return 0;
    }
    im->hPixels = AllocPixels(bytes, cleared);
    HIMAGE h = im->hPixels ? g_images.Issue(im) : 0;
    if (!h) {
        FreePixels(im->hPixels);
        ImageMessage(status, "Unable to Allocate Global Memory", StatusCode::NO_MEMORY);
        ReleaseRecord(im);
        return 0;
    }
    if (!cleared && im->stride > im->width) {
        uint8_t* block = (uint8_t*)g_blocks.Get(im->hPixels);
        for (int y = 0; y < im->height; ++y)
            std::memset(block + (int64_t)y * im->stride + im->width, 0, (size_t)(im->stride - im->width));
    }
    return h;
}

// A new image's tables: index i holds i, palette and lut the gray ramp.
constexpr std::array<int16_t, IMAGE_COLORS> kIdentity = [] {
    std::array<int16_t, IMAGE_COLORS> t{};
    for (int i = 0; i < IMAGE_COLORS; ++i) t[(size_t)i] = (int16_t)i;
    return t;
}();
constexpr std::array<PALENTRY, IMAGE_COLORS> kGrayRamp = [] {
    std::array<PALENTRY, IMAGE_COLORS> t{};
    for (int i = 0; i < IMAGE_COLORS; ++i) t[(size_t)i] = PALENTRY{(uint8_t)i, (uint8_t)i, (uint8_t)i, 0};
    return t;
}();

HIMAGE MakeImage(int16_t width, int16_t height, Status& status, int16_t maxSide, bool cleared)
{
    IMAGE* im = AllocRecord();
    if (!im) {
        ImageMessage(status, "Unable to Allocate Local Memory", StatusCode::NO_MEMORY);
        return 0;
    }
    // Only a damaged header asks for an empty image; an empty block would
    // leave every consumer's loops and the display without a row.
    if (width < 1 || height < 1) {
        char text[96];
        std::snprintf(text, sizeof text, "Invalid image size %d x %d", width, height);
        ImageMessage(status, text, StatusCode::DAMAGED);
        Allocator().release(HEAP_LOCAL, im);
        return 0;
    }
    int64_t cutWidth = width, cutHeight = height;
    CutToImageSize(cutWidth, cutHeight, status, maxSide);
    width = (int16_t)cutWidth;
    height = (int16_t)cutHeight;
    std::strcpy(im->text, "No Comments");
    std::strcpy(im->name, "Untitled");
    im->color = 0;
    im->width = width;
    im->height = height;
    im->bits = 8;
    im->colors = IMAGE_COLORS;
    im->gamma = 0.5f;
    im->stride = StrideFor(width);
    im->rect = IRECT{0, 0, (int16_t)(width - 1), (int16_t)(height - 1)};
    // Copied whole from constant tables: built entry by entry, byte by byte,
    // they took as long as the rest of a small operation.
    std::memcpy(im->index, kIdentity.data(), sizeof im->index);
    std::memcpy(im->palette, kGrayRamp.data(), sizeof im->palette);
    std::memcpy(im->lut, kGrayRamp.data(), sizeof im->lut);
    return IssueImage(im, status, cleared);
}

}  // namespace

HIMAGE CreateImage(int16_t width, int16_t height, Status& status, int16_t maxSide)
{
    return MakeImage(width, height, status, maxSide, true);
}

HIMAGE CreateImageUncleared(int16_t width, int16_t height, Status& status, int16_t maxSide)
{
    return MakeImage(width, height, status, maxSide, false);
}

HIMAGE DestroyImage(HIMAGE image, Status* status)
{
    IMAGE* im = ImageRecord(image);
    if (!im) return 0;  // none, or already destroyed: nothing left to free
    // Its failures come only from an injected allocator; a caller that passes
    // no status learns of them from the handle handed back alone.
    Status ignored;
    Status& said = status ? *status : ignored;
    if (im->hPixels) im->hPixels = FreePixels(im->hPixels);
    if (im->hPixels) {
        ImageMessage(said, "Unable to Free Global Memory", StatusCode::NO_MEMORY);
        return image;
    }
    if (im->cards) {
        if (!Allocator().release(HEAP_LOCAL, im->cards)) {
            ImageMessage(said, "Unable to Free Local Memory", StatusCode::NO_MEMORY);
            return image;  // the record stays, with its cards
        }
        im->cards = nullptr;
        im->cardCount = 0;
    }
    if (!Allocator().release(HEAP_LOCAL, im)) {
        ImageMessage(said, "Unable to Free Local Memory", StatusCode::NO_MEMORY);
        return image;  // the record stays, without its block
    }
    g_images.Drop(image);
    return 0;
}

HIMAGE DuplicateImage(HIMAGE source, Status& status)
{
    IMAGE* src = ImageRecord(source);
    if (!src) return 0;
    IMAGE* im = AllocRecord();
    if (!im) {
        ImageMessage(status, "Unable to Allocate Local Memory", StatusCode::NO_MEMORY);
        return 0;
    }
    std::memcpy(im, src, sizeof(IMAGE));
    im->cards = nullptr;
    im->cardCount = 0;
    if (src->cards && src->cardCount > 0) {
        im->cards = CardBlock(src->cards, src->cardCount, nullptr, src->cardCount);
        if (!im->cards) {
            ImageMessage(status, "Unable to Allocate Local Memory", StatusCode::NO_MEMORY);
            Allocator().release(HEAP_LOCAL, im);
            return 0;
        }
        im->cardCount = src->cardCount;
    }
    return IssueImage(im, status);
}

namespace {

// The image's cards become `count` cards: its own first `kept`, then those at more.
bool ReplaceCards(IMAGE* im, int32_t kept, const char* more, int32_t count, Status& status)
{
    char* block = count > 0 ? CardBlock(im->cards, kept, more, count) : nullptr;
    if (count > 0 && !block) {
        ImageMessage(status, "Unable to Allocate Local Memory", StatusCode::NO_MEMORY);
        return false;
    }
    if (im->cards) Allocator().release(HEAP_LOCAL, im->cards);
    im->cards = block;
    im->cardCount = count > 0 ? count : 0;
    return true;
}

}  // namespace

bool SetImageCards(HIMAGE image, const char* cards, int32_t count, Status& status)
{
    IMAGE* im = ImageRecord(image);
    if (!im || count < 0) return false;
    return ReplaceCards(im, 0, cards, count, status);
}

bool AddImageCards(HIMAGE image, const char* cards, int32_t count, Status& status)
{
    IMAGE* im = ImageRecord(image);
    if (!im || count < 0 || count > INT32_MAX - im->cardCount) return false;
    if (count == 0) return true;
    return ReplaceCards(im, im->cardCount, cards, im->cardCount + count, status);
}

bool CopyImageCards(HIMAGE source, HIMAGE destination, Status& status)
{
    const IMAGE* s = ImageRecord(source);
    IMAGE* d = ImageRecord(destination);
    if (!s || !d) return false;
    if (s == d) return true;
    return ReplaceCards(d, 0, s->cards, s->cardCount, status);
}

void CopyImagePal(HIMAGE source, HIMAGE destination)
{
    IMAGE* s = ImageRecord(source);
    IMAGE* d = ImageRecord(destination);
    if (!s || !d) return;
    for (int i = 0; i < IMAGE_COLORS; ++i) {
        d->palette[i] = PALENTRY{s->palette[i].red, s->palette[i].green, s->palette[i].blue, 0};
        d->lut[i] = PALENTRY{s->lut[i].red, s->lut[i].green, s->lut[i].blue, 0};
    }
}

uint8_t* LockImagePixels(HIMAGE image)
{
    IMAGE* im = ImageRecord(image);
    return im ? (uint8_t*)g_blocks.Get(im->hPixels) : nullptr;
}

void UnlockImagePixels(HIMAGE) {}

// ---- Pixels, rows and columns

int16_t GetImagePixel(HIMAGE image, int16_t x, int16_t y, uint8_t* value)
{
    Locked l = Lock(image);
    if (l && value && x >= 0 && x < l.im->width && l.HasRow(y)) *value = l.Row(y)[x];
    return 0;
}

int16_t SetImagePixel(HIMAGE image, int16_t x, int16_t y, int16_t value)
{
    Locked l = Lock(image);
    if (l && x >= 0 && x < l.im->width && l.HasRow(y)) l.Row(y)[x] = (uint8_t)value;
    return 0;
}

int16_t GetImageRow(HIMAGE image, int16_t x, int16_t y, uint8_t* buffer, int16_t length)
{
    RowRun(image, x, y, buffer, length, false);
    return 0;
}

int16_t PutImageRow(HIMAGE image, int16_t x, int16_t y, const uint8_t* buffer, int16_t length)
{
    RowRun(image, x, y, const_cast<uint8_t*>(buffer), length, true);
    return 0;
}

int16_t GetImageCol(HIMAGE image, int16_t x, int16_t y, uint8_t* buffer, int16_t length)
{
    ColRun(image, x, y, buffer, length, false);
    return 0;
}

int16_t PutImageCol(HIMAGE image, int16_t x, int16_t y, const uint8_t* buffer, int16_t length)
{
    ColRun(image, x, y, const_cast<uint8_t*>(buffer), length, true);
    return 0;
}

int16_t GetImageScan(HIMAGE image, int16_t y, uint8_t* buffer)
{
    Locked l = Lock(image);
    if (l && buffer && l.HasRow(y)) std::memcpy(buffer, l.Row(y), (size_t)l.im->width);
    return 0;
}

// An inverted rectangle would put the packed rows at negative offsets of the
// caller's buffer; it is taken as empty.
int16_t GetImageRect(HIMAGE image, const IRECT* rect, uint8_t* buffer)
{
    if (!rect || !buffer || rect->right <= rect->left || rect->bottom <= rect->top) return 0;
    int16_t w = (int16_t)(rect->right - rect->left);
    for (int row = rect->top; row < rect->bottom; ++row)
        GetImageRow(image, rect->left, (int16_t)row, buffer + (int64_t)w * (row - rect->top), w);
    return 0;
}

int16_t PutImageRect(HIMAGE image, const IRECT* rect, const uint8_t* buffer)
{
    if (!rect || !buffer || rect->right <= rect->left || rect->bottom <= rect->top) return 0;
    int16_t w = (int16_t)(rect->right - rect->left);
    for (int row = rect->top; row < rect->bottom; ++row)
        PutImageRow(image, rect->left, (int16_t)row, buffer + (int64_t)w * (row - rect->top), w);
    return 0;
}

int16_t SetImageRow(HIMAGE image, int16_t x, int16_t y, int16_t count, int16_t value)
{
    Locked l = Lock(image);
    if (!l || x < 0 || !l.HasRow(y)) return 0;
    int n = count;
    if (x + n > l.im->stride) n = l.im->stride - x;  // the tail bytes may be written
    if (n > 0) std::memset(l.Row(y) + x, (uint8_t)value, (size_t)n);
    return 0;
}

int16_t SetImageCol(HIMAGE image, int16_t x, int16_t y, int16_t count, int16_t value)
{
    Locked l = Lock(image);
    if (!l || x < 0 || y < 0 || x >= l.im->stride || y >= l.im->height) return -1;
    int n = count;
    if (y + n > l.im->height) n = l.im->height - y;
    for (int k = 0; k < n; ++k) l.Row(y + k)[x] = (uint8_t)value;
    return 0;
}

int16_t SetImageRect(HIMAGE image, const IRECT* rect, int16_t value)
{
    if (!rect) return 0;
    SetImageCol(image, rect->left, rect->top, (int16_t)(rect->bottom - rect->top), value);
    SetImageCol(image, rect->right, rect->top, (int16_t)(rect->bottom - rect->top), value);
    SetImageRow(image, rect->left, rect->top, (int16_t)(rect->right - rect->left), value);
    SetImageRow(image, rect->left, rect->bottom, (int16_t)(rect->right - rect->left), value);
    return 0;
}

// ---- Copies between images

// The source is clipped too: a smaller source than the destination area
// leaves those destination pixels as they were.
void CopyImageRow(HIMAGE source, HIMAGE destination, int16_t x, int16_t y, int16_t count)
{
    Locked s = Lock(source);
    Locked d = Lock(destination);
    if (!s || !d || !s.HasRow(y) || !d.HasRow(y)) return;
    int first = std::max<int>(x, 0);
    int end = std::min<int>({x + count, d.im->width, s.im->width});
    if (end <= first) return;
    std::memmove(d.Row(y) + first, s.Row(y) + first, (size_t)(end - first));
}

void CopyImageRect(HIMAGE source, HIMAGE destination, const IRECT* rect)
{
    IMAGE* d = ImageRecord(destination);
    if (!d || !rect) return;
    int left = std::max<int>(rect->left, 0), top = std::max<int>(rect->top, 0);
    int right = std::min<int>(rect->right, d->width), bottom = std::min<int>(rect->bottom, d->height);
    if (right <= left || bottom <= top) return;
    for (int y = top; y < bottom; ++y)
        CopyImageRow(source, destination, (int16_t)left, (int16_t)y, (int16_t)(right - left));
}

void CopyImageData(HIMAGE source, HIMAGE destination)
{
    IMAGE* d = ImageRecord(destination);
    if (!d) return;
    IRECT all{0, 0, d->width, d->height};
    CopyImageRect(source, destination, &all);
}

void ClearImage(HIMAGE image)
{
    Locked l = Lock(image);
    if (!l) return;
    const IRECT& r = l.im->rect;
    int left = std::max<int>(r.left, 0), top = std::max<int>(r.top, 0);
    int right = std::min<int>(r.right, l.im->width), bottom = std::min<int>(r.bottom, l.im->height);
    if (right <= left) return;
    for (int y = top; y < bottom; ++y) std::memset(l.Row(y) + left, 0, (size_t)(right - left));
}
