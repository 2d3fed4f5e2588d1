// PCX reader and writer.
//
// The reader reads the whole file into memory and never reads past its
// length; rows of ordinary widths are decoded and encoded many bytes a step
// by kernel/pcx_codec.cpp, other rows by the plain decoder here. The writer
// streams the file through SafeFile, so a failed save leaves the old file.
//
// Sections:
//   Header fields and the palette order
//   The plain decoder
//   Planar and low-bit files
//   Reader
//   Writer
#include "kernel/pcx.h"

#include "kernel/inputfile.h"
#include "kernel/pcx_codec.h"
#include "kernel/refuse.h"
#include "kernel/report.h"
#include "kernel/safesave.h"
#include "kernel/truecolour.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unistd.h>
#include <vector>

// ---- Header fields and the palette order

namespace {

constexpr uint8_t PCX_MANUFACTURER = 10;
constexpr uint8_t PCX_VERSION = 5;
constexpr uint8_t PCX_PALETTE_MARK = 12;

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

}  // namespace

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

// ---- The plain decoder

namespace {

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

    uint8_t* Row() const { return y < height ? block + (int64_t)(height - 1 - y) * stride : nullptr; }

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
                if (end - p < 2) break;  // a count byte without its value: the file ends here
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

// ---- Planar and low-bit files
//
// 24-bit files (three 8-bit planes, a fourth of intensity ignored) and 16-
// colour files (1, 2 or 4 bits a pixel in one plane, or 1 bit in up to four
// planes). Each scan line is its planes' rows one after another, run-length
// encoded as one stream (runs may cross planes and lines) or not encoded at
// all; one line is decoded at a time and only the kept columns are kept.

namespace {

bool IsPlanarOrLowBit(const uint8_t* header)
{
    const int bits = header[3], planes = header[65];
    return (bits == 8 && (planes == 3 || planes == 4)) || (bits == 1 && planes >= 1 && planes <= 4) ||
           ((bits == 2 || bits == 4) && planes == 1);
}

// The palette 16-colour files get when their header's table is all black:
// the one netpbm gives them (the EGA colours, white second, so a two-colour
// file is black and white).
constexpr uint8_t kStandardPalette[48] = {0,  0,   0,   255, 255, 255, 0,   170, 0,  0,   170, 170, 170, 0,   0,   170,
                                          0,  170, 170, 170, 0,   170, 170, 170, 85, 85,  85,  85,  85,  255, 85,  255,
                                          85, 85,  255, 255, 255, 85,  85,  255, 85, 255, 255, 255, 85,  255, 255, 255};

struct LineReader {
    const uint8_t* p;
    const uint8_t* end;
    bool encoded;  // run-length encoded, else the bytes as they stand
    int run = 0;
    uint8_t value = 0;
    size_t filled = 0;  // bytes of the last line the data held

