// msgbox.cpp: MessageBox. A small dialog with an icon (stop, question,
// exclamation, information), the text wrapped to fit, and OK, OK/Cancel,
// Yes/No (and the other button sets), modal over every window of the
// program. The keyboard answers: Enter the default button, Escape Cancel (or
// OK when it is the only button), the buttons' letters. In headless runs the
// box prints "box: CAPTION: TEXT" and takes the script's queued answer, or
// its default button, without waiting.
#include "platform/user/user.h"

#include <algorithm>
#include <map>

#include "platform/user/usertext.h"

namespace {

// One push button: the id that becomes the box's answer, and a label whose & marks the shortcut
// letter.
struct BOXBUTTON {
    int id;
    LPCSTR text;
};

// State of one open box. CreateMessageBoxWindow fills in only text and type; Layout derives the
// rest, and WM_PAINT draws from it. Both rectangles are in client coordinates.
struct BOX {
    std::string text;
    UINT type = 0;
    HICON icon = 0;
    RECT iconAt = {};
    std::vector<std::string> lines;
    RECT textAt = {};
};

// Keyed by dialog window, so BoxProc can find its box from the handle alone. An entry exists from
// WM_INITDIALOG until WM_NCDESTROY, so handlers outside that span must cope with finding none.
std::map<HWND, BOX>& Boxes()
{
    static std::map<HWND, BOX> boxes;
    return boxes;
}

// The order matters twice: Layout places the buttons left to right in it, and DefaultAnswer
// indexes into it. An unknown type gets a lone OK, so the list is never empty.
std::vector<BOXBUTTON> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default:
        return {{IDOK, "OK"}};
    }
}

int DefaultAnswer(UINT type)
{
    std::vector<BOXBUTTON> b = ButtonsOf(type);
    // The default-button bits sit in the second byte, so the shift turns them into a zero-based
    // index. MB_YESNO with MB_DEFBUTTON2 gives 1, which is No; an index past the last button falls
    // back to the first.
    size_t which = (type & MB_DEFMASK) >> 8;
    return b[which < b.size() ? which : 0].id;
}

// A queued answer fits the box's buttons: "yes" is OK and "no" Cancel on an
// OK/Cancel box, and the other way round on a Yes/No box.
int FitAnswer(UINT type, int answer)
{
    std::vector<BOXBUTTON> b = ButtonsOf(type);
    for (const BOXBUTTON& x : b)
        if (x.id == answer) return answer;
    // Reached only when the box lacks the exact answer. IDYES on a Retry/Cancel box maps to IDOK,
    // which is not there either, so the default button answers.
    int mapped = answer == IDYES      ? IDOK
                 : answer == IDNO     ? IDCANCEL
                 : answer == IDOK     ? IDYES
                 : answer == IDCANCEL ? IDNO
                                      : 0;
    for (const BOXBUTTON& x : b)
        if (x.id == mapped) return mapped;
    return DefaultAnswer(type);
}

// Null means the type asks for no icon; Layout then reserves no space for one.
LPCSTR IconName(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    default:
        return nullptr;
    }
}

// The caption's text as the frame draws it, in the system font.
int CaptionWidth(HWND dlg)
{
    char caption[256];
    int n = GetWindowText(dlg, caption, sizeof caption);
    HDC hdc = GetDC(dlg);
    HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    SIZE size = {0, 0};
    GetTextExtentPoint(hdc, caption, n, &size);
    SelectObject(hdc, old);
    ReleaseDC(dlg, hdc);
    return (int)size.cx;
}

