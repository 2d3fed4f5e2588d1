// edit.cpp: the single-line edit box. Caret, selection by mouse and by
// Shift with the arrows, Home and End, Delete, Backspace, typing over the
// selection, copy, cut and paste through the clipboard, a text limit, and the
// parent's notifications: EN_UPDATE and EN_CHANGE after every change of the
// text (also one made with WM_SETTEXT, which the desktop's dialogs rely on),
// EN_SETFOCUS and EN_KILLFOCUS, EN_MAXTEXT when typing meets the limit.
//
// Sections:
//   The record
//   Layout
//   Editing and the clipboard
//   Painting
//   Keys
//   The window procedure
#include "platform/user/user.h"

#include <cstring>

#include "platform/user/usertext.h"

namespace {

// The limit a new box starts with, and the one EM_LIMITTEXT goes back to when it is sent 0.
constexpr int EDIT_DEFAULT_LIMIT = 30000;

// ---- The record
struct EDIT {
    // Holds the text, caret, selection and limit. Offsets into the text are byte indexes, so they
    // can be passed straight to Extent and TextOut.
    EDITBUFFER buf;
    int scroll = 0;  // pixels of text scrolled off to the left
    // TRUE from the button press until its release or the loss of focus; while it is set, mouse
    // moves extend the selection.
    BOOL tracking = FALSE;
    // Set by Changed and cleared by WM_SETTEXT, so it tells the user's edits from text the program
    // put in. EM_SETMODIFY overrides it.
    BOOL modified = FALSE;
};

// EditProc tests the result for null, because messages can arrive before WM_CREATE has stored the
// record.
EDIT* Edit(HWND hwnd) { return static_cast<EDIT*>(GetWindowSystemData(hwnd)); }

// Goes to SetWindowSystemData together with the record; the cast must name the type that WM_CREATE
// allocates.
void Release(void* p) { delete static_cast<EDIT*>(p); }

// ---- Layout
BOOL HasWell(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & WS_BORDER) != 0; }

// The rectangle the text is laid out in. Scrolling, hit testing and painting all start from it, so
// a click lands on the character drawn there. With a border, a client width of 100 leaves 94
// pixels, from 3 to 97: two for the well's bevels and one of air on each side.
RECT TextArea(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (HasWell(hwnd))
        InflateRect(&rc, -3, -2);
    else
        InflateRect(&rc, -1, 0);
    return rc;
}

// The width in pixels of the first `count` bytes, in whatever font is selected into `hdc`. Callers
// select the control's font first, and `count` must not exceed the string's length.
int Extent(HDC hdc, const std::string& s, int count)
{
    if (count <= 0) return 0;
    SIZE size = {0, 0};
    GetTextExtentPoint(hdc, s.c_str(), count, &size);
    return size.cx;
}

// Keeps the caret inside the visible part of the text.
void ScrollToCaret(HWND hwnd, EDIT* e)
{
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(hdc, ControlFont(hwnd));
    RECT area = TextArea(hwnd);
    int width = area.right - area.left;
    int x = Extent(hdc, e->buf.text, e->buf.caret);
    // Past the right edge, the view jumps so that the caret lands two thirds of the way across,
    // which saves scrolling at each keystroke. With width 90, caret at 100 and scroll 0, the
    // scroll becomes 40 and the caret shows at 60.
    if (x - e->scroll > width - 1) e->scroll = x - width + width / 3;
    // Past the left edge, the caret lands a third of the way in. Near the start of the text this
    // goes negative, which the last clamp repairs.
    if (x < e->scroll) e->scroll = x - width / 3;
    int total = Extent(hdc, e->buf.text, (int)e->buf.text.size());
    // Leaves no empty space after the text, apart from one pixel for a caret at the end. For text
    // shorter than the box this is negative, so the clamp to 0 has to come last.
    if (e->scroll > total - width + 1) e->scroll = total - width + 1;
    if (e->scroll < 0) e->scroll = 0;
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
}

