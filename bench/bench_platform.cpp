// bench_platform.cpp: the window system's frame budget. A full repaint of a
// 1024 x 768 screen with eight overlapping windows, and a StretchDIBits of a
// 1024 x 1024 image to 800 x 600; both must stay well inside 16.7 ms.
#include "platform/win16.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

// Header and colour table lie back to back as in a BITMAPINFO, which is what lets the drawing
// calls cast a pointer to it.
struct Image {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
};

// Shared with PaintProc, so MakeImage must fill both before a window paints.
Image info;
std::vector<uint8_t> bits;

void MakeImage(int w, int h)
{
    info = Image{};
    info.h.biSize = 40;
    info.h.biWidth = w;
    info.h.biHeight = h;
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    for (int i = 0; i < 256; ++i) info.colors[i] = RGBQUAD{(BYTE)i, (BYTE)(255 - i), (BYTE)(i / 2), 0};
    // DIB rows are padded to four bytes; the widths used here, 256 and 1024, are multiples of
    // four, so w bytes per row is enough.
    bits.resize((size_t)w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bits[(size_t)y * w + x] = (uint8_t)(x ^ y);
}

// An image window as the desktop draws one: the zoomed image, a frame and a caption text.
LRESULT CALLBACK PaintProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wp, lp);
    PAINTSTRUCT ps;
    // BeginPaint also validates the window. Without it WM_PAINT would keep coming back and Drain
    // would not end.
    HDC dc = BeginPaint(hwnd, &ps);
    RECT c;
    GetClientRect(hwnd, &c);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, 0, 0, c.right, c.bottom, 0, 0, info.h.biWidth, info.h.biHeight, bits.data(), (BITMAPINFO*)&info,
                  DIB_RGB_COLORS, SRCCOPY);
    MoveTo(dc, 0, 0);
    LineTo(dc, c.right, c.bottom);
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    TextOut(dc, 4, 4, "000:000   d:000 r:000 g:000 b:000", 33);
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
    return 0;
}

void Drain()
{
    // Painting happens inside DispatchMessage, so when the queue is empty every pending repaint is
    // done.
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

void Start()
{
    PLATFORMOPTIONS o;
    o.headless = TRUE;
    o.scriptText = "";
    o.quiet = TRUE;
    PlatformStart(&o);
}

void BM_FullRepaintEightWindows(benchmark::State& state)
{
    Start();
    MakeImage(256, 256);
    WNDCLASS wc{};
    wc.lpfnWndProc = PaintProc;
    // A class brush may be a system colour index plus one, so that index 0 is not mistaken for no
    // brush.
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "BenchDesk";
    RegisterClass(&wc);
    // Only the name changes, so the desktop window runs PaintProc as well and stretches the image
    // under its children.
    wc.lpszClassName = "BenchImage";
    RegisterClass(&wc);
    HWND desk = CreateWindow("BenchDesk", "desktop", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 1024,
                             768, 0, 0, PlatformInstance(), nullptr);
    // Seven children and the desktop make eight windows. Each step of 90 by 60 is smaller than the
    // 402 by 321 window, so neighbours overlap; the last one starts at 560, 380 and ends at 962,
    // 701, inside 1024 x 768.
    for (int i = 0; i < 7; ++i)
        CreateWindow("BenchImage", "image - 100%", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU,
                     20 + 90 * i, 20 + 60 * i, 402, 321, desk, 0, PlatformInstance(), nullptr);
    // The first paint after creation is finished here, outside the timing.
    Drain();
    for (auto _ : state) {
        // This only marks the areas as invalid; the drawing being timed takes place in Drain.
        InvalidateRect(0, nullptr, TRUE);  // the whole screen, every window and frame
        Drain();
    }
    PlatformStop();
}
BENCHMARK(BM_FullRepaintEightWindows)->Unit(benchmark::kMillisecond);

void BM_StretchDIBits1024To800x600(benchmark::State& state)
{
    Start();
    MakeImage(1024, 1024);
    // The screen's own device context, so the stretch is timed without windows or messages.
    HDC dc = GetDC(0);
    SetStretchBltMode(dc, COLORONCOLOR);
    for (auto _ : state)
        StretchDIBits(dc, 0, 0, 800, 600, 0, 0, 1024, 1024, bits.data(), (BITMAPINFO*)&info, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(0, dc);
    PlatformStop();
}
BENCHMARK(BM_StretchDIBits1024To800x600)->Unit(benchmark::kMillisecond);

}  // namespace
