// listbox.cpp: a single-selection list box with a vertical scroll bar, as
// the file picker needs for its file, directory and type lists. Items are
// strings with a value each; LBS_SORT keeps them in order without regard to
// case; LBS_OWNERDRAWFIXED has the parent draw each item with WM_DRAWITEM.
// With LBS_NOTIFY the parent hears LBN_SELCHANGE and LBN_DBLCLK.
//
// Sections:
//   The record
//   Geometry
//   Selection
//   Painting
//   Items and scrolling
//   The window procedure
#include "platform/user/user.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// Serves as the width of the scroll bar and as the height of its two arrow boxes, so the boxes are
// square and the track is the bar's height less 32 pixels.
constexpr int SCROLL_WIDTH = 16;

// ---- The record
struct ITEM {
    std::string text;
    LPARAM data = 0;
};

struct LISTBOX {
    std::vector<ITEM> items;
    // Index of the selected item, -1 for none. Insert and LB_DELETESTRING shift it when rows
    // before it come or go, so it stays on the same item.
    int sel = -1;
    // Index of the first row drawn. It must stay between 0 and the item count less the visible
    // rows, which ClampTop enforces after a scroll.
    int top = 0;
    int dragging = 0;  // 1: selecting with the button down; 2: scroll thumb
    // Distance from the thumb's top edge to the point where it was pressed. Subtracting it during
    // the drag keeps the thumb from jumping its top to the mouse.
    int thumbGrab = 0;
};

LISTBOX* List(HWND hwnd) { return static_cast<LISTBOX*>(GetWindowSystemData(hwnd)); }

// WM_CREATE hands this to SetWindowSystemData together with the new record, as the routine that
// frees it.
void Release(void* p) { delete static_cast<LISTBOX*>(p); }

// ---- Geometry
int ItemHeight(HWND hwnd)
{
    HDC hdc = GetDC(hwnd);
    // The text is measured in the control's own font, so the row height follows WM_SETFONT. Two
    // pixels are added as spacing: a font 13 high gives rows of 15.
    HGDIOBJ old = SelectObject(hdc, ControlFont(hwnd));
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    return tm.tmHeight + 2;
}

RECT Inner(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    // Takes two pixels off each side for the sunken frame that Paint draws, so neither rows nor
    // scroll bar cover it.
    InflateRect(&rc, -2, -2);
    return rc;
}

int Visible(HWND hwnd)
{
    RECT r = Inner(hwnd);
    // Counts whole rows: 100 pixels at 15 a row give 6, and the cut-off seventh is drawn but not
    // counted. A box lower than one row still reports 1, so paging and scrolling keep a usable
    // step.
    int n = (r.bottom - r.top) / ItemHeight(hwnd);
    return n < 1 ? 1 : n;
}

BOOL HasScroll(HWND hwnd, LISTBOX* l) { return (int)l->items.size() > Visible(hwnd); }

RECT ScrollArea(HWND hwnd)
{
    RECT r = Inner(hwnd);
    r.left = r.right - SCROLL_WIDTH;
    return r;
}

void ClampTop(HWND hwnd, LISTBOX* l)
{
    // The last allowed top row. With 3 items and room for 6 it is -3, so the test against 0 has to
    // come second to bring top back to 0.
    int most = (int)l->items.size() - Visible(hwnd);
    if (l->top > most) l->top = most;
    if (l->top < 0) l->top = 0;
}

// ---- Selection
void ShowSel(HWND hwnd, LISTBOX* l)
{
    if (l->sel < 0) return;
    int vis = Visible(hwnd);
    // Scrolls no further than needed to bring the selection into view. With 6 rows visible from 0,
    // selecting item 9 sets top to 4, so that rows 4 to 9 show.
    if (l->sel < l->top) l->top = l->sel;
    if (l->sel >= l->top + vis) l->top = l->sel - vis + 1;
    ClampTop(hwnd, l);
}

void Notify(HWND hwnd, UINT code)
{
    if (GetWindowLong(hwnd, GWL_STYLE) & LBS_NOTIFY) NotifyParent(hwnd, code);
}

