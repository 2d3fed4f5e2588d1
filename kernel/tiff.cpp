// TIFF reader and writer.
//
// libtiff reads our copy of the file from memory and writes into memory, so
// it never opens a path itself; its errors and warnings come to handlers of
// this file (the error becomes the reader's box), never to the terminal.
#include "kernel/tiff.h"

#include "kernel/inputfile.h"
#include "kernel/refuse.h"
#include "kernel/report.h"
#include "kernel/safesave.h"
#include "kernel/truecolour.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr uint32_t TIFF_SIDE_LIMIT = 32767;  // what CreateImage's size takes; it cuts to maxSide itself
// No strip, tile or line of a file we can show needs more in one piece; a
// larger one comes from damaged size fields.
constexpr tmsize_t TIFF_PIECE_LIMIT = (tmsize_t)256 << 20;

// A file as libtiff's client I/O: read from data in memory, or from the open
// file fd (only the parts libtiff asks for: the directory and the strips or
// tiles of the kept rows), or, when out is set, written into out.
struct MemoryFile {
    const uint8_t* data = nullptr;
    int fd = -1;
    size_t size = 0;
    std::vector<uint8_t>* out = nullptr;
    uint64_t pos = 0;
    std::string error;  // libtiff's first error
};

tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t n)
{
    auto* m = (MemoryFile*)h;
    const uint8_t* bytes = m->out ? m->out->data() : m->data;
    const uint64_t size = m->out ? m->out->size() : m->size;
    if (n <= 0 || m->pos >= size) return 0;
    const uint64_t k = std::min<uint64_t>((uint64_t)n, size - m->pos);
    if (m->fd >= 0) {
        size_t got = 0;
        if (!ReadFileAt(m->fd, (uint8_t*)buffer, (size_t)k, m->pos, got)) return -1;
        m->pos += got;
        return (tmsize_t)got;
    }
    std::memcpy(buffer, bytes + m->pos, (size_t)k);
    m->pos += k;
    return (tmsize_t)k;
}

tmsize_t WriteProc(thandle_t h, void* buffer, tmsize_t n)
{
    auto* m = (MemoryFile*)h;
    if (!m->out || n < 0) return -1;
    const uint64_t end = m->pos + (uint64_t)n;
    if (end > m->out->size()) m->out->resize((size_t)end);
    std::memcpy(m->out->data() + m->pos, buffer, (size_t)n);
    m->pos = end;
    return n;
}

toff_t SeekProc(thandle_t h, toff_t offset, int whence)
{
    auto* m = (MemoryFile*)h;
    const uint64_t size = m->out ? m->out->size() : m->size;
    uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? size : 0;
    m->pos = base + offset;
    return m->pos;
}

int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t h)
{
    auto* m = (MemoryFile*)h;
    return m->out ? m->out->size() : m->size;
}

int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    auto* m = (MemoryFile*)user;
    if (m && m->error.empty()) {
        char text[200];
        std::vsnprintf(text, sizeof text, format, args);
        m->error = text;
        (void)module;
    }
    return 1;  // handled: the default handler would print it
}

