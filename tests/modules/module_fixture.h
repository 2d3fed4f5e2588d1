// A desk for the tool modules without the desktop shell: the window system
// started headless, a main window, and one image window of a class of the
// test's own that holds an image in word 2 and its zoom in word 0 (as the
// desktop's image windows do) and paints black. The modules' globals are
// the real ones; the test sets hWndSrc as focusing an image window would.
#pragma once
#include "kernel/imageio.h"
#include "tests/test_image.h"
#include "control/desktop_state.h"
#include "platform/win16.h"
#include "modules/profiler.h"
#include "modules/samp_dlg.h"
#include "modules/tools.h"

#include <gtest/gtest.h>

#include <functional>

class ModuleDesk : public ::testing::Test {
protected:
    HWND main = 0, image = 0;
    HIMAGE im = 0;

    static LRESULT CALLBACK ImageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hWnd, &ps);
            RECT r;
            GetClientRect(hWnd, &r);
            FillRect(hdc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
            EndPaint(hWnd, &ps);
            return 0;
        }
        return DefWindowProc(hWnd, message, wParam, lParam);
    }
    static LRESULT CALLBACK MainProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        return DefWindowProc(hWnd, message, wParam, lParam);
    }

    void SetUp() override
    {
        PLATFORMOPTIONS options;
        options.headless = TRUE;
        options.scriptText = "";
        options.quiet = TRUE;
        ASSERT_TRUE(PlatformStart(&options));
        HINSTANCE instance = PlatformInstance();
        WNDCLASS wc = {};
        wc.lpfnWndProc = MainProc;
        wc.hInstance = instance;
        wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
        wc.lpszClassName = "TestDesk";
        RegisterClass(&wc);
        wc.lpfnWndProc = ImageProc;
        wc.cbWndExtra = 4;
        wc.style = CS_DBLCLKS;
        wc.lpszClassName = "TestImageChild";
        RegisterClass(&wc);
        main = CreateWindow("TestDesk", "Desk", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 1024, 688, 0,
                            0, instance, 0);
        Pump();
    }
    void TearDown() override
    {
        if (IsWindow(main)) DestroyWindow(main);
        if (im) DestroyImage(im);
        Desk().hWndSrc = 0;
        PlatformStop();
    }

    // An image window at (30, 30) of the desk whose client area is the image.
    void OpenImage(int w, int h, const std::function<int(int, int)>& value)
    {
        im = TestImage((int16_t)w, (int16_t)h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) SetImagePixel(im, (int16_t)x, (int16_t)y, (int16_t)value(x, y));
        image = CreateWindow("TestImageChild", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 30, 30, w, h, main, 0,
                             PlatformInstance(), 0);
        SetWindowWord(image, 0, 100);
        SetWindowWord(image, 2, im);
        Desk().hWndSrc = image;
        Pump();
    }

    static void Pump()
    {
        MSG msg;
        for (int guard = 0; guard < 100000 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++guard) {
            bool taken = false;
            for (HWND dialog : {ToolWindow(IDM_PROFILE), ToolWindow(IDM_SAMPDLG)})
                if (!taken && IsWindow(dialog) && IsDialogMessage(dialog, &msg)) taken = true;
            if (taken) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    // A pixel of the virtual screen, 0xRRGGBB.
    static uint32_t Screen(int x, int y)
    {
        int w, h, stride;
        const uint32_t* fb = PlatformFramebuffer(&w, &h, &stride);
        if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFFu;
        return fb[(size_t)y * stride + x] & 0xFFFFFF;
    }
    // A pixel of a window's client area.
    static uint32_t Client(HWND hWnd, int x, int y)
    {
        POINT p = {x, y};
        ClientToScreen(hWnd, &p);
        return Screen(p.x, p.y);
    }
    // A forwarded pointer message from the image window, in image pixels.
    void Forward(HWND module, UINT message, int x, int y)
    {
        PostMessage(module, message, (WPARAM)image, MAKELPARAM(x, y));
        Pump();
    }
};