void Select(HWND hwnd, LISTBOX* l, int index, BOOL notify)
{
    int n = (int)l->items.size();
    if (index >= n) index = n - 1;
    // User input passes notify as TRUE, and a negative index then means the first item. Program
    // messages pass FALSE. In an empty list the index ends up as -1 either way.
    if (index < 0 && n > 0 && notify) index = 0;
    BOOL changed = index != l->sel;
    l->sel = index;
    ShowSel(hwnd, l);
    InvalidateRect(hwnd, 0, FALSE);
    // The notice goes out last, when the record is already up to date. The parent may query the
    // list or even destroy it from its handler, so nothing here touches l afterwards.
    if (changed && notify) Notify(hwnd, LBN_SELCHANGE);
}

// ---- Painting
// The thumb of the scroll bar: its track between the two arrow boxes.
void ThumbGeometry(HWND hwnd, LISTBOX* l, int* trackTop, int* trackLen, int* thumbTop, int* thumbLen)
{
    RECT s = ScrollArea(hwnd);
    *trackTop = s.top + SCROLL_WIDTH;
    *trackLen = (s.bottom - s.top) - 2 * SCROLL_WIDTH;
    int n = (int)l->items.size(), vis = Visible(hwnd);
    // The thumb takes the share of the track that the visible rows have of all items. With a track
    // of 68, 6 rows visible and 20 items it is 68 * 6 / 20 = 20 long; at top 7 of a range of 14 it
    // starts (68 - 20) * 7 / 14 = 24 below the track's top.
    int len = n > 0 ? *trackLen * vis / n : *trackLen;
    // At least 8 pixels so that it can still be grabbed in a long list, but not more than the
    // track itself, hence this order.
    if (len < 8) len = 8;
    if (len > *trackLen) len = *trackLen;
    int range = n - vis;
    *thumbLen = len;
    *thumbTop = *trackTop + (range > 0 ? (*trackLen - len) * l->top / range : 0);
}

void PaintArrow(HDC hdc, const RECT* box, BOOL up)
{
    ButtonFace(hdc, box, FALSE, FALSE);
    int cx = (box->left + box->right) / 2, cy = (box->top + box->bottom) / 2;
    // Four rows, 1, 3, 5 and 7 pixels wide, make a triangle. The up arrow starts with its tip at
    // the top, the down arrow with its tip at the bottom.
    for (int i = 0; i < 4; i++) {
        int y = up ? cy - 2 + i : cy + 1 - i;
        RECT line = {cx - i, y, cx + i + 1, y + 1};
        FillSys(hdc, &line, COLOR_BTNTEXT);
    }
}

