// TIFF reader and writer.
//
// libtiff reads our copy of the file from memory and writes into memory, so
// it never opens a path itself; its errors and warnings come to handlers of
// this file (the error becomes the reader's box), never to the terminal.
#include "kernel/tiff.h"

#include "kernel/inputfile.h"
#include "kernel/maplinear.h"
#include "kernel/refuse.h"
#include "kernel/report.h"
#include "kernel/safesave.h"
#include "kernel/truecolour.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>

namespace {

constexpr uint32_t TIFF_SIDE_LIMIT = 32767;  // what CreateImage's size takes; it cuts to maxSide itself
// No strip, tile or line of a file we can show needs more in one piece; a
// larger one comes from damaged size fields.
constexpr tmsize_t TIFF_PIECE_LIMIT = (tmsize_t)256 << 20;

// A file as libtiff's client I/O: read from data in memory, or from the open
// file fd (only the parts libtiff asks for: the directory and the strips or
// tiles of the kept rows), or, when out is set, written into out.
struct MemoryFile {
    const uint8_t* data = nullptr;
    int fd = -1;
    size_t size = 0;
    // When set, the callbacks work on this growing buffer and ignore data and size.
    std::vector<uint8_t>* out = nullptr;
    // May lie past the end after a seek: a read there gives 0 bytes, a write grows the buffer up
    // to it.
    uint64_t pos = 0;
    std::string error;  // libtiff's first error
};

tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t n)
{
    auto* m = (MemoryFile*)h;
    const uint8_t* bytes = m->out ? m->out->data() : m->data;
    const uint64_t size = m->out ? m->out->size() : m->size;
    if (n <= 0 || m->pos >= size) return 0;
    const uint64_t k = std::min<uint64_t>((uint64_t)n, size - m->pos);
    if (m->fd >= 0) {
        size_t got = 0;
        if (!ReadFileAt(m->fd, (uint8_t*)buffer, (size_t)k, m->pos, got)) return -1;
        m->pos += got;
        return (tmsize_t)got;
    }
    std::memcpy(buffer, bytes + m->pos, (size_t)k);
    m->pos += k;
    return (tmsize_t)k;
}

// Overwrites in place when pos lies inside the buffer, as when libtiff goes back to patch an
// offset, and extends it otherwise. Without an output buffer it answers -1, libtiff's sign of a
// failed write.
tmsize_t WriteProc(thandle_t h, void* buffer, tmsize_t n)
{
    auto* m = (MemoryFile*)h;
    if (!m->out || n < 0) return -1;
    const uint64_t end = m->pos + (uint64_t)n;
    // Grown before data() is taken below, since a resize may move the buffer. Bytes between the
    // old end and pos become zero.
    if (end > m->out->size()) m->out->resize((size_t)end);
    std::memcpy(m->out->data() + m->pos, buffer, (size_t)n);
    m->pos = end;
    return n;
}

// toff_t is unsigned, so a backward step arrives wrapped and the 64-bit addition wraps it back:
// pos 100 with offset -4 gives 96. The position is not checked against the size here; ReadProc and
// WriteProc deal with one past the end.
toff_t SeekProc(thandle_t h, toff_t offset, int whence)
{
    auto* m = (MemoryFile*)h;
    const uint64_t size = m->out ? m->out->size() : m->size;
    uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? size : 0;
    m->pos = base + offset;
    return m->pos;
}

// Nothing to release: the MemoryFile and its buffers belong to the caller that opened the handle.
int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t h)
{
    auto* m = (MemoryFile*)h;
    return m->out ? m->out->size() : m->size;
}

// 0 says that no mapping is available, so libtiff fetches everything through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Keeps the first message alone, cut to 199 characters, since later ones tend to be consequences
// of it. Decoders show it through Damaged; EncodeTIFF takes any text here as failure.
int OnError(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    auto* m = (MemoryFile*)user;
    if (m && m->error.empty()) {
        char text[200];
        std::vsnprintf(text, sizeof text, format, args);
        m->error = text;
        (void)module;
    }
    return 1;  // handled: the default handler would print it
}

