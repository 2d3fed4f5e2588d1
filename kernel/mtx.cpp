// MTX reader and writer: rows straight between the file and the pixel block.
#include "kernel/mtx.h"
#include "kernel/inputfile.h"

#include "kernel/refuse.h"
#include "kernel/report.h"
#include "kernel/safesave.h"

#include <cstring>
#include <sys/stat.h>

// Does nothing because the format has no header: the first row starts at the file's first byte.
void LoadMTXHeader(HIMAGE) {}

// Reads from the stream's current position and does not seek, so rows must be asked for in file
// order, from 0 down.
bool LoadMTXScan(FILE* file, HIMAGE image, int16_t row)
{
    IMAGE* im = ImageRecord(image);
    uint8_t* block = LockImagePixels(image);
    if (!im || !block || row < 0 || row >= im->height) return false;
    // A short read leaves the rest of the row (and the rows after it) black.
    size_t got = std::fread(block + PixelOffset(*im, 0, row), 1, (size_t)im->width, file);
    UnlockImagePixels(image);
    return got == (size_t)im->width;
}

void LoadMTXPalette(HIMAGE image)
{
    IMAGE* im = ImageRecord(image);
    if (!im) return;
    // Entry i is gray level i in both tables, so a pixel's byte is its brightness.
    for (int i = 0; i < IMAGE_COLORS; ++i)
        im->palette[i] = im->lut[i] = PALENTRY{(uint8_t)i, (uint8_t)i, (uint8_t)i, 0};
}

HIMAGE LoadMTX(const char* path, Status& status)
{
    FILE* file = OpenRegularStream(path);
    if (!file) {
        status.Fail(OpenFailureCode(errno), "Error", "Unable to open image file!", KB_OK | KB_ICONSTOP);
        return 0;
    }
    HIMAGE h = CreateImage(MTX_WIDTH, MTX_HEIGHT, status);
    if (!h) {
        std::fclose(file);
        return 0;
    }
    LoadMTXHeader(h);
    int32_t whole = 0;  // rows the file holds before its first short one
    // whole advances only while no earlier row was short. A file of 100 full rows and 10 bytes
    // stops it at 100, and the warning is given 480 - 100 = 380 missing rows.
    for (int16_t y = 0; y < ImageRecord(h)->height; ++y)
        if (LoadMTXScan(file, h, y) && whole == y) ++whole;
    ShortFileWarning(status, path, ImageRecord(h)->height - whole);
    LoadMTXPalette(h);
    std::fclose(file);
    return h;
}

bool SaveMTXScan(FILE* file, HIMAGE image, int16_t row)
{
    IMAGE* im = ImageRecord(image);
    const uint8_t* block = LockImagePixels(image);
    if (!im || !block) return false;
    bool ok = std::fwrite(block + PixelOffset(*im, 0, row), 1, (size_t)im->width, file) == (size_t)im->width;
    UnlockImagePixels(image);
    return ok;
}

// Rows are written at the image's own width but read back 512 bytes at a time. From a 640 x 480
// frame, the second row read would start at pixel 512 of the first row saved.
std::string MtxFrameWarning(const IMAGE& im, const char* name)
{
    if (im.width == MTX_WIDTH && im.height == MTX_HEIGHT) return "";
    return std::string("MTX files hold 512 x 480 frames: ") + name + " will not read back as it is.";
}

int16_t SaveMTX(HIMAGE image, const char* path, Status& status)
{
    IMAGE* im = ImageRecord(image);
    if (!im) return -1;
    SafeFile file;
    // A save that did not happen says so.
    if (!file.Open(path, status)) {
        if (!file.Refused()) ReportOpenFailure(status);
        return -1;
    }
    for (int16_t y = 0; y < im->height; ++y)
        if (!SaveMTXScan(file.Stream(), image, y)) {
            // The first row that fails marks the whole output as failed and ends the loop;
            // Commit's answer then decides the return value.
            file.Fail();
            break;
        }
    return file.Commit(status) ? 0 : -1;
}
