// The Image menu's in-process fixture: a headless window system, a plain
// desktop window, image windows made by CreateImageWindow, the dialogs run
// modeless so a test can let their self-posted steps through one at a time,
// and recorders for the progress strip and the window system's boxes.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/winext.h"
#include "tests/box_lines.h"
#include "tests/test_image.h"
#include "control/file.h"
#include "control/frame.h"
#include "control/geom.h"
#include "control/image.h"
#include "control/desktop_state.h"
#include "control/statbar.h"
#include "platform/win16.h"

namespace imagemenu {

// What the dialogs' strips were told, in order.
inline std::vector<std::string> stripTexts;
inline std::vector<int> stripPercents;
inline WNDPROC stripProc = nullptr;

inline LRESULT CALLBACK StripRecorder(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER) stripTexts.push_back((const char*)wParam);
    if (msg == SBM_SETPERCENT) stripPercents.push_back((int)wParam);
    return CallWindowProc(stripProc, hWnd, msg, wParam, lParam);
}

inline LRESULT CALLBACK DesktopProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

struct ImageMenu : testing::Test {
    HWND desktop = 0;

    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartHeadlessBoxes());
        const HINSTANCE instance = PlatformInstance();
        RegisterGeomResources(instance);
        RegisterFrameResources(instance);
        WNDCLASS wc{};
        wc.lpfnWndProc = DesktopProc;
        wc.hInstance = instance;
        wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
        wc.lpszClassName = "ImageMenuDesktop";
        RegisterClass(&wc);
    }
    static void TearDownTestSuite() { PlatformStop(); }

    void SetUp() override
    {
        stripTexts.clear();
        stripPercents.clear();
        const HINSTANCE instance = PlatformInstance();
        desktop = CreateWindow("ImageMenuDesktop", "Image Ordwell", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                               0, 0, 1024, 688, 0, 0, instance, nullptr);
        // The strips' class, once registered, gets a recorder in front of it.
        if (!stripProc) {
            DestroyWindow(CreateStatBar(desktop));
            WNDCLASS wc{};
            ASSERT_TRUE(GetClassInfo(instance, "InfoBoxChild", &wc));
            stripProc = wc.lpfnWndProc;
            UnregisterClass("InfoBoxChild", instance);
            wc.lpfnWndProc = StripRecorder;
            ASSERT_TRUE(RegisterClass(&wc));
        }
        Desk().hWndSrc = Desk().hWndDst = 0;
        ReleaseUndoImage();
    }
    void TearDown() override
    {
        if (IsWindow(desktop)) DestroyWindow(desktop);
        ReleaseUndoImage();
        Pump(-1);
    }

    // Dispatches up to n pending messages (all of them for n < 0).
    void Pump(int n, HWND dialog = 0)
    {
        MSG msg;
        while (n-- != 0 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            if (dialog && IsWindow(dialog) && IsDialogMessage(dialog, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    // An image whose pixel (x, y) is f(x, y), shown in a new image window.
    template <typename F>
    HWND OpenImage(int16_t w, int16_t h, F f, const char* name = "picture.pcx")
    {
        const HIMAGE image = TestImage(w, h);
        IMAGE* im = ImageRecord(image);
        snprintf(im->name, sizeof im->name, "%s", name);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) SetImagePixel(image, (int16_t)x, (int16_t)y, (int16_t)(f(x, y) & 0xFF));
        const HWND window = CreateImageWindow(desktop);
        if (!window) {
            DestroyImage(image);
            return 0;
        }
        SetWindowWord(window, IW_IMAGE, image);
        SendMessage(window, WM_USER, 0, 0);
        Pump(-1);
        return window;
    }
    HWND OpenImage(int16_t w, int16_t h)
    {
        return OpenImage(w, h, [](int x, int y) { return x * 7 + y * 3; });
    }

    static HIMAGE Shown(HWND window) { return (HIMAGE)GetWindowWord(window, IW_IMAGE); }
    static const IMAGE& Im(HIMAGE image) { return *ImageRecord(image); }
    static uint8_t Px(HIMAGE image, int x, int y)
    {
        uint8_t v = 0;
        GetImagePixel(image, (int16_t)x, (int16_t)y, &v);
        return v;
    }
    // A click on a control as the pointer gives it.
    static void Click(HWND control)
    {
        SendMessage(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessage(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    // A dialog run modeless, so the test decides when each posted step runs.
    HWND OpenDialog(const char* name, DLGPROC proc)
    {
        const size_t told = stripTexts.size();
        const HWND dialog = CreateDialog(PlatformInstance(), name, desktop, proc);
        // A dialog that ended in its opening stays hidden.
        if (dialog && stripTexts.size() > told) ShowWindow(dialog, SW_SHOW);
        return dialog;
    }
    // A dialog's EndDialog hides a modeless dialog.
    static bool Ended(HWND dialog) { return !IsWindow(dialog) || !IsWindowVisible(dialog); }
    int ImageWindows() const
    {
        int n = 0;
        for (HWND w : Desk().hWndImage) n += IsWindow(w) ? 1 : 0;
        return n;
    }
};

}  // namespace imagemenu
