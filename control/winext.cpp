// Window and drawing utilities.
#include "control/winext.h"
#include "control/desktop_state.h"
#include <unistd.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// ---- Dialogs and pickers

int CallDialogBox(HWND hWnd, DLGPROC proc, const char* templateName)
{
    HINSTANCE inst = GetWindowInstance(hWnd);
    // The dialog box is modal, so DialogBox returns only once the dialog has closed. That is why
    // the procedure instance can be freed right after it and no earlier.
    DLGPROC instance = (DLGPROC)MakeProcInstance((FARPROC)proc, inst);
    int result = DialogBox(inst, templateName, hWnd, instance);
    FreeProcInstance((FARPROC)instance);
    return result;
}

// The desktop's formatted stops: a beep, then the text in an exclamation box.
static int BeepBox(const char* caption, const char* format, va_list args)
{
    // Text longer than 79 characters is cut to fit, with the terminator kept.
    char text[80];
    std::vsnprintf(text, sizeof text, format, args);
    MessageBeep(MB_ICONEXCLAMATION);
    return MessageBox(0, text, caption, MB_OK | MB_ICONEXCLAMATION);
}

int MessageStop(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int answer = BeepBox("CRITICAL ERROR", format, args);
    va_end(args);
    return answer;
}

int MessageError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int answer = BeepBox("Error", format, args);
    va_end(args);
    return answer;
}

// The colour passed in is the initial selection through CC_RGBINIT, and it is overwritten only
// when the user confirms. Cancelling leaves it as it was.
BOOL PickColor(HWND hWnd, COLORREF* color)
{
    // Custom colours are not remembered between calls.
    COLORREF custom[16];
    for (COLORREF& c : custom) c = 0x00FFFFFF;
    CHOOSECOLOR cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = hWnd;
    cc.rgbResult = *color;
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT;
    BOOL ok = ChooseColor(&cc);
    if (ok) *color = cc.rgbResult;
    return ok;
}

BOOL PickFile(HWND hWnd, char* buffer, size_t size)
{
    // The dialog moves the current directory as the user navigates.
    std::vector<char> cwd(4096);
    // If the directory cannot be read, nothing is restored after the dialog.
    bool saved = getcwd(cwd.data(), cwd.size()) != nullptr;
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hWnd;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = (DWORD)size;
    ofn.lpstrTitle = "FILES";
    ofn.Flags = OFN_HIDEREADONLY;
    BOOL ok = GetOpenFileName(&ofn);
    if (saved && chdir(cwd.data()) != 0) { /* the directory went away: stay where we are */
    }
    return ok;
}

// ---- Text

BOOL wputs(HDC hDC, const char* text)
{
    // The position comes packed, x in the low word and y in the high word. The int16_t casts keep
    // negative coordinates negative.
    DWORD pos = GetCurrentPosition(hDC);
    return TextOut(hDC, (int16_t)LOWORD(pos), (int16_t)HIWORD(pos), text, (int)strlen(text));
}

void wprintf(HDC hDC, const char* format, ...)
{
    char text[80];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    wputs(hDC, text);
}

DWORD MoveRel(HDC hDC, int dx, int dy)
{
    // The words are sign-extended before the step is added: a low word of 0xFFFE is -2, so a dx of
    // 5 moves to x = 3.
    DWORD pos = GetCurrentPosition(hDC);
    return MoveTo(hDC, (int16_t)LOWORD(pos) + dx, (int16_t)HIWORD(pos) + dy);
}

int16_t ToggleMenuState(HWND hWnd, int16_t command, int16_t* state)
{
    // The hundreds of the command pick the popup: 305 / 100 - 1 = 2, the third one. Commands must
    // therefore be 100 or more and numbered by menu position.
    HMENU sub = GetSubMenu(GetMenu(hWnd), (int)((uint16_t)command / 100) - 1);
    // The menu is changed first and the state then read back from it, so the caller's variable
    // ends as MF_CHECKED or 0, in step with the check mark.
    CheckMenuItem(sub, command, MF_BYCOMMAND | (*state ? MF_UNCHECKED : MF_CHECKED));
    *state = (GetMenuState(sub, command, MF_BYCOMMAND) & MF_CHECKED) ? MF_CHECKED : 0;
    return *state;
}

// ---- Frames and panels