// Turns a mouse position into the nearest gap between characters, as a byte offset. It walks with
// NextCharAt, so it stops at the same boundaries as the arrow keys.
int PositionAt(HWND hwnd, EDIT* e, int clientX)
{
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(hdc, ControlFont(hwnd));
    RECT area = TextArea(hwnd);
    int x = clientX - area.left + e->scroll;
    const std::string& text = e->buf.text;
    int n = (int)text.size();
    // The answer when no midpoint lies to the right of the click, and also for empty text.
    int best = n;
    int prev = 0;
    for (int at = 0; at < n;) {
        int next = NextCharAt(text, at);
        int w = Extent(hdc, text, next);
        // A character from 10 to 18 has its midpoint at 14: a click at 13 goes before it, a click
        // at 14 moves on to the next.
        if (x < (prev + w) / 2) {
            best = at;
            break;
        }
        prev = w;
        at = next;
    }
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    return best;
}

// ---- Editing and the clipboard
void Changed(HWND hwnd, EDIT* e)
{
    // Set before the notifications go out, so a parent that sends EM_GETMODIFY from its handler
    // gets TRUE. The text below goes straight to DefWindowProc because a sent WM_SETTEXT would
    // reach EditProc and reset the caret, the scroll and this flag.
    e->modified = TRUE;
    // The window's own text follows, so GetWindowText reads what is shown.
    DefWindowProc(hwnd, WM_SETTEXT, 0, (LPARAM)e->buf.text.c_str());
    ScrollToCaret(hwnd, e);
    InvalidateRect(hwnd, 0, FALSE);
    NotifyParent(hwnd, EN_UPDATE);
    // The parent may destroy the box while handling EN_UPDATE, so the handle is tested again
    // before the second notification.
    if (IsWindow(hwnd)) NotifyParent(hwnd, EN_CHANGE);
}

// For changes of caret or selection alone: it scrolls and repaints like Changed, but leaves the
// modified flag alone and tells the parent nothing.
void Moved(HWND hwnd, EDIT* e)
{
    ScrollToCaret(hwnd, e);
    InvalidateRect(hwnd, 0, FALSE);
}

void Insert(HWND hwnd, EDIT* e, const std::string& s)
{
    // The length left once the selection is gone. It must be taken before Replace alters the text.
    // With 10 bytes, 4 of them selected, and a limit of 8, 6 remain, so inserting 3 would make 9
    // and counts as full.
    size_t before = e->buf.text.size() - (e->buf.SelEnd() - e->buf.SelStart());
    BOOL full = before + s.size() > (size_t)e->buf.limit;
    if (e->buf.Replace(s)) Changed(hwnd, e);
    // Sent after the change notifications, whose handlers may have destroyed the window.
    if (full && IsWindow(hwnd)) NotifyParent(hwnd, EN_MAXTEXT);
}

void Copy(HWND hwnd, EDIT* e)
{
    // The text of a password box stays off the clipboard.
    if (!e->buf.HasSel() || (GetWindowLong(hwnd, GWL_STYLE) & ES_PASSWORD)) return;
    std::string s = e->buf.Selected();
    if (!OpenClipboard(hwnd)) return;
    EmptyClipboard();
    // One byte more than the text, for the terminator that CF_TEXT requires.
    HGLOBAL block = GlobalAlloc(GHND, (DWORD)s.size() + 1);
    if (char* p = (char*)GlobalLock(block)) {
        std::memcpy(p, s.c_str(), s.size() + 1);
        GlobalUnlock(block);
        // From here the system owns the block, so it is neither freed nor used again.
        SetClipboardData(CF_TEXT, block);
    }
    CloseClipboard();
}

