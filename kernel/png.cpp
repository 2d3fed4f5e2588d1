// PNG reader and writer.
//
// libpng reports errors by longjmp: everything a decode needs lives in one
// context made before setjmp, so no object with a destructor is skipped.
#include "kernel/png.h"

#include "kernel/inputfile.h"
#include "kernel/refuse.h"
#include "kernel/report.h"
#include "kernel/safesave.h"
#include "kernel/truecolour.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

// The ancillary chunks the reader has no use for, each name with its NUL.
const png_byte kUnusedChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0pCAL\0sCAL\0eXIf\0hIST\0tIME\0pHYs\0oFFs\0sTER";

namespace {

// One decoded row, at the file's width, may take at most this much: the
// widest row any image needs is far below, and a wider one is refused
// rather than allocated.
constexpr uint64_t PNG_MAX_ROW_BYTES = 256u << 20;

// The bytes come from memory (data, size) or, when file is set, straight
// from the file, so a huge file is read only as far as the kept rows need.
// Everything the decode allocates lives here, made before setjmp.
struct ReadContext {
    const uint8_t* data;
    size_t size, pos;
    FILE* file;
    char error[160];
    std::vector<uint8_t> row;   // one decoded row at the file's width
    std::vector<uint8_t> kept;  // the kept rows' kept samples, top first
    Status* status;             // the read's notices (CreateImage's cuts, the refusal)
    int16_t maxSide;
    DisplayLimits limits;  // other than auto: 16-bit gray rows kept whole, two bytes a sample
};

void ReadData(png_structp png, png_bytep out, png_size_t n)
{
    auto* c = (ReadContext*)png_get_io_ptr(png);
    if (c->file) {
        if (std::fread(out, 1, n, c->file) != n) png_error(png, "file is truncated");
        return;
    }
    if (n > c->size - c->pos) png_error(png, "file is truncated");
    std::memcpy(out, c->data + c->pos, n);
    c->pos += n;
}

void OnError(png_structp png, png_const_charp message)
{
    auto* c = (ReadContext*)png_get_error_ptr(png);
    std::snprintf(c->error, sizeof c->error, "%s", message ? message : "damaged data");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// What the file's rows become: gray values or palette indices (1 sample a
// pixel) or red, green, blue (3), all 8-bit, alpha dropped.
struct Layout {
    int64_t width, height;  // cut to the image's limit
    int channels;
    int type;
    bool sixteen;
    bool wide;  // 16-bit gray samples kept as they are, for the display limits
    bool tooWide;
};

}  // namespace

namespace {

// libpng's transforms bring every kind of PNG to 8-bit samples: palette
// indices unpacked to a byte each (kept), low-bit gray expanded to 0-255,
// 16-bit samples cut to their high byte, alpha stripped; transparency
// (tRNS) is not expanded, so it is dropped with the alpha. Only the kept
// rows' first columns are stored; an interlaced file's passes are merged
// into them pixel by pixel.
bool DecodeRows(ReadContext& ctx, Layout& layout, png_colorp palette, int& paletteCount)
{
    ReadContext* volatile c = &ctx;
    Layout* volatile l = &layout;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, c, OnError, OnWarning);
    if (!png) {
        std::snprintf(c->error, sizeof c->error, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(c->error, sizeof c->error, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, c, ReadData);
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // Chunks whose contents Ordwell never uses are skipped unread: libpng
    // would otherwise allocate what a damaged length asks for (a 116-byte
    // file stating a 2 GB text chunk), warning but going on.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnusedChunks, (int)(sizeof kUnusedChunks / 5));
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
    const int fileChannels = png_get_channels(png, info);
    // libpng's row buffers hold the wider of the file's pixels and 8 bits a sample.
    const uint64_t pixelBits = std::max<uint64_t>((uint64_t)fileChannels * depth, 8u * fileChannels);
    if ((uint64_t)width * pixelBits / 8 > PNG_MAX_ROW_BYTES) {
        png_destroy_read_struct(&png, &info, nullptr);
        l->tooWide = true;
        return false;
    }
    l->type = type;
    l->sixteen = depth == 16;
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        paletteCount = std::min(count, IMAGE_COLORS);
        for (int i = 0; i < paletteCount; ++i) palette[i] = colours[i];
    }
    l->wide = depth == 16 && !(type & PNG_COLOR_MASK_COLOR) && c->limits.mode != LimitsMode::AUTO;
    if (depth == 16 && !l->wide) png_set_strip_16(png);
    if (depth < 8) {
        if (type == PNG_COLOR_TYPE_GRAY)
            png_set_expand_gray_1_2_4_to_8(png);
        else
            png_set_packing(png);
    }
    if (type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
    const int passes = interlace != PNG_INTERLACE_NONE ? png_set_interlace_handling(png) : 1;
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    int64_t keptWidth = width, keptHeight = height;
    CutToImageSize(keptWidth, keptHeight, *c->status, c->maxSide);
    l->width = keptWidth;
    l->height = keptHeight;
    l->channels = channels;
    c->row.assign(png_get_rowbytes(png, info), 0);
    const size_t sample = l->wide ? 2 : 1;
    const size_t line = (size_t)keptWidth * (size_t)channels * sample;
    c->kept.assign(line * (size_t)keptHeight, 0);
    for (int pass = 0; pass < passes; ++pass) {
        // The last pass (or the only one) can stop after the kept rows.
        const png_uint_32 rows = pass == passes - 1 ? (png_uint_32)keptHeight : height;
        for (png_uint_32 y = 0; y < rows; ++y) {
            png_read_row(png, c->row.data(), nullptr);
            if (y >= (png_uint_32)keptHeight) continue;
            uint8_t* to = c->kept.data() + (size_t)y * line;
            if (passes == 1) {
                std::memcpy(to, c->row.data(), line);
            } else if (PNG_ROW_IN_INTERLACE_PASS(y, pass)) {
                // The pass wrote only its own pixels into the row.
                const int64_t pixel = channels * (int64_t)sample;
                for (int64_t x = PNG_PASS_START_COL(pass); x < keptWidth; x += (int64_t)1 << PNG_PASS_COL_SHIFT(pass))
                    std::memcpy(to + x * pixel, c->row.data() + x * pixel, (size_t)pixel);
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

HIMAGE Decode(ReadContext& ctx)
{
    Status& status = *ctx.status;
    Layout layout{};
    png_color palette[IMAGE_COLORS];
    int paletteCount = 0;
    if (!DecodeRows(ctx, layout, palette, paletteCount)) {
        if (layout.tooWide) return Refuse(status, "PNG rows too wide to read!");
        std::string text = std::string("Damaged PNG file: ") + ctx.error;
        return Refuse(status, text.c_str());
    }
    // The transforms leave one sample a pixel or three; anything else is not placed.
    if (layout.channels != 1 && layout.channels != 3) return Refuse(status, "Damaged PNG file: unexpected samples");
    if (layout.sixteen) ReaderWarning(status, "16-bit samples reduced to 8 bits");
    const int w = (int)layout.width, h = (int)layout.height;
    if (layout.wide) {
        SampleRows rows;
        rows.data = ctx.kept.data();
        rows.rowBytes = (size_t)w * 2;
        rows.width = w;
        rows.height = h;
        rows.kind = SampleKind::U16;
        rows.bigEndian = true;
        HIMAGE image = CreateImage((int16_t)w, (int16_t)h, status, IMAGE_SIDE_MAX);
        if (!image) return 0;
        IMAGE* im = ImageRecord(image);
        if (uint8_t* block = LockImagePixels(image)) {
            MapSamples(ctx.limits, rows, block + PixelOffset(*im, 0, 0), -(ptrdiff_t)im->stride);
            UnlockImagePixels(image);
        }
        return image;
    }
    const size_t line = (size_t)w * (size_t)layout.channels;
    if (layout.channels == 3) return TrueColourToImage(ctx.kept.data(), w, h, line, status);
    HIMAGE image = CreateImage((int16_t)w, (int16_t)h, status, IMAGE_SIDE_MAX);
    if (!image) return 0;
    IMAGE* im = ImageRecord(image);
    if (layout.type == PNG_COLOR_TYPE_PALETTE) {
        // Entries the file does not define are black, as in a short PCX palette.
        for (int i = 0; i < IMAGE_COLORS; ++i) {
            PALENTRY e{0, 0, 0, 0};
            if (i < paletteCount) e = PALENTRY{palette[i].red, palette[i].green, palette[i].blue, 0};
            im->palette[i] = im->lut[i] = e;
        }
        im->color = 1;
    }
    uint8_t* block = LockImagePixels(image);
    if (block) {
        for (int y = 0; y < h; ++y)
            std::memcpy(block + PixelOffset(*im, 0, y), ctx.kept.data() + (size_t)y * line, line);
        UnlockImagePixels(image);
    }
    return image;
}

}  // namespace

HIMAGE DecodePNG(const uint8_t* data, size_t size, Status& status, int16_t maxSide, const DisplayLimits& limits)
{
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return Refuse(status, "Not a valid PNG file!");
    ReadContext ctx{data, size, 0, nullptr, {}, {}, {}, &status, maxSide, limits};
    return Decode(ctx);
}

HIMAGE LoadPNG(const char* path, Status& status, int16_t maxSide, const DisplayLimits& limits)
{
    FILE* f = OpenRegularStream(path);
    if (!f) return RefuseOpen(status);
    uint8_t signature[8];
    if (std::fread(signature, 1, 8, f) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        std::fclose(f);
        return Refuse(status, "Not a valid PNG file!");
    }
    std::rewind(f);
    ReadContext ctx{nullptr, 0, 0, f, {}, {}, {}, &status, maxSide, limits};
    HIMAGE h = Decode(ctx);
    std::fclose(f);
    return h;
}

// ---- Writer

namespace {

struct WriteContext {
    std::vector<uint8_t>* out;
    char error[160];
};

void WriteData(png_structp png, png_bytep data, png_size_t n)
{
    auto* c = (WriteContext*)png_get_io_ptr(png);
    c->out->insert(c->out->end(), data, data + n);
}

void FlushData(png_structp) {}

void OnWriteError(png_structp png, png_const_charp message)
{
    auto* c = (WriteContext*)png_get_error_ptr(png);
    std::snprintf(c->error, sizeof c->error, "%s", message ? message : "");
    png_longjmp(png, 1);
}

}  // namespace

namespace {

// One libpng write of 8-bit rows, top first: palette (with its table) or RGB.
bool EncodeRows(int width, int height, int colorType, const png_color* palette, const uint8_t* rows, size_t rowBytes,
                std::vector<uint8_t>& out)
{
    WriteContext ctx{&out, {}};
    WriteContext* volatile c = &ctx;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, c, OnWriteError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        c->out->clear();
        return false;
    }
    png_set_write_fn(png, c, WriteData, FlushData);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) png_set_PLTE(png, info, palette, IMAGE_COLORS);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, (png_bytep)(rows + (size_t)y * rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Encoded bytes to path through the safe save, with the writers' notices.
int16_t SaveEncoded(const std::vector<uint8_t>& bytes, const char* path, Status& status)
{
    SafeFile out;
    if (!out.Open(path, status)) {
        if (!out.Refused()) ReportOpenFailure(status);
        return -1;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.Stream()) != bytes.size()) out.Fail();
    return out.Commit(status) ? 0 : -1;
}

}  // namespace

bool EncodePNG(HIMAGE image, std::vector<uint8_t>& out)
{
    out.clear();
    IMAGE* im = ImageRecord(image);
    if (!im) return false;
    // The rows top first, copied out so no pointer into the block outlives this call.
    std::vector<uint8_t> pixels((size_t)im->width * (size_t)im->height);
    uint8_t* block = LockImagePixels(image);
    if (!block) return false;
    for (int y = 0; y < im->height; ++y)
        std::memcpy(pixels.data() + (size_t)y * im->width, block + PixelOffset(*im, 0, y), (size_t)im->width);
    UnlockImagePixels(image);
    if (IsGrayRampImage(*im))
        return EncodeRows(im->width, im->height, PNG_COLOR_TYPE_GRAY, nullptr, pixels.data(), (size_t)im->width, out);
    png_color palette[IMAGE_COLORS];
    for (int i = 0; i < IMAGE_COLORS; ++i) palette[i] = png_color{im->lut[i].red, im->lut[i].green, im->lut[i].blue};
    return EncodeRows(im->width, im->height, PNG_COLOR_TYPE_PALETTE, palette, pixels.data(), (size_t)im->width, out);
}

int16_t SavePNG(HIMAGE image, const char* path, Status& status)
{
    std::vector<uint8_t> bytes;
    if (!EncodePNG(image, bytes)) return -1;
    return SaveEncoded(bytes, path, status);
}

bool EncodeRGBPNG(int width, int height, const uint32_t* pixels, std::vector<uint8_t>& out)
{
    out.clear();
    if (width <= 0 || height <= 0 || !pixels) return false;
    std::vector<uint8_t> rgb((size_t)width * (size_t)height * 3);
    for (size_t i = 0; i < (size_t)width * (size_t)height; ++i) {
        rgb[3 * i] = (uint8_t)(pixels[i] >> 16);
        rgb[3 * i + 1] = (uint8_t)(pixels[i] >> 8);
        rgb[3 * i + 2] = (uint8_t)pixels[i];
    }
    return EncodeRows(width, height, PNG_COLOR_TYPE_RGB, nullptr, rgb.data(), (size_t)width * 3, out);
}

int16_t SaveRGBPNG(int width, int height, const uint32_t* pixels, const char* path, Status& status)
{
    std::vector<uint8_t> bytes;
    if (!EncodeRGBPNG(width, height, pixels, bytes)) {
        status.Fail(StatusCode::WRITE_FAILED, "ERROR", "Unable to encode the PNG image!", KB_OK | KB_ICONEXCLAMATION,
                    KB_ICONEXCLAMATION);
        return -1;
    }
    return SaveEncoded(bytes, path, status);
}