// Warnings (an unknown tag, a private field) describe files that read well:
// dropped, so a box never stands in the user's way for them.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* OpenMemory(MemoryFile& m, const char* name, const char* mode)
{
    // Anything libtiff says before a handle exists goes nowhere either.
    static const bool quiet = (TIFFSetErrorHandler(nullptr), TIFFSetWarningHandler(nullptr), true);
    (void)quiet;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &m);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &m);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, TIFF_PIECE_LIMIT);
    TIFF* tif = TIFFClientOpenExt(name, mode, (thandle_t)&m, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                  MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

HIMAGE Damaged(const MemoryFile& m, Status& status)
{
    std::string text = "Damaged TIFF file: " + (m.error.empty() ? std::string("unreadable data") : m.error);
    return Refuse(status, text.c_str());
}

// The stored samples of a row and what they become: integer samples of 1 to
// 32 bits or IEEE floats of 32 or 64 bits, perPixel samples a pixel as the
// strips or tiles hold them (1 for a plane of a separate file).
struct Layout {
    int bits = 8;
    int perPixel = 1;
    bool real = false;     // IEEE floats
    bool palette = false;  // indices, kept as they are
    bool invert = false;   // white is zero: integer samples' bytes inverted
    bool wide = false;     // integer samples kept as values, for the display limits
    bool sign = false;     // those values signed (two's complement)
};

// Integer sample `index` of a row. libtiff has made 16, 24 and 32-bit
// samples native; other depths are a bit stream, first bit highest.
uint32_t IntegerAt(const uint8_t* row, uint64_t index, int bits)
{
    switch (bits) {
    case 8:
        return row[index];
    case 16: {
        uint16_t v;
        std::memcpy(&v, row + index * 2, 2);
        return v;
    }
    case 24: {
        const uint8_t* p = row + index * 3;
        return std::endian::native == std::endian::little ? p[0] | p[1] << 8 | (uint32_t)p[2] << 16
                                                          : (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
    }
    case 32: {
        uint32_t v;
        std::memcpy(&v, row + index * 4, 4);
        return v;
    }
    default:
        break;
    }
    const uint64_t bit = index * bits;
    const uint8_t* p = row + bit / 8;
    const int span = (int)((bit % 8 + bits + 7) / 8);  // bytes the sample touches, at most 5
    uint64_t window = 0;
    for (int i = 0; i < span; ++i) window = window << 8 | p[i];
    return (uint32_t)(window >> (span * 8 - (int)(bit % 8) - bits)) & (uint32_t)((1ull << bits) - 1);
}

double RealAt(const uint8_t* row, uint64_t index, int bits)
{
    if (bits == 32) {
        float v;
        std::memcpy(&v, row + index * 4, 4);
        return v;
    }
    double v;
    std::memcpy(&v, row + index * 8, 8);
    return v;
}

// An integer sample as a byte: deeper samples keep their top 8 bits, shallower
// gray and colour ones are scaled to 0-255 as libpng expands them, indices stay.
uint8_t ToByte(uint32_t v, const Layout& l)
{
    if (l.bits > 8) return (uint8_t)(v >> (l.bits - 8));
    if (l.bits == 8 || l.palette) return (uint8_t)v;
    return (uint8_t)(v * 255 / ((1u << l.bits) - 1));
}

// Where one read of a plane (or of every sample, contiguous) goes: kept rows
// reach `row` in any order with the row's bytes as libtiff decodes them.
// Strips past the file's end leave their rows out and are counted in
// `missing` (an uncompressed strip cut short keeps its whole rows); any other
// failure of libtiff's returns false.
template <class RowFn>
bool ForEachRow(TIFF* tif, const MemoryFile& m, const Layout& l, uint32_t fileWidth, uint32_t fileHeight,
                uint32_t keptWidth, uint32_t keptHeight, uint16_t plane, uint32_t& missing, RowFn&& row)
{
    std::vector<uint8_t> buffer;
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        const tmsize_t tileBytes = TIFFTileSize(tif), tileRow = TIFFTileRowSize(tif);
        // Tile rows side by side make one row only when each fills whole bytes.
        if (tw == 0 || th == 0 || tileBytes <= 0 || tileRow <= 0 || tileBytes > TIFF_PIECE_LIMIT ||
            (uint64_t)tileRow * 8 != (uint64_t)tw * l.perPixel * l.bits || (uint64_t)tileRow * th > (uint64_t)tileBytes)
            return false;
        const uint32_t across = (keptWidth + tw - 1) / tw;
        const size_t rowBytes = (size_t)tileRow * across;
        if ((uint64_t)rowBytes * th > (uint64_t)TIFF_PIECE_LIMIT) return false;
        std::vector<uint8_t> tile((size_t)tileBytes);
        buffer.resize(rowBytes * th);
        for (uint32_t ty = 0; ty < keptHeight; ty += th) {
            for (uint32_t k = 0; k < across; ++k) {
                if (TIFFReadTile(tif, tile.data(), k * tw, ty, 0, plane) < 0) return false;
                for (uint32_t r = 0; r < th; ++r)
                    std::memcpy(buffer.data() + r * rowBytes + k * (size_t)tileRow, tile.data() + r * (size_t)tileRow,
                                (size_t)tileRow);
            }
            for (uint32_t r = 0; r < th && ty + r < keptHeight; ++r) row(ty + r, buffer.data() + r * rowBytes);
        }
        return true;
    }
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    if (lineBytes <= 0 || lineBytes > TIFF_PIECE_LIMIT ||
        (uint64_t)lineBytes * 8 < (uint64_t)fileWidth * l.perPixel * l.bits)
        return false;
    uint32_t perStrip = fileHeight;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &perStrip);
    perStrip = std::clamp<uint32_t>(perStrip, 1, fileHeight);
    if ((uint64_t)perStrip * (uint64_t)lineBytes > (uint64_t)TIFF_PIECE_LIMIT) {
        // A strip too large to hold whole (a huge frame in one compressed
        // strip) is decoded a line at a time, as libtiff's scanline reading does.
        buffer.resize((size_t)lineBytes);
        for (uint32_t y = 0; y < keptHeight; ++y) {
            if (TIFFReadScanline(tif, buffer.data(), y, plane) < 0) return false;
            row(y, buffer.data());
        }
        return true;
    }
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    for (uint32_t y0 = 0; y0 < keptHeight; y0 += perStrip) {
        const uint32_t rows = std::min(perStrip, fileHeight - y0);
        const uint32_t strip = TIFFComputeStrip(tif, y0, plane);
        buffer.resize((size_t)lineBytes * rows);
        const tmsize_t got = TIFFReadEncodedStrip(tif, strip, buffer.data(), (tmsize_t)buffer.size());
        uint32_t have = got < 0 ? 0 : (uint32_t)std::min<uint64_t>(rows, (uint64_t)got / (uint64_t)lineBytes);
        if (got < 0 || have < rows) {
            // A strip past the file's end is a file cut short; anything else is damage.
            const uint64_t at = TIFFGetStrileOffset(tif, strip), count = TIFFGetStrileByteCount(tif, strip);
            if (strip >= TIFFNumberOfStrips(tif) || (at <= m.size && count <= m.size - at)) return false;
            if (got < 0 && compression == COMPRESSION_NONE) {
                // The whole rows the file still holds, made native as libtiff would.
                const uint64_t held = std::min<uint64_t>(m.size - at, buffer.size());
                have = (uint32_t)(held / (uint64_t)lineBytes);
                MemoryFile part = m;
                part.pos = at;
                if (have > 0 &&
                    ReadProc((thandle_t)&part, buffer.data(), (tmsize_t)have * lineBytes) != (tmsize_t)have * lineBytes)
                    have = 0;
                const tmsize_t n = (tmsize_t)have * lineBytes;
                if (TIFFIsByteSwapped(tif)) {
                    if (l.bits == 16) TIFFSwabArrayOfShort((uint16_t*)buffer.data(), n / 2);
                    if (l.bits == 24) TIFFSwabArrayOfTriples(buffer.data(), n / 3);
                    if (l.bits == 32) TIFFSwabArrayOfLong((uint32_t*)buffer.data(), n / 4);
                    if (l.bits == 64) TIFFSwabArrayOfDouble((double*)buffer.data(), n / 8);
                }
                uint16_t fill = FILLORDER_MSB2LSB;
                TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fill);
                if (fill == FILLORDER_LSB2MSB) TIFFReverseBits(buffer.data(), n);
            }
            missing += std::min(rows, keptHeight - y0) - std::min(have, keptHeight - y0);
        }
        for (uint32_t r = 0; r < have && y0 + r < keptHeight; ++r) row(y0 + r, buffer.data() + r * (size_t)lineBytes);
    }
    return true;
}

