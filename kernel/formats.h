// The reader and writer tables: which routine opens or saves a file, chosen
// by the extension of its path (dot included, case ignored). The desktop's
// Open and Save commands and the command line share them; a new format is
// one row here and one file of its own.
#pragma once
#include "kernel/imageio.h"

#include <cstddef>
#include <cstdint>

// The user raw type and the shift of the 16-bit readers. The desktop keeps
// them in its globals and the settings file; the command line also takes them
// from its options.
constexpr size_t USER_EXT_MAX = 5;  // ".usr": a dot and at most three characters
struct ReadSettings {
    char ext[USER_EXT_MAX] = ".usr";
    int16_t hsize = 0;
    int16_t width = 512;
    int16_t height = 480;
    int16_t psize = 8;
    int16_t pshift = 8;
};

typedef HIMAGE (*ImageReader)(const char* path, const ReadSettings& settings);
typedef int16_t (*ImageWriter)(HIMAGE image, const char* path);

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
