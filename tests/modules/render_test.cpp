// The render tool's geometry: the projection of the frame, the cells' order,
// corners, heights and colours, and fb_SetPaletteEntries.
#include "modules/render.h"
#include "tests/test_image.h"

#include <gtest/gtest.h>

#include "tests/kernel/opsutil.h"

#include <functional>
#include <vector>

namespace {

using ops_test::Filled;

// Cells are copied out in the order the callback receives them, so a test can index the vector by
// drawing position.
std::vector<RENDERCELL> Cells(HIMAGE im, int16_t s)
{
    std::vector<RENDERCELL> cells;
    ForEachRenderCell(im, s, [&](const RENDERCELL& c) { cells.push_back(c); });
    return cells;
}

}  // namespace

// Project is expected to give x + 240 - y / 2 and y / 2 - z / 2, each half taken on its own. For
// (0, 479, 255) that is 240 - 239 = 1 and 239 - 127 = 112.
TEST(RenderProject, HalvesTruncateTowardZero)
{
    struct {
        int16_t x, y, z;
        int px, py;
    } cases[] = {
        {511, 479, 0, 512, 239},  {0, 0, 255, 240, -127}, {0, 0, 0, 240, 0},
        {511, 0, 255, 751, -127}, {0, 479, 255, 1, 112},  {0, -3, -3, 241, 0},  // -3 / 2 is -1, not -2
        {10, 1, 1, 250, 0},
    };
    for (const auto& c : cases) {
        POINT p;
        Project(c.x, c.y, c.z, &p);
        EXPECT_EQ(p.x, c.px) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(p.y, c.py) << c.x << "," << c.y << "," << c.z;
    }
}

// The frame points are the projected corners of a 511 x 479 rectangle moved by (3, 135). Corner
// (511, 479) projects to (512, 239) and so lands on (515, 374). The fifth point repeats the first,
// which closes the outline when the points are joined in order.
TEST(RenderProject, FramesAreDrawnOffsetAndClosed)
{
    POINT floor[5], top[5];
    RenderFrame(0, floor);
    RenderFrame(255, top);
    const POINT floorWant[5] = {{243, 135}, {754, 135}, {515, 374}, {4, 374}, {243, 135}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(floor[i].x, floorWant[i].x) << i;
        EXPECT_EQ(floor[i].y, floorWant[i].y) << i;
        EXPECT_EQ(top[i].x, floor[i].x) << i;
        // Height 255 lifts a point by 255 / 2 = 127 and leaves x alone, so the top frame's first
        // corner is at 135 - 127 = 8.
        EXPECT_EQ(top[i].y, floor[i].y - 127) << i;
    }
    EXPECT_EQ(top[0].x, 243);
    EXPECT_EQ(top[0].y, 8);
}

TEST(RenderCells, HundredSquareAtTenGivesNineRowsOfNineBackToFront)
{
    // Pixel value 0 gives height 0, so the corner checks below see the bare floor position.
    HIMAGE im = Filled(100, 100, [](int, int) { return 0; });
    auto cells = Cells(im, 10);
    ASSERT_EQ(cells.size(), 81u);
    EXPECT_EQ(RenderRows(100, 10), 9);
    EXPECT_EQ(RenderColumns(100, 10), 9);
    // Rows run d = 89, 79, ..., 9 (y = 10 ... 90); cells c = 0 ... 80.
    for (int row = 0; row < 9; ++row) {
        // The halving truncates: d = 89 gives m = 44 and d = 79 gives m = 39, so each row lies 5
        // pixels left of and below the one behind it.
        int d = 89 - 10 * row, m = d / 2;
        for (int col = 0; col < 9; ++col) {
            // This index holds only if the cells come row by row, back row first and left to right
            // within a row.
            const RENDERCELL& cell = cells[row * 9 + col];
            int c = 10 * col;
            EXPECT_EQ(cell.corner[0].x, m + c);
            EXPECT_EQ(cell.corner[0].y, 380 - m);
            EXPECT_EQ(cell.corner[1].x, m + c + 10);
            EXPECT_EQ(cell.corner[2].x, m + c + 20);
            // The two far corners are shifted by the full cell size both right and up, so corner 2
            // ends up two cell sizes to the right of corner 0.
            EXPECT_EQ(cell.corner[2].y, 380 - m - 10);
            EXPECT_EQ(cell.corner[3].x, m + c + 10);
            EXPECT_EQ(cell.corner[3].y, 380 - m - 10);
        }
    }
    DestroyImage(im);
}

