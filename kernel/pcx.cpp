// PCX reader and writer.
//
// The reader takes the whole file into memory and decodes through a cursor
// bounded by its length; long stretches of literal bytes and runs are moved a
// span at a time rather than a pixel at a time. The writer builds the file in
// memory and hands it to SafeFile, so a failed save leaves the old file.
#include "kernel/pcx.h"

#include "kernel/bread.h"
#include "kernel/report.h"
#include "kernel/safesave.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint8_t PCX_MANUFACTURER = 10;
constexpr uint8_t PCX_VERSION = 5;
constexpr uint8_t PCX_PALETTE_MARK = 12;
constexpr int PCX_MAX_RUN = 63;

HIMAGE Refuse(const char* text)
{
    KernelError("ERROR", text);
    return 0;
}

uint16_t Le16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

void PutLe16(uint8_t* p, int v)
{
    p[0] = (uint8_t)(v & 0xFF);
    p[1] = (uint8_t)((v >> 8) & 0xFF);
}

// How many of the first n bytes stand for themselves (are not count bytes).
size_t LiteralSpan(const uint8_t* p, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i top = _mm_set1_epi8((char)0xC0);
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128((const __m128i*)(p + i));
        int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top), top));
        if (mask) return i + (size_t)__builtin_ctz((unsigned)mask);
    }
#endif
    while (i < n && (p[i] & 0xC0) != 0xC0) ++i;
    return i;
}

// How many of the first n bytes of a row are written as themselves: each is
// no count-byte look-alike and differs from the byte after it. row[n] must be
// readable and differ from row[n - 1]; the 16 bytes after it readable.
size_t PlainSpan(const uint8_t* row, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i top = _mm_set1_epi8((char)0xC0);
    for (; i + 16 <= n; i += 16) {
        __m128i a = _mm_loadu_si128((const __m128i*)(row + i));
        __m128i b = _mm_loadu_si128((const __m128i*)(row + i + 1));
        __m128i special = _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(a, top), top), _mm_cmpeq_epi8(a, b));
        int mask = _mm_movemask_epi8(special);
        if (mask) return i + (size_t)__builtin_ctz((unsigned)mask);
    }
#endif
    while (i < n && (row[i] & 0xC0) != 0xC0 && row[i] != row[i + 1]) ++i;
    return i;
}

// The palette renumbering: new index j holds the j-th darkest file entry,
// the lowest file index first among equal grays (a stable counting sort).
void RenumberByBrightness(const uint8_t rgb[768], int16_t order[256], int16_t inverse[256])
{
    int16_t gray[256];
    int count[257] = {};
    for (int i = 0; i < 256; ++i) {
        gray[i] = (int16_t)((rgb[3 * i] + rgb[3 * i + 1] + rgb[3 * i + 2]) / 3);
        count[gray[i] + 1]++;
    }
    for (int g = 0; g < 256; ++g) count[g + 1] += count[g];
    for (int i = 0; i < 256; ++i) {
        int j = count[gray[i]]++;
        order[j] = (int16_t)i;
        inverse[i] = (int16_t)j;
    }
}

// The run-length decoder. Rows are bytesPerLine long in the file (0: one row
// that never ends); the picture's pixels are the first `width` of each row and
// the first `height` rows; decoding ends after the last byte of row yMax.
struct Decoder {
    uint8_t* block;
    int32_t stride, width, height;
    int32_t rowLength, yMax;
    const uint8_t* map;
    bool identity;
    int32_t x = 0, y = 0;
    bool done = false;

    uint8_t* Row() const { return y < height ? block + (int32_t)(height - 1 - y) * stride : nullptr; }

    void EndOfRowCheck()
    {
        if (x != rowLength) return;
        if (y == yMax) {
            done = true;
        } else {
            x = 0;
            ++y;
        }
    }

    void Literals(const uint8_t* src, int32_t n)
    {
        uint8_t* row = Row();
        if (row && x < width) {
            int32_t k = std::min(n, width - x);
            if (identity) {
                std::memcpy(row + x, src, (size_t)k);
            } else {
                for (int32_t i = 0; i < k; ++i) row[x + i] = map[src[i]];
            }
        }
        x += n;
        EndOfRowCheck();
    }

    void Run(uint8_t value, int32_t count)
    {
        while (count > 0 && !done) {
            int32_t n = std::min(count, rowLength - x);
            uint8_t* row = Row();
            if (row && x < width) std::memset(row + x, map[value], (size_t)std::min(n, width - x));
            x += n;
            count -= n;
            EndOfRowCheck();
        }
    }

    void Decode(const uint8_t* p, const uint8_t* end)
    {
        while (p < end && !done) {
            uint8_t c = *p;
            if ((c & 0xC0) == 0xC0) {
                if (end - p < 2) break;   // a count byte without its value: the file ends here
                Run(p[1], c & 0x3F);
                p += 2;
            } else {
                size_t room = std::min<size_t>((size_t)(rowLength - x), (size_t)(end - p));
                size_t n = std::max<size_t>(1, LiteralSpan(p, room));
                Literals(p, (int32_t)n);
                p += n;
            }
        }
    }
};

}  // namespace