// Runs once, from WM_INITDIALOG: wraps and measures the text, creates the buttons, then sizes the
// window around them. The caption must already be set, since its width counts.
void Layout(HWND dlg, BOX& box)
{
    HFONT font = DialogFont(dlg);
    HDC hdc = GetDC(dlg);
    HGDIOBJ old = SelectObject(hdc, font);
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    // Holds hdc by reference and measures in whatever font is selected there, so it may be used
    // only until the old font is put back below.
    auto measure = [&](const std::string& s) {
        SIZE size = {0, 0};
        GetTextExtentPoint(hdc, s.c_str(), (int)s.size(), &size);
        return (int)size.cx;
    };
    int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // Text may take five eighths of the screen less 80 pixels: 320 on a 640-pixel screen. The
    // floor of 160 takes over on screens narrower than 384.
    int maxText = screenW * 5 / 8 - 80;
    if (maxText < 160) maxText = 160;
    box.lines = WrapText(box.text, maxText, measure);
    int textW = 0;
    for (const std::string& l : box.lines) textW = std::max(textW, measure(l));
    int lineH = tm.tmHeight;
    int textH = lineH * (int)box.lines.size();
    SelectObject(hdc, old);
    ReleaseDC(dlg, hdc);

    const int margin = 14;
    int iconW = 0, iconH = 0;
    LPCSTR iconName = IconName(box.type);
    // If loading fails, the icon sizes stay 0 and the text starts at the left margin, as in a box
    // without an icon.
    box.icon = iconName ? LoadIcon(0, iconName) : 0;
    if (box.icon) {
        iconW = GetSystemMetrics(SM_CXICON);
        iconH = GetSystemMetrics(SM_CYICON);
        if (iconW <= 0) iconW = 32;
        if (iconH <= 0) iconH = 32;
    }
    std::vector<BOXBUTTON> buttons = ButtonsOf(box.type);
    int bw = std::max(75, tm.tmAveCharWidth * 12), bh = lineH + 10, gap = 8;
    int buttonsW = (int)buttons.size() * bw + ((int)buttons.size() - 1) * gap;
    // The taller of text and icon sets the body height, and the other is centred in it: a 13-pixel
    // line beside a 32-pixel icon starts 9 pixels below the body's top.
    int bodyH = std::max(textH, iconH);
    int textX = margin + (iconW ? iconW + margin : 0);
    // The button row can be the wider part: two buttons of 75 with a gap of 8 take 158, plus both
    // margins 186.
    int clientW = std::max(textX + textW + margin, buttonsW + 2 * margin);
    // At least as wide as its caption, beside the system-menu box, as the
    // platform sized its boxes: a short text never cuts a long caption.
    clientW = std::max(clientW, CaptionWidth(dlg) + GetSystemMetrics(SM_CYCAPTION) + 2 * margin);
    int clientH = margin + bodyH + margin + bh + margin;
    box.iconAt = RECT{margin, margin + (bodyH - iconH) / 2, margin + iconW, margin + (bodyH - iconH) / 2 + iconH};
    box.textAt = RECT{textX, margin + (bodyH - textH) / 2, textX + textW + 1, margin + (bodyH - textH) / 2 + textH};

    int x = (clientW - buttonsW) / 2, y = margin + bodyH + margin;
    int def = DefaultAnswer(box.type);
    HWND focus = 0;
    for (const BOXBUTTON& b : buttons) {
        HWND c = CreateWindow("button", b.text,
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), x,
                              y, bw, bh, dlg, (HMENU)(UINT_PTR)b.id, GetWindowInstance(dlg), 0);
        DialogAddControl(dlg, c, 0);
        if (b.id == def) focus = c;
        x += bw + gap;
    }
    DialogSetDefaultId(dlg, def);

    RECT outer = {0, 0, clientW, clientH};
    // The sizes so far are for the client area; this adds the frame and caption, without a menu,
    // before the box is centred on the screen.
    AdjustWindowRectEx(&outer, GetWindowLong(dlg, GWL_STYLE), FALSE, WS_EX_DLGMODALFRAME);
    int w = outer.right - outer.left, h = outer.bottom - outer.top;
    SetWindowPos(dlg, 0, (screenW - w) / 2, (screenH - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    if (focus && !(box.type & MB_NOFOCUS)) SetFocus(focus);
}

INT_PTR CALLBACK BoxProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        BOX& box = Boxes()[dlg];
        // lParam points to a local variable of CreateMessageBoxWindow, so the box is copied into
        // the map. Map entries don't move when others are added, so the reference stays valid
        // during Layout even if another box opens.
        box = *(const BOX*)lParam;
        Layout(dlg, box);
        // FALSE tells the dialog manager to leave the focus alone; Layout has already set it, or
        // left it unset for MB_NOFOCUS.
        return FALSE;
    }
    case WM_PAINT: {
        auto it = Boxes().find(dlg);
        if (it == Boxes().end()) return FALSE;
        BOX& box = it->second;
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(dlg, &ps);
        if (box.icon) DrawIcon(hdc, box.iconAt.left, box.iconAt.top, box.icon);
        HGDIOBJ old = SelectObject(hdc, DialogFont(dlg));
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        TEXTMETRIC tm;
        GetTextMetrics(hdc, &tm);
        // Lines advance by the same font height Layout used, so the drawn block fills textAt
        // exactly.
        int y = box.textAt.top;
        for (const std::string& l : box.lines) {
            TextOut(hdc, box.textAt.left, y, l.c_str(), (int)l.size());
            y += tm.tmHeight;
        }
        SelectObject(hdc, old);
        EndPaint(dlg, &ps);
        return TRUE;
    }
    case WM_COMMAND: {
        UINT id = GET_WM_COMMAND_ID(wParam, lParam);
        auto it = Boxes().find(dlg);
        if (it == Boxes().end()) return FALSE;
        UINT type = it->second.type;
        std::vector<BOXBUTTON> buttons = ButtonsOf(type);
        if (id == IDCANCEL && (type & MB_TYPEMASK) == MB_OK) id = IDOK;  // Escape answers a box that has only OK
        // Only an id belonging to one of the box's buttons ends it. Escape on a Yes/No box arrives
        // as IDCANCEL, matches nothing and is swallowed.
        for (const BOXBUTTON& b : buttons)
            if ((UINT)b.id == id) {
                EndDialog(dlg, (int)id);
                return TRUE;
            }
        return TRUE;
    }
    case WM_CLOSE: {
        auto it = Boxes().find(dlg);
        UINT type = it == Boxes().end() ? 0 : it->second.type;
        // Closing counts as Cancel, or as OK on an OK-only box. Yes/No and Abort/Retry/Ignore have
        // neither, so they stay open until a button is chosen.
        for (const BOXBUTTON& b : ButtonsOf(type))
            if (b.id == IDCANCEL || (type & MB_TYPEMASK) == MB_OK) EndDialog(dlg, b.id);
        return TRUE;
    }
    // The last message a window gets. Dropping the entry here keeps a later window with the same
    // handle value from finding stale state.
    case WM_NCDESTROY:
        Boxes().erase(dlg);
        return FALSE;
    }
    return FALSE;
}