// The two limits differ. A row needs d = h - 1 - s to be at least 0, while a column needs c to be
// strictly below w - 1 - s. At size 10 a height of 11 therefore gives one row, but a width of 11
// gives no column and 12 is the least that does.
TEST(RenderCells, TooSmallImagesDrawNoCells)
{
    struct {
        int w, h;
        int16_t s;
        size_t cells;
    } cases[] = {
        {11, 100, 10, 0}, {12, 100, 10, 9}, {100, 10, 10, 0}, {100, 11, 10, 9},
        {2, 2, 1, 0},     {3, 2, 1, 1},     {1, 1, 1, 0},
    };
    for (const auto& c : cases) {
        HIMAGE im = Filled(c.w, c.h, [](int, int) { return 7; });
        EXPECT_EQ(Cells(im, c.s).size(), c.cells) << c.w << "x" << c.h << " at " << c.s;
        // RenderRows and RenderColumns must agree with the cells actually enumerated, including
        // the cases where one of them is zero.
        EXPECT_EQ((size_t)RenderRows((int16_t)c.h, c.s) * RenderColumns((int16_t)c.w, c.s), c.cells);
        DestroyImage(im);
    }
    // c stops short of width - 1 - s, so a 512-wide row gives 510 cells.
    EXPECT_EQ(RenderRows(480, 1) * RenderColumns(512, 1), 479 * 510);
}

// White has the mean (255 + 255 + 255) / 3 = 255, and half of that truncates to 127. Screen y
// grows downward, so a rise is subtracted.
TEST(RenderCells, UniformBlackLiesFlatAndWhiteRisesBy127)
{
    for (int value : {0, 255}) {
        HIMAGE im = Filled(40, 30, [&](int, int) { return value; });
        int rise = value ? 127 : 0;
        auto cells = Cells(im, 5);
        // An empty list would let the loop below pass without checking anything, and cells[0]
        // after it needs an element.
        ASSERT_FALSE(cells.empty());
        for (const RENDERCELL& cell : cells) {
            // Adding the rise back to the corner recovers the floor line.
            int floor0 = cell.corner[1].y + rise;  // corners 0 and 1 stand on the same floor
            EXPECT_EQ(cell.corner[0].y, cell.corner[1].y);
            EXPECT_EQ(cell.corner[2].y, floor0 - rise - 5);
            EXPECT_EQ(cell.corner[3].y, floor0 - rise - 5);
            EXPECT_EQ(cell.brush, PALETTERGB(value, value, value));
            EXPECT_EQ(cell.pen, PALETTERGB(value / 2, value / 2, value / 2));
        }
        // The back row's floor is at 380 - d / 2.
        EXPECT_EQ(cells[0].corner[0].y, 380 - (30 - 1 - 5) / 2 - rise);
        DestroyImage(im);
    }
}

TEST(RenderCells, RedDisplayTableGivesHeight42AndHalfRedOutline)
{
    // The pixels vary on purpose: with one colour in the whole table, neither heights nor colours
    // may depend on them.
    HIMAGE im = Filled(20, 20, [](int x, int y) { return (x * 7 + y * 3) & 0xFF; });
    IMAGE* r = ImageRecord(im);
    // Pure red has the mean 255 / 3 = 85 and so the height 85 / 2 = 42. The pen halves each
    // channel, which turns 255 into 127.
    for (auto& e : r->lut) e = PALENTRY{255, 0, 0, 0};
    for (const RENDERCELL& cell : Cells(im, 2)) {
        EXPECT_EQ(cell.pen, PALETTERGB(127, 0, 0));
        EXPECT_EQ(cell.brush, PALETTERGB(255, 0, 0));
        EXPECT_EQ(cell.corner[0].y, cell.corner[1].y);
        EXPECT_EQ(cell.corner[2].y, cell.corner[3].y);
    }
    const RENDERCELL first = Cells(im, 2)[0];
    // The back row has d = 20 - 1 - 2 = 17, so its floor is at 380 - 8 and the corner at 330.
    EXPECT_EQ(first.corner[0].y, 380 - (20 - 1 - 2) / 2 - 42);
    DestroyImage(im);
}

