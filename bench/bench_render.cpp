// The render tool at cell size 1 on a 512 x 480 image: 479 rows of 510
// cells, a pen, a brush and a filled polygon each, into a memory bitmap
// through the application palette, as the Render command draws it. Before
// timing, the picture is checked pixel for pixel against the rendering drawn
// straight from its rule (tests/modules/render_reference.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "control/desktop_state.h"
#include "tests/test_image.h"
#include "modules/render.h"
#include "platform/win16.h"
#include "tests/modules/render_reference.h"
#include "modules/tools.h"

namespace {

// An image with the make-up of a photograph: broad smooth shapes, edges,
// and fine texture, so cells range from flat to tall slivers.
HIMAGE BenchImage()
{
    HIMAGE image = TestImage(512, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 512; ++x) {
            double v = 128 + 60 * std::sin(x / 37.0) * std::cos(y / 23.0) + 40 * std::sin((x + 2 * y) / 9.0) +
                       ((x * 7919 + y * 104729) % 23) - 11;
            if ((x - 300) * (x - 300) + (y - 200) * (y - 200) < 90 * 90) v += 50;
            v = v < 0 ? 0 : v > 255 ? 255 : v;
            SetImagePixel(image, (int16_t)x, (int16_t)y, (int16_t)v);
        }
    return image;
}

// A fractal landscape (midpoint displacement, the spectrum of natural
// scenes) with a little sensor noise: the statistics of a photograph.
HIMAGE FractalImage()
{
    const int n = 513;
    std::vector<double> h((size_t)n * n, 0.0);
    uint32_t seed = 12345;
    auto random = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return (double)(seed >> 8) / (double)(1u << 24) - 0.5;
    };
    auto at = [&](int x, int y) -> double& { return h[(size_t)y * n + x]; };
    double amplitude = 1.0;
    for (int step = n - 1; step > 1; step /= 2, amplitude *= 0.5) {
        int half = step / 2;
        for (int y = half; y < n; y += step)
            for (int x = half; x < n; x += step)
                at(x, y) = (at(x - half, y - half) + at(x + half, y - half) + at(x - half, y + half) +
                            at(x + half, y + half)) /
                               4 +
                           amplitude * random();
        for (int y = 0; y < n; y += half)
            for (int x = (y / half) % 2 ? 0 : half; x < n; x += step) {
                double sum = 0;
                int count = 0;
                if (x >= half) sum += at(x - half, y), ++count;
                if (x + half < n) sum += at(x + half, y), ++count;
                if (y >= half) sum += at(x, y - half), ++count;
                if (y + half < n) sum += at(x, y + half), ++count;
                at(x, y) = sum / count + amplitude * random();
            }
    }
    double lo = 1e9, hi = -1e9;
    for (double v : h) lo = std::min(lo, v), hi = std::max(hi, v);
    HIMAGE image = TestImage(512, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 512; ++x) {
            double v = (at(x, y) - lo) / (hi - lo) * 255 + 4 * random();
            v = v < 0 ? 0 : v > 255 ? 255 : v;
            SetImagePixel(image, (int16_t)x, (int16_t)y, (int16_t)v);
        }
    return image;
}

bool StartWindowSystem()
{
    static bool started = false;
    if (started) return true;
    PLATFORMOPTIONS options;
    options.headless = TRUE;
    options.scriptText = "";
    options.quiet = TRUE;
    started = PlatformStart(&options) != FALSE;
    if (started) RegisterRenderResources(PlatformInstance());
    return started;
}

void BM_RenderCell1(benchmark::State& state)
{
    if (!StartWindowSystem()) {
        state.SkipWithError("the window system did not start");
        return;
    }
    HIMAGE image = state.range(0) ? FractalImage() : BenchImage();
    int w = 0, h = 0, rw = 0, rh = 0;
    std::vector<uint32_t> tool, rule;
    RenderToPixels(image, 1, &w, &h, tool);
    RenderToPixels(image, 1, &rw, &rh, rule, render_reference::Draw);
    if (tool.empty() || tool != rule || w != rw || h != rh) {
        state.SkipWithError("the rendering differs from the rule");
        DestroyImage(image);
        return;
    }

    // The Render command's work on a window-sized memory bitmap.
    FillColors();
    HPALETTE palette = CreateImagePalette(*ImageRecord(image));
    HDC hdc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, w, h);
    HGDIOBJ oldBitmap = SelectObject(hdc, bitmap);
    HPALETTE oldPalette = SelectPalette(hdc, palette, FALSE);
    RealizePalette(hdc);
    RECT client = {0, 0, w, h};
    for (auto _ : state) {
        FillRect(hdc, &client, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
        DrawRendering(hdc, image, 1);
    }
    state.counters["cells"] = (double)RenderRows(480, 1) * RenderColumns(512, 1);
    // How rough the image is: the mean brightness step between neighbours.
    double steps = 0;
    for (int16_t y = 0; y < 480; ++y)
        for (int16_t x = 1; x < 512; ++x) {
            uint8_t a = 0, b = 0;
            GetImagePixel(image, (int16_t)(x - 1), y, &a);
            GetImagePixel(image, x, y, &b);
            steps += a > b ? a - b : b - a;
        }
    state.counters["step"] = steps / (480.0 * 511);
    SelectPalette(hdc, oldPalette, FALSE);
    SelectObject(hdc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(hdc);
    DeleteObject(palette);
    DestroyImage(image);
}
// 0: the textured image, 1: the fractal one.
BENCHMARK(BM_RenderCell1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

HPALETTE ImagePalette(HIMAGE image)
{
    FillColors();
    return CreateImagePalette(*ImageRecord(image));
}

LRESULT CALLBACK SourceProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hWnd, message, wParam, lParam);
}

// The Render command itself: the render window's menu command 110 on a
// source window that holds the image, drawn on the virtual screen.
void BM_RenderCommandCell1(benchmark::State& state)
{
    if (!StartWindowSystem()) {
        state.SkipWithError("the window system did not start");
        return;
    }
    HINSTANCE instance = PlatformInstance();
    WNDCLASS wc = {};
    wc.lpfnWndProc = SourceProc;
    wc.cbWndExtra = 4;
    wc.hInstance = instance;
    wc.lpszClassName = "BenchSource";
    RegisterClass(&wc);
    HWND main =
        CreateWindow("BenchSource", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1024, 688, 0, 0, instance, 0);
    HIMAGE image = BenchImage();
    SetWindowWord(main, 2, image);
    Desk().hWndSrc = main;
    Desk().hPalMain = ImagePalette(image);
    int16_t savedChoice = cellChoice;
    cellChoice = 0;  // 1 pixel
    Render(main);
    for (auto _ : state) SendMessage(ToolWindow(IDM_RENDER), WM_COMMAND, 110, 0);
    cellChoice = savedChoice;
    DestroyWindow(ToolWindow(IDM_RENDER));
    DestroyWindow(main);
    DeleteObject(Desk().hPalMain);
    Desk().hPalMain = 0;
    Desk().hWndSrc = 0;
    DestroyImage(image);
}
BENCHMARK(BM_RenderCommandCell1)->Unit(benchmark::kMillisecond);

}  // namespace
