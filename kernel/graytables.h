// The palette manager's computing half: the histogram of the area of
// interest, the stretch, gamma and usage tables whose composition maps a pixel
// value to a new gray, the file LUT of display colours, writing the mapping
// into the pixels, and LUT text files. One set of module state for the run.
#pragma once
#include "kernel/imageio.h"

#include <cstdint>

typedef uint32_t COLORVALUE;  // red in the low byte, then green, then blue (a COLORREF)

struct RGBENTRY {
    uint8_t red, green, blue;
};

constexpr int HISTO_BINS = 256;

// ---- Module state
extern int32_t g_histogram[HISTO_BINS];  // counts over the area of interest, possibly smoothed
extern uint8_t g_stretch[HISTO_BINS];    // first stage of the mapping
extern uint8_t g_gamma[HISTO_BINS];      // second stage
extern uint8_t g_usage[HISTO_BINS];      // third stage
extern RGBENTRY fileLUT[HISTO_BINS];     // display colour of each mapped gray
extern int16_t g_smooth;                 // 1: GetHistogram smooths three times
extern int16_t g_black, g_white;         // the stretch levels

// Where the operations report: a text (style 0) and a percentage. The palette
// manager routes both to its progress strip; without hooks nothing is shown.
struct HistoProgress {
    void (*text)(const char* text);
    void (*percent)(int16_t percent);
};
// Installs the hooks (a null member reports nowhere); returns the previous ones.
HistoProgress SetHistoProgress(const HistoProgress& hooks);

// Resets the module state to program start: zero histogram, identity stages,
// gray-ramp file LUT, Smooth off, levels 0 and 255.
void ResetHistoState();

// The counts over the image's rect, in bands of rows on `threads` threads
// (kernel/parallel.h; 0: the default count): the same counts for any.
int16_t GetHistogram(HIMAGE image, int threads = 0);
void SmoothHist(int32_t* histogram);
void StretchGray(uint8_t* table, int16_t low, int16_t high);
void EqualizeGray(const int32_t* histogram);
void SetGamma(HIMAGE image, uint8_t* table, float gamma);
void SetUsage(uint8_t* table, int16_t black, int16_t white);
// Maps the rect's pixels through ComposeGray's mapping, in bands as above.
void ApplyPalette(HIMAGE image, int threads = 0);
// m(p) = usage[gamma[stretch[p]]] for every p.
void ComposeGray(uint8_t* mapping);

uint8_t RGBtoGS(COLORVALUE colour);
COLORVALUE GStoRGB(uint8_t gray);
void SetLUT(HIMAGE image, int16_t index, COLORVALUE colour);
COLORVALUE GetLUT(HIMAGE image, int16_t index);

// 0 when the file cannot be opened; else the number of read attempts (1 to 256).
int16_t LoadLUT(const char* path);
// Writes the image's lut; 0 when the file cannot be created or written whole
// (then any old file is left as it was), else the number of lines written.
int16_t SaveLUT(HIMAGE image, const char* path);

// The fast cores, for the benchmarks: counts (adds to hist) and maps bytes in
// place, in bands on `threads` threads as above.
void CountBytes(const uint8_t* bytes, size_t n, int32_t* hist, int threads = 0);
void MapBytes(uint8_t* bytes, size_t n, const uint8_t* mapping, int threads = 0);