void Paint(HWND hwnd, LISTBOX* l)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HGDIOBJ oldFont = SelectObject(hdc, ControlFont(hwnd));
    HBRUSH brush = ParentControlBrush(hwnd, hdc, CTLCOLOR_LISTBOX);
    // Read after the parent has been asked for the brush, because its handler may set the text and
    // background colours on this DC.
    COLORREF text = GetTextColor(hdc), back = GetBkColor(hdc);
    SunkenWell(hdc, &rc);
    RECT inner = Inner(hwnd);
    BOOL scroll = HasScroll(hwnd, l);
    RECT items = inner;
    if (scroll) items.right -= SCROLL_WIDTH;
    FillRect(hdc, &items, brush);
    int h = ItemHeight(hwnd);
    BOOL focused = GetFocus() == hwnd;
    BOOL owner = (GetWindowLong(hwnd, GWL_STYLE) & LBS_OWNERDRAWFIXED) != 0;
    // Rows run on until the area is full, so a partly visible last row is drawn too, with its
    // rectangle cut at the bottom edge.
    for (int i = l->top, y = items.top; i < (int)l->items.size() && y < items.bottom; i++, y += h) {
        RECT r = {items.left, y, items.right, y + h};
        if (r.bottom > items.bottom) r.bottom = items.bottom;
        BOOL selected = i == l->sel;
        if (owner) {
            DRAWITEMSTRUCT dis = {};
            dis.CtlType = ODT_LISTBOX;
            dis.CtlID = GetDlgCtrlID(hwnd);
            dis.itemID = i;
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (selected ? ODS_SELECTED : 0) | (selected && focused ? ODS_FOCUS : 0);
            dis.hwndItem = hwnd;
            dis.hDC = hdc;
            dis.rcItem = r;
            dis.itemData = (DWORD)l->items[i].data;
            // Set again for each item, since the parent's drawing of the previous one may have
            // left other colours in the DC.
            SetTextColor(hdc, text);
            SetBkColor(hdc, back);
            SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
            continue;
        }
        if (selected) {
            FillSys(hdc, &r, COLOR_HIGHLIGHT);
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(hdc, text);
        }
        SetBkMode(hdc, TRANSPARENT);
        RECT t = r;
        t.left += 2;
        DrawText(hdc, l->items[i].text.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (selected && focused) FocusDots(hdc, &r);
    }
    if (scroll) {
        RECT s = ScrollArea(hwnd);
        FillSys(hdc, &s, COLOR_SCROLLBAR);
        RECT upBox = {s.left, s.top, s.right, s.top + SCROLL_WIDTH};
        RECT downBox = {s.left, s.bottom - SCROLL_WIDTH, s.right, s.bottom};
        PaintArrow(hdc, &upBox, TRUE);
        PaintArrow(hdc, &downBox, FALSE);
        int trackTop, trackLen, thumbTop, thumbLen;
        ThumbGeometry(hwnd, l, &trackTop, &trackLen, &thumbTop, &thumbLen);
        RECT thumb = {s.left, thumbTop, s.right, thumbTop + thumbLen};
        // A box too low for both arrow boxes leaves no track, and then no thumb is drawn.
        if (trackLen > 0) ButtonFace(hdc, &thumb, FALSE, FALSE);
    }
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

// ---- Items and scrolling
int Insert(LISTBOX* l, HWND hwnd, int at, const char* text)
{
    ITEM item;
    item.text = text ? text : "";
    // In a sorted list the requested position is ignored. The scan stops at the first item that is
    // greater, so equal texts keep the order in which they were added.
    if (GetWindowLong(hwnd, GWL_STYLE) & LBS_SORT) {
        at = 0;
        while (at < (int)l->items.size() && strcasecmp(l->items[at].text.c_str(), item.text.c_str()) <= 0) at++;
    } else if (at < 0 || at > (int)l->items.size()) {
        at = (int)l->items.size();
    }
    l->items.insert(l->items.begin() + at, item);
    // Keeps the selection on its item: with item 2 selected, an insertion at 1 moves sel to 3. An
    // sel of -1 is left alone because at is not negative here.
    if (l->sel >= at) l->sel++;
    InvalidateRect(hwnd, 0, FALSE);
    return at;
}

void ScrollBy(HWND hwnd, LISTBOX* l, int lines)
{
    l->top += lines;
    ClampTop(hwnd, l);
    InvalidateRect(hwnd, 0, FALSE);
}

// A press on the scroll bar: arrows step a line, the track a page, the
// thumb is dragged.
void ScrollPress(HWND hwnd, LISTBOX* l, POINT p)
{
    RECT s = ScrollArea(hwnd);
    int trackTop, trackLen, thumbTop, thumbLen;
    // The tests below go from the arrows inwards, so what remains after them is the thumb. Both
    // callers have checked that the scroll bar is showing.
    ThumbGeometry(hwnd, l, &trackTop, &trackLen, &thumbTop, &thumbLen);
    if (p.y < s.top + SCROLL_WIDTH)
        ScrollBy(hwnd, l, -1);
    else if (p.y >= s.bottom - SCROLL_WIDTH)
        ScrollBy(hwnd, l, 1);
    else if (p.y < thumbTop)
        ScrollBy(hwnd, l, -Visible(hwnd));
    else if (p.y >= thumbTop + thumbLen)
        ScrollBy(hwnd, l, Visible(hwnd));
    else {
        l->dragging = 2;
        l->thumbGrab = p.y - thumbTop;
        SetCapture(hwnd);
    }
}

int IndexAt(HWND hwnd, LISTBOX* l, int y)
{
    RECT inner = Inner(hwnd);
    int i = l->top + (y - inner.top) / ItemHeight(hwnd);
    // Integer division rounds towards zero, so a point 5 pixels above the first row would still
    // give top. Returning top - 1 lets a drag above the box scroll upwards. The result can be
    // outside the list; callers check it.
    if (y < inner.top) i = l->top - 1;
    return i;
}

// ---- The window procedure
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LISTBOX* l = List(hwnd);
    // Until WM_CREATE has attached the record there is nothing for the cases below to work on.
    if (!l && message != WM_CREATE) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        SetWindowSystemData(hwnd, new LISTBOX, Release);
        return 0;
    case WM_NCDESTROY:
        SetControlFont(hwnd, 0);
        break;
    case WM_SETFONT:
        SetControlFont(hwnd, (HFONT)wParam);
        return 0;
    case WM_GETFONT:
        return (LRESULT)ControlFont(hwnd);
    case WM_ERASEBKGND:
        // Claims the background as erased. Paint fills the whole box itself, and erasing first
        // would make it flicker.
        return 1;
    case WM_PAINT:
        Paint(hwnd, l);
        return 0;
    case WM_GETDLGCODE:
        // Asks the dialog's keyboard handling to leave arrow keys and characters to the list,
        // where they move the selection.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        InvalidateRect(hwnd, 0, FALSE);
        Notify(hwnd, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, 0, FALSE);
        Notify(hwnd, LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != hwnd) {
            SetFocus(hwnd);
            // The focus change sends notices to windows that may destroy this one, and l would go
            // with it.
            if (!IsWindow(hwnd)) return 0;
        }
        POINT p = MAKEPOINT(lParam);
        if (HasScroll(hwnd, l) && p.x >= ScrollArea(hwnd).left) {
            ScrollPress(hwnd, l, p);
            return 0;
        }
        int i = IndexAt(hwnd, l, p.y);
        if (i >= 0 && i < (int)l->items.size()) Select(hwnd, l, i, TRUE);
        l->dragging = 1;
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (l->dragging == 1) {
            int i = IndexAt(hwnd, l, GET_Y_LPARAM(lParam));
            if (i >= 0 && i < (int)l->items.size()) Select(hwnd, l, i, TRUE);
        } else if (l->dragging == 2) {
            int trackTop, trackLen, thumbTop, thumbLen;
            ThumbGeometry(hwnd, l, &trackTop, &trackLen, &thumbTop, &thumbLen);
            int range = (int)l->items.size() - Visible(hwnd);
            int room = trackLen - thumbLen;
            if (room > 0) {
                // The inverse of ThumbGeometry: the mouse gives the thumb's offset in the track,
                // and half of room is added to round. With range 14 and room 48, an offset of 24
                // gives row 7 and 26 gives row 8. ClampTop takes care of a mouse beyond the
                // track's ends.
                int y = GET_Y_LPARAM(lParam) - l->thumbGrab - trackTop;
                l->top = (y * range + room / 2) / room;
                ClampTop(hwnd, l);
                InvalidateRect(hwnd, 0, FALSE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (l->dragging) {
            l->dragging = 0;
            ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK: {
        POINT p = MAKEPOINT(lParam);
        // The second press of a quick pair arrives as a double-click, so it has to act on the
        // scroll bar like a plain press or fast clicking would lose every other step.
        if (HasScroll(hwnd, l) && p.x >= ScrollArea(hwnd).left) {
            ScrollPress(hwnd, l, p);
            return 0;
        }
        int i = IndexAt(hwnd, l, p.y);
        if (i >= 0 && i < (int)l->items.size()) {
            Select(hwnd, l, i, TRUE);
            // Select may already have sent LBN_SELCHANGE, and the parent may have closed the
            // window in answer.
            if (IsWindow(hwnd)) Notify(hwnd, LBN_DBLCLK);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        int n = (int)l->items.size(), vis = Visible(hwnd);
        int at = l->sel;
        switch (wParam) {
        case VK_UP:
            at = at < 0 ? 0 : at - 1;
            break;
        case VK_DOWN:
            at = at + 1;
            break;
        case VK_PRIOR:
            // A page moves one row less than is visible, so one row of the old page stays in view:
            // from item 2 with 6 rows, Page Down goes to 7. Select cuts off what runs past the
            // end.
            at = at - vis + 1;
            break;
        case VK_NEXT:
            at = at + vis - 1;
            break;
        case VK_HOME:
            at = 0;
            break;
        case VK_END:
            at = n - 1;
            break;
        default:
            return 0;
        }
        if (n > 0) Select(hwnd, l, at < 0 ? 0 : at, TRUE);
        return 0;
    }
    case WM_CHAR: {
        // A letter selects the next item that starts with it.
        int n = (int)l->items.size();
        char c = (char)tolower((int)(wParam & 0xFF));
        if (c <= ' ') return 0;
        for (int k = 1; k <= n; k++) {
            // Starts after the selection and wraps, coming back to the selected item last. With
            // nothing selected, sel is -1 and the first step lands on item 0.
            int i = (l->sel + k + n) % n;
            const std::string& t = l->items[i].text;
            // Skips leading brackets and blanks, so that an entry such as "[docs]" is found under
            // d.
            size_t j = t.find_first_not_of("[ ");
            if (j != std::string::npos && tolower((unsigned char)t[j]) == c) {
                Select(hwnd, l, i, TRUE);
                break;
            }
        }
        return 0;
    }
    case LB_ADDSTRING:
        return Insert(l, hwnd, -1, (const char*)lParam);
    case LB_INSERTSTRING:
        return Insert(l, hwnd, (int)wParam, (const char*)lParam);
    case LB_DELETESTRING: {
        int i = (int)wParam;
        if (i < 0 || i >= (int)l->items.size()) return LB_ERR;
        l->items.erase(l->items.begin() + i);
        // Deleting the selected item leaves nothing selected, and no notice is sent for it.
        if (l->sel == i)
            l->sel = -1;
        else if (l->sel > i)
            l->sel--;
        ClampTop(hwnd, l);
        InvalidateRect(hwnd, 0, FALSE);
        return (LRESULT)l->items.size();
    }
    case LB_RESETCONTENT:
        l->items.clear();
        l->sel = -1;
        l->top = 0;
        InvalidateRect(hwnd, 0, FALSE);
        return 0;
    case LB_SETCURSEL:
        if ((int)wParam < 0 || (int)wParam >= (int)l->items.size()) {
            l->sel = -1;
            InvalidateRect(hwnd, 0, FALSE);
            // An index of -1 is the regular way to clear the selection and succeeds. Other indexes
            // out of range clear it as well but report an error.
            return (int)wParam == -1 ? 0 : LB_ERR;
        }
        Select(hwnd, l, (int)wParam, FALSE);
        return l->sel;
    case LB_GETCURSEL:
        return l->sel;
    case LB_GETTEXT:
        if ((int)wParam < 0 || (int)wParam >= (int)l->items.size()) return LB_ERR;
        std::strcpy((char*)lParam, l->items[wParam].text.c_str());
        return (LRESULT)l->items[wParam].text.size();
    case LB_GETTEXTLEN:
        if ((int)wParam < 0 || (int)wParam >= (int)l->items.size()) return LB_ERR;
        // The length leaves out the closing zero, so a buffer for LB_GETTEXT needs one byte more.
        return (LRESULT)l->items[wParam].text.size();
    case LB_GETCOUNT:
        return (LRESULT)l->items.size();
    case LB_FINDSTRING:
    case LB_SELECTSTRING: {
        const char* s = (const char*)lParam;
        size_t len = s ? std::strlen(s) : 0;
        int n = (int)l->items.size();
        int start = (int)wParam;
        for (int k = 1; k <= n; k++) {
            // The search begins after the given index and looks at that item last; -1 begins at
            // item 0. Case is ignored and only the start of the text has to match, so an empty or
            // null string matches the first item tried.
            int i = (start + k + n) % n;
            if (strncasecmp(l->items[i].text.c_str(), s ? s : "", len) == 0) {
                if (message == LB_SELECTSTRING) Select(hwnd, l, i, FALSE);
                return i;
            }
        }
        return LB_ERR;
    }
    case LB_GETTOPINDEX:
        return l->top;
    case LB_SETTOPINDEX:
        l->top = (int)wParam;
        ClampTop(hwnd, l);
        InvalidateRect(hwnd, 0, FALSE);
        return 0;
    case LB_GETITEMRECT: {
        int i = (int)wParam;
        if (i < 0 || i >= (int)l->items.size() || !lParam) return LB_ERR;
        RECT inner = Inner(hwnd);
        int h = ItemHeight(hwnd);
        // Computed from top without clipping, so an item scrolled out of view gets a rectangle
        // above or below the box.
        RECT r = {inner.left, inner.top + (i - l->top) * h, inner.right - (HasScroll(hwnd, l) ? SCROLL_WIDTH : 0),
                  inner.top + (i - l->top + 1) * h};
        *(RECT*)lParam = r;
        return 0;
    }
    case LB_GETITEMHEIGHT:
        return ItemHeight(hwnd);
    case LB_GETITEMDATA:
        if ((int)wParam < 0 || (int)wParam >= (int)l->items.size()) return LB_ERR;
        return l->items[wParam].data;
    case LB_SETITEMDATA:
        if ((int)wParam < 0 || (int)wParam >= (int)l->items.size()) return LB_ERR;
        l->items[wParam].data = lParam;
        return 0;
    case UM_CLICK:
        SetFocus(hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterListBoxClass(void)
{
    WNDCLASS wc = {};
    // CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK, on which LBN_DBLCLK depends.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = ListBoxProc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = "listbox";
    RegisterClass(&wc);
}
