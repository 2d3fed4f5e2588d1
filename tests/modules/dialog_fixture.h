// The tool dialogs' in-process fixture: a headless window system with strict
// device-context checks, a main window and a picture window of a plain class
// whose IW_IMAGE is the source, boxes answered OK, and at the end a check
// that the window system saw no fault.
#pragma once
#include <gtest/gtest.h>

#include "control/image.h"
#include "platform/win16.h"

namespace tooldialog {

inline LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

struct ToolDialog : testing::Test {
    HWND main = 0, picture = 0, dialog = 0;
    HIMAGE image = 0;

    // Starts the window system for a suite with the tool's resources and the
    // plain window class.
    static void StartPlatform(void (*registerResources)(HINSTANCE), const char* className, HBRUSH background)
    {
        PLATFORMOPTIONS options;
        options.headless = TRUE;
        options.scriptText = "";
        options.quiet = TRUE;
        ASSERT_TRUE(PlatformStart(&options));
        PlatformSetStrictChecks(TRUE);  // no DC left out, no object left selected
        const HINSTANCE instance = PlatformInstance();
        registerResources(instance);
        WNDCLASS wc{};
        wc.lpfnWndProc = PlainProc;
        wc.cbWndExtra = 4;
        wc.hInstance = instance;
        wc.hbrBackground = background;
        wc.lpszClassName = className;
        RegisterClass(&wc);
    }
    static void TearDownTestSuite() { PlatformStop(); }

    // Makes the main and picture windows (the window system is quiet, so its
    // boxes answer OK unseen); the test puts its image in the picture window.
    void OpenWindows(const char* className)
    {
        const HINSTANCE instance = PlatformInstance();
        main = CreateWindow(className, "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1000, 700, 0,
                            0, instance, nullptr);
        picture = CreateWindow(className, "picture", WS_CHILD | WS_VISIBLE, 10, 40, 100, 100, main, (HMENU)1, instance,
                               nullptr);
    }
    // Closes the dialog and the windows and destroys the image.
    void CloseWindows()
    {
        if (IsWindow(dialog)) DestroyWindow(dialog);
        if (IsWindow(main)) DestroyWindow(main);
        if (ImageRecord(image)) DestroyImage(image);
    }
    // Lets the last messages through and expects no fault.
    void EndChecks()
    {
        Pump();
        char faults[4096] = {};
        EXPECT_EQ(PlatformTakeFaults(faults, sizeof faults), 0) << faults;
    }
    // Dispatches up to n pending messages (all of them for n < 0).
    void Pump(int n = -1)
    {
        MSG msg;
        while (n-- != 0 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            if (IsWindow(dialog) && IsDialogMessage(dialog, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
};

}  // namespace tooldialog
