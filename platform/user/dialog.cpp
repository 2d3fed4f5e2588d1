// dialog.cpp: the dialog manager. Templates registered by name, dialogs
// built from them in dialog units of the dialog font, the modal run
// (DialogBox: owner disabled, nested loop, EndDialog's value) and the
// modeless one (CreateDialog), DefDlgProc with WM_INITDIALOG's focus rule,
// and the Dlg* calls. The custom library's "BorDlg" and the standard dialog
// class are one mechanism here.
//
// Sections:
//   Registration and lookup
//   Running dialogs
//   Dialog items
#include "platform/user/user.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/user/usertext.h"

namespace {

// One record per dialog, attached to its window as system data and deleted through Release. Code
// that sends messages or calls the dialog procedure must fetch it again through Dialog()
// afterwards, since the window and the record may be gone.
struct DIALOG {
    DLGPROC proc = nullptr;
    LPARAM init = 0;
    int result = 0;
    BOOL ended = FALSE;
    BOOL modal = FALSE;
    HFONT font = 0;
    // Pixels for 4 horizontal and 8 vertical dialog units; these values stay only if the font
    // reports no usable size.
    int baseX = 6, baseY = 13;
    int defId = 0;
    // The control that gets the focus back when the dialog does. It may have been destroyed
    // meanwhile, so test it before use.
    HWND focusSave = 0;
    // In template order, with controls added later at the end; this order drives the Tab key.
    // Destroyed controls are not taken out, so readers test each handle with IsWindow.
    std::vector<HWND> controls;
};

struct RESOURCE {
    HINSTANCE instance;
    // Only the pointer is kept: the template must stay alive as long as its name can be looked up.
    const DLGTEMPLATE* dialog;
};

std::map<std::string, RESOURCE>& Templates()
{
    static std::map<std::string, RESOURCE> templates;
    return templates;
}

std::vector<HWND>& LiveDialogs()
{
    // In order of creation, which lets ActiveDialog prefer the newest by walking from the back.
    static std::vector<HWND> dialogs;
    return dialogs;
}

// Null for a window that is no dialog, and also for a dialog window that has no record attached.
DIALOG* Dialog(HWND hwnd)
{
    if (!IsWindow(hwnd) || !IsDialog(hwnd)) return nullptr;
    return static_cast<DIALOG*>(GetWindowSystemData(hwnd));
}

void Release(void* p) { delete static_cast<DIALOG*>(p); }

// MulDiv's rounding, for negative positions too (controls may lie left of
// the client area on purpose).
int Scale(int v, int base, int div)
{
    // The product is formed in 64 bits so it cannot overflow, and rounding is symmetric about
    // zero. With base 6 and div 4, 5 gives 32 / 4 = 8 and -5 gives -8; adding the half to -30
    // directly would give -7.
    long long p = (long long)v * base;
    return (int)(p >= 0 ? (p + div / 2) / div : -((-p + div / 2) / div));
}

// Tells whether the Tab key may stop at a control. For radio buttons the WS_TABSTOP bit is
// ignored: the group decides, so at most one of its buttons answers TRUE.
BOOL IsTabCandidate(HWND c)
{
    if (!HasVisibleStyle(c) || !IsWindowEnabled(c)) return FALSE;
    if (ControlKind(c) == CK_RADIO) {
        // One stop per radio group: its checked button, else its first.
        std::vector<HWND> group = RadioGroup(c);
        for (HWND g : group)
            if (SendMessage(g, BM_GETCHECK, 0, 0) && IsWindowEnabled(g) && HasVisibleStyle(g)) return g == c;
        for (HWND g : group)
            if (IsWindowEnabled(g) && HasVisibleStyle(g)) return g == c;
        return FALSE;
    }
    return (GetWindowLong(c, GWL_STYLE) & WS_TABSTOP) != 0;
}

// Returns a copy, so callers can send messages while walking it. The recorded order is preferred
// to the sibling order because BuildDialog pushes frames and group boxes to the bottom, which
// would upset the tab order.
std::vector<HWND> ControlsOf(HWND dialog)
{
    std::vector<HWND> list;
    if (DIALOG* d = Dialog(dialog)) {
        for (HWND c : d->controls)
            if (IsWindow(c)) list.push_back(c);
        return list;
    }
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) list.push_back(c);
    return list;
}

