// The desktop's pure rules: palette formulas, placement, zoom steps, image
// window layout and caption, status formats and geometry, file rules.
#include <gtest/gtest.h>
#include <cstring>
#include "control/about.h"
#include "control/file.h"
#include "control/image.h"
#include "control/desktop_state.h"
#include "control/statbar.h"
#include "control/status.h"

// Checks values the desktop computes, comparing each result with worked numbers in small tables.
// The palette tests call FillColors first and then read the shared desktop record through Desk(),
// so neither depends on the other having run. The remaining tests pass plain numbers, strings or
// an image record and inspect the returned value or the buffer that was filled. Same, the helper
// the palette tests use, compares the three colours and also requires zero flags, so a stray flag
// fails a test even when the colour is right.
static bool Same(const PALENTRY& e, int r, int g, int b)
{
    return e.red == r && e.green == g && e.blue == b && e.flags == 0;
}

// The gray section rises by 4 a step, so entry 63 is 63 * 4 = 252 and never reaches 255. The
// expected values are written out as numbers and not recomputed, so an error in a formula cannot
// hide in the test as well.
TEST(DesktopPalette, SectionsFollowTheirFormulas)
{
    FillColors();
    EXPECT_TRUE(Same(Desk().sections.peGray[0], 0, 0, 0));
    EXPECT_TRUE(Same(Desk().sections.peGray[63], 252, 252, 252));
    // Band ends as the colour table lists them, first and last step of each.
    const int ends[8][6] = {
        {0, 0, 128, 0, 0, 247},   {0, 0, 255, 0, 119, 255},   {0, 128, 255, 0, 247, 136}, {0, 255, 127, 0, 136, 8},
        {0, 128, 0, 119, 128, 0}, {128, 128, 0, 247, 247, 0}, {255, 255, 0, 255, 136, 0}, {255, 127, 0, 255, 8, 0},
    };
    for (int b = 0; b < 8; ++b) {
        SCOPED_TRACE(b);
        // Band b fills entries 8b to 8b + 7, with seven equal steps of 17 between its ends. Band 1
        // is entries 8 to 15, where green climbs from 0 to 7 * 17 = 119 while blue stays at 255.
        EXPECT_TRUE(Same(Desk().sections.pePseudo[8 * b], ends[b][0], ends[b][1], ends[b][2]));
        EXPECT_TRUE(Same(Desk().sections.pePseudo[8 * b + 7], ends[b][3], ends[b][4], ends[b][5]));
    }
    // The user section is a cube of five levels a colour, 63 apart, with red changing fastest:
    // entry r + 5g + 25b. Entry 124 is 4 + 20 + 100, so each colour is 4 * 63 = 252.
    EXPECT_TRUE(Same(Desk().sections.peUser[0], 0, 0, 0));
    EXPECT_TRUE(Same(Desk().sections.peUser[1], 63, 0, 0));
    EXPECT_TRUE(Same(Desk().sections.peUser[5], 0, 63, 0));
    EXPECT_TRUE(Same(Desk().sections.peUser[25], 0, 0, 63));
    EXPECT_TRUE(Same(Desk().sections.peUser[124], 252, 252, 252));
    // The cube takes 5 * 5 * 5 = 125 of the 128 entries, and the three left over must be black.
    for (int i = 125; i < 128; ++i) EXPECT_TRUE(Same(Desk().sections.peUser[i], 0, 0, 0));
}

// Without colour the 256 entries are the desktop's sections end to end: gray from 0, pseudo colour
// from 64, user from 128. With colour set they come from the image's own palette, so entry 200
// changes to the image's red of 200.
TEST(DesktopPalette, ImageEntriesUseOwnPaletteOnlyForColourImages)
{
    FillColors();
    static IMAGE im;
    for (int i = 0; i < 256; ++i) im.palette[i] = PALENTRY{(uint8_t)i, 1, 2, 0};
    PALENTRY out[256];
    im.color = 0;
    ImagePaletteEntries(im, out);
    EXPECT_TRUE(Same(out[63], 252, 252, 252));
    EXPECT_TRUE(Same(out[64], 0, 0, 128));
    EXPECT_TRUE(Same(out[128 + 1], 63, 0, 0));
    im.color = 1;
    ImagePaletteEntries(im, out);
    EXPECT_TRUE(Same(out[200], 200, 1, 2));
}

