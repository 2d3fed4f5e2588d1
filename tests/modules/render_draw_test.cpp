// The rendering as drawn: the tool's drawing against the rule on the whole
// client area, the colours the cells take through the palette, the frames,
// and the command line's `render`.
#include "modules/render.h"
#include "tests/modules/render_reference.h"

#include <gtest/gtest.h>

#include "tests/kernel/opsutil.h"
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Draws renderings into memory without a display and checks the pixels. The platform is started
// once for the suite; each test then makes an image, turns it into a Picture through
// RenderToPixels and destroys the image. The drawing routine is a parameter, so the tool's and the
// reference's take the same path and can be compared pixel by pixel. Points to probe come from the
// frames' projection or from the cells ForEachRenderCell visits. The last test runs the ordwell
// program on a file with the same pixels as an image in memory and compares its PNG with the
// drawing made here.
class RenderDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        PLATFORMOPTIONS options;
        options.headless = TRUE;
        options.scriptText = "";
        options.quiet = TRUE;
        ASSERT_TRUE(PlatformStart(&options));
        RegisterRenderResources(PlatformInstance());
    }
    static void TearDownTestSuite() { PlatformStop(); }

    static HIMAGE Filled(int w, int h, const std::function<int(int, int)>& value)
    {
        return ops_test::Filled(w, h, value);
    }

    struct Picture {
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        uint32_t At(int x, int y) const
        {
            // The value for a point outside has its top byte set, which the masked return below
            // can't have, so a stray point fails a colour check instead of reading past px.
            if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFFu;  // outside the client area
            return px[(size_t)y * w + x] & 0xFFFFFF;
        }
    };
    static Picture Draw(HIMAGE im, int16_t s, void (*draw)(HDC, HIMAGE, int16_t) = DrawRendering)
    {
        Picture p;
        EXPECT_TRUE(RenderToPixels(im, s, &p.w, &p.h, p.px, draw));
        return p;
    }
    static RENDERCELL LastCell(HIMAGE im, int16_t s)
    {
        // Cells are visited back to front, so the one kept is the front-most, which no later cell
        // covers. It stays zeroed if the image gives no cells.
        RENDERCELL last{};
        ForEachRenderCell(im, s, [&](const RENDERCELL& c) { last = c; });
        return last;
    }
};

}  // namespace

TEST_F(RenderDraw, EveryCellSizeGivesThePixelsOfTheRule)
{
    // Neither side fits the larger cells evenly: at 10 the rows run d = 72 ... 2 and the columns c
    // = 0 ... 80, so the leftover strips are tested too.
    HIMAGE im = Filled(97, 83, [](int x, int y) { return (x * x + 3 * y * y + x * y) % 256; });
    for (int16_t s : {1, 2, 5, 10}) {
        Picture tool = Draw(im, s), rule = Draw(im, s, render_reference::Draw);
        ASSERT_EQ(tool.w, rule.w);
        size_t differ = 0;
        // Differences are counted, so a bad drawing gives one failure per cell size and not one
        // per pixel.
        for (size_t i = 0; i < tool.px.size(); ++i) differ += tool.px[i] != rule.px[i];
        EXPECT_EQ(differ, 0u) << "cell size " << s;
    }
    DestroyImage(im);
}

TEST_F(RenderDraw, ClientSizeFramesAndBackground)
{
    SIZE client = RenderClientSize();
    // Too small for one cell: only the two frames on light gray.
    HIMAGE im = Filled(11, 100, [](int, int) { return 200; });
    // Columns need c < width - 1 - s, here 11 - 1 - 10 = 0, so even c = 0 is refused, although a
    // height of 100 would give nine rows.
    Picture p = Draw(im, 10);
    EXPECT_EQ(p.w, client.cx);
    EXPECT_EQ(p.h, client.cy);
    EXPECT_EQ(p.At(0, 0), 0xC0C0C0u);
    // Corner (0, 0) projects to x = 0 + 240 + 3 and y = 0 + 135. The top frame is 255 / 2 = 127
    // higher, at y = 8.
    EXPECT_EQ(p.At(243, 135), 0u);  // the floor frame's back-left corner
    EXPECT_EQ(p.At(500, 135), 0u);
    EXPECT_EQ(p.At(243, 8), 0u);  // the top frame's
    EXPECT_EQ(p.At(753, 8), 0u);
    size_t other = 0;
    for (uint32_t v : p.px) other += (v & 0xFFFFFF) != 0xC0C0C0u && (v & 0xFFFFFF) != 0;
    EXPECT_EQ(other, 0u);
    DestroyImage(im);
}

