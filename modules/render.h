// The render tool: the source image as a pseudo-3D relief in its own popup
// window ("RenderPopup"), cut into square cells painted back to front, each
// a quadrilateral raised by the brightness of its corners and filled with
// the cell's display colour; a modal settings dialog ("RENDER") picks the
// cell size.
//
// The geometry (Project, the cells, the frames) is plain computation in
// modules/relief.cpp; the drawing, the window and the dialog are in
// modules/render.cpp and draw through the window system's GDI, so the
// command line's `render` draws into a memory bitmap with the same code.
#pragma once
#include <cstdint>
#include <type_traits>
#include <vector>

#include "kernel/imageio.h"
#include "platform/win16.h"

// ---- Settings, in static storage for the whole run
constexpr int RENDER_CELL_CHOICES = 4;
// The window's menu and the settings dialog "RENDER".
constexpr int CM_RENDER_DRAW = 110;      // "&Render"
constexpr int CM_RENDER_SETTINGS = 120;  // "&Settings..."
constexpr int ID_CELL_FIRST = 101;       // 101..104: the cell size radio buttons
constexpr int ID_CELL_LAST = ID_CELL_FIRST + RENDER_CELL_CHOICES - 1;
constexpr int ID_PALETTE_GREY = 106;  // 106..107: the palette radio buttons
constexpr int ID_PALETTE_COLOR = 107;
constexpr int ID_GRID_LINES = 109;
extern const int16_t cellSizes[RENDER_CELL_CHOICES];  // 1, 2, 5, 10 image pixels
extern int16_t cellChoice;                            // index into cellSizes [3: 10 pixels]
extern int16_t paletteChoice;                         // 0 Grey, 1 Color [1]; stored, not consulted
extern int16_t gridLines;                             // [1]; stored, not consulted
int16_t RenderCellSize();                             // cellSizes[cellChoice]

// ---- Geometry
// The oblique projection of the frame: x + 240 - y / 2, y / 2 - z / 2, both
// halvings 16-bit integer divisions truncated toward zero.
void Project(int16_t x, int16_t y, int16_t z, POINT* out);

// Where the frame's points are drawn: Project plus (3, 135).
constexpr int RENDER_FRAME_DX = 3;
constexpr int RENDER_FRAME_DY = 135;
// The frame always stands for a 512 x 480 area, whatever the image size.
constexpr int16_t RENDER_FRAME_CX = 512;
constexpr int16_t RENDER_FRAME_CY = 480;
// The outline of the frame at height z, closed: (0,0), (511,0), (511,479),
// (0,479), (0,0), projected and offset.
void RenderFrame(int16_t z, POINT out[5]);

// The front row's floor in client pixels.
constexpr int RENDER_FLOOR_Y = 380;

struct RENDERCELL {
    POINT corner[4];  // the quadrilateral, back-left first, as it is filled
    COLORREF pen;     // palette-relative: the cell colour, each component halved
    COLORREF brush;   // palette-relative: the cell colour
};

// The cell whose corner pixel values are p0 (c, y), p1 (c + s, y),
// p2 (c + s, y - s), p3 (c, y - s), with d = height - 1 - y rows up from
// the bottom row; the colours are those of lut.
void MakeRenderCell(const PALENTRY* lut, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3, int16_t c, int16_t d,
                    int16_t s, RENDERCELL* cell);
// Half the brightness of a displayed colour, 0 to 127.
int16_t RenderHeight(const PALENTRY& colour);

// How many rows of cells, and cells to a row, an image of that size gives at cell
// size s (0 when the image is too small for one cell).
int16_t RenderRows(int16_t height, int16_t s);
int16_t RenderColumns(int16_t width, int16_t s);

// Visits every cell back to front: the rows from the top of the image (the
// back of the view) to the bottom, each from left to right, so nearer cells
// paint over farther ones. visit(const RENDERCELL&); a visit that returns
// bool ends the walk when it returns false. Returns the cells visited.
template <class Visit>
int32_t ForEachRenderCell(HIMAGE image, int16_t s, Visit&& visit);

// ---- Palette
// Copies count entries (red, green, blue, flags) into the image's lut from
// first on; entries past the table's end are not written. No command of the
// program calls it; it completes the module's interface.
void fb_SetPaletteEntries(HIMAGE image, int16_t first, int16_t count, const PALENTRY* entries);

// ---- Drawing, the window and the settings dialog (modules/render.cpp)
// The whole rendering of an image on a device context: the floor frame, the
// cells, the top frame, with the mouse cursor hidden meanwhile. The palette
// the colours refer to must be selected and realised in hdc.
void DrawRendering(HDC hdc, HIMAGE image, int16_t s);
// The same, asking stop() now and then between cells: false when it said
// to stop (the drawing is then unfinished).
bool DrawRendering(HDC hdc, HIMAGE image, int16_t s, bool (*stop)());
// The render window's client size, as the window system lays out the popup.
SIZE RenderClientSize();

// The render window's client area as the Render command draws it, drawn by
// the same code into a memory bitmap: light gray, then the rendering of the
// image at cell size s through the palette the image is shown with (its
// own when `color` is set, else the desktop's three sections). Needs the
// window system started (headless will do). pixels: 0xAARRGGBB, rows top
// first; false when the bitmap cannot be made.
bool RenderToPixels(HIMAGE image, int16_t s, int* width, int* height, std::vector<uint32_t>& pixels,
                    void (*draw)(HDC, HIMAGE, int16_t) = DrawRendering);

// Opens the render window, or shows it and gives it the focus. The popup
// is ToolWindow(IDM_RENDER), or a handle that is no longer a window.
constexpr int16_t IDM_RENDER = 640;  // Tools > Render...
void Render(HWND hWndMain);
LRESULT CALLBACK WP_RENDER(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DP_RENDER(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
// The menu "RENDER", the dialog "RENDER" and the icon "RENDER".
void RegisterRenderResources(HINSTANCE instance);
// The popup's outer rectangle and style.
constexpr int RENDER_X = 200, RENDER_Y = 100, RENDER_CX = 770, RENDER_CY = 400;
constexpr DWORD RENDER_STYLE = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// ---- The cell walk
template <class Visit>
int32_t ForEachRenderCell(HIMAGE image, int16_t s, Visit&& visit)
{
    IMAGE* im = ImageRecord(image);
    if (!im || s < 1) return 0;
    const int16_t width = im->width, height = im->height;
    // Two image rows serve a whole row of cells: the lower corners (c, y)
    // and the upper ones (c, y - s). Rows of any image, a whole frame's too.
    uint8_t lower[IMAGE_SIDE_MAX], upper[IMAGE_SIDE_MAX];
    const PALENTRY* lut = im->lut;
    int32_t cells = 0;
    for (int d = height - 1 - s; d >= 0; d -= s) {
        int16_t y = (int16_t)(height - 1 - d);
        GetImageRow(image, 0, y, lower, width);
        GetImageRow(image, 0, (int16_t)(y - s), upper, width);
        for (int c = 0; c < width - 1 - s; c += s) {
            RENDERCELL cell;
            MakeRenderCell(lut, lower[c], lower[c + s], upper[c + s], upper[c], (int16_t)c, (int16_t)d, s, &cell);
            ++cells;
            if constexpr (std::is_same_v<decltype(visit(cell)), bool>) {
                if (!visit(cell)) return cells;
            } else {
                visit(cell);
            }
        }
    }
    return cells;
}
