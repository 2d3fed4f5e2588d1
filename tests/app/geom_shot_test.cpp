// The Scale dialog half-way through a 1024 x 1024 run on the real desktop:
// the strip shows the percentage while rows are still being made. The
// dialog runs modeless so the test can stop between two posted steps and
// take the screenshot (a script only speaks when the queue is empty).
// With ORDWELL_SHOT_DIR set, the screenshot is also kept there
// (docs/scale-mid-run.png is made that way).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/oxl.h"
#include "tests/test_image.h"
#include "control/geom.h"
#include "control/image.h"
#include "control/desktop_state.h"
#include "platform/win16.h"

namespace {

void Pump(int n)
{
    MSG msg;
    while (n-- != 0 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

TEST(GeomShot, StripShowsThePercentageMidRun)
{
    PLATFORMOPTIONS options;
    options.headless = TRUE;
    options.scriptText = "item 1\n";  // the About box of the start
    options.quiet = TRUE;
    ASSERT_TRUE(PlatformStart(&options));
    ASSERT_TRUE(CreateDesktop(PlatformInstance(), 0, SW_SHOWNORMAL));
    Pump(-1);

    // Rings around the centre, a picture that shows the zoom at a glance.
    const HIMAGE image = TestImage(1024, 1024);
    snprintf(ImageRecord(image)->name, sizeof ImageRecord(image)->name, "%s", "rings.pcx");
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) {
            const double r = std::hypot(x - 512.0, y - 512.0);
            SetImagePixel(image, (int16_t)x, (int16_t)y, (int16_t)(128 + 127 * std::cos(r / 9.0)));
        }
    const HWND window = CreateImageWindow(Desk().hWndMain);
    ASSERT_TRUE(window);
    SetWindowWord(window, IW_IMAGE, image);
    SetWindowWord(window, IW_ZOOM, 50);
    SendMessage(window, WM_USER, 0, 0);
    Pump(-1);

    const HWND dialog = CreateDialog(PlatformInstance(), "SCALE", Desk().hWndMain, DP_SCALE);
    ASSERT_TRUE(dialog);
    ShowWindow(dialog, SW_SHOW);
    Pump(-1);
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
    // Row 512 is the one that shows 50%.
    while (IsWindowVisible(dialog) && scaleRun.row <= 512) Pump(1);
    EXPECT_EQ(scaleRun.row, 513);

    // The strip: raised up to half its width, "50%" in dark blue at its centre.
    HWND strip = GetWindow(dialog, GW_CHILD);
    char cls[32] = "";
    while (strip && (GetClassName(strip, cls, sizeof cls), std::string(cls) != "InfoBoxChild"))
        strip = GetWindow(strip, GW_HWNDNEXT);
    ASSERT_TRUE(strip);
    RECT r;
    GetWindowRect(strip, &r);
    int w = 0, h = 0, stride = 0;
    const uint32_t* fb = PlatformFramebuffer(&w, &h, &stride);
    int blue = 0, blueLeft = w, blueRight = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            // Text in RGB(0, 0, 127), its edges blended with the face.
            const uint32_t p = fb[(size_t)y * stride + x];
            if ((p >> 16 & 0xFF) < 0x50 && (p >> 8 & 0xFF) < 0x50 && (p & 0xFF) >= 0x70) {
                ++blue;
                blueLeft = std::min(blueLeft, x);
                blueRight = std::max(blueRight, x);
            }
        }
    EXPECT_GT(blue, 20);
    const int centre = (r.left + r.right) / 2;
    EXPECT_LT(blueLeft, centre);
    EXPECT_GT(blueRight, centre);

    const char* dir = std::getenv("ORDWELL_SHOT_DIR");
    const std::string path = std::string(dir ? dir : testing::TempDir().c_str()) + "/scale-mid-run.png";
    EXPECT_TRUE(PlatformScreenshot(path.c_str()));

    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    DestroyWindow(dialog);
    EXPECT_EQ(GetWindowWord(window, IW_IMAGE), image);  // cancelled: the image stays
    DestroyWindow(Desk().hWndMain);
    ReleaseUndoImage();
    PlatformStop();
}

}  // namespace