HWND FirstTabItem(HWND dialog) { return GetNextDlgTabItem(dialog, 0, FALSE); }

// Window styles a template's control gets beyond its own, as the resource
// compiler gives its control statements.
DWORD ControlStyle(const DLGITEMTEMPLATE& item, BOOL firstOfRadioRun)
{
    DWORD style = item.style | WS_CHILD | WS_VISIBLE;
    std::string cls = ResourceKey(item.className ? item.className : "static");
    // The low four bits hold the button type. Below, style bits are only added; those the template
    // sets itself are kept.
    UINT type = item.style & 0x0F;
    if (cls == "edit")
        style |= WS_TABSTOP | WS_BORDER;
    else if (cls == "listbox")
        style |= WS_TABSTOP;
    else if (cls == "borcheck")
        style |= WS_TABSTOP;
    else if (cls == "borradio")
        style |= firstOfRadioRun ? (WS_TABSTOP | WS_GROUP) : 0;
    else if (cls == "borbtn")
        style |= (item.style & BBS_OWNERDRAW) ? 0 : WS_TABSTOP;
    else if (cls == "button") {
        // Only the first radio button of a run gets the tab stop and opens a group; the ones after
        // it join that group. Group boxes and owner-drawn buttons get no tab stop of their own
        // here.
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
            style |= firstOfRadioRun ? (WS_TABSTOP | WS_GROUP) : 0;
        else if (type != BS_GROUPBOX && type != BS_OWNERDRAW)
            style |= WS_TABSTOP;
    }
    return style;
}

BOOL IsRadioItem(const DLGITEMTEMPLATE& item)
{
    // An item without a class counts as static, the same default ControlStyle and BuildDialog use.
    std::string cls = ResourceKey(item.className ? item.className : "static");
    UINT type = item.style & 0x0F;
    return cls == "borradio" || (cls == "button" && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON));
}