// An integer sample as the value it stands for: signed ones sign-extended.
double IntegerValue(const uint8_t* row, uint64_t index, const Layout& l)
{
    const uint32_t v = IntegerAt(row, index, l.bits);
    if (!l.sign || l.bits >= 32) return l.sign ? (double)(int32_t)v : (double)v;
    return v >> (l.bits - 1) ? (double)v - (double)(1ull << l.bits) : (double)v;
}

// The samples of one read placed as bytes: sample c of each pixel into
// out[y * outRow + x * outStep + at + c], c below count; floats (and wide
// integers) into reals[(y * keptWidth + x) * outStep + at + c] for the
// display limits instead, as doubles or, where every value is exact in one,
// floats.
template <class Real>
bool ReadSamples(TIFF* tif, const MemoryFile& m, const Layout& l, uint32_t fileWidth, uint32_t fileHeight,
                 uint32_t keptWidth, uint32_t keptHeight, uint16_t plane, int at, int count, uint8_t* out,
                 ptrdiff_t outRow, int outStep, std::vector<Real>& reals, uint32_t& missing)
{
    return ForEachRow(tif, m, l, fileWidth, fileHeight, keptWidth, keptHeight, plane, missing,
                      [&](uint32_t y, const uint8_t* src) {
                          if (l.real || l.wide) {
                              Real* dst = reals.data() + (size_t)y * keptWidth * outStep + at;
                              for (uint32_t x = 0; x < keptWidth; ++x)
                                  for (int c = 0; c < count; ++c) {
                                      const uint64_t i = (uint64_t)x * l.perPixel + c;
                                      dst[(size_t)x * outStep + c] =
                                          (Real)(l.real ? RealAt(src, i, l.bits) : IntegerValue(src, i, l));
                                  }
                              return;
                          }
                          uint8_t* dst = out + (ptrdiff_t)y * outRow + at;
                          if (l.bits == 8 && l.perPixel == 1 && outStep == 1 && !l.invert) {
                              std::memcpy(dst, src, keptWidth);
                              return;
                          }
                          const uint8_t flip = l.invert ? 255 : 0;
                          for (uint32_t x = 0; x < keptWidth; ++x)
                              for (int c = 0; c < count; ++c)
                                  dst[(size_t)x * outStep + c] =
                                      (uint8_t)(ToByte(IntegerAt(src, (uint64_t)x * l.perPixel + c, l.bits), l) ^ flip);
                      });
}

