// The profiler's state and the coordinates of its plot.
#include "modules/profiler.h"

#include <cstdio>

// Holds the profiler's settings and line state, and turns samples into point lists without
// drawing. ProfilePlot picks the side of the line for the brightness curve and fills both curves
// in one pass. It sets the counts last, so an early return leaves empty curves.
int16_t profileLine = 0;
int16_t profileRefresh = 1;
int16_t profileBrightness = 1;
int16_t profileGradient = 1;
COLORREF brightnessColour = RGB(255, 255, 0);
COLORREF gradientColour = RGB(0, 255, 0);
COLORREF scanColour = RGB(255, 0, 0);
POINT profileStart = {0, 0}, profileEnd = {0, 0};

void ProfilePlot(const PROFILE& p, int16_t x1, int16_t y1, int16_t width, int16_t height, PROFILEPLOT* plot)
{
    plot->plotted = 0;
    plot->brightnessCount = 0;
    plot->gradientCount = 0;
    const int x0 = p.x0, y0 = p.y0;
    int n = x1 - x0, m = y1 - y0;
    // The line is held to one axis, so one difference is 0 and the sign of the other decides.
    if (n <= 0 && m <= 0) return;
    plot->plotted = 1;
    plot->scan[0] = POINT{x0, y0};
    plot->scan[1] = POINT{x1, y1};
    const int count = p.count;
    const int16_t* b = p.brightness;
    // The last sample takes part only as the right-hand term of the last
    // gradient step, so a line of one sample draws only the scan line.
    if (count < 2) return;
    if (n > 0) {
        // With y0 = 100 and height 400 the base is 228: a sample of 0 lies on row 228, one of 255
        // on row 101.
        int base = y0 <= height / 2 ? y0 + 128 : y0;
        plot->brightness[0] = POINT{x0, base - b[0] / 2};
        plot->gradient[0] = POINT{x0, y0 - (b[1] - b[0])};
        for (int i = 0; i <= count - 2; ++i) {
            // Step 0 repeats the starting point, so count - 1 steps plus that point give exactly
            // count entries.
            plot->brightness[i + 1] = POINT{x0 + i, base - b[i] / 2};
            plot->gradient[i + 1] = POINT{x0 + i, y0 - (b[i + 1] - b[i])};
        }
    } else {
        // Brighter samples lie further right: from x0 to x0 + 127, or from x0 - 128 to x0 - 1.
        int base = x0 < width / 2 ? x0 : x0 - 128;
        plot->brightness[0] = POINT{base + b[0] / 2, y0};
        plot->gradient[0] = POINT{x0 + (b[1] - b[0]), y0};
        for (int i = 0; i <= count - 2; ++i) {
            plot->brightness[i + 1] = POINT{base + b[i] / 2, y0 + i};
            plot->gradient[i + 1] = POINT{x0 + (b[i + 1] - b[i]), y0 + i};
        }
    }
    plot->brightnessCount = (int16_t)count;
    plot->gradientCount = (int16_t)count;
}

void ProfileCoordinates(char* out, size_t size, POINT point)
{
    std::snprintf(out, size, "Coordinates: x:%d  y:%d", point.x, point.y);
}
