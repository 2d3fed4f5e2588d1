// The user raw type: a header of _hsize bytes, then _height rows of _width
// 8-bit or little-endian 16-bit pixels, top row first. Its definition lives
// in six globals, read from the settings file "oxl.ini".
#pragma once
#include "kernel/formats.h"
#include "kernel/imageio.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern char _ext[USER_EXT_MAX];  // ".usr"
extern int16_t _hsize;           // header bytes skipped: 0
extern int16_t _psize;           // bits per pixel, 8 or 16: 8
extern int16_t _pshift;          // right shift of a 16-bit sample (also FITS and SBI): 8
extern int16_t _width;           // 512
extern int16_t _height;          // 480

// Back to the built-in defaults.
void ResetUserType();
// The six globals as the reader table takes them.
ReadSettings UserReadSettings();

// Reads "header", "pixelsize", "pixelshift", "imagewidth" and "imageheight"
// from the settings file at path; a key that is absent or has no number
// leaves its global. -1, silently, when the file cannot be opened.
int16_t LoadSettingsFile(const char* path);
// The settings file in force: "oxl.ini" in the current directory, else
// $XDG_CONFIG_HOME/ordwell/oxl.ini (~/.config when unset), else the installed
// default beside the executable (../share/ordwell/oxl.ini); "" when none is
// a regular file.
std::string SettingsFilePath();
// LoadSettingsFile of that file, with the speaker beep and the "Cannot open
// initialization file" box when there is none.
void LoadSettings();

// A new gray image, or 0 after a message. A file shorter than the header and
// pixels repeats the last value read; a width above 1024 skips the excess of
// each file row.
HIMAGE LoadUSR(const char* path, int16_t header, int16_t width, int16_t height, int16_t bits, int16_t shift);
HIMAGE DecodeUSR(const uint8_t* data, size_t size, int16_t header, int16_t width, int16_t height, int16_t bits,
                 int16_t shift);

// Writes a 512 x 480 image's rows, top row first, no header; -1 for any other
// size (nothing is touched then) or a failed write (the old file stays).
int16_t SaveUSR(HIMAGE image, const char* path);

// A 16-bit sample reduced to a pixel: the low 8 bits after a right shift,
// the count taken modulo 32 (16 to 31 give 0).
inline uint8_t ShiftSample(uint32_t sample, int16_t shift)
{
    return (uint8_t)((sample >> ((uint16_t)shift & 31u)) & 0xFF);
}
