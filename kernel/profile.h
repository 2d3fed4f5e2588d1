// Profile sampling: which pixels a line drawn on an image takes, their
// brightness as displayed, and the forward differences between neighbours.
// The profiler plots these; the command line prints them.
#pragma once
#include "kernel/imageio.h"

#include <cstdint>

constexpr int PROFILE_MAX = 1024;  // a line never exceeds the largest image side

struct PROFILE {
    int16_t x0, y0;                   // start point
    int16_t vertical;                 // 0: along row y0 rightwards, 1: down column x0
    int16_t count;                    // samples taken (0: nothing to plot)
    uint8_t values[PROFILE_MAX];      // pixel values along the line
    int16_t brightness[PROFILE_MAX];  // (red + green + blue) / 3 of lut[value]
};

// Holds the end point to one axis as the rubber band does: horizontal when
// dx >= dy (signed), else vertical.
void HoldProfileAxis(int16_t x0, int16_t y0, int16_t* x1, int16_t* y1);

// Samples the line from (x0, y0) towards (x1, y1), the end point taken as it
// is (hold it first). Only lines to the right or downwards are sampled; the
// sample at the end point itself is not taken. Samples stop at the image's
// edge, and a start point outside the image takes none. Returns the count.
int16_t GetProfile(HIMAGE image, int16_t x0, int16_t y0, int16_t x1, int16_t y1, PROFILE* profile);

// The forward difference after sample i (i < count - 1).
inline int16_t ProfileGradient(const PROFILE& p, int i) { return (int16_t)(p.brightness[i + 1] - p.brightness[i]); }