void PaintGray(HWND hDlg)
{
    PAINTSTRUCT ps;
    HDC hDC = BeginPaint(hDlg, &ps);
    RECT rc;
    GetClientRect(hDlg, &rc);
    FillRect(hDC, &rc, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    EndPaint(hDlg, &ps);
}

void PaintNothing(HWND hWnd)
{
    PAINTSTRUCT ps;
    // BeginPaint validates the update region; without this pair Windows would keep sending
    // WM_PAINT.
    BeginPaint(hWnd, &ps);
    EndPaint(hWnd, &ps);
}

INT_PTR StaticColor(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(lParam) != CTLCOLOR_STATIC) return FALSE;
    // The background colour covers the cells behind the text, and the returned brush the rest of
    // the control.
    SetBkColor((HDC)wParam, GetSysColor(COLOR_BTNFACE));
    return (INT_PTR)GetStockObject(LTGRAY_BRUSH);
}

// light and dark are stock brush indices. The dark frame, moved one pixel in at left and top,
// overpaints the light one's right and bottom edges, and the fill then covers the dark left and
// top. In a 20 x 20 panel light stays at 1, dark at 18, and gray fills 2 to 17.
static void Panel(HDC hDC, const RECT* rect, int light, int dark)
{
    RECT r = *rect;
    FrameRect(hDC, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    InflateRect(&r, -1, -1);
    FrameRect(hDC, &r, (HBRUSH)GetStockObject(light));
    r.left += 1;
    r.top += 1;
    FrameRect(hDC, &r, (HBRUSH)GetStockObject(dark));
    r.right -= 1;
    r.bottom -= 1;
    FillRect(hDC, &r, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
}

void SculptPanel(HDC hDC, const RECT* rect) { Panel(hDC, rect, WHITE_BRUSH, GRAY_BRUSH); }
void IndentPanel(HDC hDC, const RECT* rect) { Panel(hDC, rect, GRAY_BRUSH, WHITE_BRUSH); }

// The frames step up and left, so the white one lies two pixels outside the rectangle at left and
// top. The interior is not filled.
void SculptRect(HDC hDC, const RECT* rect)
{
    RECT r = *rect;
    FrameRect(hDC, &r, (HBRUSH)GetStockObject(GRAY_BRUSH));
    OffsetRect(&r, -1, -1);
    FrameRect(hDC, &r, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    OffsetRect(&r, -1, -1);
    FrameRect(hDC, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
}

void SculptRect2(HDC hDC, const RECT* rect)
{
    HPEN pens[4] = {
        CreatePen(PS_SOLID, 1, RGB(255, 255, 255)),
        CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE)),
        CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)),
        CreatePen(PS_SOLID, 1, RGB(255, 255, 255)),
    };
    POINT pt[5] = {{rect->left, rect->bottom},
                   {rect->left, rect->top},
                   {rect->right, rect->top},
                   {rect->right, rect->bottom},
                   {rect->left, rect->bottom}};
    for (HPEN pen : pens) {
        SelectObject(hDC, pen);
        // Polyline leaves out its last point, so the two halves (left and top, then right and
        // bottom) each draw the corner the other omits.
        Polyline(hDC, pt, 3);
        Polyline(hDC, pt + 2, 3);
        // Each pass one pixel up and to the left, as the sculpted outline steps.
        for (POINT& p : pt) {
            p.x -= 1;
            p.y -= 1;
        }
    }
    // A pen must not be deleted while selected, so a stock pen replaces it first. The device
    // context is left with the black pen, not the caller's.
    SelectObject(hDC, GetStockObject(BLACK_PEN));
    for (HPEN pen : pens) DeleteObject(pen);
}

// ---- Bitmaps and palettes

int DrawBitmap(HDC hDC, int x, int y, HBITMAP bitmap)
{
    HDC mem = CreateCompatibleDC(hDC);
    if (!mem) return 0;
    HGDIOBJ old = SelectObject(mem, bitmap);
    BITMAP bm{};
    GetObject(bitmap, sizeof bm, &bm);
    BitBlt(hDC, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    // The bitmap is deselected before the memory context goes; it still belongs to the caller.
    SelectObject(mem, old);
    DeleteDC(mem);
    return 1;
}

HPALETTE CreateCustomPalette(int n, const uint8_t* table)
{
    if (n <= 0 || n > 256) return 0;
    PALETTEENTRY entries[256];
    // Bytes 10, 20, 30 become red 30, green 20, blue 10. The fourth byte is ignored and the
    // entry's flags are set to 0.
    for (int i = 0; i < n; ++i) entries[i] = PALETTEENTRY{table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
    return CreatePaletteOf(entries, n);
}
