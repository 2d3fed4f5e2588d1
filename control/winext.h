// Window and drawing utilities of the desktop: running a modal dialog by
// template name, picking a colour or a file, formatted text at a device
// context's current position, and the sculpted frames and panels.
#pragma once
#include <cstddef>

#include "platform/win16.h"

int CallDialogBox(HWND hWnd, DLGPROC proc, const char* templateName);
int MessageStop(const char* format, ...);
// The same with caption "Error": a window class that would not register.
int MessageError(const char* format, ...);
BOOL PickColor(HWND hWnd, COLORREF* color);
// buffer: a path of at most `size` bytes, empty or a valid start name.
BOOL PickFile(HWND hWnd, char* buffer, size_t size);
BOOL wputs(HDC hDC, const char* text);
void wprintf(HDC hDC, const char* format, ...);
DWORD MoveRel(HDC hDC, int dx, int dy);
int16_t ToggleMenuState(HWND hWnd, int16_t command, int16_t* state);
void SculptRect(HDC hDC, const RECT* rect);
void SculptRect2(HDC hDC, const RECT* rect);
void SculptPanel(HDC hDC, const RECT* rect);
// The light gray dialogs: WM_PAINT fills the client area, WM_CTLCOLOR puts
// statics on the button face (anything else: FALSE, the system's colours).
void PaintGray(HWND hDlg);
INT_PTR StaticColor(WPARAM wParam, LPARAM lParam);
// A WM_PAINT that draws nothing: the update region is taken as painted, so
// what is on screen stays until something erases it.
void PaintNothing(HWND hWnd);
void IndentPanel(HDC hDC, const RECT* rect);
int DrawBitmap(HDC hDC, int x, int y, HBITMAP bitmap);
// table: n entries of blue, green, red, reserved.
HPALETTE CreateCustomPalette(int n, const uint8_t* table);

// A dialog template in the font of the desktop's own dialogs (8 point
// MS Sans Serif); the second form counts the items from the array.
constexpr DLGTEMPLATE DialogTemplate(DWORD style, int x, int y, int cx, int cy, LPCSTR menu, LPCSTR className,
                                     LPCSTR caption, const DLGITEMTEMPLATE* items, int itemCount)
{
    return {style, x, y, cx, cy, menu, className, caption, 8, "MS Sans Serif", items, itemCount};
}
template <std::size_t N>
constexpr DLGTEMPLATE DialogTemplate(DWORD style, int x, int y, int cx, int cy, LPCSTR menu, LPCSTR className,
                                     LPCSTR caption, const DLGITEMTEMPLATE (&items)[N])
{
    return DialogTemplate(style, x, y, cx, cy, menu, className, caption, items, (int)N);
}