// The two middle sizes keep the full width and give up some height, 60 rows at 600 and 80 at 768.
// At 1280x1024 the window is inset by 100 on every side, leaving 1280 - 200 = 1080 by 824.
TEST(DesktopPlacement, BySceenWidth)
{
    struct {
        int16_t cx, cy;
        DESKTOPPLACE want;
    } cases[] = {
        {640, 480, {false, 0, 0, 640, 480}},   {800, 600, {false, 0, 0, 800, 540}},
        {1024, 768, {false, 0, 0, 1024, 688}}, {1280, 1024, {false, 100, 100, 1080, 824}},
        {1152, 864, {true, 0, 0, 0, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.cx);
        DESKTOPPLACE p = DesktopPlacement(c.cx, c.cy);
        EXPECT_EQ(p.useDefault, c.want.useDefault);
        // A width without a rule leaves the place to the system, so the rectangle has no meaning
        // then and is not compared.
        if (!p.useDefault) {
            EXPECT_EQ(p.x, c.want.x);
            EXPECT_EQ(p.y, c.want.y);
            EXPECT_EQ(p.width, c.want.width);
            EXPECT_EQ(p.height, c.want.height);
        }
    }
}

TEST(DesktopZoom, StepsStayWithinLimits)
{
    int16_t z = 100;
    const int16_t up[] = {200, 400, 400};
    // The assignment inside the check carries each result into the next step, so the list is one
    // walk from 100 and its last entry shows the limit holding. The walk down starts from the 400
    // reached here.
    for (int16_t w : up) EXPECT_EQ(z = ZoomIn(z), w);
    const int16_t down[] = {200, 100, 50, 25, 25};
    for (int16_t w : down) EXPECT_EQ(z = ZoomOut(z), w);
    EXPECT_EQ(ZoomOneToOne(25), 100);
    EXPECT_EQ(ZoomOneToOne(100), 100);
    EXPECT_EQ(ZoomOut(75), 37);  // integer halving of a value the system never sets
}

// Each side is size * zoom / 100, cut to a whole number and capped at 800 by 600. For example, 50
// rows at 25% give 12, not 12.5, and 640x480 at 200% would be 1280x960 but stops at the cap.
TEST(ImageWindowLayout, ClientSizeCapsAndTruncates)
{
    struct {
        int16_t w, h, z, cx, cy;
    } cases[] = {
        {640, 480, 200, 800, 600},  {100, 50, 25, 25, 12},       {512, 480, 100, 512, 480},
        {1024, 1024, 50, 512, 512}, {1024, 1024, 400, 800, 600}, {3, 3, 50, 1, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "@" << c.z);
        ZOOMSIZE s = ImageClientSize(c.w, c.h, c.z);
        EXPECT_EQ(s.cx, c.cx);
        EXPECT_EQ(s.cy, c.cy);
    }
}

// A window position becomes an image pixel as position * 100 / zoom, rounded down. At 400%
// positions 0 to 3 all fall on pixel 0, and at 50% the corner 101,61 becomes 202,122.
TEST(ImageWindowLayout, PointerAndSelectionInImagePixels)
{
    EXPECT_EQ(ImagePoint(100, 200), 50);
    EXPECT_EQ(ImagePoint(50, 200), 25);
    EXPECT_EQ(ImagePoint(3, 400), 0);
    EXPECT_EQ(ImagePoint(7, 25), 28);
    IRECT r = SelectionRect(10, 10, 5, 5, 100);  // dragged up and left: not reordered
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(r.bottom, 5);
    r = SelectionRect(10, 20, 101, 61, 50);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right, 202);
    EXPECT_EQ(r.bottom, 122);
}

// The caption drops the directory, then only the last extension, then everything past eight
// characters. Dots in a directory name must not be taken for an extension, which the path ending
// in pic checks.
TEST(ImageWindowLayout, CaptionFromBareName)
{
    struct {
        const char* path;
        int16_t z;
        const char* want;
    } cases[] = {
        {"/data/lena.pcx", 100, "lena - 100%"},
        {"Untitled", 50, "Untitled - 50%"},
        {"/tmp/A Long File Name.PCX", 200, "A Long F - 200%"},
        {"/tmp/dir.with.dots/pic", 25, "pic - 25%"},
        {"/tmp/two.dots.png", 400, "two.dots - 400%"},
        {"rel/x.y.z", 100, "x.y - 100%"},
    };
    for (auto& c : cases) {
        char cap[IMAGE_TITLE_LEN];
        ImageCaption(c.path, c.z, cap, sizeof cap);
        EXPECT_STREQ(cap, c.want) << c.path;
    }
}

TEST(ImageWindowLayout, DestinationMarkerOnceAtTheEnd)
{
    char t[IMAGE_TITLE_LEN] = "lena - 100%";
    EXPECT_EQ(RemoveDstMarker(t), 0);
    AppendDstMarker(t, sizeof t);
    EXPECT_STREQ(t, "lena - 100% > DST");
    EXPECT_EQ(RemoveDstMarker(t), 1);
    EXPECT_STREQ(t, "lena - 100%");
    char full[IMAGE_TITLE_LEN];
    // The buffer is filled to its last usable character, so the marker has no room and the length
    // must stay as it was.
    std::memset(full, 'x', sizeof full - 1);
    full[sizeof full - 1] = 0;
    AppendDstMarker(full, sizeof full);  // never past the buffer
    EXPECT_EQ(std::strlen(full), sizeof full - 1);
}