// Warnings (an unknown tag, a private field) describe files that read well:
// dropped, so a box never stands in the user's way for them.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* OpenMemory(MemoryFile& m, const char* mode)
{
    // Anything libtiff says before a handle exists goes nowhere either.
    static const bool quiet = (TIFFSetErrorHandler(nullptr), TIFFSetWarningHandler(nullptr), true);
    (void)quiet;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &m);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &m);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, TIFF_PIECE_LIMIT);
    TIFF* tif = TIFFClientOpenExt("ordwell.tif", mode, (thandle_t)&m, ReadProc, WriteProc, SeekProc, CloseProc,
                                  SizeProc, MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

HIMAGE Damaged(const MemoryFile& m, Status& status)
{
    std::string text = "Damaged TIFF file: " + (m.error.empty() ? std::string("unreadable data") : m.error);
    return Refuse(status, text.c_str());
}

// Sample 0 of pixel x in a row of contiguous samples.
uint32_t SampleAt(const uint8_t* row, uint32_t x, int bits, int samples)
{
    const uint64_t bit = (uint64_t)x * samples * bits;
    if (bits == 8) return row[bit / 8];
    if (bits == 16) {
        uint16_t v;
        std::memcpy(&v, row + bit / 8, 2);  // libtiff has made it native
        return v;
    }
    const int shift = 8 - bits - (int)(bit % 8);
    return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

// Gray and palette files: plane 0 of each kept row, from strips or tiles.
bool ReadPlane(TIFF* tif, uint32_t fileWidth, int width, int height, int bits, int samples, bool separate,
               std::vector<uint32_t>& values)
{
    values.assign((size_t)width * height, 0);
    const int perPixel = separate ? 1 : samples;
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        const tmsize_t tileBytes = TIFFTileSize(tif), rowBytes = TIFFTileRowSize(tif);
        if (tw == 0 || th == 0 || tileBytes <= 0 || rowBytes <= 0 || tileBytes > TIFF_PIECE_LIMIT) return false;
        std::vector<uint8_t> tile((size_t)tileBytes);
        for (uint32_t ty = 0; ty < (uint32_t)height; ty += th)
            for (uint32_t tx = 0; tx < (uint32_t)width; tx += tw) {
                if (TIFFReadTile(tif, tile.data(), tx, ty, 0, 0) < 0) return false;
                for (uint32_t y = ty; y < std::min<uint32_t>(ty + th, height); ++y) {
                    const uint8_t* row = tile.data() + (size_t)(y - ty) * rowBytes;
                    for (uint32_t x = tx; x < std::min<uint32_t>(tx + tw, width); ++x)
                        values[(size_t)y * width + x] = SampleAt(row, x - tx, bits, perPixel);
                }
            }
        return true;
    }
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    if (lineBytes <= 0 || lineBytes > TIFF_PIECE_LIMIT ||
        (uint64_t)lineBytes * 8 < (uint64_t)fileWidth * perPixel * bits)
        return false;
    std::vector<uint8_t> line((size_t)lineBytes);
    for (int y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, line.data(), (uint32_t)y, 0) < 0) return false;
        for (int x = 0; x < width; ++x)
            values[(size_t)y * width + x] = SampleAt(line.data(), (uint32_t)x, bits, perPixel);
    }
    return true;
}

HIMAGE DecodeGrayOrPalette(TIFF* tif, const MemoryFile& m, uint32_t fileWidth, uint32_t fileHeight, int bits,
                           int samples, bool separate, uint16_t photometric, Status& status, int16_t maxSide)
{
    const bool palette = photometric == PHOTOMETRIC_PALETTE;
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (palette && !TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue))
        return Refuse(status, "Damaged TIFF file: a palette image without its colour map");
    HIMAGE h = CreateImage((int16_t)std::min(fileWidth, TIFF_SIDE_LIMIT),
                           (int16_t)std::min(fileHeight, TIFF_SIDE_LIMIT), status, maxSide);
    if (!h) return 0;
    IMAGE* im = ImageRecord(h);
    std::vector<uint32_t> values;
    if (!ReadPlane(tif, fileWidth, im->width, im->height, bits, samples, separate, values)) {
        DestroyImage(h);
        return Damaged(m, status);
    }
    const uint32_t top = (1u << bits) - 1;
    if (palette) {
        // Some writers store 8-bit colour map entries: when no entry uses the
        // high byte the map is taken as 8-bit, as libtiff's own tools do.
        const uint32_t entries = 1u << bits;
        bool eightBit = true;
        for (uint32_t i = 0; i < entries; ++i) eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
        const int down = eightBit ? 0 : 8;
        for (int i = 0; i < IMAGE_COLORS; ++i) {
            PALENTRY e{0, 0, 0, 0};
            if ((uint32_t)i < entries)
                e = PALENTRY{(uint8_t)(red[i] >> down), (uint8_t)(green[i] >> down), (uint8_t)(blue[i] >> down), 0};
            im->palette[i] = im->lut[i] = e;
        }
        im->color = 1;
    } else {
        for (int i = 0; i < IMAGE_COLORS; ++i) im->lut[i] = PALENTRY{(uint8_t)i, (uint8_t)i, (uint8_t)i, 0};
    }
    const bool invert = photometric == PHOTOMETRIC_MINISWHITE;
    uint8_t* block = LockImagePixels(h);
    if (block) {
        for (int y = 0; y < im->height; ++y) {
            uint8_t* row = block + PixelOffset(*im, 0, y);
            for (int x = 0; x < im->width; ++x) {
                uint32_t v = values[(size_t)y * im->width + x];
                if (!palette) {
                    v = bits == 16 ? v >> 8 : bits == 8 ? v : v * 255 / top;
                    if (invert) v = 255 - v;
                }
                row[x] = (uint8_t)v;
            }
        }
        UnlockImagePixels(h);
    }
    if (bits == 16) ReaderWarning(status, "16-bit samples reduced to 8 bits");
    return h;
}

