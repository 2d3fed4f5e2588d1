// The palette manager's computing half: the histogram of the area of
// interest, the stretch, gamma and usage tables whose composition maps a pixel
// value to a new gray, the file LUT of display colours, writing the mapping
// into the pixels, and LUT text files. The tables are a value the caller
// keeps (GrayTables); the kernel keeps nothing between calls.
#pragma once
#include "kernel/imageio.h"
#include "kernel/status.h"

#include <cstdint>

typedef uint32_t COLORVALUE;  // red in the low byte, then green, then blue (a COLORREF)

struct RGBENTRY {
    uint8_t red, green, blue;
};

constexpr int HISTO_BINS = 256;

// ---- The tables, one record a user of them: the palette manager keeps one
// for each opening of its dialog, the command line and Python make one for
// each call. Nothing here is kept by the kernel between calls.
struct GrayTables;
void ResetGrayTables(GrayTables& tables);

struct GrayTables {
    int32_t histogram[HISTO_BINS];  // counts over the area of interest, possibly smoothed
    uint8_t stretch[HISTO_BINS];    // first stage of the mapping
    uint8_t gamma[HISTO_BINS];      // second stage
    uint8_t usage[HISTO_BINS];      // third stage
    RGBENTRY fileLUT[HISTO_BINS];   // display colour of each mapped gray
    int16_t smooth;                 // 1: GetHistogram smooths three times
    int16_t black, white;           // the stretch levels

    // The palette manager's start: zero histogram, identity stages,
    // gray-ramp file LUT, Smooth off, levels 0 and 255.
    GrayTables() { ResetGrayTables(*this); }
};

// Where the operations report: a text (style 0) and a percentage, each to its
// callback with the sink's context. The palette manager routes both to its
// progress strip; a null sink, or a null member, reports nowhere.
struct HistoProgress {
    void* context;
    void (*text)(void* context, const char* text);
    void (*percent)(void* context, int16_t percent);
};

// The counts over rect (the image's own rect when null) into
// tables.histogram, smoothed three times when tables.smooth is set. The
// rect's edges are clipped to the image; image 0 gives zero counts. The rows
// are counted in bands on `threads` threads (kernel/parallel.h; 0: the
// default count): the same counts for any.
int16_t GetHistogram(HIMAGE image, const IRECT* rect, GrayTables& tables, const HistoProgress* progress = nullptr,
                     int threads = 0);
void SmoothHist(int32_t* histogram);
void StretchGray(uint8_t* table, int16_t low, int16_t high, const HistoProgress* progress = nullptr);
// The stretch stage from histogram into tables.stretch; the levels become 0 and 255.
void EqualizeGray(const int32_t* histogram, GrayTables& tables, const HistoProgress* progress = nullptr);
void SetGamma(HIMAGE image, uint8_t* table, float gamma);
void SetUsage(uint8_t* table, int16_t black, int16_t white);
// Writes m(p) into the pixels of the image's rect, in bands as above.
void ApplyPalette(HIMAGE image, const GrayTables& tables, const HistoProgress* progress = nullptr, int threads = 0);
// m(p) = usage[gamma[stretch[p]]] for every p.
void ComposeGray(const GrayTables& tables, uint8_t* mapping);

uint8_t RGBtoGS(COLORVALUE colour);
COLORVALUE GStoRGB(uint8_t gray);
void SetLUT(HIMAGE image, int16_t index, COLORVALUE colour);
COLORVALUE GetLUT(HIMAGE image, int16_t index);

// Reads a LUT text file into tables.fileLUT: the number of read attempts (1
// to 256), or 0 when the file cannot be opened, with the palette manager's
// box "Unable to open LUT file!" in status (code from the reason).
int16_t LoadLUT(const char* path, GrayTables& tables, Status& status);
// Writes the image's lut; 0 when the file cannot be created or written whole
// (then any old file is left as it was, and status says so), else the number
// of lines written.
int16_t SaveLUT(HIMAGE image, const char* path, Status& status);

// The fast cores, for the benchmarks: counts (adds to hist) and maps bytes in
// place, in bands on `threads` threads as above.
void CountBytes(const uint8_t* bytes, size_t n, int32_t* hist, int threads = 0);
void MapBytes(uint8_t* bytes, size_t n, const uint8_t* mapping, int threads = 0);
