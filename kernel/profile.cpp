// Profile sampling along a horizontal or vertical line.
#include "kernel/profile.h"

// The comparison is signed: a drag 10 left and 2 down turns vertical, one 5 left and 9 up
// horizontal, from which GetProfile then takes no samples.
void HoldProfileAxis(int16_t x0, int16_t y0, int16_t* x1, int16_t* y1)
{
    int dx = *x1 - x0, dy = *y1 - y0;
    if (dx >= dy)
        *y1 = y0;
    else
        *x1 = x0;
}

int16_t GetProfile(HIMAGE image, int16_t x0, int16_t y0, int16_t x1, int16_t y1, PROFILE* profile)
{
    profile->x0 = x0;
    profile->y0 = y0;
    profile->vertical = 0;
    // Stays 0 on each early return, so the caller sees an empty profile.
    profile->count = 0;
    IMAGE* im = ImageRecord(image);
    if (!im || x0 < 0 || y0 < 0 || x0 >= im->width || y0 >= im->height) return 0;
    int n = x1 - x0, m = y1 - y0;
    int count;
    // A positive n wins: an end point not held to an axis is sampled along row y0.
    if (n > 0) {
        // From x0 500 to x1 600 in an image 512 wide, count is 12.
        count = n < im->width - x0 ? n : im->width - x0;
        if (count > PROFILE_MAX) count = PROFILE_MAX;  // the buffers' size, whatever the image's
        GetImageRow(image, x0, y0, profile->values, (int16_t)count);
    } else if (m > 0) {
        profile->vertical = 1;
        count = m < im->height - y0 ? m : im->height - y0;
        if (count > PROFILE_MAX) count = PROFILE_MAX;
        GetImageCol(image, x0, y0, profile->values, (int16_t)count);
    } else {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        const PALENTRY& e = im->lut[profile->values[i]];
        // The sum is an int and the division truncates: 10, 20, 31 gives 20.
        profile->brightness[i] = (int16_t)((e.red + e.green + e.blue) / 3);
    }
    profile->count = (int16_t)count;
    return profile->count;
}
