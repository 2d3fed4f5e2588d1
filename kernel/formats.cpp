// The reader and writer tables.
#include "kernel/formats.h"

#include "kernel/fts.h"
#include "kernel/img.h"
#include "kernel/mtx.h"
#include "kernel/pcx.h"
#include "kernel/pgm.h"
#include "kernel/pic.h"
#include "kernel/png.h"
#include "kernel/ppm.h"
#include "kernel/sbi.h"
#include "kernel/tiff.h"
#include "kernel/usr.h"

#include <cstring>
#include <strings.h>

// Fixed extensions first, in the Open command's order; the user raw type is
// tested last, so a user extension equal to a fixed one is never used.
namespace {

// The readers as the table takes them. MTX and PIC frames are 512 x 480
// whatever the limit.
HIMAGE ReadMTX(const char* path, const ReadSettings&, Status& status) { return LoadMTX(path, status); }
// The PCX and IMG readers get the side limit but not the display limits, so settings.limits has no
// effect on what they show.
HIMAGE ReadPCX(const char* path, const ReadSettings& s, Status& status) { return LoadPCX(path, status, s.maxSide); }
HIMAGE ReadPIC(const char* path, const ReadSettings&, Status& status) { return LoadPIC(path, status); }
HIMAGE ReadIMG(const char* path, const ReadSettings& s, Status& status) { return LoadIMG(path, status, s.maxSide); }
HIMAGE ReadFTS(const char* path, const ReadSettings& s, Status& status)
{
    return LoadFTS(path, s.pshift, status, s.maxSide, s.limits);
}
// SBI takes the 16-bit shift like FTS, but its loader has no display limits parameter, so
// settings.limits is not passed on.
HIMAGE ReadSBI(const char* path, const ReadSettings& s, Status& status)
{
    return LoadSBI(path, s.pshift, status, s.maxSide);
}
HIMAGE ReadPNG(const char* path, const ReadSettings& s, Status& status)
{
    return LoadPNG(path, status, s.maxSide, s.limits);
}
HIMAGE ReadTIFF(const char* path, const ReadSettings& s, Status& status)
{
    return LoadTIFF(path, status, s.maxSide, s.limits);
}
HIMAGE ReadPGM(const char* path, const ReadSettings& s, Status& status)
{
    return LoadPGM(path, status, s.maxSide, s.limits);
}
// The one reader that takes the picture's layout (hsize, width, height, psize) from the settings;
// the other adapters pass none of these.
HIMAGE ReadUSR(const char* path, const ReadSettings& s, Status& status)
{
    return LoadUSR(path, s.hsize, s.width, s.height, s.psize, s.pshift, status, s.maxSide, s.limits);
}

}  // namespace

// The third value is a row of openFilter counted from 1: ".png" has 8, the "PNG Image" row. Moving
// a row there means renumbering here. The nullptr row is a real entry, not an end mark: the search
// runs by readerCount and takes settings.ext in its place.
const ReaderRow g_readers[] = {
    {".mtx", ReadMTX, 2},    {".pcx", ReadPCX, 3},   {".pic", ReadPIC, 4},  {".img", ReadIMG, 7},
    {".fts", ReadFTS, 5},    {".sbi", ReadSBI, 6},   {".png", ReadPNG, 8},  {".tif", ReadTIFF, 10},
    {".tiff", ReadTIFF, 10}, {".fits", ReadFTS, 11}, {".fit", ReadFTS, 11}, {".pgm", ReadPGM, 9},
    {".ppm", ReadPGM, 9},    {".pbm", ReadPGM, 9},   {nullptr, ReadUSR, 0},
};
const size_t readerCount = sizeof g_readers / sizeof g_readers[0];

// Save's order: ".pcx" is tested before ".mtx".
const WriterRow g_writers[] = {
    {".pcx", PCXSave, 2},  {".mtx", SaveMTX, 1}, {".png", SavePNG, 3},  {".pgm", SavePGM, 4}, {".ppm", SavePPM, 5},
    {".tif", SaveTIFF, 6}, {".fts", SaveFTS, 7}, {".fits", SaveFTS, 7}, {".fit", SaveFTS, 7},
};
const size_t writerCount = sizeof g_writers / sizeof g_writers[0];

// The descriptions are padded to 13 characters, as the dialog lists them.
const FileFilterRow openFilter[] = {
    {"All Files    ", "*.*  "},     {"Matrox Image ", "*.mtx"},           {"PC Paint     ", "*.pcx"},
    {"DT-IRIS      ", "*.pic"},     {"F.I.T.S.     ", "*.fts"},           {"Santa Barbara", "*.sbi"},
    {"Imaging Tech ", "*.img"},     {"PNG Image    ", "*.png"},           {"Portable Map", "*.pgm;*.ppm;*.pbm"},
    {"TIFF Image", "*.tif;*.tiff"}, {"FITS Image", "*.fts;*.fits;*.fit"},
};
const size_t openFilterCount = sizeof openFilter / sizeof openFilter[0];

// The filterIndex values in g_writers count these rows from 1, so ".pcx" has 2 although it stands
// first in that table. Keep the two in step when adding a format.
const FileFilterRow saveFilter[] = {
    {"Matrox Format", "*.mtx"},
    {"PC Paint Format", "*.pcx"},
    {"PNG Format", "*.png"},
    {"Portable Gray", "*.pgm"},
    {"Portable Pixmap", "*.ppm"},
    {"TIFF Format", "*.tif"},
    {"FITS Format", "*.fts;*.fits;*.fit"},
};
const size_t saveFilterCount = sizeof saveFilter / sizeof saveFilter[0];

const char* FileExtension(const char* path)
{
    if (!path) return "";
    const char* base = std::strrchr(path, '/');
    // Directories are cut off first, so a dot in a directory name is not taken for an extension:
    // "/a.b/scan" gives "", "/a.b/scan.old.PNG" gives ".PNG".
    base = base ? base + 1 : path;
    const char* dot = std::strrchr(base, '.');
    return dot ? dot : "";
}

// The result points into the static table, so the caller does not free it.
const ReaderRow* FindReader(const char* path, const ReadSettings& settings)
{
    const char* ext = FileExtension(path);
    // Leaves before the loop, so a path without an extension cannot match a user extension that
    // was left empty.
    if (!*ext) return nullptr;
    for (size_t i = 0; i < readerCount; ++i) {
        const char* want = g_readers[i].ext ? g_readers[i].ext : settings.ext;
        // Whole strings are compared, so ".TIF" finds the ".tif" row, and ".tiff" needs the row of
        // its own.
        if (strcasecmp(ext, want) == 0) return &g_readers[i];
    }
    return nullptr;
}

// Takes no settings because the user raw type has no writer row: its extension gives nullptr
// unless it equals one in the table.
const WriterRow* FindWriter(const char* path)
{
    const char* ext = FileExtension(path);
    if (!*ext) return nullptr;
    for (size_t i = 0; i < writerCount; ++i)
        if (strcasecmp(ext, g_writers[i].ext) == 0) return &g_writers[i];
    return nullptr;
}

void WarnIfNotReadBack(const WriterRow& row, HIMAGE image, const char* name, Status& status)
{
    const IMAGE* im = ImageRecord(image);
    // The format is recognised by its write routine rather than its extension, so any further row
    // using SaveMTX would warn too.
    if (row.write != SaveMTX || !im) return;
    const std::string cost = MtxFrameWarning(*im, name);
    if (!cost.empty()) status.Warn("WARNING", cost, KB_OK | KB_ICONINFORMATION);
}