// Every other photometric libtiff can turn into RGBA: the kept rows and
// columns as RGB, through the true-colour rule.
HIMAGE DecodeColour(TIFF* tif, MemoryFile& m, uint32_t fileWidth, uint32_t fileHeight, int bits, Status& status,
                    int16_t maxSide)
{
    char why[1024] = {0};
    // Alpha is dropped, not applied: libtiff's RGBA reading would multiply
    // the colours by an unassociated alpha. Without extra samples declared
    // it takes the colour samples as they stand.
    uint16_t extras = 0;
    uint16_t* kinds = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extras, &kinds) && extras > 0)
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, (uint16_t)0, (uint16_t*)nullptr);
    if (!TIFFRGBAImageOK(tif, why)) {
        std::string text = std::string("This kind of TIFF file cannot be read: ") + why;
        return Refuse(status, text.c_str());
    }
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, tif, 0, why)) return Damaged(m, status);
    const uint32_t side = (uint32_t)std::max<int16_t>(maxSide, 1);
    const int width = (int)std::min<uint32_t>(fileWidth, side);
    const int height = (int)std::min<uint32_t>(fileHeight, side);
    img.req_orientation = ORIENTATION_TOPLEFT;
    std::vector<uint32_t> raster((size_t)width * height);
    const int ok = TIFFRGBAImageGet(&img, raster.data(), (uint32_t)width, (uint32_t)height);
    TIFFRGBAImageEnd(&img);
    if (!ok) return Damaged(m, status);
    std::vector<uint8_t> rgb((size_t)width * height * 3);
    for (size_t i = 0; i < raster.size(); ++i) {
        rgb[3 * i] = (uint8_t)TIFFGetR(raster[i]);
        rgb[3 * i + 1] = (uint8_t)TIFFGetG(raster[i]);
        rgb[3 * i + 2] = (uint8_t)TIFFGetB(raster[i]);
    }
    // The cuts the kernel announces for every reader, before the pixels are made.
    int64_t cutWidth = fileWidth, cutHeight = fileHeight;
    CutToImageSize(cutWidth, cutHeight, status, maxSide);
    if (bits == 16) ReaderWarning(status, "16-bit samples reduced to 8 bits");
    return TrueColourToImage(rgb.data(), width, height, (size_t)width * 3, status);
}

}  // namespace