void WarnReduced(Status& status, const Layout& l)
{
    if (l.real || l.bits <= 8) return;
    const std::string text = std::to_string(l.bits) + "-bit samples reduced to 8 bits";
    ReaderWarning(status, text.c_str());
}

// What a direct read gives when libtiff fails part way.
enum class Read { DONE, FAILED };

Read DecodeGrayOrPalette(TIFF* tif, const MemoryFile& m, const char* name, uint32_t fileWidth, uint32_t fileHeight,
                         const Layout& l, bool separate, uint16_t photometric, Status& status, int16_t maxSide,
                         const DisplayLimits& limits, HIMAGE& h)
{
    const bool palette = photometric == PHOTOMETRIC_PALETTE;
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (palette && !TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) {
        h = Refuse(status, "Damaged TIFF file: a palette image without its colour map");
        return Read::DONE;
    }
    Status made;
    h = CreateImage((int16_t)std::min(fileWidth, TIFF_SIDE_LIMIT), (int16_t)std::min(fileHeight, TIFF_SIDE_LIMIT), made,
                    maxSide);
    if (!h) {
        status.Take(std::move(made));
        return Read::DONE;
    }
    IMAGE* im = ImageRecord(h);
    const uint32_t w = (uint32_t)im->width, rows = (uint32_t)im->height;
    // Integer rows go straight to the image's rows (its block starts zero,
    // so rows the file lacks stay black); floats are mapped once all are in.
    const bool invert = photometric == PHOTOMETRIC_MINISWHITE;
    // Under limits other than auto, gray integers deeper than 8 bits are
    // values too: mapped as floats are, then inverted when white is zero.
    const bool wide = !palette && !l.real && l.bits > 8 && limits.mode != LimitsMode::AUTO;
    const Layout kept{l.bits, separate ? 1 : l.perPixel, l.real, palette, invert && !l.real && !wide, wide, l.sign};
    uint8_t* block = LockImagePixels(h);
    // 32-bit floats and integers of up to 16 bits are held as floats (exact,
    // and any two of those integers add exactly, so the limits come out as
    // they would from the integers): half the memory of doubles on a huge
    // frame. Rows a cut file lacks stay not-a-number, so they count for
    // nothing and show black.
    const size_t count = l.real || wide ? (size_t)w * rows : 0;
    const bool single = (l.real && l.bits == 32) || (wide && l.bits <= 16);
    std::vector<float> floats(single ? count : 0, std::numeric_limits<float>::quiet_NaN());
    std::vector<double> reals(single ? 0 : count, std::numeric_limits<double>::quiet_NaN());
    uint32_t missing = 0;
    const bool read =
        block && (single ? ReadSamples(tif, m, kept, fileWidth, fileHeight, w, rows, 0, 0, 1,
                                       block + PixelOffset(*im, 0, 0), -(ptrdiff_t)im->stride, 1, floats, missing)
                         : ReadSamples(tif, m, kept, fileWidth, fileHeight, w, rows, 0, 0, 1,
                                       block + PixelOffset(*im, 0, 0), -(ptrdiff_t)im->stride, 1, reals, missing));
    if (!read) {
        DestroyImage(h);
        h = 0;
        return Read::FAILED;
    }
    status.Take(std::move(made));
    if (l.real || wide) {
        SampleRows values;
        values.data = single ? (const uint8_t*)floats.data() : (const uint8_t*)reals.data();
        values.rowBytes = (size_t)w * (single ? sizeof(float) : sizeof(double));
        values.width = w;
        values.height = rows;
        values.kind = single ? SampleKind::F32 : SampleKind::F64;
        MapSamples(limits.mode == LimitsMode::AUTO ? DisplayLimits{LimitsMode::MINMAX} : limits, values,
                   block + PixelOffset(*im, 0, 0), -(ptrdiff_t)im->stride);
        if (invert)
            for (uint32_t y = 0; y < rows; ++y) {
                uint8_t* row = block + PixelOffset(*im, 0, (int)y);
                for (uint32_t x = 0; x < w; ++x) row[x] = (uint8_t)(255 - row[x]);
            }
    }
    UnlockImagePixels(h);
    if (palette) {
        // Some writers store 8-bit colour map entries: when no entry uses the
        // high byte the map is taken as 8-bit, as libtiff's own tools do.
        const uint32_t entries = 1u << l.bits;
        bool eightBit = true;
        for (uint32_t i = 0; i < entries; ++i) eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
        const int down = eightBit ? 0 : 8;
        for (int i = 0; i < IMAGE_COLORS; ++i) {
            PALENTRY e{0, 0, 0, 0};
            if ((uint32_t)i < entries)
                e = PALENTRY{(uint8_t)(red[i] >> down), (uint8_t)(green[i] >> down), (uint8_t)(blue[i] >> down), 0};
            im->palette[i] = im->lut[i] = e;
        }
        im->color = 1;
    } else {
        for (int i = 0; i < IMAGE_COLORS; ++i) im->lut[i] = PALENTRY{(uint8_t)i, (uint8_t)i, (uint8_t)i, 0};
    }
    WarnReduced(status, l);
    ShortFileWarning(status, name, missing);
    return Read::DONE;
}

