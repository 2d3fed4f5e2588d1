// The render tool's picture as a true-colour PNG: the rendering mixes the
// palette's colours with the window's light gray and the black frames, so
// it is written as RGB rather than as an image of palette indices.
#include "modules/render.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "kernel/report.h"
#include "kernel/safesave.h"

namespace {

// Turns 0xAARRGGBB pixels into a PNG held in memory and only then writes it to disk, so a failed
// encoding never opens the output path. libpng appends its output to the caller's vector through
// the Sink given to it as io pointer. Its errors leave by longjmp and land in EncodeRGBPNG, which
// frees the libpng structs, empties the vector and returns false.
struct Sink {
    std::vector<uint8_t>* out;
};

void Write(png_structp png, png_bytep data, png_size_t n)
{
    auto* s = (Sink*)png_get_io_ptr(png);
    s->out->insert(s->out->end(), data, data + n);
}
void Flush(png_structp) {}
// libpng requires that its error handler not return; the 1 is what setjmp yields in EncodeRGBPNG.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

}  // namespace

bool EncodeRGBPNG(int width, int height, const uint32_t* pixels, std::vector<uint8_t>& out)
{
    out.clear();
    if (width <= 0 || height <= 0 || !pixels) return false;
    // Built before setjmp, so a jump back skips no constructor and the buffer is still freed on
    // return.
    std::vector<uint8_t> rgb((size_t)width * (size_t)height * 3);
    for (size_t i = 0; i < (size_t)width * (size_t)height; ++i) {
        // The alpha byte is dropped: 0xFF102030 becomes the bytes 10 20 30.
        rgb[3 * i] = (uint8_t)(pixels[i] >> 16);
        rgb[3 * i + 1] = (uint8_t)(pixels[i] >> 8);
        rgb[3 * i + 2] = (uint8_t)pixels[i];
    }
    Sink sink{&out};
    // Read again after a longjmp, hence volatile.
    Sink* volatile s = &sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Taken a second time, with a nonzero value, when any libpng call below fails.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        s->out->clear();
        return false;
    }
    png_set_write_fn(png, s, Write, Flush);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, rgb.data() + (size_t)y * width * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

int16_t SaveRGBPNG(int width, int height, const uint32_t* pixels, const char* path)
{
    std::vector<uint8_t> bytes;
    if (!EncodeRGBPNG(width, height, pixels, bytes)) {
        KernelError("ERROR", "Unable to encode the PNG image!");
        return -1;
    }
    SafeFile out;
    if (!out.Open(path)) {
        KernelError("ERROR", "Unable to open output file!");
        return -1;
    }
    // A short write is flagged before Commit, whose result decides the return value.
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.Stream()) != bytes.size()) out.Fail();
    if (!out.Commit()) {
        ReportWriteFailure();
        return -1;
    }
    return 0;
}