// Shared by all boxes and never changed; each box copies it and sets its own caption. Layout
// replaces the size.
const DLGTEMPLATE BOXTEMPLATE = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    100,
    40,
    nullptr,
    nullptr,
    "",
    8,
    "MS Sans Serif",
    nullptr,
    0,
};

}  // namespace

// Builds the box without waiting for an answer; MessageBox runs the modal loop on the result.
HWND CreateMessageBoxWindow(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    BOX box;
    box.text = text ? text : "";
    box.type = type;
    DLGTEMPLATE t = BOXTEMPLATE;
    t.caption = caption ? caption : "Error";
    HINSTANCE instance = owner ? GetWindowInstance(owner) : PlatformInstance();
    // A child window can't own a popup, so the climb goes up to the top-level window. A null owner
    // stays null.
    HWND top = owner;
    while (top && (GetWindowLong(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
    HWND dlg = BuildDialogIndirect(instance, &t, top, BoxProc, (LPARAM)&box, TRUE);
    return dlg;
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // The defaults are needed here too, because the headless path reports both strings without
    // going through CreateMessageBoxWindow.
    if (!caption) caption = "Error";  // the platform's default caption
    if (!text) text = "";
    if (PlatformIsHeadless()) {
        ScriptReportBox(caption, text);
        int answer = ScriptTakeAnswer();
        // 0 means no answer was queued. FitAnswer makes sure the caller gets only an id the box
        // really offers.
        return answer ? FitAnswer(type, answer) : DefaultAnswer(type);
    }
    HWND dlg = CreateMessageBoxWindow(owner, text, caption, type);
    // 0 is no button's id, so callers can tell a box that could not be created from an answer.
    if (!dlg) return 0;
    HWND top = owner;
    while (top && (GetWindowLong(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
    return RunModalDialog(dlg, top, TRUE);
}