// Creates the window hidden, then its controls, then calls the procedure with WM_INITDIALOG.
// Returns 0 if the window could not be created or the procedure destroyed it. A modal dialog comes
// back still hidden, for RunModalDialog to show.
HWND BuildDialog(HINSTANCE instance, const DLGTEMPLATE* t, HWND owner, DLGPROC proc, LPARAM init, BOOL modal,
                 LPCSTR name)
{
    HFONT font = t->pointSize > 0 ? PlatformDialogFont(t->pointSize, t->faceName) : (HFONT)GetStockObject(SYSTEM_FONT);
    // Dialog units follow the font's average character width and height, so it is measured on the
    // screen DC, with the old font put back before the release.
    HDC screen = GetDC(0);
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRIC tm;
    GetTextMetrics(screen, &tm);
    SelectObject(screen, old);
    ReleaseDC(0, screen);

    DIALOG* d = new DIALOG;
    d->proc = proc;
    d->init = init;
    d->modal = modal;
    d->font = font;
    d->baseX = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 6;
    d->baseY = tm.tmHeight > 0 ? tm.tmHeight : 13;

    DWORD style = t->style;
    if (!(style & WS_CHILD)) style |= WS_POPUP;
    // The wish to be visible is remembered and the bit removed, so the window does not appear
    // before its controls exist and WM_INITDIALOG has run.
    BOOL visible = (style & WS_VISIBLE) != 0;
    style &= ~WS_VISIBLE;
    HMENU menu = t->menu ? LoadMenu(instance, t->menu) : 0;
    // The template gives the client size, which is then enlarged by frame, caption and menu. With
    // base units 6 and 13, 100 by 50 dialog units make a client of 150 by 81 pixels.
    RECT rc = {0, 0, Scale(t->cx, d->baseX, 4), Scale(t->cy, d->baseY, 8)};
    AdjustWindowRectEx(&rc, style, menu != 0, (style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    POINT at = {Scale(t->x, d->baseX, 4), Scale(t->y, d->baseY, 8)};
    if (!(style & WS_CHILD)) {
        // Placed from the owner's client area, moved back onto the screen.
        if (owner && !(style & DS_ABSALIGN)) ClientToScreen(owner, &at);
        // Right and bottom are corrected first, left and top last. A 700-pixel dialog on a
        // 640-pixel screen moves to -60 and then to 0, so its top left corner stays in view.
        int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        if (at.x + w > sw) at.x = sw - w;
        if (at.y + h > sh) at.y = sh - h;
        if (at.x < 0) at.x = 0;
        if (at.y < 0) at.y = 0;
    }
    // The standard dialog class answers to its number and to its name.
    LPCSTR cls = !t->className || t->className == WC_DIALOG ? "#32770" : t->className;
    HWND dlg = CreateWindowEx((style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0, cls, t->caption ? t->caption : "",
                              style, at.x, at.y, w, h, owner, menu, instance, d);
    if (!dlg) {
        delete d;
        if (menu) DestroyMenu(menu);
        std::fprintf(stderr, "ordwell: dialog %s: cannot create its window\n", name ? name : "(template)");
        return 0;
    }
    if (GetWindowSystemData(dlg) != d) {
        // A dialog class registered by the program itself: attach the record now.
        SetWindowSystemData(dlg, d, Release);
    }
    // For a class the program registered itself, IsDialog answers through this list alone, so
    // Dialog() finds the record only from here on.
    LiveDialogs().push_back(dlg);

    // A run of radio buttons ends at any other item. In radio, radio, edit, radio the first and
    // the last each open a group.
    BOOL prevRadio = FALSE;
    for (int i = 0; i < t->itemCount; i++) {
        const DLGITEMTEMPLATE& item = t->items[i];
        BOOL radio = IsRadioItem(item);
        DWORD cstyle = ControlStyle(item, radio && !prevRadio);
        prevRadio = radio;
        RECT r = {Scale(item.x, d->baseX, 4), Scale(item.y, d->baseY, 8), 0, 0};
        // The size is scaled on its own and added to the scaled position, so controls of equal
        // template size come out equal in pixels wherever they stand.
        r.right = r.left + Scale(item.cx, d->baseX, 4);
        r.bottom = r.top + Scale(item.cy, d->baseY, 8);
        LPCSTR ccls = item.className ? item.className : "static";
        // For a child window the menu argument carries the control's id, cut to 16 bits.
        HWND c = CreateWindow(ccls, item.text ? item.text : "", cstyle, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, dlg, (HMENU)(UINT_PTR)(WORD)item.id, instance, 0);
        // An unknown control class costs only that control; the dialog still opens without it.
        if (!c) {
            std::fprintf(stderr, "ordwell: dialog %s: no control class \"%s\"\n", name ? name : "(template)", ccls);
            continue;
        }
        SendMessage(c, WM_SETFONT, (WPARAM)font, 0);
        d->controls.push_back(c);
        CONTROLKIND kind = ControlKind(c);
        // Frames and group boxes go behind their siblings so that they do not cover the controls
        // inside them.
        if (kind == CK_FRAME || kind == CK_GROUPBOX)
            SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // The first default push button in template order wins.
        if (kind == CK_DEFPUSH && !d->defId) d->defId = item.id;
    }

    HWND first = FirstTabItem(dlg);
    // A nonzero answer asks for the focus to go to the control passed as wParam; FALSE means the
    // procedure has placed it itself. Without a procedure the answer counts as TRUE.
    INT_PTR r = d->proc ? d->proc(dlg, WM_INITDIALOG, (WPARAM)first, init) : TRUE;
    // The procedure may have destroyed the dialog, and the record with it; hence the test and the
    // new lookup.
    if (!IsWindow(dlg)) return 0;
    d = Dialog(dlg);
    if (r && first && IsWindow(first) && !d->ended) DialogSetFocus(first);
    HWND focus = GetFocus();
    // Remembered wherever the focus ended up, so a dialog shown later starts there.
    if (focus && IsChild(dlg, focus)) d->focusSave = focus;
    if (!modal && visible && !d->ended) ShowWindow(dlg, SW_SHOW);
    return dlg;
}

HWND CreateFromName(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM init, BOOL modal)
{
    auto it = Templates().find(ResourceKey(name));
    if (it == Templates().end()) {
        std::fprintf(stderr, "ordwell: no dialog resource \"%s\"\n",
                     IS_INTRESOURCE(name) ? ResourceKey(name).c_str() : name);
        return 0;
    }
    return BuildDialog(instance, it->second.dialog, owner, proc, init, modal, IS_INTRESOURCE(name) ? nullptr : name);
}

LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The record is attached at the window's first message, so later creation messages already
    // find it. Release deletes it as a DIALOG, so windows of these classes must be created with
    // such a record, or null, as their parameter.
    if (message == WM_NCCREATE && !GetWindowSystemData(hwnd)) {
        CREATESTRUCT* cs = (CREATESTRUCT*)lParam;
        if (cs && cs->lpCreateParams) SetWindowSystemData(hwnd, cs->lpCreateParams, Release);
    }
    return DefDlgProc(hwnd, message, wParam, lParam);
}

}  // namespace

// Every focus the dialog manager gives selects an edit box's whole text, so
// what is typed next replaces it.
void DialogSetFocus(HWND control)
{
    if (!control) return;
    SetFocus(control);
    // The focus change can run handlers that destroy the control, hence the second test. Only a
    // control reporting DLGC_HASSETSEL is sent the selection, from 0 to 0xFFFF.
    if (IsWindow(control) && (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
        SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
}

// ---- Registration and lookup

void RegisterDialogClasses(void)
{
    LPCSTR names[] = {BORDLGCLASS, "#32770"};
    for (LPCSTR name : names) {
        WNDCLASS wc = {};
        wc.style = CS_GLOBALCLASS | CS_SAVEBITS | CS_DBLCLKS;
        wc.lpfnWndProc = DialogClassProc;
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        // A class background may be a system colour's index plus one; the added one keeps colour 0
        // apart from "no brush".
        wc.hbrBackground = (HBRUSH)(UINT_PTR)(COLOR_BTNFACE + 1);
        wc.lpszClassName = name;
        RegisterClass(&wc);
    }
}

// Only forgets the handles; it destroys no window.
void ShutdownDialogs(void) { LiveDialogs().clear(); }

BOOL IsDialog(HWND hwnd)
{
    // The list covers dialogs whose class the program registered itself.
    return IsWindow(hwnd) && (IsWindowClass(hwnd, BORDLGCLASS) || IsWindowClass(hwnd, "#32770") ||
                              std::find(LiveDialogs().begin(), LiveDialogs().end(), hwnd) != LiveDialogs().end());
}

HWND OwningDialog(HWND hwnd)
{
    // Climbs only while the window is a child, so the search ends at the top-level window and
    // never crosses to its owner. The window itself counts too.
    for (HWND h = hwnd; h; h = (GetWindowLong(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : 0)
        if (IsDialog(h)) return h;
    return 0;
}

// Prefers the active window, then the dialog around the focus, then the newest dialog that is both
// visible and enabled. Dead handles are cleared from the list before that last search.
HWND ActiveDialog(void)
{
    HWND active = GetActiveWindow();
    if (IsDialog(active) && IsWindowVisible(active)) return active;
    if (HWND d = OwningDialog(GetFocus())) return d;
    auto& live = LiveDialogs();
    live.erase(std::remove_if(live.begin(), live.end(), [](HWND h) { return !IsWindow(h); }), live.end());
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        if (IsWindowVisible(*it) && IsWindowEnabled(*it)) return *it;
    return 0;
}

int DialogDefaultId(HWND dialog)
{
    DIALOG* d = Dialog(dialog);
    return d ? d->defId : 0;
}

void DialogSetDefaultId(HWND dialog, int id)
{
    if (DIALOG* d = Dialog(dialog)) {
        d->defId = id;
        RefreshDefaultLook(dialog);
    }
}

// For controls created outside the template. The control comes last in the tab order, and with no
// font given it takes the dialog's.
void DialogAddControl(HWND dialog, HWND control, HFONT font)
{
    DIALOG* d = Dialog(dialog);
    if (!d || !control) return;
    SendMessage(control, WM_SETFONT, (WPARAM)(font ? font : d->font), 0);
    d->controls.push_back(control);
}

HFONT DialogFont(HWND dialog)
{
    DIALOG* d = Dialog(dialog);
    return d ? d->font : (HFONT)GetStockObject(SYSTEM_FONT);
}

// Returns how many handles were written, which stops at capacity, not how many controls the dialog
// has.
int DialogControls(HWND dialog, HWND* controls, int capacity)
{
    DIALOG* d = Dialog(dialog);
    if (!d) return 0;
    int n = 0;
    for (HWND c : d->controls)
        if (IsWindow(c) && n < capacity) controls[n++] = c;
    return n;
}

BOOL AddDialogResource(HINSTANCE instance, LPCSTR name, const DLGTEMPLATE* dialog)
{
    if (!name || !dialog) return FALSE;
    // Registering a name again replaces the earlier template.
    Templates()[ResourceKey(name)] = RESOURCE{instance, dialog};
    return TRUE;
}

// ---- Running dialogs

int RunModalDialog(HWND dlg, HWND owner, BOOL overEverything)
{
    DIALOG* d = Dialog(dlg);
    if (!d) return -1;
    // EndDialog was already called, for instance during WM_INITDIALOG: the dialog never shows. The
    // result is copied first because destroying the window frees the record.
    if (d->ended) {
        int result = d->result;
        DestroyWindow(dlg);
        return result;
    }
    // Also covers a dialog built as modeless but run here; otherwise EndDialog would hide it.
    d->modal = TRUE;
    // Holds only windows that are enabled now. Those an outer modal dialog has disabled stay off
    // the list, so the end of this one does not wake them.
    std::vector<HWND> disabled;
    HWND top = TopLevelOf(owner);
    // Every other top-level window waits, not only the owner: a tool window
    // left working under a picker could free what the picker's caller holds.
    for (HWND w = GetTopWindow(0); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w != dlg && IsWindowEnabled(w) && IsWindowVisible(w) && !(GetWindowLong(w, GWL_STYLE) & WS_CHILD))
            disabled.push_back(w);
    // The owner may be invisible and so missed by the loop above; the search keeps it from being
    // listed twice.
    if (top && IsWindowEnabled(top) && std::find(disabled.begin(), disabled.end(), top) == disabled.end())
        disabled.push_back(top);
    for (HWND w : disabled) EnableWindow(w, FALSE);
    ShowWindow(dlg, SW_SHOW);
    // Showing the window can run the program's handlers, so window and record are looked up again.
    if (IsWindow(dlg)) {
        d = Dialog(dlg);
        HWND focus = GetFocus();
        if (!focus || !IsChild(dlg, focus)) {
            HWND want = d->focusSave && IsWindow(d->focusSave) ? d->focusSave : FirstTabItem(dlg);
            if (want) DialogSetFocus(want);
        }
        UpdateWindow(dlg);
    }
    MSG msg;
    BOOL quit = FALSE;
    // Any dispatched message may destroy the dialog, so the record is fetched anew each round
    // before ended is read.
    while (IsWindow(dlg) && (d = Dialog(dlg)) && !d->ended) {
        // GetMessage answers 0 for WM_QUIT. The flag makes the end of this function post it again
        // with the same exit code, so that the outer loop stops as well.
        if (!GetMessage(&msg, 0, 0, 0)) {
            quit = TRUE;
            break;
        }
        if (!IsDialogMessage(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // Read before the window is destroyed. A dialog that vanished without its record being
    // readable gives -1.
    int result = (d = Dialog(dlg)) ? d->result : -1;
    // The owner comes back before the dialog goes, so activation returns to it.
    for (HWND w : disabled)
        if (IsWindow(w)) EnableWindow(w, TRUE);
    if (IsWindow(dlg)) DestroyWindow(dlg);
    if (top && IsWindow(top) && !IsWindowEnabled(top)) {
        // Another modal box still waits (this one ran inside its loop): it
        // comes back to the front, not the window it keeps disabled.
        for (HWND w = GetTopWindow(0); w; w = GetWindow(w, GW_HWNDNEXT))
            if (IsWindowVisible(w) && IsWindowEnabled(w)) {
                SetActiveWindow(w);
                break;
            }
    } else if (top && IsWindow(top) && IsWindowVisible(top) && !overEverything) {
        // Skipped with overEverything, so the caller can leave activation as it is.
        SetActiveWindow(top);
    }
    if (quit) PostQuitMessage((int)msg.wParam);
    return result;
}

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc)
{
    return DialogBoxParam(instance, templateName, owner, proc, 0);
}

int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM init)
{
    // A control may be passed as owner; it is replaced by its top-level window, the one that can
    // be disabled and activated.
    HWND top = TopLevelOf(owner);
    HWND dlg = CreateFromName(instance, templateName, top, proc, init, TRUE);
    if (!dlg) return -1;
    return RunModalDialog(dlg, top, FALSE);
}

int DialogBoxIndirect(HINSTANCE instance, const DLGTEMPLATE* dialog, HWND owner, DLGPROC proc)
{
    HWND top = TopLevelOf(owner);
    HWND dlg = dialog ? BuildDialog(instance, dialog, top, proc, 0, TRUE, nullptr) : 0;
    if (!dlg) return -1;
    return RunModalDialog(dlg, top, FALSE);
}

HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc)
{
    return CreateDialogParam(instance, templateName, owner, proc, 0);
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM init)
{
    // The owner is passed on unchanged, unlike in the modal calls.
    return CreateFromName(instance, templateName, owner, proc, init, FALSE);
}

HWND BuildDialogIndirect(HINSTANCE instance, const DLGTEMPLATE* dialog, HWND owner, DLGPROC proc, LPARAM init,
                         BOOL modal)
{
    // With modal set, the window stays hidden even if the template asks for WS_VISIBLE;
    // RunModalDialog shows it.
    return dialog ? BuildDialog(instance, dialog, owner, proc, init, modal, nullptr) : 0;
}

HWND CreateDialogIndirect(HINSTANCE instance, const DLGTEMPLATE* dialog, HWND owner, DLGPROC proc)
{
    return dialog ? BuildDialog(instance, dialog, owner, proc, 0, FALSE, nullptr) : 0;
}

// Destroys nothing, so the dialog's own procedure may call it: the modal loop sees the flag after
// the current message and does the clean-up.
void EndDialog(HWND dialog, int result)
{
    DIALOG* d = Dialog(dialog);
    if (!d) return;
    d->ended = TRUE;
    d->result = result;
    if (!d->modal) ShowWindow(dialog, SW_HIDE);  // a modeless dialog is hidden until it is destroyed
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DIALOG* d = Dialog(dialog);
    if (!d) return DefWindowProc(dialog, message, wParam, lParam);
    // The procedure sees each message first, even those that arrive before WM_INITDIALOG; only
    // WM_NCCREATE is kept from it.
    if (d->proc && message != WM_NCCREATE) {
        INT_PTR r = d->proc(dialog, message, wParam, lParam);
        // Once the window is gone nothing of it may be touched, so the answer is passed on
        // directly.
        if (!IsWindow(dialog)) return r;
        // The answer here is a value for the sender, so zero is returned as it is instead of
        // meaning "not handled".
        if (message == WM_CTLCOLOR) return r;
        // WM_PAINT and WM_NCDESTROY go on even when the procedure handled them; the latter must
        // still reach the case that takes the dialog off the live list.
        if (r && message != WM_PAINT && message != WM_NCDESTROY) return r;
        d = Dialog(dialog);
        if (!d) return DefWindowProc(dialog, message, wParam, lParam);
    }
    switch (message) {
    case WM_CTLCOLOR:
        return 0;
    case WM_ERASEBKGND: {
        RECT rc;
        GetClientRect(dialog, &rc);
        HBRUSH brush = (HBRUSH)GetClassLongPtr(dialog, GCW_HBRBACKGROUND);
        FillRect((HDC)wParam, &rc, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    // Closing becomes a click on Cancel, posted rather than sent, so the program decides what
    // happens. A disabled Cancel button blocks it; a dialog without one still gets the command.
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
            PostMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(WORD_FROM_HWND(cancel), BN_CLICKED));
        return 0;
    }
    // Losing activation saves the focused control and regaining it restores it, or picks the first
    // tab stop if the saved one is gone or no longer inside the dialog.
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(dialog, focus)) d->focusSave = focus;
        } else if (!IsIconic(dialog)) {
            HWND focus = GetFocus();
            if (!focus || !IsChild(dialog, focus)) {
                HWND want = d->focusSave && IsWindow(d->focusSave) && IsChild(dialog, d->focusSave)
                                ? d->focusSave
                                : FirstTabItem(dialog);
                if (want) DialogSetFocus(want);
            }
        }
        return 0;
    // The dialog window does not keep the focus itself; it hands it to a control that is visible
    // and enabled, if there is one.
    case WM_SETFOCUS: {
        HWND want = d->focusSave && IsWindow(d->focusSave) && IsChild(dialog, d->focusSave) ? d->focusSave
                                                                                            : FirstTabItem(dialog);
        if (want && HasVisibleStyle(want) && IsWindowEnabled(want)) DialogSetFocus(want);
        return 0;
    }
    case WM_SHOWWINDOW:
        // On hiding, the focused control is saved before the focus moves elsewhere.
        if (!wParam) {
            HWND focus = GetFocus();
            if (focus && IsChild(dialog, focus)) d->focusSave = focus;
        }
        break;
    case UM_SCRIPTTEXT: {
        std::string text;
        if (TakeScriptText(wParam, &text)) SetDlgItemText(dialog, (int)lParam, text.c_str());
        return 0;
    }
    case WM_NCDESTROY: {
        auto& live = LiveDialogs();
        live.erase(std::remove(live.begin(), live.end(), dialog), live.end());
        break;
    }
    }
    // DM_GETDEFID and DM_SETDEFID share their numbers with WM_USER and the one
    // after it, which the desktop's dialogs use for themselves; the default
    // button is therefore kept by DialogSetDefaultId, never by a message.
    return DefWindowProc(dialog, message, wParam, lParam);
}

// ---- Dialog items

void MapDialogRect(HWND dialog, RECT* rect)
{
    // Each edge is scaled on its own, unlike in BuildDialog. With base 6, left 1 and right 2
    // become 2 and 3, a width of 1, while a control one unit wide gets 2. Without a record 6 and
    // 13 serve.
    DIALOG* d = Dialog(dialog);
    int bx = d ? d->baseX : 6, by = d ? d->baseY : 13;
    rect->left = Scale(rect->left, bx, 4);
    rect->right = Scale(rect->right, bx, 4);
    rect->top = Scale(rect->top, by, 8);
    rect->bottom = Scale(rect->bottom, by, 8);
}

// Looks through the recorded controls first, then all direct children, which finds those never
// passed to DialogAddControl. With duplicate ids the first match wins.
HWND GetDlgItem(HWND dialog, int id)
{
    if (!IsWindow(dialog)) return 0;
    for (HWND c : ControlsOf(dialog))
        if (GetDlgCtrlID(c) == id) return c;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetDlgCtrlID(c) == id) return c;
    return 0;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> list = ControlsOf(dialog);
    int n = (int)list.size();
    if (n == 0) return 0;
    int at = -1;
    for (int i = 0; i < n; i++)
        if (list[i] == control) at = i;
    // Starting at the far end makes the first step wrap round: with 5 controls, at 4 leads to
    // index 0 going forward, and at 0 leads to 4 going back.
    if (at < 0) at = previous ? 0 : n - 1;  // from nothing: the first (or the last) stop
    // The n-th step returns to the starting control, so it is tried last. If nothing qualifies,
    // control comes back, which is 0 for FirstTabItem.
    for (int k = 1; k <= n; k++) {
        int i = previous ? (at - k + n * 2) % n : (at + k) % n;
        if (IsTabCandidate(list[i])) return list[i];
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> group;
    if (ControlKind(control) == CK_RADIO) {
        group = RadioGroup(control);
    } else {
        std::vector<HWND> list = ControlsOf(dialog);
        int at = -1;
        for (int i = 0; i < (int)list.size(); i++)
            if (list[i] == control) at = i;
        if (at < 0) return control;
        // A group runs from a control with WS_GROUP up to the one before the next such control.
        // With the bit on items 1 and 4, item 2 belongs to items 1 to 3.
        int first = at;
        while (first > 0 && !(GetWindowLong(list[first], GWL_STYLE) & WS_GROUP)) first--;
        int last = at;
        while (last + 1 < (int)list.size() && !(GetWindowLong(list[last + 1], GWL_STYLE) & WS_GROUP)) last++;
        for (int i = first; i <= last; i++) group.push_back(list[i]);
    }
    int n = (int)group.size(), at = 0;
    for (int i = 0; i < n; i++)
        if (group[i] == control) at = i;
    // Wraps round within the group and leaves out the control itself, which is returned if no
    // other one can take the focus.
    for (int k = 1; k < n; k++) {
        HWND c = group[previous ? (at - k + n) % n : (at + k) % n];
        CONTROLKIND kind = ControlKind(c);
        if (HasVisibleStyle(c) && IsWindowEnabled(c) && kind != CK_STATIC && kind != CK_FRAME && kind != CK_GROUPBOX)
            return c;
    }
    return control;
}

// Values have 16 bits: a v of 0xFFFF is 65535 unsigned, and signed it is widened to -1. A failure
// returns 0 as well, so only translated tells it from a real zero.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    char text[64] = "";
    HWND c = GetDlgItem(dialog, id);
    if (c) GetWindowText(c, text, sizeof text);
    uint16_t v = 0;
    BOOL ok = c && ParseDlgInt(text, isSigned != 0, &v);
    if (translated) *translated = ok;
    if (!ok) return 0;
    return isSigned ? (UINT)(int)(int16_t)v : (UINT)v;
}

void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    char text[16];
    // The value is cut to 16 bits first: 65535 is written as -1 when signed, and 70000 as 4464
    // when unsigned.
    if (isSigned)
        std::snprintf(text, sizeof text, "%d", (int)(int16_t)(uint16_t)value);
    else
        std::snprintf(text, sizeof text, "%u", (unsigned)(uint16_t)value);
    SetDlgItemText(dialog, id, text);
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size)
{
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        // A missing control leaves the caller an empty string, not the buffer's old contents.
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    return GetWindowText(c, buffer, size);
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    if (HWND c = GetDlgItem(dialog, id)) SendMessage(c, WM_SETTEXT, 0, (LPARAM)(text ? text : ""));
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND c = GetDlgItem(dialog, id);
    // A missing control gives 0, which looks the same as a control answering 0.
    return c ? SendMessage(c, message, wParam, lParam) : 0;
}

void CheckDlgButton(HWND dialog, int id, UINT check) { SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0); }

void CheckRadioButton(HWND dialog, int first, int last, int check)
{
    // Every id from first to last is visited, and ids without a control are passed over. A check
    // outside the range clears them all.
    for (int id = first; id <= last; id++) SendDlgItemMessage(dialog, id, BM_SETCHECK, id == check, 0);
}

UINT IsDlgButtonChecked(HWND dialog, int id) { return (UINT)SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0); }

// The procedure serves directly as its own instance, so FreeProcInstance has nothing to release.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) { return proc; }

void FreeProcInstance(FARPROC) {}