namespace {

bool TiffMagic(const uint8_t* data, size_t size)
{
    return data && size >= 8 && ((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'));
}

// The file behind m, its magic already seen.
HIMAGE DecodeClient(MemoryFile& m, Status& status, int16_t maxSide)
{
    TIFF* tif = OpenMemory(m, "rm");
    if (!tif) return m.error.empty() ? Refuse(status, "Not a valid TIFF file!") : Damaged(m, status);
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    const bool hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 0;
    if (!hasPhotometric) photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    HIMAGE h = 0;
    if (width < 1 || height < 1) {
        h = Refuse(status, "Invalid image size in TIFF file!");
    } else if (format == SAMPLEFORMAT_IEEEFP || format == SAMPLEFORMAT_COMPLEXIEEEFP ||
               format == SAMPLEFORMAT_COMPLEXINT) {
        h = Refuse(status, "TIFF files of floating-point or complex samples cannot be read!");
    } else if ((photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ||
                photometric == PHOTOMETRIC_PALETTE) &&
               (bits == 1 || bits == 2 || bits == 4 || bits == 8 ||
                (bits == 16 && photometric != PHOTOMETRIC_PALETTE)) &&
               samples >= 1) {
        h = DecodeGrayOrPalette(tif, m, width, height, bits, samples, planar == PLANARCONFIG_SEPARATE, photometric,
                                status, maxSide);
    } else {
        h = DecodeColour(tif, m, width, height, bits, status, maxSide);
    }
    TIFFClose(tif);
    return h;
}

}  // namespace

HIMAGE DecodeTIFF(const uint8_t* data, size_t size, Status& status, int16_t maxSide)
{
    if (!TiffMagic(data, size)) return Refuse(status, "Not a valid TIFF file!");
    MemoryFile m;
    m.data = data;
    m.size = size;
    return DecodeClient(m, status, maxSide);
}

HIMAGE LoadTIFF(const char* path, Status& status, int16_t maxSide)
{
    // Read from the file as libtiff asks, never whole: a huge frame cut to
    // maxSide costs its kept strips.
    uint64_t size = 0;
    const int fd = OpenRegularFile(path, size);
    if (fd < 0) return RefuseOpen(status);
    uint8_t magic[8] = {};
    size_t got = 0;
    if (!ReadFileAt(fd, magic, sizeof magic, 0, got)) {
        close(fd);
        return RefuseOpen(status);
    }
    if (!TiffMagic(magic, got)) {
        close(fd);
        return Refuse(status, "Not a valid TIFF file!");
    }
    MemoryFile m;
    m.fd = fd;
    m.size = (size_t)size;
    const HIMAGE h = DecodeClient(m, status, maxSide);
    close(fd);
    return h;
}

// ---- Writer

bool EncodeTIFF(HIMAGE image, std::vector<uint8_t>& out)
{
    out.clear();
    IMAGE* im = ImageRecord(image);
    if (!im) return false;
    MemoryFile m;
    m.out = &out;
    TIFF* tif = OpenMemory(m, "w");
    if (!tif) return false;
    uint16_t red[IMAGE_COLORS], green[IMAGE_COLORS], blue[IMAGE_COLORS];
    for (int i = 0; i < IMAGE_COLORS; ++i) {
        red[i] = (uint16_t)(im->lut[i].red * 257);
        green[i] = (uint16_t)(im->lut[i].green * 257);
        blue[i] = (uint16_t)(im->lut[i].blue * 257);
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, (uint32_t)im->width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, (uint32_t)im->height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    const bool gray = IsGrayRampImage(*im);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, gray ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_PALETTE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (!gray) TIFFSetField(tif, TIFFTAG_COLORMAP, red, green, blue);
    std::vector<uint8_t> row((size_t)im->width);
    bool ok = true;
    for (int y = 0; y < im->height && ok; ++y) {
        GetImageRow(image, 0, (int16_t)y, row.data(), im->width);
        ok = TIFFWriteScanline(tif, row.data(), (uint32_t)y, 0) >= 0;
    }
    ok = TIFFWriteDirectory(tif) && ok;
    TIFFClose(tif);
    if (!ok || !m.error.empty()) out.clear();
    return ok && !out.empty();
}

int16_t SaveTIFF(HIMAGE image, const char* path, Status& status)
{
    std::vector<uint8_t> bytes;
    if (!EncodeTIFF(image, bytes)) {
        if (ImageRecord(image))
            status.Fail(StatusCode::WRITE_FAILED, "ERROR", "Unable to encode the TIFF image!",
                        KB_OK | KB_ICONEXCLAMATION, KB_ICONEXCLAMATION);
        return -1;
    }
    return SaveWholeFile(path, bytes, status);
}
