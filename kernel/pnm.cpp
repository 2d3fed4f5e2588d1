// The portable maps' writer, in memory and streamed to a file.
#include "kernel/pnm.h"

#include "kernel/safesave.h"

#include <cstdio>
#include <cstring>

// With one channel this returns pixels and leaves samples untouched, so callers must go by the
// returned pointer, not their own buffer. With three, each pixel's lut entry is unpacked: a
// 2-pixel row fills 6 bytes.
const uint8_t* PnmRow(const PNMFORMAT& format, const IMAGE& im, const uint8_t* pixels, uint8_t* samples)
{
    if (format.channels == 1) return pixels;
    uint8_t* o = samples;
    for (int32_t x = 0; x < im.width; ++x) {
        const PALENTRY& c = im.lut[pixels[x]];
        *o++ = c.red;
        *o++ = c.green;
        *o++ = c.blue;
    }
    return samples;
}

bool EncodePNM(HIMAGE image, const PNMFORMAT& format, std::vector<uint8_t>& out)
{
    IMAGE* im = ImageRecord(image);
    const uint8_t* block = LockImagePixels(image);
    if (!im || !block) return false;
    char header[32];
    // n leaves out the NUL, so samples start right after the last newline: magic '5' at 640 x 480
    // gives a 15-byte header.
    int n = std::snprintf(header, sizeof header, "P%c\n%d %d\n255\n", format.magic, im->width, im->height);
    const size_t line = (size_t)format.channels * im->width;
    out.assign(header, header + n);
    // Sized in full before o is taken, as a later resize could move the buffer under it.
    out.resize((size_t)n + line * im->height);
    uint8_t* o = out.data() + n;
    for (int32_t y = 0; y < im->height; ++y, o += line) {
        const uint8_t* samples = PnmRow(format, *im, block + PixelOffset(*im, 0, y), o);
        // Three-channel rows were written in place at o; a one-channel row still sits in the image
        // block.
        if (samples != o) std::memcpy(o, samples, line);
    }
    UnlockImagePixels(image);
    return true;
}

int16_t SavePNM(HIMAGE image, const PNMFORMAT& format, const char* path, Status& status)
{
    if (!ImageRecord(image) || !LockImagePixels(image)) return -1;
    // SaveThrough takes a plain function pointer, so the lambda cannot capture and gets its inputs
    // through context.
    struct Job {
        HIMAGE image;
        const PNMFORMAT* format;
    } job{image, &format};
    return SaveThrough(
        path,
        [](FILE* out, void* context) {
            const Job& job = *(const Job*)context;
            const IMAGE* im = ImageRecord(job.image);
            const uint8_t* block = LockImagePixels(job.image);
            bool ok = std::fprintf(out, "P%c\n%d %d\n255\n", job.format->magic, im->width, im->height) > 0;
            std::vector<uint8_t> line((size_t)job.format->channels * im->width);
            // The first short write ends the loop, and the false result makes SaveThrough leave
            // the old file in place.
            for (int32_t y = 0; y < im->height && ok; ++y) {
                const uint8_t* samples = PnmRow(*job.format, *im, block + PixelOffset(*im, 0, y), line.data());
                ok = std::fwrite(samples, 1, line.size(), out) == line.size();
            }
            UnlockImagePixels(job.image);
            return ok;
        },
        &job, status);
}
