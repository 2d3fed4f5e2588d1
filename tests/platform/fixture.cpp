// fixture.cpp: the recording window class of the platform tests.
#include "fixture.h"

#include <algorithm>

// Keeps one process-wide message log, filled by windows of the recorder classes and filtered by
// the tests, which clear it before the step they check.
std::vector<Recorded>& Log()
{
    static std::vector<Recorded> log;
    return log;
}

static LRESULT CALLBACK RecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logged before default handling, so messages that DefWindowProc sends in turn follow their
    // cause.
    Log().push_back(Recorded{hwnd, message, wParam, lParam});
    return DefWindowProc(hwnd, message, wParam, lParam);
}

ATOM RegisterRecorder(LPCSTR name, UINT style, HBRUSH background, int extra)
{
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = RecorderProc;
    wc.cbWndExtra = extra;
    wc.hInstance = PlatformInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    return RegisterClass(&wc);
}

std::vector<UINT> MessagesOf(HWND hwnd, std::initializer_list<UINT> only)
{
    std::vector<UINT> out;
    // A null hwnd matches every window; order and repeats are kept.
    for (const Recorded& r : Log())
        if ((!hwnd || r.hwnd == hwnd) && std::find(only.begin(), only.end(), r.message) != only.end())
            out.push_back(r.message);
    return out;
}
