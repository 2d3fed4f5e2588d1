// PPM writer: the colours the image is displayed in.
#include "kernel/ppm.h"

#include "kernel/safesave.h"

#include <cstdio>

bool EncodePPM(HIMAGE image, std::vector<uint8_t>& out)
{
    IMAGE* im = ImageRecord(image);
    const uint8_t* block = LockImagePixels(image);
    if (!im || !block) return false;
    char header[32];
    int n = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", im->width, im->height);
    out.assign(header, header + n);
    out.resize((size_t)n + (size_t)3 * im->width * im->height);
    uint8_t* o = out.data() + n;
    for (int32_t y = 0; y < im->height; ++y) {
        const uint8_t* row = block + PixelOffset(*im, 0, y);
        for (int32_t x = 0; x < im->width; ++x) {
            const PALENTRY& c = im->lut[row[x]];
            *o++ = c.red;
            *o++ = c.green;
            *o++ = c.blue;
        }
    }
    UnlockImagePixels(image);
    return true;
}

int16_t SavePPM(HIMAGE image, const char* path)
{
    if (!ImageRecord(image) || !LockImagePixels(image)) return -1;
    return SaveThrough(
        path,
        [](FILE* out, void* context) {
            HIMAGE h = *(HIMAGE*)context;
            const IMAGE* im = ImageRecord(h);
            const uint8_t* block = LockImagePixels(h);
            bool ok = std::fprintf(out, "P6\n%d %d\n255\n", im->width, im->height) > 0;
            std::vector<uint8_t> row((size_t)3 * im->width);
            for (int32_t y = 0; y < im->height && ok; ++y) {
                const uint8_t* p = block + PixelOffset(*im, 0, y);
                for (int32_t x = 0; x < im->width; ++x) {
                    const PALENTRY& c = im->lut[p[x]];
                    row[3 * x] = c.red;
                    row[3 * x + 1] = c.green;
                    row[3 * x + 2] = c.blue;
                }
                ok = std::fwrite(row.data(), 1, row.size(), out) == row.size();
            }
            UnlockImagePixels(h);
            return ok;
        },
        &image);
}