TEST_F(RenderDraw, CellsTakeTheNearestColoursOfThePalette)
{
    // Gray images are shown through the gray, pseudo-colour and user
    // sections: 128 is a gray entry, red the cube's (252, 0, 0) and its
    // halved outline the cube's (126, 0, 0).
    struct {
        int value;
        bool red;
        uint32_t fill;
    } cases[] = {{0, false, 0x000000}, {128, false, 0x808080}, {255, false, 0xFCFCFC}, {77, true, 0xFC0000}};
    for (const auto& c : cases) {
        HIMAGE im = Filled(100, 100, [&](int, int) { return c.value; });
        // With the whole display table red, the pixel value 77 no longer matters to colour or
        // height.
        if (c.red)
            for (auto& e : ImageRecord(im)->lut) e = PALENTRY{255, 0, 0, 0};
        Picture p = Draw(im, 10);
        // The back row's last cell: its right part is left uncovered by the
        // row in front, and every row is above the client area's bottom.
        std::vector<RENDERCELL> cells;
        ForEachRenderCell(im, 10, [&](const RENDERCELL& cell) { cells.push_back(cell); });
        ASSERT_EQ(cells.size(), 81u);
        // For black this is (139, 328): the cell spans x = 132 ... 142 at that height, and the row
        // in front starts lower, at y = 331.
        POINT in = {cells[8].corner[2].x - 5, cells[8].corner[2].y + 2};
        EXPECT_EQ(p.At(in.x, in.y), c.fill) << c.value;
        RENDERCELL front = LastCell(im, 10);
        if (c.red) {
            // The outline is 255 / 2 = 127 red, which the palette shows as 126, or 0x7E. The front
            // cell is used because its corner isn't painted over by another cell.
            EXPECT_EQ(p.At(front.corner[0].x, front.corner[0].y), 0x7E0000u);
        }
        DestroyImage(im);
    }
}

// ---- The command line

namespace {

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Gives the program's exit status, or -1 if it didn't exit normally, so a crash can't pass for one
// of the statuses 0, 1 and 2 expected below.
int RunOrdwell(const std::string& args)
{
    std::string command = std::string(ORDWELL_BINARY_DIR) + "/ordwell " + args + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Uses libpng's simplified reader: the first call reads the header, and only then are width and
// height known for sizing the buffer. Asking for RGB makes libpng convert to three bytes a pixel,
// whatever the file holds.
bool ReadPNG(const std::string& path, int* w, int* h, std::vector<uint8_t>& rgb)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(img));
    *w = (int)img.width;
    *h = (int)img.height;
    return png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) != 0;
}

}  // namespace

TEST_F(RenderDraw, CommandLineWritesTheClientAreaAsDrawn)
{
    // The process id keeps test runs going on at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("ordwell-render-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // Must stay the same formula as the one written to in.pgm below, since the two pictures are
    // compared. The mask matters: the sum reaches 59 * 5 + 39 * 3 = 412.
    HIMAGE im = Filled(60, 40, [](int x, int y) { return (x * 5 + y * 3) & 0xFF; });
    std::string in = (dir / "in.pgm").string(), out = (dir / "out.png").string();
    {
        FILE* f = std::fopen(in.c_str(), "wb");
        std::fprintf(f, "P5\n60 40\n255\n");
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) std::fputc((x * 5 + y * 3) & 0xFF, f);
        // Closing flushes the pixels to disk before the program opens the file.
        std::fclose(f);
    }
    for (int16_t s : {1, 5, 10}) {
        ASSERT_EQ(RunOrdwell("render " + Quote(in) + " " + Quote(out) + " --cell " + std::to_string(s)), 0);
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(ReadPNG(out, &w, &h, rgb));
        Picture p = Draw(im, s);
        ASSERT_EQ(w, p.w);
        ASSERT_EQ(h, p.h);
        size_t differ = 0;
        for (int i = 0; i < w * h; ++i) {
            uint32_t v = (uint32_t)rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
            differ += v != (p.px[i] & 0xFFFFFF);
        }
        EXPECT_EQ(differ, 0u) << "cell size " << s;
    }
    // The default is the tool's setting at start, 10 pixels.
    ASSERT_EQ(RunOrdwell("render " + Quote(in) + " " + Quote(out)), 0);
    // Status 2 answers arguments that are refused: a cell size outside 1, 2, 5 and 10, an output
    // name ending in .pgm, or no output at all. Status 1 answers an input file that doesn't exist.
    EXPECT_EQ(RunOrdwell("render " + Quote(in) + " " + Quote(out) + " --cell 3"), 2);
    EXPECT_EQ(RunOrdwell("render " + Quote(in) + " " + Quote((dir / "out.pgm").string())), 2);
    EXPECT_EQ(RunOrdwell("render " + Quote((dir / "missing.pgm").string()) + " " + Quote(out)), 1);
    EXPECT_EQ(RunOrdwell("render " + Quote(in)), 2);
    DestroyImage(im);
    fs::remove_all(dir);
}
