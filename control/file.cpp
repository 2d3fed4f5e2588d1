// File commands: filters, extension dispatch, the user type's dialog.
#include "control/file.h"
#include <cstring>

const FILTERROW OpenFilter[] = {
    {"All Files    ", "*.*  "},
    {"Matrox Image ", "*.mtx"},
    {"PC Paint     ", "*.pcx"},
    {"DT-IRIS      ", "*.pic"},
    {"F.I.T.S.     ", "*.fts"},
    {"Santa Barbara", "*.sbi"},
    {"Imaging Tech ", "*.img"},
    {"PNG Image    ", "*.png"},
    {"Portable Gray", "*.pgm"},
};
const int OpenFilterRows = sizeof OpenFilter / sizeof OpenFilter[0];

const FILTERROW SaveFilter[] = {
    {"Matrox Format", "*.mtx"},
    {"PC Paint Format", "*.pcx"},
    {"PNG Format", "*.png"},
    {"Portable Gray", "*.pgm"},
    {"Portable Pixmap", "*.ppm"},
};
const int SaveFilterRows = sizeof SaveFilter / sizeof SaveFilter[0];

int16_t _filterIndex = 1;
char _cwdImage[CWD_IMAGE_LEN];

// ============================================================ pure rules

const char* PathExtension(const char* path)
{
    const char* file = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/') file = p + 1;
    const char* dot = std::strrchr(file, '.');
    return dot ? dot : path + std::strlen(path);
}

int16_t OpenZoom(int16_t screenWidth, int16_t imageWidth)
{
    return screenWidth / 2 < imageWidth ? 50 : 100;
}

void SetUserExtension(char* ext, size_t size, const char* typed)
{
    if (size < 2) return;
    size_t n = std::strlen(typed);
    if (n > 3) n = 3;
    if (n > size - 2) n = size - 2;
    ext[0] = '.';
    std::memcpy(ext + 1, typed, n);
    ext[1 + n] = 0;
}
