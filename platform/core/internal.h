// internal.h: what the parts of platform/ offer one another beyond win16.h.
// The desktop never includes it. Two sides:
//   - calls the core offers to platform/user/ (dialogs, controls, menus,
//     message boxes) and to the back ends;
//   - calls platform/user/ supplies to the core (the User* entries below).
#pragma once
#include "platform/win16.h"

#include <string>

// ---- Offered by the core to platform/user/

// The system's window classes ("button", "edit", "static", "BorBtn", "BorDlg",
// the standard dialog class ...) are registered by UserInitialize with
// RegisterClass, hInstance 0 and CS_GLOBALCLASS; CreateWindow and
// GetClassInfo find a global class from any instance. Their procedures are
// ordinary window procedures: they paint in WM_PAINT with BeginPaint and the
// GDI calls, send WM_CTLCOLOR / WM_DRAWITEM / WM_COMMAND to their parent, and
// leave everything else to DefWindowProc.

// One pointer per window reserved for the system's own classes (a control's
// state, a dialog's DLGPROC and result). `release` runs after WM_NCDESTROY.
void* GetWindowSystemData(HWND hwnd);
void SetWindowSystemData(HWND hwnd, void* data, void (*release)(void* data));

// A window's class name compared without case ("BorDlg" == "bordlg").
BOOL IsWindowClass(HWND hwnd, LPCSTR className);

// The key a resource (menu, dialog template, cursor, icon, bitmap) is filed
// and found under: "#N" for a number, else the name without regard to case
// ("Render" is "RENDER").
std::string ResourceKey(LPCSTR name);

// The top-level window a window belongs to (itself when top-level; 0 for a
// handle that names no window).
HWND TopLevelOf(HWND hwnd);

// Runs one step of a message loop the way GetMessage does (the headless back
// end feeds the next script line when nothing is pending); FALSE on WM_QUIT,
// which stays posted for the outer loop. Modal loops of dialogs and message
// boxes are written as
//     while (!done && GetMessage(&msg, 0, 0, 0)) { if (!IsDialogMessage(dlg, &msg)) { Translate; Dispatch; } }
//     and, on a FALSE from GetMessage, PostQuitMessage(msg.wParam) before returning.
// nothing more is needed: GetMessage already serves paints, input and script.

// Headless runs.
BOOL PlatformIsHeadless(void);
// Prints "box: CAPTION: TEXT" on standard output (not in quiet runs); the
// message box calls it when it opens.
void ScriptReportBox(LPCSTR caption, LPCSTR text);
// The answer the script queued for the next message box (IDOK, IDCANCEL,
// IDYES, IDNO), or 0 when none is queued; taking it removes it.
int ScriptTakeAnswer(void);

// The clipboard's text as the back end holds it (SDL: the user's desktop
// clipboard; headless: a private store). The returned text stays valid until
// the next call.
BOOL PlatformClipboardSetText(LPCSTR text);
LPCSTR PlatformClipboardGetText(void);

// The dialog font of a template as the text system maps it (point size at
// 96 dots an inch, face mapped as CreateFont maps it); never deleted.
HFONT PlatformDialogFont(int pointSize, LPCSTR faceName);

// Frame geometry of a window, in window coordinates (0, 0 = outer top-left):
// the client rectangle, the caption bar (empty when none) and the menu bar
// (empty when none). The non-client code asks UserMenuBarHeight for the bar.
struct NCLAYOUT {
    RECT window;  // (0, 0, width, height)
    RECT caption;
    RECT menu;
    RECT client;
    int border;  // frame thickness on each side
};
void GetNonClientLayout(HWND hwnd, NCLAYOUT* layout);
// Repaints the frame (caption, boxes, menu bar) of a window now.
void RedrawNonClient(HWND hwnd);

// ---- Supplied by platform/user/ to the core

// Called once by PlatformStart after the core and the GDI are up: registers
// the system classes and the script commands `item`, `setitem`, `command`.
void UserInitialize(void);
// Called by PlatformStop after every window is gone.
void UserShutdown(void);

// Menu bar of a top-level window: height in pixels for a bar `width` pixels
// wide (0 when the menu is 0), and drawing it into `bar` of the window DC.
int UserMenuBarHeight(HWND hwnd, HMENU menu, int width);
void UserDrawMenuBar(HWND hwnd, HMENU menu, HDC windowDC, const RECT* bar);
// A button press on the menu bar (screen point): runs the menu's own loop
// until an item is chosen (WM_COMMAND posted to hwnd) or the menu closes.
void UserMenuBarClick(HWND hwnd, HMENU menu, POINT screen);
// Keyboard access to the menu bar: Alt or F10 alone (character 0) or Alt with
// a mnemonic character. TRUE when the menu took the key.
BOOL UserMenuKey(HWND hwnd, HMENU menu, UINT character);
// The system menu of a window opened at a screen point (a click on the
// system-menu box); the choice arrives as WM_SYSCOMMAND. Opened by the
// keyboard (Alt+Space, Alt+-) its first enabled item is highlighted.
void UserTrackSystemMenu(HWND hwnd, POINT screen, BOOL byKey = FALSE);
// (A window's menu is destroyed with DestroyMenu when the window is.)
