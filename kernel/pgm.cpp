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

constexpr PNMFORMAT kPGM{'5', 1};  // the pixel values are the samples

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

HIMAGE Refused(Status& status, const char* format, const PnmKind& kind)
{
    char text[64];
    std::snprintf(text, sizeof text, format, kind.name);
    return Refuse(status, text);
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

// A map's header: its kind, sides and maxval, and where its samples start.
struct PnmHeader {
    PnmKind kind{};
    int32_t width = 0, height = 0, maxval = 1;
    size_t start = 0;
    int SampleBytes() const { return maxval > 255 ? 2 : 1; }
    // Bytes of one binary row.
    uint64_t RowBytes() const
    {
        return kind.bitmap ? ((uint64_t)width + 7) / 8
                           : (uint64_t)width * (uint64_t)kind.channels * (uint64_t)SampleBytes();
    }
};

// false with the refusal in status. more: the header may go on past the
// bytes given (a reader with more to read tries again with more).
bool ParseHeader(BoundedReader& r, PnmHeader& h, Status& status, bool& more)
{
    more = false;
    if (r.Byte() != 'P' || r.overrun || !Kind(r.Byte(), h.kind) || r.overrun) {
        Refuse(status, "Not a valid PGM file!");
        return false;
    }
    bool sound = HeaderNumber(r, h.width) && HeaderNumber(r, h.height) && h.width >= 1 && h.height >= 1;
    if (sound && !h.kind.bitmap) sound = HeaderNumber(r, h.maxval) && h.maxval >= 1 && h.maxval <= 65535;
    // One blank ends the header; the samples follow.
    if (sound) sound = !r.AtEnd() && IsBlank(r.data[r.pos]);
    if (!sound) {
        more = r.AtEnd();
        Refused(status, "Not a valid %s file!", h.kind);
        return false;
    }
    h.start = r.pos + 1;
    return true;
}

// Where a binary map's rows come from: memory, or the file itself, read a
// kept row at a time so the rest of a huge frame is never read.
struct RowSource {
    const uint8_t* data = nullptr;  // the whole file in memory, or
    int fd = -1;                    // the open file
    uint64_t start = 0, pitch = 0;  // row y at start + y * pitch
    // The first n bytes of row y; false on a read error.
    bool Row(int32_t y, uint8_t* out, size_t n) const
    {
        const uint64_t at = start + (uint64_t)y * pitch;
        if (data) {
            std::memcpy(out, data + at, n);
            return true;
        }
        size_t got = 0;
        return ReadFileAt(fd, out, n, at, got) && got == n;
    }
};

// The kept rows made an image: gray rows copied into a new image, colour
// rows through the true-colour rule; 16-bit samples say they were reduced.
HIMAGE KeptImage(const std::vector<uint8_t>& kept, int w, int h, int channels, bool wide, Status& status)
{
    if (wide) ReaderWarning(status, "16-bit samples reduced to 8 bits");
    if (channels == 3) return TrueColourToImage(kept.data(), w, h, (size_t)w * 3, status);
    HIMAGE image = CreateImage((int16_t)w, (int16_t)h, status, IMAGE_SIDE_MAX);
    if (!image) return 0;
    IMAGE* im = ImageRecord(image);
    uint8_t* block = LockImagePixels(image);
    for (int y = 0; y < h; ++y) std::memcpy(block + PixelOffset(*im, 0, y), kept.data() + (size_t)y * w, (size_t)w);
    UnlockImagePixels(image);
    return image;
}

// A binary map's kept rows into an image; rows is the source, already
// checked to hold every row the header promises.
HIMAGE DecodeBinary(const PnmHeader& ph, const RowSource& rows, Status& status, int16_t maxSide,
                    const DisplayLimits& limits)
{
    const PnmKind& kind = ph.kind;
    int64_t keptWidth = ph.width, keptHeight = ph.height;
    CutToImageSize(keptWidth, keptHeight, status, maxSide);
    const int w = (int)keptWidth, h = (int)keptHeight, channels = kind.channels;
    const int sampleBytes = ph.SampleBytes();
    // Only the bytes of the kept columns are read from each row.
    const size_t need = kind.bitmap ? ((size_t)w + 7) / 8 : (size_t)w * (size_t)channels * (size_t)sampleBytes;

    if (kind.name[1] == 'G' && ph.maxval == 255) {
        // 8-bit binary graymaps: the samples are the pixels.
        HIMAGE image = CreateImage((int16_t)w, (int16_t)h, status, IMAGE_SIDE_MAX);
        if (!image) return 0;
        IMAGE* im = ImageRecord(image);
        uint8_t* block = LockImagePixels(image);
        for (int32_t y = 0; y < h; ++y)
            if (!rows.Row(y, block + PixelOffset(*im, 0, y), need)) {
                UnlockImagePixels(image);
                DestroyImage(image);
                return RefuseOpen(status);
            }
        UnlockImagePixels(image);
        return image;
    }

    if (kind.name[1] == 'G' && sampleBytes == 2 && limits.mode != LimitsMode::AUTO) {
        // 16-bit graymaps under the display limits: the samples as they stand.
        std::vector<uint8_t> samples(need * (size_t)h);
        for (int32_t y = 0; y < h; ++y)
            if (!rows.Row(y, samples.data() + (size_t)y * need, need)) return RefuseOpen(status);
        ReaderWarning(status, "16-bit samples reduced to 8 bits");
        HIMAGE image = CreateImage((int16_t)w, (int16_t)h, status, IMAGE_SIDE_MAX);
        if (!image) return 0;
        IMAGE* im = ImageRecord(image);
        SampleRows values;
        values.data = samples.data();
        values.rowBytes = need;
        values.width = w;
        values.height = h;
        values.kind = SampleKind::U16;
        values.bigEndian = true;
        if (uint8_t* block = LockImagePixels(image)) {
            MapSamples(limits, values, block + PixelOffset(*im, 0, 0), -(ptrdiff_t)im->stride);
            UnlockImagePixels(image);
        }
        return image;
    }

    // Every other kind: the kept samples, scaled to 0-255, then gray pixels
    // or true colour.
    const int32_t maxval = ph.maxval;
    uint8_t scale[256];  // 8-bit samples to 0-255
    for (int v = 0; v < 256; ++v) scale[v] = (uint8_t)((std::min(v, maxval) * 255 + maxval / 2) / maxval);
    auto scaled = [&](int32_t v) {
        if (kind.bitmap) return (uint8_t)(v ? 0 : 255);  // 1 is black
        if (maxval <= 255) return scale[std::min(v, 255)];
        return (uint8_t)(((int64_t)std::min(v, maxval) * 255 + maxval / 2) / maxval);
    };
    std::vector<uint8_t> kept((size_t)w * (size_t)h * (size_t)channels);
    std::vector<uint8_t> row(need);
    for (int y = 0; y < h; ++y) {
        uint8_t* out = kept.data() + (size_t)y * (size_t)w * (size_t)channels;
        if (!rows.Row(y, row.data(), need)) return RefuseOpen(status);
        if (kind.bitmap) {
            for (int x = 0; x < w; ++x) out[x] = scaled((row[x >> 3] >> (7 - (x & 7))) & 1);
        } else if (sampleBytes == 1) {
            for (size_t i = 0; i < (size_t)w * channels; ++i) out[i] = scale[row[i]];
        } else {
            for (size_t i = 0; i < (size_t)w * channels; ++i) out[i] = scaled(row[2 * i] << 8 | row[2 * i + 1]);
        }
    }
    return KeptImage(kept, w, h, channels, sampleBytes == 2, status);
}

// A plain map: every sample of each kept row is read (those past the kept
// columns dropped); rows past the kept ones are not parsed.
HIMAGE DecodePlain(const PnmHeader& ph, BoundedReader& r, Status& status, int16_t maxSide)
{
    const PnmKind& kind = ph.kind;
    int64_t keptWidth = ph.width, keptHeight = ph.height;
    CutToImageSize(keptWidth, keptHeight, status, maxSide);
    const int w = (int)keptWidth, h = (int)keptHeight, channels = kind.channels;
    const int32_t maxval = ph.maxval;
    auto scaled = [&](int32_t v) {
        if (kind.bitmap) return (uint8_t)(v ? 0 : 255);  // 1 is black
        return (uint8_t)(((int64_t)std::min(v, maxval) * 255 + maxval / 2) / maxval);
    };
    std::vector<uint8_t> kept((size_t)w * (size_t)h * (size_t)channels);
    for (int y = 0; y < h; ++y) {
        uint8_t* out = kept.data() + (size_t)y * (size_t)w * (size_t)channels;
        for (int64_t i = 0; i < (int64_t)ph.width * channels; ++i) {
            int32_t v;
            if (!PlainSample(r, kind.bitmap, v)) return Refused(status, "%s file is truncated!", kind);
            if (i < (int64_t)w * channels) out[i] = scaled(v);
        }
    }
    return KeptImage(kept, w, h, channels, ph.SampleBytes() == 2, status);
}

// The truncation refusal of a binary map whose rows the file does not hold.
HIMAGE RefuseTruncated(const PnmHeader& ph, Status& status)
{
    if (ph.kind.name[1] == 'G' && ph.maxval == 255) return Refuse(status, "PGM file is truncated!");
    return Refused(status, "%s file is truncated!", ph.kind);
}

}  // namespace

