// stubs.cpp: stand-ins for the dialogs, controls, menus, message boxes and
// pickers of platform/user/ so the window system links and runs before they
// land. This file belongs to platform/user/: replace its entries as the real
// ones arrive and delete it when none is left.
#include "platform/core/internal.h"

#include <cstdio>
#include <cstring>

// Gives the window system link-time definitions that do little: menu, dialog-creation and picker
// calls report failure or nothing, and the notification hooks return at once. Some entries do real
// work: finding a child control by id and passing text or messages to it, answering message boxes
// from the script, and moving text through the platform clipboard. The clipboard functions share
// one static block that holds the last text handed out. userinit.cpp defines UserInitialize,
// UserShutdown and the clipboard functions too, so linking both files gives duplicate definitions.
void UserInitialize(void) {}
void UserShutdown(void) {}
// Only the handle decides: a null menu takes no room, any other gets one menu row plus one pixel.
int UserMenuBarHeight(HWND, HMENU menu, int) { return menu ? GetSystemMetrics(SM_CYMENU) + 1 : 0; }
void UserDrawMenuBar(HWND, HMENU, HDC hdc, const RECT* bar)
{
    FillRect(hdc, bar, GetSysColorBrush(COLOR_MENU));
}
void UserMenuBarClick(HWND, HMENU, POINT) {}
BOOL UserMenuKey(HWND, HMENU, UINT) { return FALSE; }
void UserTrackSystemMenu(HWND, POINT) {}

// ---- Dialogs
BOOL AddDialogResource(HINSTANCE, LPCSTR, const DLGTEMPLATE*) { return FALSE; }
// -1 marks a box that could not be created; 0 would look like a value passed to EndDialog.
int DialogBox(HINSTANCE, LPCSTR, HWND, DLGPROC) { return -1; }
int DialogBoxParam(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM) { return -1; }
int DialogBoxIndirect(HINSTANCE, const DLGTEMPLATE*, HWND, DLGPROC) { return -1; }
HWND CreateDialog(HINSTANCE, LPCSTR, HWND, DLGPROC) { return 0; }
HWND CreateDialogParam(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM) { return 0; }
HWND CreateDialogIndirect(HINSTANCE, const DLGTEMPLATE*, HWND, DLGPROC) { return 0; }
void EndDialog(HWND, int) {}
LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}
// FALSE leaves the message to the caller's own translate and dispatch; TRUE would make a usual
// message loop drop it.
BOOL IsDialogMessage(HWND, MSG*) { return FALSE; }
void MapDialogRect(HWND, RECT*) {}
HWND GetDlgItem(HWND dialog, int id)
{
    // Looks at direct children only, in sibling order, so the first one wins when two share an id.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetDlgCtrlID(c) == id) return c;
    return 0;
}
HWND GetNextDlgGroupItem(HWND, HWND, BOOL) { return 0; }
HWND GetNextDlgTabItem(HWND, HWND, BOOL) { return 0; }
UINT GetDlgItemInt(HWND, int, BOOL* translated, BOOL)
{
    // The flag tells this 0 apart from a zero that was really typed; callers may pass null for it.
    if (translated) *translated = FALSE;
    return 0;
}
void SetDlgItemInt(HWND, int, UINT, BOOL) {}
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size)
{
    return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}
void SetDlgItemText(HWND dialog, int id, LPCSTR text) { SetWindowText(GetDlgItem(dialog, id), text); }
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}
void CheckDlgButton(HWND, int, UINT) {}
void CheckRadioButton(HWND, int, int, int) {}
UINT IsDlgButtonChecked(HWND, int) { return 0; }
// The procedure is handed back unchanged, so FreeProcInstance has nothing to release.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) { return proc; }
void FreeProcInstance(FARPROC) {}

