// The status window: panel geometry, text formats, pointer readings.
#include "control/status.h"
#include <cstdio>

// ============================================================ pure rules

void StatusPanels(int16_t w, int16_t h, IRECT p[4])
{
    p[0] = IRECT{0, 0, 260, h};
    p[1] = IRECT{259, 0, 326, h};
    p[2] = IRECT{325, 0, 561, h};
    p[3] = IRECT{560, 0, w, h};
}

void FormatImageSize(char* out, size_t size, int16_t width, int16_t height, int16_t bits)
{
    std::snprintf(out, size, "%03dx%03dx%d", width, height, bits);
}

void FormatPixelReading(char* out, size_t size, int16_t x, int16_t y, uint8_t value,
                        int16_t red, int16_t green, int16_t blue)
{
    std::snprintf(out, size, "%03d:%03d   d:%03d r:%03d g:%03d b:%03d", x, y, value, red, green,
                  blue);
}

IRECT LevelBarWell(int16_t panelLeft, int k)
{
    int16_t bx = (int16_t)(panelLeft + LEVEL_BAR_OFFSET + 14 * k);
    return IRECT{bx, 2, (int16_t)(bx + 10), 18};
}

IRECT LevelBar(int16_t panelLeft, int k, int16_t level)
{
    IRECT r = LevelBarWell(panelLeft, k);
    r.top = (int16_t)(17 - level / 16);
    return r;
}

void TakePixelReading(HIMAGE image, int16_t x, int16_t y, PIXELREADING& r)
{
    r.x = x;
    r.y = y;
    const IMAGE* im = ImageRecord(image);
    if (!im || x < 0 || y < 0 || x >= im->width || y >= im->height) return;
    uint8_t v = 0;
    GetImagePixel(image, x, y, &v);
    r.value = v;
    r.red = im->lut[v].red;
    r.green = im->lut[v].green;
    r.blue = im->lut[v].blue;
}
