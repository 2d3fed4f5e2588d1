// The demonstration scene run headlessly: every primitive is exercised with
// the resource checks on, and a few of its pixels have known values.
#include "demo/scene.h"
#include "fixture.h"

#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <unistd.h>

// Checks the demonstration scene in this process, on an X server and without a display. The first
// test builds the scene headlessly and reads framebuffer pixels; the other two start the demo
// program through a shell and judge it by its screenshot, exit status and output. Both picture
// tests use the marker squares, whose fixed offset ties a found corner to the rest of the scene.
TEST_F(Headless, TheDemoSceneDrawsEveryPrimitiveWithoutLeavingResourcesBehind)
{
    // SetUp started a 320 x 240 screen, but the cyan marker begins at client x 2 + 598 = 600. The
    // restart must come before DemoCreate, because it stops the running window system.
    Restart("", 640, 480);
    HWND main = DemoCreate(PlatformInstance());
    RunUntilIdle();
    POINT mark{2, 2};
    ClientToScreen(main, &mark);
    EXPECT_EQ(Pixel(mark.x, mark.y), 0xFF00FFu);
    // The square covers client 2 to 7 both ways, so + 5 is its last pixel.
    EXPECT_EQ(Pixel(mark.x + 5, mark.y + 5), 0xFF00FFu);
    EXPECT_EQ(Pixel(mark.x + kDemoMark2DX, mark.y + kDemoMark2DY), 0x00FFFFu);
    // The zoomed DIB: client (10, 4) of the image child shows source (5, 2), value 12.
    HWND image = GetWindow(main, GW_CHILD);
    // Follows the siblings to the child whose text begins with "gradient"; find() == 0 accepts it
    // at the start only. Running off the end leaves null for the ASSERT below.
    while (image && GetWindowTextLength(image) && GetWindowText(image, nullptr, 0) == 0) {
        char t[40];
        GetWindowText(image, t, sizeof t);
        if (std::string(t).find("gradient") == 0) break;
        image = GetWindow(image, GW_HWNDNEXT);
    }
    ASSERT_TRUE(image);
    POINT p{10, 4};
    ClientToScreen(image, &p);
    EXPECT_EQ(Pixel(p.x, p.y), Rgb(6, 12, 243));
    // At zoom two, client (11, 5) still falls in source pixel (5, 2).
    EXPECT_EQ(Pixel(p.x + 1, p.y + 1), Rgb(6, 12, 243));  // repeated by the zoom
    const char* out = std::getenv("ORDWELL_DEMO_SHOT");
    if (out) PlatformScreenshot(out);
}

// The SDL back end on an X server: the demo is started under Xvfb and a
// screenshot taken from the X server must show the framebuffer's markers.
TEST(Display, TheSdlBackEndShowsTheFramebufferOnAnXServer)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0 || std::system("command -v xwd >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run or xwd is not installed";
    // The process id keeps runs at the same time apart.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ordwell_xvfb_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string shot = (dir / "root.xwd").string();
    std::string demo = std::string(ORDWELL_BINARY_DIR) + "/ordwell_platform_demo";
    std::string ready = (dir / "ready").string();
    // The inner shell waits up to 300 x 0.1 s for the ready file before xwd captures the root
    // window. The final true hides the status of the killed demo, so a zero result says little
    // about the picture; the pixel checks below decide that.
    std::string cmd = "xvfb-run -a -s '-screen 0 1024x768x24' sh -c '" + demo + " --scale 1 --hold 60 --ready " +
                      ready + " & p=$!; for i in $(seq 300); do [ -f " + ready +
                      " ] && break; sleep 0.1; done; sleep 0.3; xwd -root -silent > " + shot +
                      "; kill $p; wait $p; true' > " + (dir / "log.txt").string() + " 2>&1";
    int rc = std::system(cmd.c_str());
    ASSERT_EQ(rc, 0) << "see " << (dir / "log.txt").string();
    std::ifstream f(shot, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), {});
    ASSERT_GT(d.size(), 100u);
    auto be = [&](size_t at) {
        return (uint32_t)d[at] << 24 | (uint32_t)d[at + 1] << 16 | (uint32_t)d[at + 2] << 8 | d[at + 3];
    };
    // The dump header consists of 32-bit words with the most significant byte first, so word 4 is
    // at offset 16.
    uint32_t headerSize = be(0), width = be(16), height = be(20), bpp = be(44), bytesPerLine = be(48), ncolors = be(76),
             byteOrder = be(28);
    ASSERT_TRUE(bpp == 32 || bpp == 24) << bpp;
    uint32_t step = bpp / 8;
    // The colour table, 12 bytes an entry, lies between header and pixels.
    size_t pixels = headerSize + (size_t)ncolors * 12;
    ASSERT_GE(d.size(), pixels + (size_t)bytesPerLine * height);
    // Least significant first, the bytes FF 00 FF 00 give 0x00FF00FF; the mask then drops the
    // padding byte of 32-bit pixels.
    auto at = [&](uint32_t x, uint32_t y) -> uint32_t {
        const uint8_t* p = &d[pixels + (size_t)y * bytesPerLine + x * step];
        uint32_t v = 0;
        if (byteOrder)  // most significant byte first
            for (uint32_t i = 0; i < step; ++i) v = v << 8 | p[i];
        else
            for (uint32_t i = step; i-- > 0;) v = v << 8 | p[i];
        return v & 0xFFFFFF;
    };
    bool found = false;
    for (uint32_t y = 0; y + 6 < height && !found; ++y)
        for (uint32_t x = 0; x + 6 < width && !found; ++x)
            if (at(x, y) == 0xFF00FF && at(x + 5, y + 5) == 0xFF00FF && (x == 0 || at(x - 1, y) != 0xFF00FF) &&
                (y == 0 || at(x, y - 1) != 0xFF00FF)) {
                found = true;
                ASSERT_LT(x + kDemoMark2DX, width);
                ASSERT_LT(y + kDemoMark2DY, height);
                EXPECT_EQ(at(x + kDemoMark2DX, y + kDemoMark2DY), 0x00FFFFu);
            }
    EXPECT_TRUE(found) << "the demo's marker is not on the X server's screen";
    // A failed ASSERT returns before this, so the log named in its message remains.
    std::filesystem::remove_all(dir);
}

TEST(Display, WithoutADisplayTheProgramSaysSoInsteadOfCrashing)
{
    std::string demo = std::string(ORDWELL_BINARY_DIR) + "/ordwell_platform_demo";
    std::string log = (std::filesystem::temp_directory_path() / "ordwell_nodisplay.txt").string();
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + demo + " > " + log + " 2>&1";
    int rc = std::system(cmd.c_str());
    // A crash shows as a signal here or as a shell status above 128 below; either fails.
    EXPECT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    std::ifstream f(log);
    std::string text((std::istreambuf_iterator<char>(f)), {});
    EXPECT_NE(text.find("ordwell: cannot open a display"), std::string::npos) << text;
    std::filesystem::remove(log);
}