// Right edges are exclusive, so a panel ending at 260 and the next starting at 259 share column
// 259 and their borders fall on one line. The last panel takes whatever width is left.
TEST(StatusWindow, PanelsShareOneColumn)
{
    IRECT p[4];
    StatusPanels(1000, STATUS_HEIGHT, p);
    const int16_t want[4][2] = {{0, 260}, {259, 326}, {325, 561}, {560, 1000}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i].left, want[i][0]);
        EXPECT_EQ(p[i].right, want[i][1]);
        EXPECT_EQ(p[i].top, 0);
        EXPECT_EQ(p[i].bottom, 20);
    }
}

// Sizes, positions and levels are padded with zeros to at least three digits, but a longer number
// such as 1023 is kept whole. The bit count is not padded.
TEST(StatusWindow, TextFormats)
{
    char s[STATUS_TEXT_LEN];
    FormatImageSize(s, sizeof s, 512, 480, 8);
    EXPECT_STREQ(s, "512x480x8");
    FormatImageSize(s, sizeof s, 64, 64, 8);
    EXPECT_STREQ(s, "064x064x8");
    FormatPixelReading(s, sizeof s, 5, 7, 200, 200, 200, 200);
    EXPECT_STREQ(s, "005:007   d:200 r:200 g:200 b:200");
    FormatPixelReading(s, sizeof s, 1023, 1023, 255, 255, 0, 17);
    EXPECT_STREQ(s, "1023:1023   d:255 r:255 g:000 b:017");
}

// A bar is level / 16 + 1 rows high, so level 0 still shows one row and 255 shows 16. Level 200
// gives 12 + 1 = 13. Only the top moves; the bottom stays at 18.
TEST(StatusWindow, LevelBarsGrowFromTheBottom)
{
    struct {
        int16_t level, height;
    } cases[] = {{0, 1}, {15, 1}, {16, 2}, {200, 13}, {255, 16}};
    for (auto& c : cases) {
        IRECT b = LevelBar(325, 0, c.level);
        EXPECT_EQ(b.bottom - b.top, c.height) << c.level;
        EXPECT_EQ(b.bottom, 18);
    }
    IRECT w = LevelBarWell(325, 2);
    EXPECT_EQ(w.left, 325 + 180 + 28);
    EXPECT_EQ(w.right, 325 + 180 + 38);
    EXPECT_EQ(w.top, 2);
}

// The width is rounded down: half of 333 is 166.
TEST(ProgressStrip, PercentBar)
{
    EXPECT_EQ(PercentBarWidth(333, 50), 166);
    EXPECT_EQ(PercentBarWidth(333, 100), 333);
    EXPECT_EQ(PercentBarWidth(333, 0), 0);
    char s[8];
    FormatPercent(s, sizeof s, 50);
    EXPECT_STREQ(s, "50%");
}

// An image opens at 50% only when it is wider than half the screen; exactly half still opens at
// 100%.
TEST(FileRules, HalfTheScreenWidthDecidesZoom)
{
    EXPECT_EQ(OpenZoom(1024, 700), 50);
    EXPECT_EQ(OpenZoom(1024, 512), 100);
    EXPECT_EQ(OpenZoom(640, 321), 50);
    EXPECT_EQ(OpenZoom(640, 320), 100);
    EXPECT_EQ(OpenZoom(1023, 512), 50);  // integer halving: 511
}

// Five bytes hold the dot, three characters and the terminator, so tiff loses its last letter. The
// same buffer is used throughout, which shows that a shorter extension leaves nothing of the
// previous one behind.
TEST(FileRules, UserExtensionKeepsThreeCharacters)
{
    char ext[5] = ".usr";
    SetUserExtension(ext, sizeof ext, "raw");
    EXPECT_STREQ(ext, ".raw");
    SetUserExtension(ext, sizeof ext, "tiff");
    EXPECT_STREQ(ext, ".tif");
    SetUserExtension(ext, sizeof ext, "");
    EXPECT_STREQ(ext, ".");
}

TEST(ImageInfo, RowsWithLeadingBlanks)
{
    // A static record starts zeroed, so the fields not set below have known values. The
    // rectangle's right and bottom are the last pixels, 511 and 479, one less than the size.
    static IMAGE im;
    std::strcpy(im.name, "Untitled");
    std::strcpy(im.text, "No Comments");
    im.width = 512;
    im.height = 480;
    im.bits = 8;
    im.rect = IRECT{0, 0, 511, 479};
    const char* want[INFO_ROWS] = {" Untitled", " No Comments", " 512", " 480", " No", " 8", " 0,0,511,479"};
    for (int i = 0; i < INFO_ROWS; ++i) {
        char v[INFO_VALUE_LEN];
        FormatInfoValue(im, i, v, sizeof v);
        EXPECT_STREQ(v, want[i]) << InfoLabels[i];
    }
    EXPECT_STREQ(InfoLabels[6], "    Rect:");
}
