// The rendering drawn straight from its rule, one step after another as the
// tool's description gives them: four GetImagePixel reads a cell, the colour
// and heights worked out in place, a new pen and brush a cell. The tool's
// own drawing must give the same pixels; the tests and the benchmark check
// that on the whole client area.
#pragma once
#include "kernel/imageio.h"
#include "platform/win16.h"

namespace render_reference {

inline void Frame(HDC hdc, int z)
{
    const int pts[5][2] = {{0, 0}, {511, 0}, {511, 479}, {0, 479}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        int16_t x = (int16_t)pts[i][0], y = (int16_t)pts[i][1];
        int px = (int16_t)(x + 240 - (int16_t)(y / 2)) + 3;
        int py = (int16_t)((int16_t)(y / 2) - (int16_t)(z / 2)) + 135;
        if (i == 0)
            MoveTo(hdc, px, py);
        else
            LineTo(hdc, px, py);
    }
}

inline void Draw(HDC hdc, HIMAGE image, int16_t s)
{
    const IMAGE* im = ImageRecord(image);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    Frame(hdc, 0);
    for (int d = im->height - 1 - s; d >= 0; d -= s) {
        for (int c = 0; c < im->width - 1 - s; c += s) {
            int y = im->height - 1 - d;
            uint8_t p[4];
            GetImagePixel(image, (int16_t)c, (int16_t)y, &p[0]);
            GetImagePixel(image, (int16_t)(c + s), (int16_t)y, &p[1]);
            GetImagePixel(image, (int16_t)(c + s), (int16_t)(y - s), &p[2]);
            GetImagePixel(image, (int16_t)c, (int16_t)(y - s), &p[3]);
            const PALENTRY& col = im->lut[(p[0] + p[1] + p[2] + p[3]) / 4];
            int h[4];
            for (int k = 0; k < 4; ++k) {
                const PALENTRY& e = im->lut[p[k]];
                h[k] = ((e.red + e.green + e.blue) / 3) / 2;
            }
            HPEN pen = CreatePen(PS_SOLID, 1, 0x02000000 | RGB(col.red / 2, col.green / 2, col.blue / 2));
            HBRUSH brush = CreateSolidBrush(0x02000000 | RGB(col.red, col.green, col.blue));
            HGDIOBJ op = SelectObject(hdc, pen);
            HGDIOBJ ob = SelectObject(hdc, brush);
            int m = d / 2;
            POINT q[4] = {{m + c, 380 - h[0] - m},
                          {m + c + s, 380 - h[1] - m},
                          {m + c + 2 * s, 380 - h[2] - m - s},
                          {m + c + s, 380 - h[3] - m - s}};
            Polygon(hdc, q, 4);
            SelectObject(hdc, ob);
            SelectObject(hdc, op);
            DeleteObject(brush);
            DeleteObject(pen);
        }
    }
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    Frame(hdc, 255);
    SelectObject(hdc, oldPen);
}

}  // namespace render_reference
