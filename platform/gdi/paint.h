// paint.h: the pixel-level helpers the GDI files share.
#pragma once
#include "platform/core/state.h"

#include <vector>

uint32_t Mix(int rop2, uint32_t pen, uint32_t dst);
// Pixels run from x0 up to but not including x1, cut to each clip rectangle and to the surface, so
// coordinates may lie outside both.
void DrawSpan(DC* dc, const Surface& s, int y, int x0, int x1, uint32_t color, int rop2);
void DrawPixel(DC* dc, const Surface& s, int x, int y, uint32_t color, int rop2);
void FillSurfaceRect(DC* dc, const Surface& s, RECT r, uint32_t color, int rop2);
void FillPolygonSurface(DC* dc, const Surface& s, const POINT* p, int n, int mode, uint32_t color, int rop2);
// A null brush gives 0, and a sysColor of 0 or more wins over the brush's own lbColor.
uint32_t BrushPixel(DC* dc, Brush* b);
uint32_t PenPixel(DC* dc);
POINT ToSurface(DC* dc, int x, int y);
RECT ToSurfaceRect(DC* dc, int l, int t, int r, int b);
Bitmap* NewBitmap(int width, int height);
Palette* NewPalette(void);
void TrackObject(GdiObject* object);
