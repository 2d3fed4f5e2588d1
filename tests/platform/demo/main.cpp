// main.cpp: the window-system demo program (not installed). Without options
// it shows the scene on the display; --headless --script S drives it from a
// script; --hold N closes it after N seconds (for the display test).
#include "scene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    PLATFORMOPTIONS o;
    o.screenWidth = 640;
    o.screenHeight = 480;
    int hold = 0;
    const char* ready = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--headless"))
            o.headless = TRUE;
        else if (!std::strcmp(argv[i], "--script") && i + 1 < argc)
            o.script = argv[++i];
        else if (!std::strcmp(argv[i], "--scale") && i + 1 < argc)
            o.scale = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--hold") && i + 1 < argc)
            hold = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--ready") && i + 1 < argc)
            ready = argv[++i];
        else if (!std::strcmp(argv[i], "--screen") && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &o.screenWidth, &o.screenHeight);
        else {
            std::fprintf(
                stderr,
                "usage: ordwell_platform_demo [--headless --script S] [--scale N] [--hold SECONDS] [--ready FILE]\n");
            return 2;
        }
    }
    if (!PlatformStart(&o)) return 1;
    HWND main = DemoCreate(PlatformInstance());
    if (hold > 0) SetTimer(main, 1, (UINT)hold * 1000, nullptr);
    MSG m;
    if (ready) {
        // Everything painted and presented: tell the waiting test.
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);
        if (FILE* f = std::fopen(ready, "w")) std::fclose(f);
    }
    while (GetMessage(&m, 0, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    int status = o.headless ? PlatformScriptStatus() : 0;
    PlatformStop();
    return status;
}
