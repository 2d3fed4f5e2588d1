// PGM reader and writer.
#include "kernel/pgm.h"

#include "kernel/bread.h"
#include "kernel/report.h"
#include "kernel/safesave.h"

#include <cstdio>
#include <cstring>

namespace {

HIMAGE Refuse(const char* text)
{
    KernelError("ERROR", text);
    return 0;
}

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

HIMAGE LoadPGM(const char* path)
{
    MappedFile file;
    if (file.Open(path) != FileLoad::Ok) return Refuse("Unable to open input file!");
    return DecodePGM(file.Data(), file.Size());
}

bool EncodePGM(HIMAGE image, std::vector<uint8_t>& out)
{
    IMAGE* im = ImageRecord(image);
    const uint8_t* block = LockImagePixels(image);
    if (!im || !block) return false;
    char header[32];
    int n = std::snprintf(header, sizeof header, "P5\n%d %d\n255\n", im->width, im->height);
    out.assign(header, header + n);
    out.resize((size_t)n + (size_t)im->width * im->height);
    uint8_t* o = out.data() + n;
    for (int32_t y = 0; y < im->height; ++y, o += im->width)
        std::memcpy(o, block + PixelOffset(*im, 0, y), (size_t)im->width);
    UnlockImagePixels(image);
    return true;
}

int16_t SavePGM(HIMAGE image, const char* path)
{
    if (!ImageRecord(image) || !LockImagePixels(image)) return -1;
    return SaveThrough(
        path,
        [](FILE* out, void* context) {
            HIMAGE h = *(HIMAGE*)context;
            const IMAGE* im = ImageRecord(h);
            const uint8_t* block = LockImagePixels(h);
            bool ok = std::fprintf(out, "P5\n%d %d\n255\n", im->width, im->height) > 0;
            for (int32_t y = 0; y < im->height && ok; ++y)
                ok = std::fwrite(block + PixelOffset(*im, 0, y), 1, (size_t)im->width, out) == (size_t)im->width;
            UnlockImagePixels(h);
            return ok;
        },
        &image);
}
