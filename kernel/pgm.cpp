// PGM reader and writer.
#include "kernel/pgm.h"

#include "kernel/inputfile.h"
#include "kernel/refuse.h"
#include "kernel/pnm.h"
#include "kernel/truecolour.h"

#include <algorithm>
#include <cstdio>

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips blanks and comments; false at the end of the data.
bool SkipBlanks(BoundedReader& r)
{
    for (;;) {
        if (r.AtEnd()) return false;
        uint8_t c = r.data[r.pos];
        if (IsBlank(c)) {
            r.pos++;
        } else if (c == '#') {
            while (!r.AtEnd() && r.data[r.pos] != '\n' && r.data[r.pos] != '\r') r.pos++;
        } else {
            return true;
        }
    }
}

// Skips blanks and comments, then reads a decimal number below 10^9; false
// when there is none or it is larger.
bool HeaderNumber(BoundedReader& r, int32_t& value)
{
    if (!SkipBlanks(r)) return false;
    value = 0;
    size_t digits = 0;
    while (!r.AtEnd() && r.data[r.pos] >= '0' && r.data[r.pos] <= '9') {
        value = value * 10 + (r.data[r.pos++] - '0');
        if (value >= 1000000000 / 10) return false;
        ++digits;
    }
    return digits > 0;
}

// The pixel values are the samples.
const uint8_t* GrayRow(const IMAGE&, const uint8_t* pixels, uint8_t*) { return pixels; }

constexpr PNMFORMAT kPGM{'5', 1, GrayRow};

}  // namespace

namespace {

// What a portable map's magic digit says.
struct PnmKind {
    const char* name;  // for the messages
    int channels;
    bool plain, bitmap;
};

bool Kind(uint8_t digit, PnmKind& kind)
{
    switch (digit) {
    case '1':
        kind = {"PBM", 1, true, true};
        return true;
    case '2':
        kind = {"PGM", 1, true, false};
        return true;
    case '3':
        kind = {"PPM", 3, true, false};
        return true;
    case '4':
        kind = {"PBM", 1, false, true};
        return true;
    case '5':
        kind = {"PGM", 1, false, false};
        return true;
    case '6':
        kind = {"PPM", 3, false, false};
        return true;
    default:
        return false;
    }
}

HIMAGE Refused(const char* format, const PnmKind& kind)
{
    char text[64];
    std::snprintf(text, sizeof text, format, kind.name);
    return Refuse(text);
}

// The next sample of a plain map: a number (a single digit in a plain
// bitmap, where digits may touch), false when there is none.
bool PlainSample(BoundedReader& r, bool bitmap, int32_t& value)
{
    if (!bitmap) return HeaderNumber(r, value);
    if (!SkipBlanks(r) || (r.data[r.pos] != '0' && r.data[r.pos] != '1')) return false;
    value = r.data[r.pos++] - '0';
    return true;
}

}  // namespace