HIMAGE DecodePCX(const uint8_t* data, size_t size)
{
    if (size < 1 || data[0] != PCX_MANUFACTURER) return Refuse("Not a valid PCX file!");
    if (size < 2 || data[1] != PCX_VERSION) return Refuse("Not a ver 3.0 PCX file!");
    if (size < 4 || data[3] != 8) return Refuse("Not a 256 clr PCX file!");
    // A header cut short would make the sizes up from nothing.
    if (size < PCX_HEADER_SIZE) return Refuse("Not a valid PCX file!");
    uint16_t xMax = Le16(data + 8), yMax = Le16(data + 10);
    uint16_t bytesPerLine = Le16(data + 66), paletteInfo = Le16(data + 68);

    HIMAGE h = CreateImage((int16_t)(uint16_t)(xMax + 1), (int16_t)(uint16_t)(yMax + 1));
    if (!h) return 0;
    IMAGE* im = ImageRecord(h);
    im->color = paletteInfo == 1 ? 1 : 0;
    im->colors = IMAGE_COLORS;

    uint8_t rgb[768];
    if (size >= PCX_TRAILER_SIZE && data[size - PCX_TRAILER_SIZE] == PCX_PALETTE_MARK) {
        std::memcpy(rgb, data + size - PCX_TRAILER_SIZE + 1, 768);
    } else {
        for (int i = 0; i < 256; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = (uint8_t)i;
    }
    int16_t order[256], inverse[256];
    RenumberByBrightness(rgb, order, inverse);
    uint8_t map[256];
    bool identity = true;
    for (int j = 0; j < 256; ++j) {
        int k = order[j];
        im->palette[j] = im->lut[j] = PALENTRY{rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2], 0};
        map[j] = (uint8_t)inverse[j];
        identity = identity && inverse[j] == j;
    }

    Decoder d{LockImagePixels(h), im->stride, im->width, im->height,
              bytesPerLine ? (int32_t)bytesPerLine : INT32_MAX, (int32_t)yMax, map, identity};
    d.Decode(data + PCX_HEADER_SIZE, data + size);
    UnlockImagePixels(h);
    return h;
}

HIMAGE LoadPCX(const char* path)
{
    std::vector<uint8_t> bytes;
    if (LoadWholeFile(path, bytes) != FileLoad::Ok) return Refuse("Unable to open input file!");
    return DecodePCX(bytes.data(), bytes.size());
}

bool EncodePCX(HIMAGE image, std::vector<uint8_t>& out)
{
    IMAGE* im = ImageRecord(image);
    const uint8_t* block = LockImagePixels(image);
    if (!im || !block) return false;
    const int32_t width = im->width, height = im->height;
    const int32_t n = width + (width & 1);   // bytes per line

    out.resize(PCX_HEADER_SIZE + (size_t)2 * n * height + PCX_TRAILER_SIZE);
    uint8_t* o = out.data();
    std::memset(o, 0, PCX_HEADER_SIZE);
    o[0] = PCX_MANUFACTURER;
    o[1] = PCX_VERSION;
    o[2] = 1;
    o[3] = 8;
    PutLe16(o + 8, width - 1);
    PutLe16(o + 10, height - 1);
    PutLe16(o + 12, width);
    PutLe16(o + 14, height);
    for (int i = 0; i < 16; ++i) {
        o[16 + 3 * i] = im->lut[i].red;
        o[17 + 3 * i] = im->lut[i].green;
        o[18 + 3 * i] = im->lut[i].blue;
    }
    o[64] = 1;
    o[65] = 1;
    PutLe16(o + 66, n);
    PutLe16(o + 68, im->color ? 1 : 2);
    o += PCX_HEADER_SIZE;

    // One row with its odd-width byte 0, a sentinel after it that differs from
    // the last byte, and room for the wide compares.
    std::vector<uint8_t> buffer((size_t)n + 32, 0);
    uint8_t* row = buffer.data();
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(row, block + (int32_t)(height - 1 - y) * im->stride, (size_t)width);
        row[n] = (uint8_t)(row[n - 1] ^ 1);
        int32_t i = 0;
        while (i < n) {
            size_t plain = PlainSpan(row + i, (size_t)(n - i));
            std::memcpy(o, row + i, plain);
            o += plain;
            i += (int32_t)plain;
            if (i >= n) break;
            uint8_t v = row[i];
            int32_t j = i + 1;
            while (j < n && row[j] == v) ++j;
            int32_t length = j - i;
            for (; length >= PCX_MAX_RUN; length -= PCX_MAX_RUN) {
                *o++ = 0xC0 | PCX_MAX_RUN;
                *o++ = v;
            }
            if (length == 1 && (v & 0xC0) != 0xC0) {
                *o++ = v;
            } else if (length > 0) {
                *o++ = (uint8_t)(0xC0 | length);
                *o++ = v;
            }
            i = j;
        }
    }
    UnlockImagePixels(image);

    *o++ = PCX_PALETTE_MARK;
    for (int i = 0; i < 256; ++i) {
        *o++ = im->lut[i].red;
        *o++ = im->lut[i].green;
        *o++ = im->lut[i].blue;
    }
    out.resize((size_t)(o - out.data()));
    return true;
}

int16_t PCXSave(HIMAGE image, const char* path)
{
    std::vector<uint8_t> bytes;
    if (!EncodePCX(image, bytes)) return -1;
    return SaveWholeFile(path, bytes);
}
