// The Image menu's Scale run as the dialog does it: one posted step per
// target row on the headless window system, the strip told the percentage
// before each row. Beside it, the kernel's whole-image scale and the row
// routine alone, so the cost of the message chain shows.
#include <benchmark/benchmark.h>

#include "control/geom.h"
#include "tests/test_image.h"
#include "control/image.h"
#include "control/desktop_state.h"
#include "kernel/geo.h"
#include "platform/win16.h"

namespace {

// Times the scaling of a square image through the dialog, by one kernel call and by a plain loop
// over the rows. The dialog run starts the platform, builds one desktop with one image window
// outside the timed loop, then creates, confirms and destroys a dialog in each iteration. Pump
// drains the message queue between these steps, so the work they post is finished before the next
// one starts. Noise gives the runs their source image.
LRESULT CALLBACK BenchDesktopProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

// The seed is fixed, so a given size has the same pixels in every run. The first value is 8 *
// 1664525 + 1013904223 = 1027220423, whose top byte makes the first pixel 61.
HIMAGE Noise(int16_t w, int16_t h)
{
    const HIMAGE im = TestImage(w, h);
    uint32_t s = 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            // The top byte is used because the low bits of such a generator repeat quickly: the
            // lowest one just alternates.
            SetImagePixel(im, (int16_t)x, (int16_t)y, (int16_t)(s >> 24));
        }
    return im;
}

void Pump()
{
    MSG msg;
    // PeekMessage does not wait, so the loop ends once the queue is empty; messages posted by a
    // dispatched one are still handled in this same call.
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void BM_ScaleDialogRun(benchmark::State& state)
{
    const int16_t side = (int16_t)state.range(0);
    PLATFORMOPTIONS options;
    options.headless = TRUE;
    options.scriptText = "";
    options.quiet = TRUE;
    if (!PlatformStart(&options)) {
        state.SkipWithError("no window system");
        return;
    }
    const HINSTANCE instance = PlatformInstance();
    RegisterGeomResources(instance);
    WNDCLASS wc{};
    wc.lpfnWndProc = BenchDesktopProc;
    wc.hInstance = instance;
    wc.lpszClassName = "ScaleBenchDesktop";
    RegisterClass(&wc);
    const HWND desktop =
        CreateWindow("ScaleBenchDesktop", "Image Ordwell", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                     1024, 688, 0, 0, instance, nullptr);
    const HWND window = CreateImageWindow(desktop);
    SetWindowWord(window, IW_IMAGE, Noise(side, side));
    SendMessage(window, WM_USER, 0, 0);
    Pump();
    for (auto _ : state) {
        const HWND dialog = CreateDialog(instance, "SCALE", desktop, DP_SCALE);
        ShowWindow(dialog, SW_SHOW);
        Pump();
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
        // OK was sent, not posted, so it has been handled by now; this Pump runs the steps it left
        // in the queue and keeps them inside the timing.
        Pump();
        DestroyWindow(dialog);
        Pump();
    }
    // kIsRate divides the total by the run's time: 10 iterations of 1024 rows in 2 seconds give
    // 5120 rows/s.
    state.counters["rows/s"] = benchmark::Counter((double)side * state.iterations(), benchmark::Counter::kIsRate);
    DestroyWindow(desktop);
    // The undo slot belongs to no window, so destroying the desktop does not stand in for this
    // call, which comes while the platform is still up.
    ReleaseUndoImage();
    PlatformStop();
}
BENCHMARK(BM_ScaleDialogRun)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_ScaleImageWhole(benchmark::State& state)
{
    const HIMAGE src = Noise(1024, 1024);
    for (auto _ : state) {
        Status status;
        // The result is freed inside the loop, so the figure includes making and destroying an
        // image.
        DestroyImage(ScaleImage(src, 1024, 1024, status));
    }
    DestroyImage(src);
}
BENCHMARK(BM_ScaleImageWhole)->Unit(benchmark::kMillisecond);

void BM_ScaleImageRows(benchmark::State& state)
{
    // The target is made once and overwritten by each iteration, which keeps its allocation out of
    // the timing.
    const HIMAGE src = Noise(1024, 1024), dst = TestImage(1024, 1024);
    for (auto _ : state)
        for (int16_t y = 0; y < 1024; ++y) ScaleImageRow(src, dst, y);
    DestroyImage(src);
    DestroyImage(dst);
}
BENCHMARK(BM_ScaleImageRows)->Unit(benchmark::kMillisecond);

}  // namespace
