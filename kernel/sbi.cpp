// Santa Barbara SBI reader.
#include "kernel/sbi.h"

#include "kernel/filehead.h"
#include "kernel/loaditem.h"
#include "kernel/refuse.h"
#include "kernel/usr.h"

#include <algorithm>

namespace {

// The next piece of text as a line reader gives it: up to and including a
// newline, at most 79 characters. False at the end of the data.
bool NextLine(const uint8_t* data, size_t size, size_t& pos, char* line)
{
    if (pos >= size) return false;
    size_t n = 0;
    while (n < (size_t)LOADITEM_PIECE && pos < size) {
        char c = (char)data[pos++];
        line[n++] = c;
        if (c == '\n') break;
    }
    line[n] = 0;
    return true;
}

// The height on the header's twelfth line, the width on its thirteenth.
bool SbiSides(const uint8_t* data, size_t size, int16_t* width, int16_t* height)
{
    size_t pos = 0;
    char line[LOADITEM_PIECE + 1];
    bool ok = true;
    for (int k = 0; k < 11 && ok; ++k) ok = NextLine(data, size, pos, line);
    ok = ok && ParseSide(line, height);
    return ok && NextLine(data, size, pos, line) && ParseSide(line, width);
}

// The header and the kept 16-bit rows of those it promises: rows past
// maxSide are never read.
size_t SbiKept(const uint8_t* data, size_t size, int16_t maxSide)
{
    int16_t width = 0, height = 0;
    if (!SbiSides(data, size, &width, &height)) return size;
    const size_t rows = std::min<size_t>((size_t)height, (size_t)std::max<int16_t>(maxSide, 1));
    return SBI_DATA_OFFSET + (size_t)width * rows * 2;
}

}  // namespace

HIMAGE DecodeSBI(const uint8_t* data, size_t size, int16_t shift, Status& status, int16_t maxSide, const char* name)
{
    int16_t width = 0, height = 0;
    // Sizes come from the file: without a sound pair nothing is made.
    if (!SbiSides(data, size, &width, &height)) return Refuse(status, "Invalid image size in Santa Barbara file!");
    if (size < SBI_DATA_OFFSET) return Refuse(status, "Santa Barbara file is shorter than its header!");

    HIMAGE h = CreateImage(width, height, status, maxSide);
    if (!h) return 0;
    IMAGE* im = ImageRecord(h);
    uint8_t* block = LockImagePixels(h);
    if (block) {
        // A file row wider than the image is skipped past its excess.
        const size_t rowBytes = (size_t)width * 2;
        for (int y = 0; y < im->height; ++y) {
            size_t at = SBI_DATA_OFFSET + (size_t)y * rowBytes;
            uint8_t* row = block + PixelOffset(*im, 0, y);
            for (int x = 0; x < im->width && at + 2 <= size; ++x, at += 2)
                row[x] = ShiftSample((uint32_t)data[at] | ((uint32_t)data[at + 1] << 8), shift);
        }
        UnlockImagePixels(h);
    }
    ShortFileWarning(status, name,
                     RowsMissing(size, SBI_DATA_OFFSET, (uint64_t)width * 2, (uint64_t)im->width * 2, im->height));
    for (int i = 0; i < IMAGE_COLORS; ++i) im->lut[i] = PALENTRY{(uint8_t)i, (uint8_t)i, (uint8_t)i, 0};
    return h;
}

HIMAGE LoadSBI(const char* path, int16_t shift, Status& status, int16_t maxSide)
{
    std::vector<uint8_t> head, bytes;
    // Opened for reading only, so a read-only file opens.
    if (LoadFileHead(path, SBI_DATA_OFFSET, head) != FileLoad::Ok) return RefuseUnopened(status);
    if (LoadFileHead(path, SbiKept(head.data(), head.size(), maxSide), bytes) != FileLoad::Ok)
        return RefuseUnopened(status);
    return DecodeSBI(bytes.data(), bytes.size(), shift, status, maxSide, path);
}
