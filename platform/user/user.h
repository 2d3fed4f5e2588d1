// user.h: what the dialog manager, the controls, the menus, the message box
// and the pickers of platform/user/ share among themselves. The desktop never
// includes it.
#pragma once
#include "platform/core/internal.h"

#include <string>
#include <vector>

// ---- Class registration (one per file, called by UserInitialize)
void RegisterButtonClasses(void);
void RegisterStaticClasses(void);
void RegisterEditClass(void);
void RegisterListBoxClass(void);
void RegisterDialogClasses(void);
void RegisterMenuClasses(void);
void RegisterUserScriptCommands(void);
void ShutdownMenus(void);
void ShutdownDialogs(void);

// ---- Drawing helpers
// The clean 3-D look shared by every control.
void FillSys(HDC hdc, const RECT* rect, int sysColor);
void FillColor(HDC hdc, const RECT* rect, COLORREF color);
// Light on the top and left, dark on the bottom and right, one pixel wide.
void Bevel(HDC hdc, const RECT* rect, COLORREF light, COLORREF dark);
// Two-pixel sunken well (edit boxes, lists, check boxes).
void SunkenWell(HDC hdc, const RECT* rect);
// Raised face with black outline, as a push button; pressed draws it down.
void ButtonFace(HDC hdc, const RECT* rect, BOOL pressed, BOOL isDefault);
// A dotted rectangle, the focus mark.
void FocusDots(HDC hdc, const RECT* rect);
// Text of a control: in the DC's text colour, or grayed and embossed when
// disabled; '&' underlines the next character (DT_* flags as DrawText).
void ControlText(HDC hdc, LPCSTR text, RECT* rect, UINT format, BOOL enabled);
// The dialog manager's focus: an edit box given it has its whole text selected.
void DialogSetFocus(HWND control);
// The font a control draws with (WM_SETFONT's, else the dialog's).
HFONT ControlFont(HWND hwnd);
void SetControlFont(HWND hwnd, HFONT font);
// The font messages a control answers alike: WM_SETFONT (repainting when
// lParam asks), WM_GETFONT, and WM_NCDESTROY forgetting the font. TRUE when
// answered, with the answer in `*result`; WM_NCDESTROY still goes on to the
// control's own handling.
BOOL ControlFontMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// Forgets every control's font (the handles of the next run start afresh).
void ShutdownControlFonts(void);
// The brush the parent answers to WM_CTLCOLOR (the button face when it
// answers nothing); the DC's colours are set as the answer left them.
HBRUSH ParentControlBrush(HWND hwnd, HDC hdc, int type);
// WM_COMMAND to the parent with the control's id and a notification.
void NotifyParent(HWND hwnd, UINT code);

// ---- Controls
enum CONTROLKIND {
    CK_OTHER,
    CK_PUSH,
    CK_DEFPUSH,
    CK_CHECK,
    CK_RADIO,
    CK_GROUPBOX,
    CK_PANEL,
    CK_BITMAP,
    CK_EDIT,
    CK_STATIC,
    CK_LISTBOX,
    CK_FRAME
};
CONTROLKIND ControlKind(HWND hwnd);
BOOL IsPushKind(CONTROLKIND kind);
// A control's own visibility (its WS_VISIBLE), which is what the dialog
// keyboard goes by: the dialog itself is hidden while it is being built.
inline BOOL HasVisibleStyle(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }
// A push button draws its default look when it is the one Enter presses.
void RefreshDefaultLook(HWND dialog);
BOOL ButtonLooksDefault(HWND button);
// The radio buttons of one group: the run of radio buttons around `radio` in
// the dialog's order, cut where a control carries WS_GROUP.
std::vector<HWND> RadioGroup(HWND radio);
// The internal "click this control" request the script's `item` and the
// dialog manager's mnemonics post or send (a message of our own);
// wParam 1 takes the focus first, as a click of the pointer does.
#define UM_CLICK 0x03F0
// Script `setitem`: the control's text from the pending store, with its
// notification, run from the queue like any other input.
#define UM_SCRIPTTEXT 0x03F1

// ---- Dialogs
BOOL IsDialog(HWND hwnd);
// The dialog a window belongs to (itself when it is a dialog), or 0.
HWND OwningDialog(HWND hwnd);
// Default push button id of a dialog (0 when none), and the dialog's
// controls in template order.
int DialogDefaultId(HWND dialog);
int DialogControls(HWND dialog, HWND* controls, int capacity);
void DialogSetDefaultId(HWND dialog, int id);
// A dialog built from a template with an init value, hidden when `modal`
// (RunModalDialog shows it).
HWND BuildDialogIndirect(HINSTANCE instance, const DLGTEMPLATE* dialog, HWND owner, DLGPROC proc, LPARAM init,
                         BOOL modal);
// Adds a control made by hand (the message box, the pickers) to the
// dialog's order, with the dialog's font unless another is given.
void DialogAddControl(HWND dialog, HWND control, HFONT font);
HFONT DialogFont(HWND dialog);
// A message box window built and laid out but not yet run (tests show it
// for the reference pictures); MessageBox runs it.
HWND CreateMessageBoxWindow(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Runs a created (hidden) dialog modally; used by DialogBox, MessageBox and
// the pickers. Returns the EndDialog value.
int RunModalDialog(HWND dialog, HWND owner, BOOL overEverything);
BOOL TakeScriptText(WPARAM token, std::string* text);
// The top-most visible dialog, the `item` and `setitem` target.
HWND ActiveDialog(void);
// Whether a menu loop is running (the script's clicks then go to it).
BOOL MenuLoopActive(void);
// Screen rectangle of item `index` of the open pull-down `level` (0 the
// first) while a menu loop runs; for tests that click where a person would.
BOOL OpenMenuItemRect(int level, int index, RECT* screen);

// ---- Files in a browser (browserfiles.cpp)
// The browser's own file picker for an Open dialog starting in `directory`:
// -1 when there is none (not in a browser: the desktop's picker serves), 0
// when the user closed it, 1 with the path of the chosen file, which is now
// in the program's file system.
int BrowserPickFile(const char* directory, std::string* path);
// The directory a picker ended in, kept for the next start in a browser.
void BrowserRememberDirectory(const char* directory);