void Paste(HWND hwnd, EDIT* e)
{
    // Tested here and not in the callers, so that Shift+Insert and WM_PASTE are covered too.
    if (GetWindowLong(hwnd, GWL_STYLE) & ES_READONLY) return;
    if (!OpenClipboard(hwnd)) return;
    std::string s;
    if (HGLOBAL block = GetClipboardData(CF_TEXT)) {
        if (const char* p = (const char*)GlobalLock(block)) s = p;
        GlobalUnlock(block);
    }
    // The text is already copied into `s`. Closing comes before Insert because the notifications
    // run the parent's code, which may want the clipboard itself.
    CloseClipboard();
    if (!s.empty()) Insert(hwnd, e, s);
}

// ---- Painting
void Paint(HWND hwnd, EDIT* e)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HGDIOBJ oldFont = SelectObject(hdc, ControlFont(hwnd));
    // This also sets the text and background colours of `hdc`, so the colours for a disabled box
    // must come after it.
    HBRUSH brush = ParentControlBrush(hwnd, hdc, CTLCOLOR_EDIT);
    BOOL enabled = IsWindowEnabled(hwnd);
    if (!enabled) {
        SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
        brush = GetSysColorBrush(COLOR_BTNFACE);
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    }
    RECT inner = rc;
    if (HasWell(hwnd)) {
        SunkenWell(hdc, &rc);
        InflateRect(&inner, -2, -2);
    }
    FillRect(hdc, &inner, brush);
    RECT area = TextArea(hwnd);
    // Scrolled text starts left of the box and may run past its right side; the clip keeps it off
    // the well.
    IntersectClipRect(hdc, inner.left, inner.top, inner.right, inner.bottom);
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    int y = area.top + (area.bottom - area.top - tm.tmHeight) / 2;
    std::string shown = e->buf.text;
    // One star for each byte, so the offsets of the caret and selection stay valid in the shown
    // string.
    if (GetWindowLong(hwnd, GWL_STYLE) & ES_PASSWORD) shown.assign(shown.size(), '*');
    int x0 = area.left - e->scroll;
    SetBkMode(hdc, TRANSPARENT);
    TextOut(hdc, x0, y, shown.c_str(), (int)shown.size());
    BOOL focused = GetFocus() == hwnd;
    // The selected part is drawn a second time over the plain text, and only while the box has the
    // focus.
    if (focused && e->buf.HasSel()) {
        int s = e->buf.SelStart(), t = e->buf.SelEnd();
        int xs = x0 + Extent(hdc, shown, s), xt = x0 + Extent(hdc, shown, t);
        RECT sel = {xs, y, xt, y + tm.tmHeight};
        FillSys(hdc, &sel, COLOR_HIGHLIGHT);
        COLORREF old = SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        TextOut(hdc, xs, y, shown.c_str() + s, t - s);
        SetTextColor(hdc, old);
    }
    if (focused) {
        // The caret is a painted bar one pixel wide, not a system caret, so it moves only when the
        // box is invalidated.
        int xc = x0 + Extent(hdc, shown, e->buf.caret);
        RECT caret = {xc, y, xc + 1, y + tm.tmHeight};
        FillSys(hdc, &caret, COLOR_WINDOWTEXT);
    }
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

// ---- Keys
// The start of the word left of `at`, or the end of the word right of it.
int WordLeft(const std::string& s, int at)
{
    while (at > 0 && s[at - 1] == ' ') at--;
    while (at > 0 && s[at - 1] != ' ') at--;
    // In "one two " from offset 8, the space is passed first and then the word, which gives 4.
    return at;
}

// Goes past the rest of the word and the spaces after it, so it stops at the start of the next
// word: in "one two" from 0 the result is 4.
int WordRight(const std::string& s, int at)
{
    int n = (int)s.size();
    while (at < n && s[at] != ' ') at++;
    while (at < n && s[at] == ' ') at++;
    return at;
}

