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
const ReaderRow g_readers[] = {
    {".mtx", [](const char* path, const ReadSettings&) { return LoadMTX(path); }, 2},
    {".pcx", [](const char* path, const ReadSettings&) { return LoadPCX(path); }, 3},
    {".pic", [](const char* path, const ReadSettings&) { return LoadPIC(path); }, 4},
    {".img", [](const char* path, const ReadSettings&) { return LoadIMG(path); }, 7},
    {".fts", [](const char* path, const ReadSettings& s) { return LoadFTS(path, s.pshift); }, 5},
    {".sbi", [](const char* path, const ReadSettings& s) { return LoadSBI(path, s.pshift); }, 6},
    {".png", [](const char* path, const ReadSettings&) { return LoadPNG(path); }, 8},
    {".tif", [](const char* path, const ReadSettings&) { return LoadTIFF(path); }, 10},
    {".tiff", [](const char* path, const ReadSettings&) { return LoadTIFF(path); }, 10},
    {".fits", [](const char* path, const ReadSettings& s) { return LoadFTS(path, s.pshift); }, 11},
    {".fit", [](const char* path, const ReadSettings& s) { return LoadFTS(path, s.pshift); }, 11},
    {".pgm", [](const char* path, const ReadSettings&) { return LoadPGM(path); }, 9},
    {".ppm", [](const char* path, const ReadSettings&) { return LoadPGM(path); }, 9},
    {".pbm", [](const char* path, const ReadSettings&) { return LoadPGM(path); }, 9},
    {nullptr,
     [](const char* path, const ReadSettings& s) {
         return LoadUSR(path, s.hsize, s.width, s.height, s.psize, s.pshift);
     },
     0},
};
// The header declares the array without a bound, so its length can only be taken here, where the
// rows are visible. The same holds for the other three counts.
const size_t readerCount = sizeof g_readers / sizeof g_readers[0];

// Save's order: ".pcx" is tested before ".mtx".
const WriterRow g_writers[] = {
    {".pcx", PCXSave, 2}, {".mtx", SaveMTX, 1},  {".png", SavePNG, 3}, {".pgm", SavePGM, 4},
    {".ppm", SavePPM, 5}, {".tif", SaveTIFF, 6}, {".fts", SaveFTS, 7}, {".fits", SaveFTS, 7},
};
const size_t writerCount = sizeof g_writers / sizeof g_writers[0];

// The descriptions are padded to 13 characters, as the dialog lists them.
const FileFilterRow openFilter[] = {
    {"All Files    ", "*.*  "},     {"Matrox Image ", "*.mtx"},           {"PC Paint     ", "*.pcx"},
    {"DT-IRIS      ", "*.pic"},     {"F.I.T.S.     ", "*.fts"},           {"Santa Barbara", "*.sbi"},
    {"Imaging Tech ", "*.img"},     {"PNG Image    ", "*.png"},           {"Portable Map", "*.pgm;*.ppm;*.pbm"},
    {"TIFF Image", "*.tif;*.tiff"}, {"FITS Image", "*.fts;*.fits;*.fit"},
};
// filterIndex in g_readers counts these rows from 1: ".mtx" has 2 because "All Files" is row 1,
// and ".fts" has 5 while ".fits" and ".fit" have 11. Inserting or moving a row here means
// renumbering the readers.
const size_t openFilterCount = sizeof openFilter / sizeof openFilter[0];

// The writers' filterIndex counts these rows from 1, so ".mtx" is 1 and ".pcx" 2 although
// g_writers tests them the other way round.
const FileFilterRow saveFilter[] = {
    {"Matrox Format", "*.mtx"},      {"PC Paint Format", "*.pcx"}, {"PNG Format", "*.png"},
    {"Portable Gray", "*.pgm"},      {"Portable Pixmap", "*.ppm"}, {"TIFF Format", "*.tif"},
    {"FITS Format", "*.fts;*.fits"},
};
const size_t saveFilterCount = sizeof saveFilter / sizeof saveFilter[0];

// Cuts at the last slash before looking for the last dot, so a dot in a directory name does not
// count: "a.b/c" gives "" and "a.b/c.old.pcx" gives ".pcx". The result points into path itself, or
// to a constant "", so it must not outlive path.
const char* FileExtension(const char* path)
{
    if (!path) return "";
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    const char* dot = std::strrchr(base, '.');
    return dot ? dot : "";
}

const ReaderRow* FindReader(const char* path, const ReadSettings& settings)
{
    const char* ext = FileExtension(path);
    // A path without an extension is turned away before the loop; otherwise it would match the
    // user raw type whenever settings.ext is empty.
    if (!*ext) return nullptr;
    for (size_t i = 0; i < readerCount; ++i) {
        // The row with a null ext stands for the user raw type and borrows its extension from the
        // settings at each lookup, so a changed setting takes effect at once.
        const char* want = g_readers[i].ext ? g_readers[i].ext : settings.ext;
        if (strcasecmp(ext, want) == 0) return &g_readers[i];
    }
    return nullptr;
}

// Works like FindReader but has no user raw row. Some types that open therefore have no writer:
// ".tiff", ".fit" and ".pic" give nullptr here.
const WriterRow* FindWriter(const char* path)
{
    const char* ext = FileExtension(path);
    if (!*ext) return nullptr;
    for (size_t i = 0; i < writerCount; ++i)
        if (strcasecmp(ext, g_writers[i].ext) == 0) return &g_writers[i];
    return nullptr;
}
