// The File menu's commands: New, Open (by the reader table), Save and
// Save As (by the writer table), and the "User File Type" dialog.
#pragma once
#include <cstddef>
#include <cstdint>

struct FILTERROW {
    const char* description;
    const char* pattern;
};
// The Open dialog's rows in order (index 1 is the first); the descriptions
// are padded to 13 characters as the dialog shows them.
extern const FILTERROW OpenFilter[];
extern const int OpenFilterRows;
extern const FILTERROW SaveFilter[];
extern const int SaveFilterRows;

// The remembered Open filter index (1-based) and the directory both file
// dialogs start in; a whole path, never cut.
extern int16_t _filterIndex;
extern char _cwdImage[];
constexpr size_t CWD_IMAGE_LEN = 4096;

// The extension of a path, dot included: from the last dot of its file name
// component; "" when there is none.
const char* PathExtension(const char* path);
// Open's zoom: 50 when half the screen width is smaller than the image.
int16_t OpenZoom(int16_t screenWidth, int16_t imageWidth);
// The Extension field of "User File Type": at most three characters after
// the dot of _ext replace the old ones ("tiff" keeps "tif").
void SetUserExtension(char* ext, size_t size, const char* typed);