TEST(RenderCells, CornersTakeTheirOwnPixelsAndTheColourTheirMean)
{
    // 4 x 4 at cell size 2: one row (d = 1, y = 2), one cell (c = 0).
    // Corner pixels: p0 (0, 2), p1 (2, 2), p2 (2, 0), p3 (0, 0).
    HIMAGE im = Filled(4, 4, [](int, int) { return 0; });
    // Four different heights make a swapped corner show up.
    SetImagePixel(im, 0, 2, 60);   // height 30
    SetImagePixel(im, 2, 2, 120);  // 60
    SetImagePixel(im, 2, 0, 200);  // 100
    SetImagePixel(im, 0, 0, 21);   // 10
    IMAGE* r = ImageRecord(im);
    // No corner has the value 100, so changing this entry affects the cell's colour but not the
    // heights.
    r->lut[100] = PALENTRY{10, 20, 30, 0};  // (60 + 120 + 200 + 21) / 4 = 100
    auto cells = Cells(im, 2);
    ASSERT_EQ(cells.size(), 1u);
    const RENDERCELL& c = cells[0];
    int m = 0;  // d = 1
    EXPECT_EQ(c.corner[0].x, m + 0);
    EXPECT_EQ(c.corner[0].y, 380 - 30 - m);
    EXPECT_EQ(c.corner[1].x, m + 2);
    EXPECT_EQ(c.corner[1].y, 380 - 60 - m);
    EXPECT_EQ(c.corner[2].x, m + 4);
    EXPECT_EQ(c.corner[2].y, 380 - 100 - m - 2);
    EXPECT_EQ(c.corner[3].x, m + 2);
    EXPECT_EQ(c.corner[3].y, 380 - 10 - m - 2);
    EXPECT_EQ(c.brush, PALETTERGB(10, 20, 30));
    EXPECT_EQ(c.pen, PALETTERGB(5, 10, 15));
    // Heights come from the displayed colour, not the pixel value.
    PALENTRY e{255, 255, 254, 0};
    EXPECT_EQ(RenderHeight(e), 127);  // (764 / 3) / 2
    DestroyImage(im);
}

TEST(RenderSettings, CellSizeFollowsTheChoice)
{
    // The choice is shared state, so it is put back at the end for the tests that follow.
    int16_t saved = cellChoice;
    const int16_t want[] = {1, 2, 5, 10};
    for (int16_t i = 0; i < 4; ++i) {
        cellChoice = i;
        EXPECT_EQ(RenderCellSize(), want[i]);
    }
    cellChoice = saved;
}

TEST(RenderPalette, SetPaletteEntriesCopiesIntoLutAndStopsAtItsEnd)
{
    HIMAGE im = TestImage(4, 4);
    PALENTRY entries[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    // Start 10 and count 2 use only the first two of the four entries.
    fb_SetPaletteEntries(im, 10, 2, entries);
    IMAGE* r = ImageRecord(im);
    EXPECT_EQ(r->lut[10].red, 1);
    EXPECT_EQ(r->lut[10].flags, 4);
    EXPECT_EQ(r->lut[11].blue, 7);
    EXPECT_EQ(r->lut[12].red, 12);  // untouched: the gray ramp
    // Only the display table changes; the image's own palette keeps its ramp.
    EXPECT_EQ(r->palette[10].red, 10);
    fb_SetPaletteEntries(im, 254, 4, entries);  // only 254 and 255 exist
    EXPECT_EQ(r->lut[254].red, 1);
    EXPECT_EQ(r->lut[255].red, 5);
    // A negative start is refused as a whole, not clipped: clipping would put an entry into slot
    // 0, whose red must stay 0. The null image must simply be tolerated.
    fb_SetPaletteEntries(im, -1, 4, entries);
    fb_SetPaletteEntries(0, 0, 4, entries);
    EXPECT_EQ(r->lut[0].red, 0);
    DestroyImage(im);
}
