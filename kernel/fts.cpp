// FITS reader.
#include "kernel/fts.h"

#include "kernel/filehead.h"
#include "kernel/loaditem.h"
#include "kernel/refuse.h"
#include "kernel/usr.h"

#include <cstdlib>
#include <cstring>

namespace {

// The card at offset as a string (it ends at its 80th byte or a NUL).
void Card(const uint8_t* data, size_t offset, char* card)
{
    std::memcpy(card, data + offset, FITS_CARD);
    card[FITS_CARD] = 0;
}

}  // namespace

bool FitsUnsignedOffset(const uint8_t* data, size_t size)
{
    char card[FITS_CARD + 1];
    for (size_t at = 0; at + FITS_CARD <= size && at < FITS_RECORD; at += FITS_CARD) {
        Card(data, at, card);
        if (std::strncmp(card, "END     ", 8) == 0) break;
        if (std::strncmp(card, "BZERO   = ", 10) != 0) continue;
        char* end = nullptr;
        double v = std::strtod(card + 10, &end);
        return end != card + 10 && v == 32768.0;
    }
    return false;
}

HIMAGE DecodeFTS(const uint8_t* data, size_t size, int16_t shift)
{
    char card[FITS_CARD + 1];
    int16_t width = 0, height = 0;
    bool ok = size >= 6 * FITS_CARD;
    if (ok) {
        Card(data, 3 * FITS_CARD, card);
        ok = ParseSide(card, &width);
    }
    if (ok) {
        Card(data, 4 * FITS_CARD, card);
        ok = ParseSide(card, &height);
    }
    // Sizes come from the file: without a sound pair nothing is made.
    if (!ok) return Refuse("Invalid image size in FITS file!");
    if (size < FITS_RECORD) return Refuse("FITS file is shorter than its header!");

    HIMAGE h = CreateImage(width, height);
    if (!h) return 0;
    IMAGE* im = ImageRecord(h);
    std::memset(im->text, 0, IMAGE_TEXT_MAX);
    std::memcpy(im->text, data + 5 * FITS_CARD + 9, FITS_TEXT_LENGTH);
    for (int i = 0; i < IMAGE_COLORS; ++i) im->lut[i] = PALENTRY{(uint8_t)i, (uint8_t)i, (uint8_t)i, 0};

    // BZERO = 32768 stores unsigned samples as signed ones: adding it back
    // (modulo 2^16) is flipping the top bit, so such files show their true values.
    const uint32_t offset = FitsUnsignedOffset(data, size) ? 0x8000u : 0u;
    uint8_t* block = LockImagePixels(h);
    if (block) {
        // A file row wider than the image is skipped past its excess.
        const size_t rowBytes = (size_t)width * 2;
        for (int y = 0; y < im->height; ++y) {
            size_t at = FITS_RECORD + (size_t)y * rowBytes;
            uint8_t* row = block + PixelOffset(*im, 0, y);
            for (int x = 0; x < im->width && at + 2 <= size; ++x, at += 2)
                row[x] = ShiftSample((((uint32_t)data[at] << 8) | data[at + 1]) ^ offset, shift);
        }
        UnlockImagePixels(h);
    }
    return h;
}

HIMAGE LoadFTS(const char* path, int16_t shift)
{
    std::vector<uint8_t> bytes;
    // Opened for reading only: a read-only file opens (the original asked for update).
    if (LoadFileHead(path, FILEHEAD_LIMIT, bytes) != FileLoad::Ok) return RefuseUnopened();
    return DecodeFTS(bytes.data(), bytes.size(), shift);
}
