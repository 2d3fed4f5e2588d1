// The desktop's responsiveness on the headless window system: start to the
// first painted frame, Open's OK to the painted window of a 1024 x 1024 PCX,
// and a pointer movement to the status readout drawn.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "app/oxl.h"
#include "tests/reported.h"
#include "tests/test_image.h"
#include "control/image.h"
#include "control/desktop_state.h"
#include "kernel/pcx.h"

namespace {
HWND desk;
std::string pcx1024;

void Pump()
{
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) break;
        if (m.message == WM_COMMAND && m.wParam == 999) continue;  // the About box
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

void Start()
{
    static bool started;
    if (started) return;
    started = true;
    static char dir[] = "/tmp/ordwell-bench-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
    FILE* f = std::fopen("oxl.ini", "w");
    std::fputs("header=0\npixelsize=8\npixelshift=8\nimagewidth=512\nimageheight=480\n", f);
    std::fclose(f);
    HIMAGE im = TestImage(1024, 1024);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) SetImagePixel(im, x, y, (int16_t)((x ^ y) & 255));
    pcx1024 = std::string(dir) + "/big.pcx";
    PCXSave(im, pcx1024.c_str());
    DestroyImage(im);
    PLATFORMOPTIONS o;
    o.headless = TRUE;
    o.scriptText = "";
    o.quiet = TRUE;
    if (!PlatformStart(&o)) std::abort();
}

void CloseImages()
{
    for (HWND w : Desk().hWndImage)
        if (IsWindow(w)) DestroyWindow(w);
    Pump();
}
}  // namespace

// Desktop creation, its first paint and the status window's, as a start does
// once the window system is up.
static void BM_DesktopFirstFrame(benchmark::State& state)
{
    Start();
    bool registered = false;
    for (auto _ : state) {
        desk = CreateDesktop(PlatformInstance(), registered ? PlatformInstance() : 0, SW_SHOWNORMAL);
        Pump();
        registered = true;
        state.PauseTiming();
        DestroyWindow(desk);
        Pump();
        state.ResumeTiming();
    }
    desk = CreateDesktop(PlatformInstance(), PlatformInstance(), SW_SHOWNORMAL);
    Pump();
}
BENCHMARK(BM_DesktopFirstFrame)->Unit(benchmark::kMillisecond);

// From the Open dialog's answer to the painted image window (zoom 50).
static void BM_OpenPaint1024(benchmark::State& state)
{
    Start();
    if (!IsWindow(desk)) {
        desk = CreateDesktop(PlatformInstance(), 0, SW_SHOWNORMAL);
        Pump();
    }
    for (auto _ : state) {
        QueueOpen(pcx1024.c_str());
        Pump();
        state.PauseTiming();
        if (!IsWindow(Desk().hWndSrc)) state.SkipWithError("the file did not open");
        CloseImages();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPaint1024)->Unit(benchmark::kMillisecond);

// One pointer movement over the source to the readout drawn in the status bar.
static void BM_PointerReadout(benchmark::State& state)
{
    Start();
    if (!IsWindow(desk)) {
        desk = CreateDesktop(PlatformInstance(), 0, SW_SHOWNORMAL);
        Pump();
    }
    QueueOpen(pcx1024.c_str());
    Pump();
    HWND w = Desk().hWndSrc;
    int i = 0;
    for (auto _ : state) {
        SendMessage(w, WM_MOUSEMOVE, 0, MAKELPARAM(10 + (i++ & 255), 20));
        Pump();
    }
    CloseImages();
}
BENCHMARK(BM_PointerReadout)->Unit(benchmark::kMicrosecond);