// RGB files of any integer depth or of floats, first three samples, through
// the true-colour rule.
Read DecodeRGB(TIFF* tif, const MemoryFile& m, const char* name, uint32_t fileWidth, uint32_t fileHeight,
               const Layout& l, bool separate, Status& status, int16_t maxSide, HIMAGE& h)
{
    const uint32_t side = (uint32_t)std::max<int16_t>(maxSide, 1);
    const uint32_t width = std::min(fileWidth, side), height = std::min(fileHeight, side);
    std::vector<uint8_t> rgb((size_t)width * height * 3, 0);
    std::vector<double> reals(l.real ? rgb.size() : 0, std::numeric_limits<double>::quiet_NaN());
    uint32_t missing = 0;
    if (separate) {
        // One plane a colour; a row cut short in any plane counts once.
        uint32_t most = 0;
        const Layout plane{l.bits, 1, l.real, false, false};
        for (int c = 0; c < 3; ++c) {
            uint32_t lost = 0;
            if (!ReadSamples(tif, m, plane, fileWidth, fileHeight, width, height, (uint16_t)c, c, 1, rgb.data(),
                             (size_t)width * 3, 3, reals, lost))
                return Read::FAILED;
            most = std::max(most, lost);
        }
        missing = most;
    } else if (!ReadSamples(tif, m, l, fileWidth, fileHeight, width, height, 0, 0, 3, rgb.data(), (size_t)width * 3, 3,
                            reals, missing)) {
        return Read::FAILED;
    }
    if (l.real) MapLinear(reals, rgb.data());
    int64_t cutWidth = fileWidth, cutHeight = fileHeight;
    CutToImageSize(cutWidth, cutHeight, status, maxSide);
    WarnReduced(status, l);
    ShortFileWarning(status, name, missing);
    h = TrueColourToImage(rgb.data(), (int)width, (int)height, (size_t)width * 3, status);
    return Read::DONE;
}

