// Start-up, the desktop window "OXLMain" and its command dispatch.
#include "app/oxl.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "app/commands.h"
#include "app/resources.h"
#include "control/file.h"
#include "control/desktop_state.h"
#include "control/ids.h"
#include "control/image.h"
#include "control/showstatus.h"
#include "control/status.h"
#include "control/winext.h"
#include "kernel/usr.h"
#include "modules/tools.h"

namespace {
const char MAIN_CLASS[] = "OXLMain";
constexpr UINT WM_OPENNEXT = WM_USER + 100;  // the desktop to itself: open the next path
constexpr UINT WM_STARTUP = WM_USER + 101;   // the desktop to itself: the About box, then the files
// Opens (Desk().pendingOpens) wait until the start's About box is answered,
// and one open waits for the one before it: a box an open raises runs a
// message loop of its own, and a second open or the About box run from
// inside it would leave two modal boxes each disabling the other's windows.

void Beeped(const char* text)
{
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(0, text, "Error", MB_OK | MB_ICONEXCLAMATION);
}

// Menu positions the source selection enables: File's Save and Save As,
// the bar's Edit, View, Image and Tools.
void RefreshMenus(HWND hWnd, WPARAM source)
{
    struct Status settings;  // "struct": the status window's procedure is also named Status
    LoadSettings(Desk().readSettings, settings);
    ShowStatus(settings);
    UINT state = IsWindow((HWND)source) ? MF_ENABLED : MF_GRAYED;
    HMENU bar = GetMenu(hWnd);
    HMENU file = GetSubMenu(bar, 0);
    EnableMenuItem(file, 2, MF_BYPOSITION | state);
    EnableMenuItem(file, 3, MF_BYPOSITION | state);
    for (int i = 1; i <= 4; ++i) EnableMenuItem(bar, i, MF_BYPOSITION | state);
    DrawMenuBar(hWnd);
}

void Command(HWND hWnd, int16_t id)
{
    if (id >= IDM_FILE_FIRST && id <= IDM_FILE_LAST) {
        RunCommand(hWnd, id, 0);
    } else if (id >= IDM_IMAGE_FIRST && id <= IDM_IMAGE_LAST) {
        HWND& source = Desk().hWndSrc;
        if (!IsWindow(source)) return;
        HIMAGE image = (HIMAGE)GetWindowWord(source, IW_IMAGE);
        SetCursor(LoadCursor(0, IDC_WAIT));
        RunCommand(hWnd, id, image);
        SetCursor(LoadCursor(0, IDC_ARROW));
        if (IsWindow(source)) InvalidateRect(source, nullptr, FALSE);
    } else if (id >= IDM_DESKTOP_FIRST && id <= IDM_DESKTOP_LAST) {
        RunCommand(hWnd, id, 0);
    } else if (id >= IDM_TOOLBUTTON0) {
        RunCommand(hWnd, id, 0);
    }
}

bool PaletteChanged()
{
    PALETTEENTRY now[IMAGE_COLORS] = {};
    if (!Desk().hPalMain) return false;
    GetPaletteEntries(Desk().hPalMain, 0, IMAGE_COLORS, now);
    PALETTEENTRY* last = Desk().lastRealized;
    if (std::memcmp(now, last, sizeof now) == 0) return false;
    std::memcpy(last, now, sizeof now);
    return true;
}

// The module buttons: one caption for each tool row with a button, in the
// table's order, then a button for each caption.
void CreateModuleButtons(HWND hWnd)
{
    DESKTOP& desk = Desk();
    for (auto& n : desk.name) n[0] = 0;
    int captions = 0;
    for (size_t t = 0; t < ToolCount && captions < MODULE_BUTTONS; ++t)
        if (Tools[t].button) std::snprintf(desk.name[captions++], MODULE_NAME_LEN, "%s", Tools[t].button);
    for (int i = 0; i < MODULE_BUTTONS_MADE && desk.name[i][0]; ++i)
        desk.hWndTool[i] = CreateWindow("button", desk.name[i], WS_CHILD | WS_VISIBLE, 74 * i, 0, 75, 25, hWnd,
                                        (HMENU)(intptr_t)(IDM_TOOLBUTTON0 + i), desk.hInst, nullptr);
}

void Create(HWND hWnd)
{
    CreateModuleButtons(hWnd);
    Desk().undo = 0;
    Status(hWnd);
    Desk().hPalMain = CreatePaletteOf(nullptr, IMAGE_COLORS);
    std::memset(Desk().lastRealized, 0, sizeof Desk().lastRealized);
    FillColors();
    DragAcceptFiles(hWnd, TRUE);
    Desk().opensReady = false;
    Desk().opening = false;
    PostMessage(hWnd, WM_USER, 0, 0);
    PostMessage(hWnd, WM_STARTUP, 0, 0);
}

// The About box every start shows; files named at start open once it is
// answered, one after another.
void Startup(HWND hWnd)
{
    SendMessage(hWnd, WM_COMMAND, IDM_ABOUT, 0);
    if (!IsWindow(hWnd)) return;
    Desk().opensReady = true;
    if (!Desk().pendingOpens.empty()) PostMessage(hWnd, WM_OPENNEXT, 0, 0);
}

void OpenNext(HWND hWnd)
{
    DESKTOP& desk = Desk();
    if (!desk.opensReady || desk.opening || desk.pendingOpens.empty()) return;
    desk.openPath = desk.pendingOpens.front();
    desk.pendingOpens.erase(desk.pendingOpens.begin());
    desk.opening = true;
    desk.openAnswer = desk.openPath.c_str();
    FileOpen(hWnd);
    desk.openAnswer = nullptr;
    desk.opening = false;
    if (IsWindow(hWnd) && !desk.pendingOpens.empty()) PostMessage(hWnd, WM_OPENNEXT, 0, 0);
}

void DropFiles(HDROP drop)
{
    UINT n = DragQueryFile(drop, 0xFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
        std::vector<char> path(DragQueryFile(drop, i, nullptr, 0) + 1);
        DragQueryFile(drop, i, path.data(), (UINT)path.size());
        QueueOpen(path.data());
    }
    DragFinish(drop);
}
}  // namespace

