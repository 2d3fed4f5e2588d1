// PGM reader and writer.
#include "kernel/pgm.h"

#include "kernel/bread.h"
#include "kernel/refuse.h"
#include "kernel/pnm.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips blanks and comments, then reads a decimal number below 10^9; false
// when there is none or it is larger.
bool HeaderNumber(BoundedReader& r, int32_t& value)
{
    for (;;) {
        if (r.AtEnd()) return false;
        uint8_t c = r.data[r.pos];
        if (IsBlank(c)) {
            r.pos++;
        } else if (c == '#') {
            while (!r.AtEnd() && r.data[r.pos] != '\n' && r.data[r.pos] != '\r') r.pos++;
        } else {
            break;
        }
    }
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

HIMAGE DecodePGM(const uint8_t* data, size_t size)
{
    BoundedReader r(data, size);
    if (r.Byte() != 'P' || r.Byte() != '5' || r.overrun) return Refuse("Not a valid PGM file!");
    int32_t width, height, maxval;
    if (!HeaderNumber(r, width) || !HeaderNumber(r, height) || width < 1 || height < 1 ||
        width > 32767 || height > 32767)
        return Refuse("Not a valid PGM file!");
    if (!HeaderNumber(r, maxval)) return Refuse("Not a valid PGM file!");
    if (maxval < 1 || maxval > 255) return Refuse("Not an 8-bit PGM file!");
    // One blank ends the header; the samples follow.
    if (r.AtEnd() || !IsBlank(r.data[r.pos])) return Refuse("Not a valid PGM file!");
    r.pos++;
    if ((uint64_t)width * (uint64_t)height > r.Remaining()) return Refuse("PGM file is truncated!");

    HIMAGE h = CreateImage((int16_t)width, (int16_t)height);
    if (!h) return 0;
    IMAGE* im = ImageRecord(h);
    uint8_t* block = LockImagePixels(h);
    const uint8_t* samples = data + r.pos;
    for (int32_t y = 0; y < im->height; ++y)
        std::memcpy(block + PixelOffset(*im, 0, y), samples + (size_t)y * width, (size_t)im->width);
    UnlockImagePixels(h);
    return h;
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