// Every other kind libtiff can turn into RGBA (YCbCr, CMYK, CIE L*a*b*, ...):
// the kept rows and columns as RGB, through the true-colour rule.
HIMAGE DecodeColour(TIFF* tif, MemoryFile& m, uint32_t fileWidth, uint32_t fileHeight, int bits, bool strict,
                    Status& status, int16_t maxSide)
{
    char why[1024] = {0};
    // Alpha is dropped, not applied: libtiff's RGBA reading would multiply
    // the colours by an unassociated alpha. Without extra samples declared
    // it takes the colour samples as they stand.
    uint16_t extras = 0;
    uint16_t* kinds = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extras, &kinds) && extras > 0)
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, (uint16_t)0, (uint16_t*)nullptr);
    if (!TIFFRGBAImageOK(tif, why)) {
        std::string text = std::string("This kind of TIFF file cannot be read: ") + why;
        return Refuse(status, text.c_str());
    }
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, tif, strict ? 1 : 0, why)) return Damaged(m, status);
    const uint32_t side = (uint32_t)std::max<int16_t>(maxSide, 1);
    const int width = (int)std::min<uint32_t>(fileWidth, side);
    const int height = (int)std::min<uint32_t>(fileHeight, side);
    img.req_orientation = ORIENTATION_TOPLEFT;
    std::vector<uint32_t> raster((size_t)width * height);
    const int ok = TIFFRGBAImageGet(&img, raster.data(), (uint32_t)width, (uint32_t)height);
    TIFFRGBAImageEnd(&img);
    if (!ok) return Damaged(m, status);
    std::vector<uint8_t> rgb((size_t)width * height * 3);
    for (size_t i = 0; i < raster.size(); ++i) {
        rgb[3 * i] = (uint8_t)TIFFGetR(raster[i]);
        rgb[3 * i + 1] = (uint8_t)TIFFGetG(raster[i]);
        rgb[3 * i + 2] = (uint8_t)TIFFGetB(raster[i]);
    }
    // The cuts the kernel announces for every reader, before the pixels are made.
    int64_t cutWidth = fileWidth, cutHeight = fileHeight;
    CutToImageSize(cutWidth, cutHeight, status, maxSide);
    if (bits == 16) ReaderWarning(status, "16-bit samples reduced to 8 bits");
    return TrueColourToImage(rgb.data(), width, height, (size_t)width * 3, status);
}

}  // namespace