LRESULT KeyDown(HWND hwnd, EDIT* e, WPARAM key)
{
    BOOL shift = GetKeyState(VK_SHIFT) < 0;
    BOOL ctrl = GetKeyState(VK_CONTROL) < 0;
    BOOL readOnly = (GetWindowLong(hwnd, GWL_STYLE) & ES_READONLY) != 0;
    EDITBUFFER& b = e->buf;
    switch (key) {
    case VK_LEFT:
        // Without Shift, an arrow key first collapses a selection to its edge on that side: with 2
        // to 5 selected, Left goes to 2 and Right to 5.
        if (!shift && b.HasSel())
            b.Move(b.SelStart(), FALSE);
        else
            b.Move(ctrl ? WordLeft(b.text, b.caret) : PrevCharAt(b.text, b.caret), shift);
        Moved(hwnd, e);
        return 0;
    case VK_RIGHT:
        if (!shift && b.HasSel())
            b.Move(b.SelEnd(), FALSE);
        else
            b.Move(ctrl ? WordRight(b.text, b.caret) : NextCharAt(b.text, b.caret), shift);
        Moved(hwnd, e);
        return 0;
    case VK_HOME:
        b.Move(0, shift);
        Moved(hwnd, e);
        return 0;
    case VK_END:
        b.Move((int)b.text.size(), shift);
        Moved(hwnd, e);
        return 0;
    case VK_DELETE:
        if (readOnly) return 0;
        if (shift) {  // Shift+Delete: cut
            // Copy has to come first, since Replace removes the selection it reads.
            Copy(hwnd, e);
            if (b.Replace("")) Changed(hwnd, e);
        } else if (b.Delete()) {
            Changed(hwnd, e);
        }
        return 0;
    case VK_BACK:
        if (!readOnly && b.Backspace()) Changed(hwnd, e);
        return 0;
    case VK_INSERT:
        if (ctrl)
            Copy(hwnd, e);
        else if (shift && !readOnly)
            Paste(hwnd, e);
        return 0;
    }
    return 0;
}