    // Fills n bytes; past the end of the data they are 0.
    void Line(uint8_t* out, size_t n)
    {
        size_t i = 0;
        filled = n;
        while (i < n) {
            if (run > 0) {
                size_t k = std::min<size_t>((size_t)run, n - i);
                std::memset(out + i, value, k);
                i += k;
                run -= (int)k;
            } else if (p >= end) {
                std::memset(out + i, 0, n - i);
                filled = i;
                return;
            } else if (encoded && (*p & 0xC0) == 0xC0) {
                if (end - p < 2) {
                    p = end;
                    continue;
                }
                run = *p & 0x3F;
                value = p[1];
                p += 2;
            } else {
                out[i++] = *p++;
            }
        }
    }
};

// Files that are not run-length encoded (GraphicsMagick writes these): the
// rows as they stand. Kept out of line, as the planar reader is, so the
// run-length decoder's code around it stays as it was.
// Returns how many of the rows the data does not hold whole.
__attribute__((noinline)) int32_t CopyRows(const uint8_t* begin, const uint8_t* end, size_t bytesPerLine,
                                           const IMAGE& im, uint8_t* block, int32_t rows)
{
    LineReader reader{begin, end, false};
    std::vector<uint8_t> line(std::max<size_t>(bytesPerLine, 1));
    const size_t need = std::min<size_t>(bytesPerLine, (size_t)im.width);  // the kept pixels of a row
    int32_t whole = 0;
    for (int32_t y = 0; y < rows; ++y) {
        reader.Line(line.data(), bytesPerLine);
        if (reader.filled >= need && whole == y) whole = y + 1;
        std::memcpy(block + PixelOffset(im, 0, y), line.data(), std::min<size_t>(bytesPerLine, (size_t)im.width));
    }
    return rows - whole;
}

__attribute__((noinline)) HIMAGE DecodePlanar(const uint8_t* data, size_t size, Status& status, int16_t maxSide,
                                              const char* name)
{
    const int bits = data[3], planes = data[65];
    const int xMin = Le16(data + 4), yMin = Le16(data + 6), xMax = Le16(data + 8), yMax = Le16(data + 10);
    const size_t bytesPerLine = Le16(data + 66);
    if (xMax < xMin || yMax < yMin) return Refuse(status, "Not a valid PCX file!");
    int64_t width = xMax - xMin + 1, height = yMax - yMin + 1;
    if (bytesPerLine * 8 < (size_t)width * (size_t)bits) return Refuse(status, "Not a valid PCX file!");
    CutToImageSize(width, height, status, maxSide);
    const int w = (int)width, h = (int)height;
    const bool rgb = bits == 8;
    std::vector<uint8_t> line(bytesPerLine * (size_t)planes);
    std::vector<uint8_t> kept((size_t)w * (size_t)h * (rgb ? 3 : 1));
    LineReader reader{data + PCX_HEADER_SIZE, data + size, data[2] != 0};
    // A line holds its kept pixels once the last used plane's kept bytes are
    // in (a 24-bit file's fourth plane, intensity, is not used).
    const size_t need = bytesPerLine * (size_t)((rgb ? 3 : planes) - 1) + ((size_t)w * (size_t)bits + 7) / 8;
    int whole = 0;  // rows the data holds before its first short one
    for (int y = 0; y < h; ++y) {
        reader.Line(line.data(), line.size());
        if (reader.filled >= need && whole == y) whole = y + 1;
        uint8_t* out = kept.data() + (size_t)y * (size_t)w * (rgb ? 3 : 1);
        if (rgb) {
            for (int x = 0; x < w; ++x) {
                out[3 * x] = line[(size_t)x];
                out[3 * x + 1] = line[bytesPerLine + (size_t)x];
                out[3 * x + 2] = line[2 * bytesPerLine + (size_t)x];
            }
        } else if (bits == 1) {
            for (int x = 0; x < w; ++x) {
                int v = 0;
                for (int k = 0; k < planes; ++k)
                    v |= ((line[k * bytesPerLine + (size_t)(x >> 3)] >> (7 - (x & 7))) & 1) << k;
                out[x] = (uint8_t)v;
            }
        } else {
            const int perByte = 8 / bits, mask = (1 << bits) - 1;
            for (int x = 0; x < w; ++x)
                out[x] = (uint8_t)((line[(size_t)(x / perByte)] >> (8 - bits * (x % perByte + 1))) & mask);
        }
    }
    if (rgb) {
        HIMAGE image = TrueColourToImage(kept.data(), w, h, (size_t)w * 3, status);
        if (image) ShortFileWarning(status, name, h - whole);
        return image;
    }

    HIMAGE image = CreateImage((int16_t)w, (int16_t)h, status, IMAGE_SIDE_MAX);
    if (!image) return 0;
    IMAGE* im = ImageRecord(image);
    uint8_t* block = LockImagePixels(image);
    for (int y = 0; y < h; ++y) std::memcpy(block + PixelOffset(*im, 0, y), kept.data() + (size_t)y * w, (size_t)w);
    // The header's table, or the standard one when it is all black; a
    // two-colour file whose two entries are the same (writers leave them
    // black) is black and white.
    uint8_t colours[768] = {};
    const int count = 1 << (bits * planes);
    const uint8_t* table = data + 16;
    if (count == 2 && std::equal(table, table + 3, table + 3)) {
        colours[3] = colours[4] = colours[5] = 255;
    } else {
        bool black = std::all_of(table, table + 48, [](uint8_t b) { return b == 0; });
        std::memcpy(colours, black ? kStandardPalette : table, 48);
    }
    RenumberPaletteImage(*im, block, colours, count);
    UnlockImagePixels(image);
    ShortFileWarning(status, name, h - whole);
    return image;
}

}  // namespace

// ---- Reader

HIMAGE DecodePCX(const uint8_t* data, size_t size, Status& status, int16_t maxSide, PcxCodec codec, const char* name)
{
    if (size < 1 || data[0] != PCX_MANUFACTURER) return Refuse(status, "Not a valid PCX file!");
    if (size >= PCX_HEADER_SIZE && IsPlanarOrLowBit(data)) return DecodePlanar(data, size, status, maxSide, name);
    if (size < 2 || data[1] != PCX_VERSION) return Refuse(status, "Not a ver 3.0 PCX file!");
    if (size < 4 || data[3] != 8) return Refuse(status, "Not a 256 clr PCX file!");
    // A header cut short would make the sizes up from nothing.
    if (size < PCX_HEADER_SIZE) return Refuse(status, "Not a valid PCX file!");
    // Several planes (ImageMagick writes 24-bit files as three) would decode
    // as one 8-bit plane into the wrong pixels.
    if (data[65] != 1) return Refuse(status, "Not a 256 clr PCX file!");
    uint16_t xMax = Le16(data + 8), yMax = Le16(data + 10);
    uint16_t bytesPerLine = Le16(data + 66), paletteInfo = Le16(data + 68);

    // Sides up to 65536 are valid: cut to the image's limit, never refused.
    int64_t width = (int64_t)xMax + 1, height = (int64_t)yMax + 1;
    CutToImageSize(width, height, status, maxSide);
    HIMAGE h = CreateImage((int16_t)width, (int16_t)height, status, IMAGE_SIDE_MAX);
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

    uint8_t* block = LockImagePixels(h);
    const uint8_t* begin = data + PCX_HEADER_SIZE;
    const uint8_t* end = data + size;
    // Rows past the image's height are read and dropped: decoding may stop
    // once the last kept row is complete.
    int32_t rows = std::min<int32_t>((int32_t)yMax + 1, im->height);
    int32_t missing = 0;  // kept rows the data does not complete
    if (data[2] == 0) {
        missing = CopyRows(begin, end, bytesPerLine, *im, block, rows);
    } else if (bytesPerLine >= 1 && bytesPerLine <= PCX_FAST_ROW) {
        size_t chunkRows = std::max<size_t>(1, 65536 / bytesPerLine);
        size_t chunk = chunkRows * bytesPerLine;
        std::vector<uint8_t> buffer(chunk + PCX_SLACK);  // the call's own: the kernel keeps no buffer
        RowSink sink{block, im->stride, im->height, bytesPerLine, std::min<size_t>(bytesPerLine, (size_t)im->width),
                     rows,  0,          &buffer,    chunk};
        DecodeRows(begin, end, sink, map, identity, codec == PcxCodec::BASE);
        missing = rows - sink.y + (sink.cut ? 1 : 0);
    } else {
        Decoder d{block,         im->stride, im->width, im->height, bytesPerLine ? (int32_t)bytesPerLine : INT32_MAX,
                  (int32_t)yMax, map,        identity};
        d.Decode(begin, end);
        // Row d.y is unfinished unless decoding ended; its kept pixels may be whole.
        if (!d.done && d.y < rows) missing = rows - d.y - (d.x >= d.width ? 1 : 0);
    }
    UnlockImagePixels(h);
    ShortFileWarning(status, name, missing);
    return h;
}

HIMAGE LoadPCX(const char* path, Status& status, int16_t maxSide, PcxCodec codec)
{
    // Only the header, what the kept rows can take (a run pair for each byte
    // at worst) and the palette trailer are read, the trailer by seeking:
    // rows past maxSide and a huge tail after the picture cost neither
    // memory nor time.
    uint64_t size = 0;
    int fd = OpenRegularFile(path, size);
    if (fd < 0) return RefuseOpen(status);
    uint8_t header[PCX_HEADER_SIZE] = {};
    size_t got = 0;
    bool ok = ReadFileAt(fd, header, sizeof header, 0, got);
    uint64_t rows = std::min<uint64_t>((uint64_t)Le16(header + 10) + 1, (uint64_t)std::max<int16_t>(maxSide, 1));
    // Every plane of a row is coded on its own (three for true colour, up to
    // four for the 16-colour files).
    uint64_t planes = std::max<uint64_t>(header[65], 1);
    uint64_t need = PCX_HEADER_SIZE + 2 * rows * planes * std::max<uint64_t>(Le16(header + 66), 1);
    std::vector<uint8_t> bytes;
    if (ok && size <= need + PCX_TRAILER_SIZE) {
        bytes.resize((size_t)size);
        ok = ReadFileAt(fd, bytes.data(), bytes.size(), 0, got);
        bytes.resize(got);
    } else if (ok) {
        bytes.resize((size_t)need + PCX_TRAILER_SIZE);
        size_t tail = 0;
        ok = ReadFileAt(fd, bytes.data(), (size_t)need, 0, got) && got == need &&
             ReadFileAt(fd, bytes.data() + need, PCX_TRAILER_SIZE, size - PCX_TRAILER_SIZE, tail) &&
             tail == PCX_TRAILER_SIZE;
    }
    close(fd);
    if (!ok) return RefuseOpen(status);
    return DecodePCX(bytes.data(), bytes.size(), status, maxSide, codec, path);
}

// ---- Writer

bool EncodePCXTo(HIMAGE image, PCXSink put, void* context, PcxCodec codec)
{
    IMAGE* im = ImageRecord(image);
    const uint8_t* block = LockImagePixels(image);
    if (!im || !block) return false;
    const int32_t width = im->width, height = im->height;
    const int32_t n = width + (width & 1);  // bytes per line

    // Output goes out in pieces of about 64 KiB; a row needs at most 2n.
    const size_t piece = std::max<size_t>(65536, (size_t)2 * n + PCX_TRAILER_SIZE);
    std::vector<uint8_t> buffer(piece + (size_t)2 * n + PCX_HEADER_SIZE);
    uint8_t* start = buffer.data();
    uint8_t* o = start;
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
    std::vector<uint8_t> rowBuffer((size_t)n + 80, 0);
    uint8_t* row = rowBuffer.data();
    bool ok = true;
    for (int32_t y = 0; y < height && ok; ++y) {
        std::memcpy(row, block + (int64_t)(height - 1 - y) * im->stride, (size_t)width);
        row[n] = (uint8_t)(row[n - 1] ^ 1);  // so the row's last run ends at n - 1
        o = EncodeRuns(row, (size_t)n, o, codec == PcxCodec::BASE);
        if ((size_t)(o - start) >= piece) {
            ok = put(context, start, (size_t)(o - start));
            o = start;
        }
    }
    UnlockImagePixels(image);

    *o++ = PCX_PALETTE_MARK;
    for (int i = 0; i < 256; ++i) {
        *o++ = im->lut[i].red;
        *o++ = im->lut[i].green;
        *o++ = im->lut[i].blue;
    }
    return ok && put(context, start, (size_t)(o - start));
}

bool EncodePCX(HIMAGE image, std::vector<uint8_t>& out, PcxCodec codec)
{
    out.clear();
    return EncodePCXTo(
        image,
        [](void* context, const uint8_t* bytes, size_t n) {
            auto* v = (std::vector<uint8_t>*)context;
            v->insert(v->end(), bytes, bytes + n);
            return true;
        },
        &out, codec);
}

int16_t PCXSave(HIMAGE image, const char* path, Status& status)
{
    if (!ImageRecord(image) || !LockImagePixels(image)) return -1;
    return SaveThrough(
        path,
        [](FILE* out, void* context) {
            return EncodePCXTo(
                *(HIMAGE*)context,
                [](void* stream, const uint8_t* bytes, size_t n) {
                    return std::fwrite(bytes, 1, n, (FILE*)stream) == n;
                },
                out);
        },
        &image, status);
}