namespace {

bool TiffMagic(const uint8_t* data, size_t size)
{
    return data && size >= 8 && ((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'));
}

// The file behind m, its magic already seen, named name in every message
// (a decode from memory has none, and says nothing of missing rows).
HIMAGE DecodeClient(MemoryFile& m, const char* name, Status& status, int16_t maxSide, const DisplayLimits& limits)
{
    TIFF* tif = OpenMemory(m, name ? name : "TIFF data", "rm");
    if (!tif) return m.error.empty() ? Refuse(status, "Not a valid TIFF file!") : Damaged(m, status);
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    const bool hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 0;
    if (!hasPhotometric) photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    const bool real = format == SAMPLEFORMAT_IEEEFP && (bits == 32 || bits == 64);
    const bool integer = (format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_INT || format == SAMPLEFORMAT_VOID) &&
                         bits >= 1 && bits <= 32;
    const Layout layout{bits, samples, real, false, false, false, format == SAMPLEFORMAT_INT};
    const bool separate = planar == PLANARCONFIG_SEPARATE;
    HIMAGE h = 0;
    Read read = Read::FAILED;
    if (width < 1 || height < 1) {
        h = Refuse(status, "Invalid image size in TIFF file!");
        read = Read::DONE;
    } else if ((photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && (integer || real) &&
               samples >= 1) {
        read =
            DecodeGrayOrPalette(tif, m, name, width, height, layout, separate, photometric, status, maxSide, limits, h);
    } else if (photometric == PHOTOMETRIC_PALETTE && integer && (bits == 1 || bits == 2 || bits == 4 || bits == 8) &&
               samples >= 1) {
        read =
            DecodeGrayOrPalette(tif, m, name, width, height, layout, separate, photometric, status, maxSide, limits, h);
    } else if (photometric == PHOTOMETRIC_RGB && (integer || real) && samples >= 3 &&
               orientation == ORIENTATION_TOPLEFT) {
        read = DecodeRGB(tif, m, name, width, height, layout, separate, status, maxSide, h);
    }
    if (read == Read::FAILED) {
        // What the direct reads do not take, or could not read, libtiff's
        // RGBA reading may; it refuses only what libtiff cannot decode. After
        // a direct read's error it must read every strip or tile whole, so
        // damage is never shown as a picture.
        std::array<char, 1024> why{};
        if (!m.error.empty() && !TIFFRGBAImageOK(tif, why.data()))
            h = Damaged(m, status);
        else
            h = DecodeColour(tif, m, width, height, bits, !m.error.empty(), status, maxSide);
    }
    TIFFClose(tif);
    return h;
}

}  // namespace

HIMAGE DecodeTIFF(const uint8_t* data, size_t size, Status& status, int16_t maxSide, const char* name,
                  const DisplayLimits& limits)
{
    if (!TiffMagic(data, size)) return Refuse(status, "Not a valid TIFF file!");
    MemoryFile m;
    m.data = data;
    m.size = size;
    return DecodeClient(m, name, status, maxSide, limits);
}

HIMAGE LoadTIFF(const char* path, Status& status, int16_t maxSide, const DisplayLimits& limits)
{
    // Read from the file as libtiff asks, never whole: a huge frame cut to
    // maxSide costs its kept strips.
    uint64_t size = 0;
    const int fd = OpenRegularFile(path, size);
    if (fd < 0) return RefuseOpen(status);
    uint8_t magic[8] = {};
    size_t got = 0;
    if (!ReadFileAt(fd, magic, sizeof magic, 0, got)) {
        close(fd);
        return RefuseOpen(status);
    }
    if (!TiffMagic(magic, got)) {
        close(fd);
        return Refuse(status, "Not a valid TIFF file!");
    }
    MemoryFile m;
    m.fd = fd;
    m.size = (size_t)size;
    const HIMAGE h = DecodeClient(m, path, status, maxSide, limits);
    close(fd);
    return h;
}

// ---- Writer

bool EncodeTIFF(HIMAGE image, std::vector<uint8_t>& out)
{
    out.clear();
    IMAGE* im = ImageRecord(image);
    if (!im) return false;
    MemoryFile m;
    m.out = &out;
    TIFF* tif = OpenMemory(m, "ordwell.tif", "w");
    if (!tif) return false;
    uint16_t red[IMAGE_COLORS], green[IMAGE_COLORS], blue[IMAGE_COLORS];
    for (int i = 0; i < IMAGE_COLORS; ++i) {
        red[i] = (uint16_t)(im->lut[i].red * 257);
        green[i] = (uint16_t)(im->lut[i].green * 257);
        blue[i] = (uint16_t)(im->lut[i].blue * 257);
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, (uint32_t)im->width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, (uint32_t)im->height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    const bool gray = IsGrayRampImage(*im);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, gray ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_PALETTE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (!gray) TIFFSetField(tif, TIFFTAG_COLORMAP, red, green, blue);
    std::vector<uint8_t> row((size_t)im->width);
    bool ok = true;
    for (int y = 0; y < im->height && ok; ++y) {
        GetImageRow(image, 0, (int16_t)y, row.data(), im->width);
        ok = TIFFWriteScanline(tif, row.data(), (uint32_t)y, 0) >= 0;
    }
    ok = TIFFWriteDirectory(tif) && ok;
    TIFFClose(tif);
    if (!ok || !m.error.empty()) out.clear();
    return ok && !out.empty();
}

int16_t SaveTIFF(HIMAGE image, const char* path, Status& status)
{
    std::vector<uint8_t> bytes;
    if (!EncodeTIFF(image, bytes)) {
        if (ImageRecord(image))
            status.Fail(StatusCode::WRITE_FAILED, "ERROR", "Unable to encode the TIFF image!",
                        KB_OK | KB_ICONEXCLAMATION, KB_ICONEXCLAMATION);
        return -1;
    }
    return SaveWholeFile(path, bytes, status);
}
