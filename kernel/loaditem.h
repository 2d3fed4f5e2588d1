// Keyed lines in text settings files: finding a key in a stream and reading
// the comma-separated integers after its equals sign. Pure stream routines,
// shared by the user raw type's settings and the desktop's utilities.
#pragma once
#include <cstdint>
#include <cstdio>

// The settings file's lines are read in pieces of at most this many characters.
constexpr int LOADITEM_PIECE = 79;

// Byte offset of the first occurrence of pattern, searching piece by piece
// from the start of the stream; -1 when it does not occur (the stream is then
// at its end). A match that would straddle two pieces of a long line is not found.
int32_t fstr(FILE* stream, const char* pattern);

// Reads up to n integers from the line holding key: the first after the
// line's first '=', the others after each following ','. An element that does
// not parse keeps its value and is not counted. Returns the count read.
int16_t Load_Item(FILE* stream, const char* key, int16_t* values, int16_t n);

// Parses a decimal integer as the scan format "%d" does: blanks skipped, an
// optional sign, then digits. Returns false when no digit follows. The value
// keeps the low 16 bits of the number, as a 16-bit scan would store it.
bool ParseInt16(const char* text, int16_t* value);
// The same with the value saturated to the 32-bit range.
bool ParseInt32(const char* text, int32_t* value);
