// dlgmsg.cpp: the dialog keyboard. IsDialogMessage takes a message meant
// for a dialog or one of its controls and gives it the dialog's meaning: Tab
// and Shift+Tab through the tab stops, the arrows within a group (moving the
// check with them among automatic radio buttons), Enter for the default push
// button, Escape for Cancel (id 2), and mnemonics ('&' letters), plain while
// the focus is not in an edit box and with Alt always. Everything else it
// translates and dispatches.
#include "platform/user/user.h"

#include <cctype>

#include "platform/user/usertext.h"

namespace {

BOOL IsAutoRadio(HWND c)
{
    if (ControlKind(c) != CK_RADIO) return FALSE;
    UINT type = GetWindowLong(c, GWL_STYLE) & 0x0F;
    return type == BS_AUTORADIOBUTTON;
}

void Press(HWND dialog, int id)
{
    HWND c = GetDlgItem(dialog, id);
    if (c && !IsWindowEnabled(c)) return;
    if (c && IsPushKind(ControlKind(c)))
        SendMessage(c, UM_CLICK, 0, 0);
    else
        SendMessage(dialog, WM_COMMAND, (WPARAM)id, MAKELPARAM(WORD_FROM_HWND(c), BN_CLICKED));
}

// The control a mnemonic letter belongs to, searched from the one after the
// focus so that repeated letters take turns.
BOOL Mnemonic(HWND dialog, char letter)
{
    letter = (char)std::tolower((unsigned char)letter);
    HWND controls[512];
    int n = DialogControls(dialog, controls, 512);
    if (n == 0) return FALSE;
    HWND focus = GetFocus();
    int at = -1;
    for (int i = 0; i < n; i++)
        if (controls[i] == focus) at = i;
    for (int k = 1; k <= n; k++) {
        int i = (at + k + n) % n;
        HWND c = controls[i];
        if (!HasVisibleStyle(c) || !IsWindowEnabled(c)) continue;
        CONTROLKIND kind = ControlKind(c);
        if (kind == CK_EDIT || kind == CK_LISTBOX || kind == CK_PANEL) continue;
        if (kind == CK_STATIC && (GetWindowLong(c, GWL_STYLE) & SS_NOPREFIX)) continue;
        char text[256];
        GetWindowText(c, text, sizeof text);
        if (MnemonicOf(text) != letter) continue;
        if (kind == CK_STATIC || kind == CK_FRAME || kind == CK_GROUPBOX) {
            // A label's letter moves to the control that follows it.
            for (int j = 1; j < n; j++) {
                HWND next = controls[(i + j) % n];
                CONTROLKIND nk = ControlKind(next);
                if (nk != CK_STATIC && nk != CK_FRAME && nk != CK_GROUPBOX && HasVisibleStyle(next) &&
                    IsWindowEnabled(next)) {
                    DialogSetFocus(next);
                    return TRUE;
                }
            }
            return TRUE;
        }
        if (kind == CK_CHECK || kind == CK_RADIO) SetFocus(c);
        if (IsWindow(c)) SendMessage(c, UM_CLICK, 0, 0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

BOOL IsDialogMessage(HWND dialog, MSG* msg)
{
    if (!msg || !IsWindow(dialog) || !msg->hwnd) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    HWND focus = GetFocus();
    switch (msg->message) {
    case WM_KEYDOWN: {
        LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, (LPARAM)msg);
        if (code & DLGC_WANTALLKEYS) break;
        BOOL shift = GetKeyState(VK_SHIFT) < 0;
        switch (msg->wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) break;
            if (HWND next = GetNextDlgTabItem(dialog, focus && IsChild(dialog, focus) ? focus : 0, shift)) {
                DialogSetFocus(next);
            }
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS) break;
            if (!focus || !IsChild(dialog, focus)) return TRUE;
            BOOL back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(dialog, focus, back);
            if (next && next != focus) {
                SetFocus(next);
                if (IsWindow(next) && IsAutoRadio(next)) SendMessage(next, UM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            int id = IDOK;
            if (focus && IsChild(dialog, focus) && IsPushKind(ControlKind(focus)))
                id = GetDlgCtrlID(focus);
            else if (int def = DialogDefaultId(dialog))
                id = def;
            Press(dialog, id);
            return TRUE;
        }
        case VK_ESCAPE:
            Press(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    case WM_CHAR: {
        LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, (LPARAM)msg);
        unsigned ch = (unsigned)msg->wParam & 0xFF;
        if (ch == '\t' || ch == '\r' || ch == 27) {
            if (!(code & DLGC_WANTALLKEYS)) return TRUE;  // their keys did their work already
            break;
        }
        if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
        if (ch > ' ' && Mnemonic(dialog, (char)ch)) return TRUE;
        break;
    }
    case WM_SYSCHAR:
        if (Mnemonic(dialog, (char)(msg->wParam & 0xFF))) return TRUE;
        break;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}
