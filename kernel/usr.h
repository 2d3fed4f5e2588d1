// The user raw type: a header of hsize bytes, then height rows of width
// 8-bit or little-endian 16-bit pixels, top row first. Its definition is a
// ReadSettings value (kernel/formats.h), read from the settings file
// "oxl.ini"; each front end keeps its own.
#pragma once
#include "kernel/formats.h"
#include "kernel/imageio.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads "header", "pixelsize", "pixelshift", "imagewidth" and "imageheight"
// from the settings file at path into settings; a key that is absent or has
// no number leaves its field. -1, silently, when the file cannot be opened.
int16_t LoadSettingsFile(const char* path, ReadSettings& settings);
// The settings file in force: "oxl.ini" in the current directory, else
// $XDG_CONFIG_HOME/ordwell/oxl.ini (~/.config when unset), else the installed
// default beside the executable (../share/ordwell/oxl.ini); "" when none is
// a regular file.
std::string SettingsFilePath();
// The desktop's display limits: "Limits=MODE" in the settings file's
// [Display] section (kernel/limits.h), auto when absent. A value that does
// not parse leaves auto and gives false.
bool LoadDisplayLimits(const char* path, DisplayLimits& limits);
// LoadSettingsFile of that file, and for the desktop its display limits;
// false, with the speaker beep and the "OXL" notice "Cannot open
// initialization file" in status, when there is none.
bool LoadSettings(ReadSettings& settings, struct Status& status);

// A new gray image, or 0 with status saying why. A file shorter than the
// header and pixels repeats the last value read (and warns that it ends
// early, naming name when there is one); a width above maxSide skips
// the excess of each file row, and rows past maxSide are not read.
// limits (kernel/limits.h) other than `auto` map 16-bit samples by the
// display limits instead of the shift.
HIMAGE LoadUSR(const char* path, int16_t header, int16_t width, int16_t height, int16_t bits, int16_t shift,
               struct Status& status, int16_t maxSide = IMAGE_MAX_SIZE, const DisplayLimits& limits = {});
HIMAGE DecodeUSR(const uint8_t* data, size_t size, int16_t header, int16_t width, int16_t height, int16_t bits,
                 int16_t shift, struct Status& status, int16_t maxSide = IMAGE_MAX_SIZE, const char* name = nullptr,
                 const DisplayLimits& limits = {});

// Writes a 512 x 480 image's rows, top row first, no header; -1 for any other
// size (nothing is touched then) or a failed write (the old file stays).
int16_t SaveUSR(HIMAGE image, const char* path, struct Status& status);

// A 16-bit sample reduced to a pixel: the low 8 bits after a right shift,
// the count taken modulo 32 (16 to 31 give 0).
inline uint8_t ShiftSample(uint32_t sample, int16_t shift)
{
    return (uint8_t)((sample >> ((uint16_t)shift & 31u)) & 0xFF);
}
