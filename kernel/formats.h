// The reader and writer tables: which routine opens or saves a file, chosen
// by the extension of its path (dot included, case ignored). The desktop's
// Open and Save commands and the command line share them; a new format is
// one row here and one file of its own.
#pragma once
#include "kernel/imageio.h"
#include "kernel/limits.h"

#include <cstddef>
#include <cstdint>

// What a read needs besides the path: the user raw type, the shift of the
// 16-bit readers, the longest side kept and the display limits. Each front end keeps its own
// value: the desktop in its state (from the settings file and its dialog),
// the command line from the settings file and its options, Python from its
// keywords.
constexpr size_t USER_EXT_MAX = 5;  // ".usr": a dot and at most three characters
struct ReadSettings {
    char ext[USER_EXT_MAX] = ".usr";
    int16_t hsize = 0;
    int16_t width = 512;
    int16_t height = 480;
    int16_t psize = 8;
    int16_t pshift = 8;
    // Sides past this are cut, with CreateImage's warnings: the desktop's
    // 1024, the command line's, Python's and batches' IMAGE_SIDE_MAX unless
    // told (--max-side, max_side=).
    int16_t maxSide = IMAGE_MAX_SIZE;
    // What 16-bit, 32-bit and float samples show (kernel/limits.h): each
    // reader's own rule unless told (--limits, limits=, [Display] Limits=).
    DisplayLimits limits;
};

// A new image, or 0 with status saying why (its notices in the order they
// were raised: warnings such as CreateImage's cuts first, then the failure).
// "struct Status": the desktop's status window has a procedure of that name.
typedef HIMAGE (*ImageReader)(const char* path, const ReadSettings& settings, struct Status& status);
// 0, or -1 with status saying why (the old file is left as it was).
typedef int16_t (*ImageWriter)(HIMAGE image, const char* path, struct Status& status);

struct ReaderRow {
    const char* ext;  // nullptr: the user raw type's extension, settings.ext
    ImageReader read;
    int16_t filterIndex;  // the Open dialog row a match remembers; 0 leaves it as it was
};

struct WriterRow {
    const char* ext;
    ImageWriter write;
    int16_t filterIndex;  // the Save As dialog row of the format
};

struct FileFilterRow {
    const char* description;
    const char* pattern;
};

// In the order they are tested; the first match wins.
extern const ReaderRow g_readers[];
extern const size_t readerCount;
extern const WriterRow g_writers[];
extern const size_t writerCount;

// The Open and Save As dialogs' filter lists, row 1 first.
extern const FileFilterRow openFilter[];
extern const size_t openFilterCount;
extern const FileFilterRow saveFilter[];
extern const size_t saveFilterCount;

// The extension part of path's last component, dot included ("" when none).
const char* FileExtension(const char* path);

// The row for path, or nullptr: an unsupported type.
const ReaderRow* FindReader(const char* path, const ReadSettings& settings);
const WriterRow* FindWriter(const char* path);

// Adds to status the warning that row's file of image will not read back as
// it is (an MTX file holds a 512 x 480 frame only; other sizes are written as
// the format says), naming the file as name. Nothing for other formats.
void WarnIfNotReadBack(const WriterRow& row, HIMAGE image, const char* name, struct Status& status);