// ---- The window procedure
LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    EDIT* e = Edit(hwnd);
    if (!e && message != WM_CREATE) return DefWindowProc(hwnd, message, wParam, lParam);
    LRESULT fontAnswer;
    // Also drops the stored font on WM_NCDESTROY; it returns FALSE for that message, which then
    // goes on to DefWindowProc.
    if (ControlFontMessage(hwnd, message, wParam, lParam, &fontAnswer)) return fontAnswer;
    switch (message) {
    case WM_CREATE: {
        e = new EDIT;
        e->buf.limit = EDIT_DEFAULT_LIMIT;
        SetWindowSystemData(hwnd, e, Release);
        char text[1024];
        GetWindowText(hwnd, text, sizeof text);
        e->buf.text = text;
        return 0;
    }
    case WM_ERASEBKGND:
        // Nothing is erased beforehand because Paint fills the whole inside itself, which avoids
        // flicker.
        return 1;
    case WM_PAINT:
        Paint(hwnd, e);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
        const char* text = (const char*)lParam;
        e->buf.text = text ? text : "";
        // The old offsets could lie beyond the end of the new text.
        e->buf.SetSel(0, 0);
        e->scroll = 0;
        e->modified = FALSE;
        InvalidateRect(hwnd, 0, FALSE);
        NotifyParent(hwnd, EN_UPDATE);
        if (IsWindow(hwnd)) NotifyParent(hwnd, EN_CHANGE);
        return r;
    }
    case WM_SETFOCUS:
        InvalidateRect(hwnd, 0, FALSE);
        NotifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e->tracking = FALSE;
        InvalidateRect(hwnd, 0, FALSE);
        NotifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, 0, FALSE);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != hwnd) {
            SetFocus(hwnd);
            // Taking the focus notifies the parent, which may destroy the box, and then `e` would
            // no longer be valid.
            if (!IsWindow(hwnd)) return 0;
        }
        int at = PositionAt(hwnd, e, GET_X_LPARAM(lParam));
        e->buf.Move(at, (wParam & MK_SHIFT) != 0);
        e->tracking = TRUE;
        // Capture keeps the moves coming when the mouse leaves the box; PositionAt then answers
        // with the start or the end of the visible range's text beyond that side.
        SetCapture(hwnd);
        Moved(hwnd, e);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e->tracking) {
            e->buf.Move(PositionAt(hwnd, e, GET_X_LPARAM(lParam)), TRUE);
            Moved(hwnd, e);
        }
        return 0;
    case WM_LBUTTONUP:
        if (e->tracking) {
            e->tracking = FALSE;
            ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK: {
        int at = PositionAt(hwnd, e, GET_X_LPARAM(lParam));
        int s = at, t = at;
        const std::string& txt = e->buf.text;
        while (s > 0 && txt[s - 1] != ' ') s--;
        while (t < (int)txt.size() && txt[t] != ' ') t++;
        e->buf.SetSel(s, t);
        Moved(hwnd, e);
        return 0;
    }
    case WM_KEYDOWN:
        return KeyDown(hwnd, e, wParam);
    case WM_CHAR: {
        unsigned ch = (unsigned)wParam & 0xFF;
        if (ch == 3) {  // Ctrl+C
            Copy(hwnd, e);
            return 0;
        }
        // Stands after Ctrl+C, so that copying still works in a read-only box.
        if (GetWindowLong(hwnd, GWL_STYLE) & ES_READONLY) return 0;
        if (ch == 22) {  // Ctrl+V
            Paste(hwnd, e);
            return 0;
        }
        if (ch == 24) {  // Ctrl+X
            Copy(hwnd, e);
            if (e->buf.Replace("")) Changed(hwnd, e);
            return 0;
        }
        if (ch == 1) {  // Ctrl+A
            e->buf.SetSel(0, -1);
            Moved(hwnd, e);
            return 0;
        }
        if (ch < 0x20 || ch == 0x7F) return 0;  // Backspace, Tab, Enter, Escape: not text
        DWORD style = GetWindowLong(hwnd, GWL_STYLE);
        char c = (char)ch;
        if (style & ES_UPPERCASE)
            c = (char)toupper((unsigned char)c);
        else if (style & ES_LOWERCASE)
            c = (char)tolower((unsigned char)c);
        Insert(hwnd, e, std::string(1, c));
        return 0;
    }
    case WM_COPY:
        Copy(hwnd, e);
        return 0;
    case WM_CUT:
        Copy(hwnd, e);
        if (e->buf.Replace("")) Changed(hwnd, e);
        return 0;
    case WM_PASTE:
        Paste(hwnd, e);
        return 0;
    case WM_CLEAR:
        if (e->buf.Replace("")) Changed(hwnd, e);
        return 0;
    case EM_GETSEL:
        return MAKELRESULT(e->buf.SelStart(), e->buf.SelEnd());
    case EM_SETSEL: {
        // Start in the low word, end in the high word. 0xFFFF or anything past the end means the
        // end, so (0, 0xFFFF) selects everything.
        int s = LOWORD(lParam), t = HIWORD(lParam);
        int n = (int)e->buf.text.size();
        e->buf.SetSel(s == 0xFFFF || s > n ? n : s, t == 0xFFFF || t > n ? n : t);
        Moved(hwnd, e);
        return 0;
    }
    case EM_REPLACESEL:
        Insert(hwnd, e, lParam ? (const char*)lParam : "");
        return 0;
    case EM_LIMITTEXT:
        // Text already longer than the new limit is left as it is.
        e->buf.limit = wParam ? (int)wParam : EDIT_DEFAULT_LIMIT;
        return 0;
    case EM_GETMODIFY:
        return e->modified;
    case EM_SETMODIFY:
        e->modified = wParam != 0;
        return 0;
    case UM_CLICK:
        SetFocus(hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterEditClass(void)
{
    WNDCLASS wc = {};
    // Without CS_DBLCLKS, Windows sends a second button press in place of WM_LBUTTONDBLCLK, and a
    // double-click would select no word.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = EditProc;
    wc.hCursor = LoadCursor(0, IDC_IBEAM);
    wc.lpszClassName = "edit";
    RegisterClass(&wc);
}