HIMAGE DecodePGM(const uint8_t* data, size_t size, Status& status, int16_t maxSide, const DisplayLimits& limits)
{
    BoundedReader r(data, size);
    PnmHeader ph;
    bool more;
    if (!ParseHeader(r, ph, status, more)) return 0;
    r.pos = ph.start;
    if (ph.kind.plain) return DecodePlain(ph, r, status, maxSide);
    if (ph.RowBytes() * (uint64_t)ph.height > r.Remaining()) return RefuseTruncated(ph, status);
    RowSource rows;
    rows.data = data;
    rows.start = ph.start;
    rows.pitch = ph.RowBytes();
    return DecodeBinary(ph, rows, status, maxSide, limits);
}

HIMAGE LoadPGM(const char* path, Status& status, int16_t maxSide, const DisplayLimits& limits)
{
    // The header first (comments may make it long), then, for a binary map,
    // only the kept part of each kept row, read straight from the file: the
    // rest of a huge frame is never read. Plain maps are text, read whole.
    uint64_t length = 0;
    int fd = OpenRegularFile(path, length);
    if (fd < 0) return RefuseOpen(status);
    const size_t size = (size_t)length;
    std::vector<uint8_t> head;
    size_t want = std::min<size_t>(size, 65536);
    PnmHeader ph;
    Status parse;
    for (;;) {
        size_t got = 0;
        head.resize(want);
        if (!ReadFileAt(fd, head.data(), want, 0, got)) {
            close(fd);
            return RefuseOpen(status);
        }
        head.resize(got);
        BoundedReader r(head);
        parse = Status{};
        bool more;
        if (ParseHeader(r, ph, parse, more)) break;
        if (!more || got < want || want >= size || want >= (16u << 20)) {
            close(fd);
            status.Take(std::move(parse));
            return 0;
        }
        want = std::min<size_t>(size, want * 4);
    }
    HIMAGE image = 0;
    if (ph.kind.plain) {
        InputFile whole;
        if (whole.Open(path) != FileLoad::Ok) {
            close(fd);
            return RefuseOpen(status);
        }
        BoundedReader r(whole.Data(), whole.Size());
        r.pos = ph.start;
        image = DecodePlain(ph, r, status, maxSide);
    } else if (ph.RowBytes() * (uint64_t)ph.height > (uint64_t)size - ph.start) {
        image = RefuseTruncated(ph, status);
    } else {
        RowSource rows;
        rows.fd = fd;
        rows.start = ph.start;
        rows.pitch = ph.RowBytes();
        image = DecodeBinary(ph, rows, status, maxSide, limits);
    }
    close(fd);
    return image;
}

bool EncodePGM(HIMAGE image, std::vector<uint8_t>& out) { return EncodePNM(image, kPGM, out); }

int16_t SavePGM(HIMAGE image, const char* path, Status& status) { return SavePNM(image, kPGM, path, status); }
