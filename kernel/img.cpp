// Imaging Technology IMG reader.
#include "kernel/img.h"

#include "kernel/inputfile.h"
#include "kernel/filehead.h"
#include "kernel/refuse.h"
#include "kernel/report.h"

#include <algorithm>
#include <cstring>

HIMAGE DecodeIMG(const uint8_t* data, size_t size, Status& status, int16_t maxSide, const char* name)
{
    BoundedReader r(data, size);
    uint8_t m0 = r.Byte(), m1 = r.Byte();
    if (m0 != 'I' || m1 != 'M') {
        status.Fail(StatusCode::DAMAGED, "Error", "Not a valid Imaging Technology file!", KB_OK);
        return 0;
    }
    if (size < IMG_HEADER_SIZE) return Refuse(status, "Imaging Technology header is truncated!");
    int16_t length = (int16_t)r.Le16();
    int16_t width = (int16_t)r.Le16();
    int16_t height = (int16_t)r.Le16();
    int16_t xoffset = (int16_t)r.Le16();
    int16_t yoffset = (int16_t)r.Le16();
    // The header is outside input: sizes and the comment are checked before
    // anything is made.
    if (width < 1 || height < 1) return Refuse(status, "Invalid image size in Imaging Technology file!");
    if (length < 0 || IMG_HEADER_SIZE + (size_t)length > size)
        return Refuse(status, "Invalid comment length in Imaging Technology file!");

    HIMAGE h = CreateImage(width, height, status, maxSide);
    if (!h) return 0;
    IMAGE* im = ImageRecord(h);
    im->rect.left = xoffset;
    im->rect.top = yoffset;
    size_t kept = (size_t)length < IMAGE_TEXT_MAX - 1 ? (size_t)length : IMAGE_TEXT_MAX - 1;
    std::memset(im->text, 0, IMAGE_TEXT_MAX);
    std::memcpy(im->text, data + IMG_HEADER_SIZE, kept);

    // Rows a short file does not supply stay black; a file row wider than the
    // image is skipped past its excess so every row starts in its place.
    uint8_t* block = LockImagePixels(h);
    if (block) {
        size_t pos = IMG_HEADER_SIZE + (size_t)length;
        for (int y = 0; y < im->height && pos < size; ++y, pos += (size_t)width) {
            size_t n = size - pos < (size_t)im->width ? size - pos : (size_t)im->width;
            std::memcpy(block + PixelOffset(*im, 0, y), data + pos, n);
        }
        UnlockImagePixels(h);
    }
    ShortFileWarning(
        status, name,
        RowsMissing(size, IMG_HEADER_SIZE + (uint64_t)length, (uint64_t)width, (uint64_t)im->width, im->height));
    return h;
}

namespace {

// The header, the comment and the rows kept of those the header promises:
// rows past maxSide are never read.
size_t ImgKept(const uint8_t* data, size_t size, int16_t maxSide)
{
    BoundedReader r(data, size);
    r.Skip(2);
    const size_t length = r.Le16(), width = r.Le16(), height = r.Le16();
    return IMG_HEADER_SIZE + length + width * std::min<size_t>(height, (size_t)std::max<int16_t>(maxSide, 1));
}

}  // namespace

HIMAGE LoadIMG(const char* path, Status& status, int16_t maxSide)
{
    std::vector<uint8_t> head, bytes;
    // Opened for reading only, so a read-only file opens.
    if (LoadFileHead(path, IMG_HEADER_SIZE, head) != FileLoad::Ok) return RefuseUnopened(status);
    if (LoadFileHead(path, ImgKept(head.data(), head.size(), maxSide), bytes) != FileLoad::Ok)
        return RefuseUnopened(status);
    return DecodeIMG(bytes.data(), bytes.size(), status, maxSide, path);
}
