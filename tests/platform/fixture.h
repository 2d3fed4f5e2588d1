// fixture.h: a headless window system per test, with the resource checks on,
// and small helpers to run the queue and read the screen.
#pragma once
#include "platform/win16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class Headless : public ::testing::Test {
protected:
    void SetUp() override { Start(""); }
    void TearDown() override
    {
        RunUntilIdle();
        char faults[4096];
        int n = PlatformTakeFaults(faults, sizeof faults);
        EXPECT_EQ(n, 0) << faults;
        PlatformStop();
    }
    void Start(const char* script, int w = 320, int h = 240)
    {
        PLATFORMOPTIONS o;
        o.screenWidth = w;
        o.screenHeight = h;
        o.headless = TRUE;
        o.scriptText = script;
        o.quiet = TRUE;
        ASSERT_TRUE(PlatformStart(&o));
        PlatformSetStrictChecks(TRUE);
    }
    void Restart(const char* script, int w = 320, int h = 240)
    {
        PlatformStop();
        Start(script, w, h);
    }
    // Dispatches until nothing is pending (no script line is read).
    static void RunUntilIdle()
    {
        MSG m;
        for (int guard = 0; guard < 100000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++guard) {
            if (m.message == WM_QUIT) {
                PostQuitMessage((int)m.wParam);
                break;
            }
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    // Runs the script to its end, as a program's message loop does.
    static int RunScript()
    {
        MSG m;
        while (GetMessage(&m, 0, 0, 0)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        return (int)m.wParam;
    }
    static uint32_t Pixel(int x, int y)
    {
        int w, h, stride;
        const uint32_t* fb = PlatformFramebuffer(&w, &h, &stride);
        return fb[(size_t)y * stride + x] & 0xFFFFFF;
    }
    static uint32_t Rgb(int r, int g, int b) { return (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b; }
    static std::vector<uint32_t> Snapshot()
    {
        int w, h, stride;
        const uint32_t* fb = PlatformFramebuffer(&w, &h, &stride);
        return std::vector<uint32_t>(fb, fb + (size_t)h * stride);
    }
    // A row of the screen as characters: '#' where the pixel equals `ink`, '.' elsewhere.
    static std::string Row(int y, int x0, int x1, uint32_t ink)
    {
        std::string s;
        for (int x = x0; x < x1; ++x) s += Pixel(x, y) == ink ? '#' : '.';
        return s;
    }
};

// A window class whose procedure records the messages it gets.
struct Recorded {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Recorded>& Log();
ATOM RegisterRecorder(LPCSTR name, UINT style = 0, HBRUSH background = (HBRUSH)(COLOR_WINDOW + 1), int extra = 4);
std::vector<UINT> MessagesOf(HWND hwnd, std::initializer_list<UINT> only);