HIMAGE DecodePGM(const uint8_t* data, size_t size)
{
    BoundedReader r(data, size);
    PnmKind kind{};
    if (r.Byte() != 'P' || r.overrun || !Kind(r.Byte(), kind) || r.overrun) return Refuse("Not a valid PGM file!");
    int32_t width, height, maxval = 1;
    if (!HeaderNumber(r, width) || !HeaderNumber(r, height) || width < 1 || height < 1)
        return Refused("Not a valid %s file!", kind);
    if (!kind.bitmap && (!HeaderNumber(r, maxval) || maxval < 1 || maxval > 65535))
        return Refused("Not a valid %s file!", kind);
    // One blank ends the header; the samples follow.
    if (r.AtEnd() || !IsBlank(r.data[r.pos])) return Refused("Not a valid %s file!", kind);
    r.pos++;

    if (kind.name[1] == 'G' && !kind.plain && maxval == 255) {
        // 8-bit binary graymaps: the samples are the pixels.
        if ((uint64_t)width * (uint64_t)height > r.Remaining()) return Refuse("PGM file is truncated!");
        int64_t keptWidth = width, keptHeight = height;
        {
            Status bridge;
            CutToImageSize(keptWidth, keptHeight, bridge);
            ReportThroughHooks(bridge);
        }
        HIMAGE h = [&] {
            Status bridge;
            HIMAGE made = CreateImage((int16_t)keptWidth, (int16_t)keptHeight, bridge);
            ReportThroughHooks(bridge);
            return made;
        }();
        if (!h) return 0;
        IMAGE* im = ImageRecord(h);
        uint8_t* block = LockImagePixels(h);
        const uint8_t* samples = data + r.pos;
        for (int32_t y = 0; y < im->height; ++y)
            std::memcpy(block + PixelOffset(*im, 0, y), samples + (size_t)y * width, (size_t)im->width);
        UnlockImagePixels(h);
        return h;
    }

    // Every other kind: the kept samples, scaled to 0-255, then gray pixels
    // or true colour.
    const int sampleBytes = maxval > 255 ? 2 : 1;
    const uint64_t rowBytes =
        kind.bitmap ? ((uint64_t)width + 7) / 8 : (uint64_t)width * (uint64_t)kind.channels * (uint64_t)sampleBytes;
    if (!kind.plain && rowBytes * (uint64_t)height > r.Remaining()) return Refused("%s file is truncated!", kind);
    int64_t keptWidth = width, keptHeight = height;
    {
        Status bridge;
        CutToImageSize(keptWidth, keptHeight, bridge);
        ReportThroughHooks(bridge);
    }
    const int w = (int)keptWidth, h = (int)keptHeight, channels = kind.channels;
    uint8_t scale[256];  // 8-bit samples to 0-255
    for (int v = 0; v < 256; ++v) scale[v] = (uint8_t)((std::min(v, maxval) * 255 + maxval / 2) / maxval);
    auto scaled = [&](int32_t v) {
        if (kind.bitmap) return (uint8_t)(v ? 0 : 255);  // 1 is black
        if (maxval <= 255) return scale[std::min(v, 255)];
        return (uint8_t)(((int64_t)std::min(v, maxval) * 255 + maxval / 2) / maxval);
    };
    std::vector<uint8_t> kept((size_t)w * (size_t)h * (size_t)channels);
    for (int y = 0; y < h; ++y) {
        uint8_t* out = kept.data() + (size_t)y * (size_t)w * (size_t)channels;
        if (kind.plain) {
            // Every sample of the row is read; those past the kept columns are dropped.
            for (int64_t i = 0; i < (int64_t)width * channels; ++i) {
                int32_t v;
                if (!PlainSample(r, kind.bitmap, v)) return Refused("%s file is truncated!", kind);
                if (i < (int64_t)w * channels) out[i] = scaled(v);
            }
            continue;
        }
        const uint8_t* row = data + r.pos + (size_t)y * rowBytes;
        if (kind.bitmap) {
            for (int x = 0; x < w; ++x) out[x] = scaled((row[x >> 3] >> (7 - (x & 7))) & 1);
        } else if (sampleBytes == 1) {
            for (size_t i = 0; i < (size_t)w * channels; ++i) out[i] = scale[row[i]];
        } else {
            for (size_t i = 0; i < (size_t)w * channels; ++i) out[i] = scaled(row[2 * i] << 8 | row[2 * i + 1]);
        }
    }
    if (sampleBytes == 2) ReaderWarning("16-bit samples reduced to 8 bits");
    if (channels == 3) return TrueColourToImage(kept.data(), w, h, (size_t)w * 3);
    HIMAGE image = [&] {
        Status bridge;
        HIMAGE made = CreateImage((int16_t)w, (int16_t)h, bridge);
        ReportThroughHooks(bridge);
        return made;
    }();
    if (!image) return 0;
    IMAGE* im = ImageRecord(image);
    uint8_t* block = LockImagePixels(image);
    for (int y = 0; y < h; ++y) std::memcpy(block + PixelOffset(*im, 0, y), kept.data() + (size_t)y * w, (size_t)w);
    UnlockImagePixels(image);
    return image;
}

namespace {

// The bytes a file needs, its header and the samples it promises; 0 while
// the header does not parse in what was read.
size_t PgmExtent(const uint8_t* data, size_t size)
{
    BoundedReader r(data, size);
    int32_t width, height, maxval;
    if (r.Byte() != 'P' || r.Byte() != '5' || r.overrun) return 0;
    if (!HeaderNumber(r, width) || !HeaderNumber(r, height) || !HeaderNumber(r, maxval) || r.AtEnd()) return 0;
    return r.pos + 1 + (size_t)std::max(width, 0) * (size_t)std::max(height, 0);
}

}  // namespace

HIMAGE LoadPGM(const char* path)
{
    // The header first (comments may make it long), then only the samples it
    // promises: a huge tail after them is never read.
    uint64_t length = 0;
    int fd = OpenRegularFile(path, length);
    if (fd < 0) return Refuse("Unable to open input file!");
    const size_t size = (size_t)length;
    std::vector<uint8_t> bytes;
    size_t got = 0, want = std::min<size_t>(size, 65536), extent = 0;
    bool ok = true;
    for (;;) {
        bytes.resize(want);
        ok = ReadFileAt(fd, bytes.data(), want, 0, got);
        bytes.resize(got);
        extent = ok ? PgmExtent(bytes.data(), bytes.size()) : 0;
        if (!ok || extent || got < want || want >= size || want >= (16u << 20)) break;
        want = std::min<size_t>(size, want * 4);
    }
    if (ok && extent > bytes.size()) {
        const size_t have = bytes.size();
        bytes.resize(std::min(extent, size));
        ok = ReadFileAt(fd, bytes.data() + have, bytes.size() - have, have, got);
        bytes.resize(have + got);
    }
    close(fd);
    if (!ok) return Refuse("Unable to open input file!");
    return DecodePGM(bytes.data(), bytes.size());
}

bool EncodePGM(HIMAGE image, std::vector<uint8_t>& out) { return EncodePNM(image, kPGM, out); }

int16_t SavePGM(HIMAGE image, const char* path) { return SavePNM(image, kPGM, path); }