void QueueOpen(const char* path)
{
    Desk().pendingOpens.push_back(path);
    if (IsWindow(Desk().hWndMain)) PostMessage(Desk().hWndMain, WM_OPENNEXT, 0, 0);
}

BOOL ToolDlgMessage(MSG* msg)
{
    for (size_t t = 0; t < ToolCount; ++t) {
        if (!Tools[t].takesKeys) continue;
        HWND d = ToolWindow(Tools[t].id);
        if (IsWindow(d) && IsDialogMessage(d, msg)) return TRUE;
    }
    return FALSE;
}

bool DesktopOwns(HWND w)
{
    for (; w; w = GetParent(w)) {
        if (w == Desk().hWndMain) return true;
        for (size_t t = 0; t < ToolCount; ++t)
            if (Tools[t].takesKeys && w == ToolWindow(Tools[t].id)) return true;
    }
    return false;
}

// Ctrl+F6 and Ctrl+Tab give the next image window the focus (and with it the
// source), the one left going below the others; with Shift the bottom one comes
// back up.
static void CycleImages(bool back)
{
    std::vector<HWND> order;
    for (HWND w = GetWindow(Desk().hWndMain, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        for (HWND im : Desk().hWndImage)
            if (im == w && IsWindowVisible(w)) order.push_back(w);
    if (order.empty()) return;
    size_t at = 0;
    for (size_t i = 0; i < order.size(); i++)
        if (order[i] == Desk().hWndSrc) at = i;
    HWND next = order[back ? (at + order.size() - 1) % order.size() : (at + 1) % order.size()];
    if (order.size() > 1 && !back)
        SetWindowPos(order[at], order.back(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    BringWindowToTop(next);
    SetFocus(next);
}

BOOL DesktopShortcut(const MSG* msg)
{
    HWND focus = GetFocus();
    if (!IsWindow(Desk().hWndMain) || !focus || !DesktopOwns(focus)) return FALSE;
    // An edit box keeps the characters it types: a coefficient can be negative.
    bool edit = (SendMessage(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    int16_t command = 0;
    if (msg->message == WM_KEYDOWN) {
        if (ctrl && (msg->wParam == VK_F6 || msg->wParam == VK_TAB)) {
            CycleImages(GetKeyState(VK_SHIFT) < 0);
            return TRUE;
        }
        // Ctrl+D: the source becomes the destination, as a right
        // double-click on it makes it, for Frame to Frame from the keyboard.
        if (ctrl && msg->wParam == 'D') {
            MakeDestination(Desk().hWndSrc);
            return TRUE;
        }
        // Keypad keys are taken before translation, so no character follows them.
        if (msg->wParam == VK_ADD && !edit)
            command = IDM_ZOOMIN;
        else if (msg->wParam == VK_SUBTRACT && !edit)
            command = IDM_ZOOMOUT;
        else if (msg->wParam == 'Z' && ctrl)
            command = IDM_UNDO;
    } else if (msg->message == WM_CHAR && !edit) {
        if (msg->wParam == '+')
            command = IDM_ZOOMIN;
        else if (msg->wParam == '-')
            command = IDM_ZOOMOUT;
    }
    if (!command) return FALSE;
    SendMessage(Desk().hWndMain, WM_COMMAND, (WPARAM)command, 0);
    return TRUE;
}

HWND CreateDesktop(HINSTANCE instance, HINSTANCE previous, int show)
{
    // Started without RunDesktop (tests, benchmarks): a record for the rest
    // of the process, as the globals it replaces were.
    static DESKTOP standing;
    if (!HaveDesk()) SetDesk(&standing);
    Desk().hInst = instance;
    RegisterResources();
    if (!previous) {
        WNDCLASS wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = WP_MAIN;
        wc.hInstance = instance;
        wc.hIcon = LoadIcon(instance, "OXL");
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
        wc.lpszMenuName = "OXL";
        wc.lpszClassName = MAIN_CLASS;
        if (!RegisterClass(&wc)) {
            char text[80];
            std::snprintf(text, sizeof text, "Unable to register <%s> class", MAIN_CLASS);
            Beeped(text);
            return 0;
        }
    }
    DESKTOPPLACE p = DesktopPlacement((int16_t)GetSystemMetrics(SM_CXSCREEN), (int16_t)GetSystemMetrics(SM_CYSCREEN));
    int x = p.x, y = p.y, w = p.width, h = p.height;
    if (p.useDefault) x = y = w = h = CW_USEDEFAULT;
    HWND hWnd = CreateWindow(MAIN_CLASS, "Image Ordwell", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, w, h, 0, 0,
                             instance, nullptr);
    if (!hWnd) {
        char text[80];
        std::snprintf(text, sizeof text, "Unable to create <%s> desktop window", "OXL");
        Beeped(text);
        return 0;
    }
    ShowWindow(hWnd, show);
    UpdateWindow(hWnd);
    return hWnd;
}

int WINMAIN(HINSTANCE instance, HINSTANCE previous, const char*, int show)
{
    if (!CreateDesktop(instance, previous, show)) return 0;
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        // The shortcuts the menus print, before a tool dialog takes its keys.
        if (DesktopShortcut(&msg)) continue;
        if (ToolDlgMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (int)msg.wParam;
}

LRESULT CALLBACK WP_MAIN(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        Desk().hWndMain = hWnd;
        Create(hWnd);
        return 0;
    case WM_DESTROY:
        ReleaseUndoImage();
        DeleteObject(Desk().hPalMain);
        Desk().hPalMain = 0;
        Desk().hWndMain = 0;
        PostQuitMessage(0);
        return 0;
    case WM_MOVE:
    case WM_SIZE:
        if (IsWindow(Desk().hWndStatus)) PostMessage(Desk().hWndStatus, msg, (WPARAM)hWnd, lParam);
        return 0;
    case WM_PAINT:
        PaintNothing(hWnd);
        return 0;
    case WM_CLOSE:
        if (MessageBox(hWnd, "Exit Image Ordwell?", "EXIT", MB_YESNO | MB_ICONQUESTION) == IDYES && OfferToSaveAll())
            DestroyWindow(hWnd);
        return 0;
    case WM_PALETTECHANGED:
        // Our window system tells of every realisation, not only of a change
        // of the system palette, so an unchanged hPalMain is no news (else
        // every repaint here would set off the next one).
        if (!PaletteChanged()) return 0;
        if (IsWindow(Desk().hWndStatus)) PostMessage(Desk().hWndStatus, WM_PALETTECHANGED, (WPARAM)hWnd, 0);
        for (HWND w : Desk().hWndImage)
            if (IsWindow(w) && w != (HWND)wParam) InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_USER:
        RefreshMenus(hWnd, wParam);
        return 0;
    case WM_STARTUP:
        Startup(hWnd);
        return 0;
    case WM_OPENNEXT:
        OpenNext(hWnd);
        return 0;
    case WM_DROPFILES:
        DropFiles((HDROP)wParam);
        return 0;
    case WM_COMMAND:
        Command(hWnd, (int16_t)LOWORD(wParam));
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}
