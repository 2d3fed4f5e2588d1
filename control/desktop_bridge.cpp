// STAND-IN (Image menu, until the desktop's windows are committed): weak
// definitions of the desktop pieces declared in desktop_bridge.h. Each does
// the least the Image menu needs: a strip that shows its text, an image
// window that takes the focus and a slot, owns its image and sizes itself
// to it, and a modal run by template name.
#include "control/desktop_bridge.h"

#include "control/image.h"

// Supplies weak versions of the selection globals, the status strip, the image windows and the
// modal dialog call. The two creating functions register their window class on first use and make
// a child of the given window. An image window starts without a size: its creator stores an image
// handle in IW_IMAGE and then sends WM_USER, on which the window reads image and zoom, resizes and
// titles itself. Taking the focus makes a window hWndSrc, and destroying it frees its image.
#define BRIDGE __attribute__((weak))

BRIDGE HWND hWndSrc = 0;
BRIDGE HWND hWndDst = 0;
// Entries are not cleared when a window closes; a slot counts as free once IsWindow fails on its
// handle.
BRIDGE HWND _hWndImage[IMAGE_SLOTS] = {};

namespace {
LRESULT CALLBACK BridgeStripProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // wParam carries a pointer to the text, so the message must be sent, not posted, when the text
    // lives in a local buffer.
    if (msg == WM_USER) {
        SetWindowText(hWnd, (const char*)wParam);
        return 0;
    }
    if (msg == WM_USER + 1) return 0;
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

LRESULT CALLBACK BridgeImageProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SETFOCUS:
        hWndSrc = hWnd;
        return 0;
    case WM_USER: {
        const IMAGE* im = ImageRecord((HIMAGE)GetWindowWord(hWnd, IW_IMAGE));
        // WM_USER before an image is stored changes nothing.
        if (!im) return 0;
        const ZOOMSIZE z = ImageClientSize(im->width, im->height, (int16_t)GetWindowWord(hWnd, IW_ZOOM));
        // Adds the frame and caption to the client size: 512 x 480 with a caption of 20 gives a
        // window of 514 x 501. SWP_NOMOVE makes the zero position ignored.
        SetWindowPos(hWnd, 0, 0, 0, z.cx + 2, z.cy + GetSystemMetrics(SM_CYCAPTION) + 1,
                     SWP_NOMOVE | SWP_NOZORDER);
        char title[IMAGE_TITLE_LEN];
        ImageCaption(im->name, (int16_t)GetWindowWord(hWnd, IW_ZOOM), title, sizeof title);
        SetWindowText(hWnd, title);
        BringWindowToTop(hWnd);
        return 0;
    }
    case WM_DESTROY:
        // The window owns its image, so code that frees or takes the image elsewhere must first
        // replace this word.
        DestroyImage((HIMAGE)GetWindowWord(hWnd, IW_IMAGE));
        // Closing another window leaves the selection alone.
        if (hWndSrc == hWnd) hWndSrc = 0;
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}
}  // namespace

BRIDGE HWND CreateStatBar(HWND hWnd)
{
    WNDCLASS wc{};
    // The lookup fails until the class is registered for this instance, so later strips skip the
    // registration.
    if (!GetClassInfo(GetWindowInstance(hWnd), "InfoBoxChild", &wc)) {
        wc.lpfnWndProc = BridgeStripProc;
        wc.hInstance = GetWindowInstance(hWnd);
        wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
        wc.lpszClassName = "InfoBoxChild";
        if (!RegisterClass(&wc)) return 0;
    }
    RECT r;
    GetClientRect(hWnd, &r);
    // A strip 20 pixels high along the bottom edge: a client height of 688 puts it at 668.
    return CreateWindow("InfoBoxChild", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, r.bottom - 20,
                        r.right, 20, hWnd, 0, GetWindowInstance(hWnd), nullptr);
}

BRIDGE HWND CreateImageWindow(HWND hWndParent)
{
    int slot = 0;
    while (slot < IMAGE_SLOTS && IsWindow(_hWndImage[slot])) ++slot;
    if (slot == IMAGE_SLOTS) {
        MessageBox(hWndParent, "OXL Image desktop full", "", MB_OK);
        return 0;
    }
    const HINSTANCE instance = GetWindowInstance(hWndParent);
    WNDCLASS wc{};
    if (!GetClassInfo(instance, "ImageChild", &wc)) {
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = BridgeImageProc;
        wc.cbWndExtra = 4;
        wc.hInstance = instance;
        wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
        wc.lpszClassName = "ImageChild";
        if (!RegisterClass(&wc)) return 0;
    }
    // A failed creation stores 0, which leaves the slot free.
    _hWndImage[slot] = CreateWindow("ImageChild", "untitled",
                                    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU |
                                        WS_MINIMIZEBOX,
                                    30, 30, 0, 0, hWndParent, 0, instance, nullptr);
    if (_hWndImage[slot]) {
        // The zoom must be set before the first WM_USER, which computes the size from it.
        SetWindowWord(_hWndImage[slot], IW_ZOOM, 100);
        // The focus message arrives during this call, so hWndSrc is already the new window on
        // return.
        SetFocus(_hWndImage[slot]);
    }
    return _hWndImage[slot];
}

// The result is the value the procedure gave to EndDialog.
BRIDGE int CallDialogBox(HWND hWnd, DLGPROC proc, const char* templateName)
{
    return DialogBox(GetWindowInstance(hWnd), templateName, hWnd, proc);
}