// ---- Menus
BOOL AddMenuResource(HINSTANCE, LPCSTR, const MENUITEMTEMPLATE*, int) { return FALSE; }
HMENU LoadMenu(HINSTANCE, LPCSTR) { return 0; }
HMENU LoadMenuIndirect(const MENUITEMTEMPLATE*, int) { return 0; }
HMENU CreateMenu(void) { return 0; }
HMENU CreatePopupMenu(void) { return 0; }
BOOL DestroyMenu(HMENU) { return FALSE; }
BOOL AppendMenu(HMENU, UINT, UINT_PTR, LPCSTR) { return FALSE; }
BOOL InsertMenu(HMENU, UINT, UINT, UINT_PTR, LPCSTR) { return FALSE; }
BOOL ModifyMenu(HMENU, UINT, UINT, UINT_PTR, LPCSTR) { return FALSE; }
BOOL DeleteMenu(HMENU, UINT, UINT) { return FALSE; }
BOOL RemoveMenu(HMENU, UINT, UINT) { return FALSE; }
HMENU GetSubMenu(HMENU, int) { return 0; }
HMENU GetSystemMenu(HWND, BOOL) { return 0; }
// A count of -1 signals an error, and a loop running from 0 up to the count does nothing.
int GetMenuItemCount(HMENU) { return -1; }
UINT GetMenuItemID(HMENU, int) { return (UINT)-1; }
int GetMenuString(HMENU, UINT, LPSTR buffer, int size, UINT)
{
    // Terminates the buffer so that a caller ignoring the returned length still reads an empty
    // string.
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
}
UINT EnableMenuItem(HMENU, UINT, UINT) { return (UINT)-1; }
UINT CheckMenuItem(HMENU, UINT, UINT) { return (UINT)-1; }
UINT GetMenuState(HMENU, UINT, UINT) { return (UINT)-1; }
BOOL HiliteMenuItem(HWND, HMENU, UINT, UINT) { return FALSE; }
BOOL TrackPopupMenu(HMENU, UINT, int, int, int, HWND, const RECT*) { return FALSE; }

// ---- Message boxes: the headless protocol only, no window yet.
int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    if (!caption) caption = "Error";
    if (!text) text = "";
    // The box is reported before an answer is taken, and null strings have been replaced by then.
    // A nonzero answer is returned as it is, without a check against the buttons in the type.
    ScriptReportBox(caption, text);
    int answer = ScriptTakeAnswer();
    if (answer) return answer;
    // With no scripted answer the default button decides: MB_YESNO with MB_DEFBUTTON2 gives IDNO,
    // while plain MB_OKCANCEL gives IDOK.
    switch (type & MB_TYPEMASK) {
    case MB_YESNO: case MB_YESNOCANCEL: return (type & MB_DEFMASK) == MB_DEFBUTTON2 ? IDNO : IDYES;
    case MB_OKCANCEL: return (type & MB_DEFMASK) == MB_DEFBUTTON2 ? IDCANCEL : IDOK;
    default: return IDOK;
    }
}

// ---- Common dialogs
BOOL GetOpenFileName(OPENFILENAME*) { return FALSE; }
BOOL GetSaveFileName(OPENFILENAME*) { return FALSE; }
BOOL ChooseColor(CHOOSECOLOR*) { return FALSE; }
// Zero after a picker's FALSE reads as a cancelled dialog, not as an error.
DWORD CommDlgExtendedError(void) { return 0; }

// ---- Clipboard
static HGLOBAL clipboardBlock;
BOOL OpenClipboard(HWND) { return TRUE; }
BOOL CloseClipboard(void) { return TRUE; }
BOOL EmptyClipboard(void) { return PlatformClipboardSetText(""); }
// Takes over the block on success: the text is passed on while locked, then the block is freed, so
// the returned handle only signals success. A refused format or null handle returns 0 and frees
// nothing.
HGLOBAL SetClipboardData(UINT format, HGLOBAL data)
{
    if (format != CF_TEXT || !data) return 0;
    const char* text = (const char*)GlobalLock(data);
    PlatformClipboardSetText(text ? text : "");
    GlobalUnlock(data);
    GlobalFree(data);
    return data;
}
HGLOBAL GetClipboardData(UINT format)
{
    if (format != CF_TEXT) return 0;
    LPCSTR text = PlatformClipboardGetText();
    // The block stays owned here and is freed by the next call, so a caller must copy the text
    // before asking again.
    if (clipboardBlock) GlobalFree(clipboardBlock);
    clipboardBlock = GlobalAlloc(GHND, (DWORD)std::strlen(text) + 1);
    if (char* p = (char*)GlobalLock(clipboardBlock)) std::strcpy(p, text);
    GlobalUnlock(clipboardBlock);
    return clipboardBlock;
}
BOOL IsClipboardFormatAvailable(UINT format)
{
    // Empty text counts as no text, which is how EmptyClipboard leaves nothing on offer.
    return format == CF_TEXT && PlatformClipboardGetText()[0] != 0;
}
