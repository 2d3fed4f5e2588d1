// The render tool's geometry and settings: the oblique projection of the
// frame, the cells with their corner heights and colours, and the table that
// fb_SetPaletteEntries writes. Nothing here draws.
#include "modules/render.h"

#include <cstring>

const int16_t cellSizes[RENDER_CELL_CHOICES] = {1, 2, 5, 10};
int16_t cellChoice = 3;
int16_t paletteChoice = 1;
int16_t gridLines = 1;

int16_t RenderCellSize()
{
    int16_t i = cellChoice;
    if (i < 0 || i >= RENDER_CELL_CHOICES) i = RENDER_CELL_CHOICES - 1;
    return cellSizes[i];
}

// ---- Projection

void Project(int16_t x, int16_t y, int16_t z, POINT* out)
{
    out->x = (int16_t)(x + 240 - (int16_t)(y / 2));
    out->y = (int16_t)((int16_t)(y / 2) - (int16_t)(z / 2));
}

void RenderFrame(int16_t z, POINT out[5])
{
    static const int16_t corners[5][2] = {
        {0, 0}, {RENDER_FRAME_CX - 1, 0}, {RENDER_FRAME_CX - 1, RENDER_FRAME_CY - 1}, {0, RENDER_FRAME_CY - 1}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        Project(corners[i][0], corners[i][1], z, &out[i]);
        out[i].x += RENDER_FRAME_DX;
        out[i].y += RENDER_FRAME_DY;
    }
}

// ---- Cells

int16_t RenderHeight(const PALENTRY& e) { return (int16_t)(((e.red + e.green + e.blue) / 3) / 2); }

void MakeRenderCell(const PALENTRY* lut, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3, int16_t c, int16_t d,
                    int16_t s, RENDERCELL* cell)
{
    const PALENTRY& colour = lut[(p0 + p1 + p2 + p3) / 4];
    int h0 = RenderHeight(lut[p0]), h1 = RenderHeight(lut[p1]);
    int h2 = RenderHeight(lut[p2]), h3 = RenderHeight(lut[p3]);
    int m = d / 2;
    int floor = RENDER_FLOOR_Y - m;
    cell->corner[0] = POINT{m + c, floor - h0};
    cell->corner[1] = POINT{m + c + s, floor - h1};
    cell->corner[2] = POINT{m + c + 2 * s, floor - h2 - s};
    cell->corner[3] = POINT{m + c + s, floor - h3 - s};
    // Palette-relative, so the cells take the nearest colours of the
    // application palette the image is shown through.
    cell->pen = PALETTERGB(colour.red / 2, colour.green / 2, colour.blue / 2);
    cell->brush = PALETTERGB(colour.red, colour.green, colour.blue);
}

int16_t RenderRows(int16_t height, int16_t s)
{
    if (s < 1 || height - 1 - s < 0) return 0;
    return (int16_t)((height - 1 - s) / s + 1);
}

int16_t RenderColumns(int16_t width, int16_t s)
{
    if (s < 1 || width - 1 - s <= 0) return 0;
    return (int16_t)((width - 2 - s) / s + 1);
}

// ---- Palette

void fb_SetPaletteEntries(HIMAGE image, int16_t first, int16_t count, const PALENTRY* entries)
{
    IMAGE* im = ImageRecord(image);
    if (!im || !entries || first < 0 || count <= 0 || first >= IMAGE_COLORS) return;
    // The table holds 256 entries; a request past its end is cut there.
    if (count > IMAGE_COLORS - first) count = (int16_t)(IMAGE_COLORS - first);
    std::memcpy(&im->lut[first], entries, sizeof(PALENTRY) * (size_t)count);
}
