// menu.cpp: menus as data and the menu loop. Menus are built from
// templates or by calls, hang on a window as its bar (the core keeps which
// menu a window has and asks here for the bar's height and picture), open as
// pull-downs and nested submenus, and are driven by mouse and keyboard (Alt or
// F10, the arrows, Enter, Escape, '&' letters). A grayed or disabled item
// cannot be chosen; a chosen item posts WM_COMMAND with its id to the window.
//
// Sections:
//   The menu records
//   Layout and drawing
//   The loop
//   The core's entries
//   The menu calls
#include "platform/user/user.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "platform/user/usertext.h"

namespace {

// ---- The menu records

struct MITEM {
    UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, MF_HILITE
    // Stays 0 for an item that opens a submenu; both Parse and MakeItem fill either `id` or `sub`,
    // so code must test MF_POPUP before trusting one of them.
    UINT id = 0;
    HMENU sub = 0;
    std::string text;
};

// `popup` is FALSE for a menu made to be a bar. MnemonicIn reads it to decide whether a grayed
// item may still take its letter.
struct MENU {
    BOOL popup = FALSE;
    std::vector<MITEM> items;
};

// A map keeps its records in place while others are added, so a MENU pointer stays good until that
// menu is erased. Pointers to the items inside do not: adding or removing an item can move them.
std::map<UINT_PTR, MENU>& Menus()
{
    static std::map<UINT_PTR, MENU> menus;
    return menus;
}

// The system menus GetSystemMenu has handed out, by window.
std::map<HWND, HMENU>& SystemMenus()
{
    static std::map<HWND, HMENU> menus;
    return menus;
}

// Handles are counted up and not handed out again, so the handle of a destroyed menu finds nothing
// rather than some newer menu.
UINT_PTR nextMenu = 0x4000;

// Null for 0 and for a destroyed menu, which is how the callers below validate a handle.
MENU* Menu(HMENU h)
{
    auto it = Menus().find((UINT_PTR)h);
    return it == Menus().end() ? nullptr : &it->second;
}

HMENU NewMenu(BOOL popup)
{
    UINT_PTR h = nextMenu++;
    Menus()[h].popup = popup;
    return (HMENU)h;
}

// Holds the caller's pointer, not a copy, so the template array must live as long as menus may be
// loaded from it. The menus themselves copy the text.
struct MENURES {
    const MENUITEMTEMPLATE* items;
    int count;
};

std::map<std::string, MENURES>& MenuResources()
{
    static std::map<std::string, MENURES> res;
    return res;
}

// Finds an item by command (searching submenus) or by position.
MITEM* FindItem(HMENU h, UINT item, UINT flags, HMENU* owner = nullptr)
{
    MENU* m = Menu(h);
    if (!m) return nullptr;
    // A position counts only within the given menu; submenus are not searched.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return nullptr;
        if (owner) *owner = h;
        return &m->items[item];
    }
    // This menu's own items are tried before any submenu, so an id used twice resolves to the
    // outer one. Popup items and separators cannot be found by command, only by position.
    for (MITEM& it : m->items) {
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
            // `owner` is the menu that directly holds the item, perhaps a submenu of the one asked
            // about. Remove needs it to erase from the right list.
            if (owner) *owner = h;
            return &it;
        }
    }
    for (MITEM& it : m->items)
        if (it.flags & MF_POPUP)
            if (MITEM* found = FindItem(it.sub, item, flags, owner)) return found;
    return nullptr;
}

// Reads one level of a flat template starting at `at` and returns the index after it. MF_END marks
// the last item of a level. For File (popup), Open, Exit (end), Help (end): File is read at 0, the
// nested call starts at 1 and returns 3 after Exit, then Help ends the bar.
int Parse(HMENU menu, const MENUITEMTEMPLATE* items, int count, int at)
{
    while (at < count) {
        const MENUITEMTEMPLATE& t = items[at++];
        MITEM it;
        // MF_END only describes the template's shape, so it is not kept as a state of the item.
        it.flags = t.flags & ~(MF_END);
        it.text = t.text ? t.text : "";
        if (t.flags & MF_POPUP) {
            // The submenu's items follow its own entry directly, so the nested call begins at `at`
            // and its result is where this level resumes.
            it.sub = NewMenu(TRUE);
            at = Parse(it.sub, items, count, at);
        } else {
            it.id = t.id;
            // An entry with neither text nor id stands for a separator, even when the template
            // does not set the flag.
            if (!t.text && !(t.flags & MF_POPUP) && t.id == 0) it.flags |= MF_SEPARATOR;
        }
        Menu(menu)->items.push_back(it);
        if (t.flags & MF_END) break;
    }
    return at;
}

// ---- Layout and drawing

constexpr int BAR_PAD = 7;
constexpr int POPUP_LEFT = 20;   // room for the check mark
constexpr int POPUP_RIGHT = 18;  // room for a submenu's arrow
constexpr int POPUP_GAP = 24;    // between an item's text and its shortcut

HFONT MenuFont() { return PlatformDialogFont(8, "MS Sans Serif"); }

// Measures text in the menu font, which it selects into the DC on construction, so the widths
// match what PaintPopup and UserDrawMenuBar draw.
struct MEASURE {
    HDC hdc;
    HGDIOBJ old;
    explicit MEASURE(HDC dc) : hdc(dc) { old = SelectObject(hdc, MenuFont()); }
    ~MEASURE() { SelectObject(hdc, old); }
    int Width(const std::string& s)
    {
        // The '&' marks are not drawn as characters, so they are taken out before measuring.
        int u;
        std::string plain = StripMnemonic(s.c_str(), &u);
        SIZE size = {0, 0};
        GetTextExtentPoint(hdc, plain.c_str(), (int)plain.size(), &size);
        return size.cx;
    }
    int Height()
    {
        TEXTMETRIC tm;
        GetTextMetrics(hdc, &tm);
        return tm.tmHeight;
    }
};

void SplitTab(const std::string& text, std::string* left, std::string* right)
{
    // "&Close\tAlt+F4" splits into "&Close" and "Alt+F4". Without a tab, find gives npos, substr
    // then takes the whole text, and the right part is empty.
    size_t tab = text.find('\t');
    *left = text.substr(0, tab);
    *right = tab == std::string::npos ? "" : text.substr(tab + 1);
}

// Bar items laid out in rows, in coordinates relative to the bar's origin.
std::vector<RECT> BarLayout(HMENU menu, int width, int* height)
{
    // Gets one rectangle per item, in item order; the drawing and the hit test both rely on index
    // i meaning the same item in both lists. An empty or unknown menu still counts as one row
    // high.
    std::vector<RECT> rects;
    MENU* m = Menu(menu);
    HDC hdc = GetDC(0);
    MEASURE mm(hdc);
    // One row is SM_CYMENU high, the height AdjustWindowRect allows for a bar.
    int rowH = std::max(GetSystemMetrics(SM_CYMENU), mm.Height() + 4);
    int x = 0, y = 0;
    if (m) {
        for (const MITEM& it : m->items) {
            std::string l, r;
            SplitTab(it.text, &l, &r);
            int w = mm.Width(l) + 2 * BAR_PAD;
            // An item that does not fit starts a new row: at width 100, items 60 and 50 wide land
            // on rows 0 and 1. The x > 0 test keeps an item wider than the whole bar from leaving
            // an empty row before it.
            if (x > 0 && x + w > width) {
                x = 0;
                y += rowH;
            }
            rects.push_back(RECT{x, y, x + w, y + rowH});
            x += w;
        }
    }
    ReleaseDC(0, hdc);
    *height = y + rowH;
    return rects;
}

void DrawMenuText(HDC hdc, const std::string& text, RECT* r, UINT format, BOOL grayed, BOOL selected)
{
    SetBkMode(hdc, TRANSPARENT);
    COLORREF old = SetTextColor(hdc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    // Gray wins over the highlight colour. `old` was taken by the first call, so the restore below
    // brings back the caller's colour and not the one set here.
    if (grayed) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(hdc, text.c_str(), -1, r, format);
    SetTextColor(hdc, old);
}

// The state of the one menu loop that can run at a time.
struct POPUP {
    HMENU menu = 0;
    HWND wnd = 0;
    RECT rect = {};  // screen
    // -1 means nothing is highlighted.
    int sel = -1;
    std::vector<RECT> items;  // client coordinates of the popup window
};

// Assigning a fresh TRACK{} resets everything at once; Track does so at the start and EndTrack at
// the end, so a new field needs only a good default value.
struct TRACK {
    BOOL active = FALSE;
    HWND owner = 0;
    HMENU bar = 0;  // 0 for a lone popup (TrackPopupMenu, system menu)
    // Decides in EndTrack whether the choice is posted as WM_SYSCOMMAND or WM_COMMAND. It can
    // change during one run, since OpenBarItem sets it while the keyboard walks between the bar
    // and the system menu.
    BOOL system = FALSE;
    RECT systemBox = {};  // screen; a second press there closes the window
    // Message time of the press that opened the system menu, 0 when a key did; RunLoop compares it
    // with a second press on the box.
    DWORD openedAt = 0;
    // -1 when no bar item is selected, which includes the time the system menu is open.
    int barSel = -1;
    // A stack: popups[0] is the pull-down or lone popup, and each later one is a submenu of the
    // one before. Keys go to the last.
    std::vector<POPUP> popups;
    // Means something only when hasChoice is set, because 0 is also a possible item id.
    UINT chosen = 0;
    BOOL hasChoice = FALSE;
    BOOL done = FALSE;
} track;

// Works in two passes: the first finds the widest text and the widest shortcut, the second stacks
// the items at that common width. The rectangles are in item order, like those of BarLayout.
std::vector<RECT> PopupLayout(HMENU menu, int* width, int* height)
{
    std::vector<RECT> rects;
    MENU* m = Menu(menu);
    HDC hdc = GetDC(0);
    MEASURE mm(hdc);
    int itemH = mm.Height() + 5;
    int leftW = 0, rightW = 0;
    if (m) {
        for (const MITEM& it : m->items) {
            std::string l, r;
            SplitTab(it.text, &l, &r);
            leftW = std::max(leftW, mm.Width(l));
            rightW = std::max(rightW, mm.Width(r));
        }
    }
    // The shortcut column and its gap take room only if some item has a shortcut. With text 60 and
    // shortcuts 40 wide this is 20 + 60 + 24 + 40 + 18 = 162, and the window becomes 168 with its
    // 3-pixel edges.
    int w = POPUP_LEFT + leftW + (rightW ? POPUP_GAP + rightW : 0) + POPUP_RIGHT;
    int y = 3;
    if (m) {
        for (const MITEM& it : m->items) {
            // With itemH 18, an item, a separator and an item run 3 to 21, 21 to 29 and 29 to 47,
            // and the window is 50 high.
            int h = (it.flags & MF_SEPARATOR) ? 8 : itemH;
            rects.push_back(RECT{3, y, 3 + w, y + h});
            y += h;
        }
    }
    ReleaseDC(0, hdc);
    *width = w + 6;
    *height = y + 3;
    return rects;
}

void PaintArrowRight(HDC hdc, int x, int cy, COLORREF c)
{
    // Draws columns of 7, 5, 3 and 1 pixels around `cy`, a solid triangle pointing right.
    for (int i = 0; i < 4; i++)
        for (int j = -3 + i; j <= 3 - i; j++) SetPixel(hdc, x + i, cy + j, c);
}

void PaintCheck(HDC hdc, int x, int y, COLORREF c)
{
    static const char* const rows[7] = {
        "......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#....",
    };
    for (int j = 0; j < 7; j++)
        for (int i = 0; i < 7; i++)
            if (rows[j][i] == '#') SetPixel(hdc, x + i, y + j, c);
}

void PaintPopup(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The window carries no data of its own; its record is found by handle in track.popups. If
    // there is none, only the empty frame is drawn.
    POPUP* p = nullptr;
    for (POPUP& q : track.popups)
        if (q.wnd == hwnd) p = &q;
    FillSys(hdc, &rc, COLOR_MENU);
    FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
    RECT in = rc;
    InflateRect(&in, -1, -1);
    Bevel(hdc, &in, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    MENU* m = p ? Menu(p->menu) : nullptr;
    if (m) {
        HGDIOBJ old = SelectObject(hdc, MenuFont());
        // The rectangles were made when the popup opened, and the menu may have gained or lost
        // items since, so both lengths bound the loop.
        for (size_t i = 0; i < m->items.size() && i < p->items.size(); i++) {
            const MITEM& it = m->items[i];
            RECT r = p->items[i];
            if (it.flags & MF_SEPARATOR) {
                int y = (r.top + r.bottom) / 2 - 1;
                RECT a = {r.left + 2, y, r.right - 2, y + 1};
                RECT b = {r.left + 2, y + 1, r.right - 2, y + 2};
                FillSys(hdc, &a, COLOR_BTNSHADOW);
                FillSys(hdc, &b, COLOR_BTNHIGHLIGHT);
                continue;
            }
            BOOL selected = (int)i == p->sel;
            BOOL grayed = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
            if (selected) FillSys(hdc, &r, COLOR_HIGHLIGHT);
            COLORREF ink = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : (grayed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
            if (it.flags & MF_CHECKED) PaintCheck(hdc, r.left + 6, (r.top + r.bottom) / 2 - 3, ink);
            std::string l, rt;
            SplitTab(it.text, &l, &rt);
            RECT tl = {r.left + POPUP_LEFT, r.top, r.right - POPUP_RIGHT, r.bottom};
            DrawMenuText(hdc, l, &tl, DT_LEFT | DT_VCENTER | DT_SINGLELINE, grayed, selected);
            // The shortcut shares the text's rectangle but is aligned right. The two do not
            // collide because PopupLayout made the popup wide enough for both columns and the gap.
            if (!rt.empty()) DrawMenuText(hdc, rt, &tl, DT_RIGHT | DT_VCENTER | DT_SINGLELINE, grayed, selected);
            if (it.flags & MF_POPUP) PaintArrowRight(hdc, r.right - 10, (r.top + r.bottom) / 2, ink);
        }
        SelectObject(hdc, old);
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintPopup(hwnd);
        return 0;
    // PaintPopup fills the whole client area itself, so claiming the erase is done avoids a
    // flicker.
    case WM_ERASEBKGND:
        return 1;
    // A click in a popup must not take activation from the owner, which goes on looking active
    // while its menu is open.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// ---- The loop

RECT BarRectScreen(HWND hwnd)
{
    NCLAYOUT nc;
    GetNonClientLayout(hwnd, &nc);
    RECT w;
    GetWindowRect(hwnd, &w);
    // The layout's rectangles are relative to the window's corner, so the window's screen position
    // is added.
    RECT r = nc.menu;
    OffsetRect(&r, w.left, w.top);
    return r;
}

// Laid out again on each call from the owner's present position and width, so a hit test stays
// right if the owner is moved, resized or changes its menu during the loop.
std::vector<RECT> BarItemsScreen()
{
    RECT bar = BarRectScreen(track.owner);
    int h;
    std::vector<RECT> rects = BarLayout(track.bar, bar.right - bar.left, &h);
    for (RECT& r : rects) OffsetRect(&r, bar.left, bar.top);
    return rects;
}

void CloseFrom(size_t level)
{
    while (track.popups.size() > level) {
        HWND w = track.popups.back().wnd;
        // The record goes before the window does, so messages sent during the destruction already
        // see the shorter stack.
        track.popups.pop_back();
        // The window may be gone already, for instance along with its owner.
        if (IsWindow(w)) DestroyWindow(w);
    }
}

// An item that opens a submenu counts as enabled unless it is grayed or disabled itself.
BOOL Enabled(const MITEM& it) { return !(it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

// The first item the keyboard can land on, -1 when every item is disabled.
int FirstEnabled(HMENU menu)
{
    MENU* m = Menu(menu);
    for (size_t i = 0; m && i < m->items.size(); i++)
        if (Enabled(m->items[i])) return (int)i;
    return -1;
}

// Opens a popup; opened by the keyboard it shows its first enabled item
// highlighted from its first picture on (WM_INITMENUPOPUP may change which).
void OpenPopup(HMENU menu, int x, int y, int avoidLeft, BOOL byKey = FALSE)
{
    MENU* m = Menu(menu);
    if (!m) return;
    // Sent before anything is measured or selected, because the owner may use it to gray, check or
    // change items. The layout and the first highlight below must see the result.
    SendMessage(track.owner, WM_INITMENUPOPUP, (WPARAM)menu, MAKELPARAM(track.barSel, track.system));
    POPUP p;
    p.menu = menu;
    p.sel = byKey ? FirstEnabled(menu) : -1;
    int w, h;
    p.items = PopupLayout(menu, &w, &h);
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // A submenu that would cross the right edge flips to the left of its parent: on a 640-wide
    // screen, x 600, w 100 and avoidLeft 420 give 320. With avoidLeft -1 the popup slides back to
    // 540 instead.
    if (x + w > sw) x = avoidLeft >= 0 ? avoidLeft - w : sw - w;
    if (x < 0) x = 0;
    // Too low a popup moves up; the test for y < 0 comes last, so one taller than the screen shows
    // its top.
    if (y + h > sh) y = sh - h;
    if (y < 0) y = 0;
    p.rect = RECT{x, y, x + w, y + h};
    p.wnd = CreateWindowEx(WS_EX_TOPMOST, "#32768", "", WS_POPUP, x, y, w, h, track.owner, 0,
                           GetWindowInstance(track.owner), 0);
    // Must come before the window is shown: UpdateWindow paints at once, and PaintPopup looks the
    // window up in this list.
    track.popups.push_back(p);
    if (p.wnd) {
        ShowWindow(p.wnd, SW_SHOWNOACTIVATE);
        UpdateWindow(p.wnd);
    }
}

void RedrawPopup(size_t level)
{
    if (level < track.popups.size() && IsWindow(track.popups[level].wnd))
        InvalidateRect(track.popups[level].wnd, 0, FALSE);
}

void RedrawBar()
{
    // A lone popup has no bar, so there is nothing to redraw for it.
    if (track.bar && IsWindow(track.owner)) RedrawNonClient(track.owner);
}

// A window's system menu with its items following the window's state now,
// not the one it had when the menu was made.
HMENU SystemMenuNow(HWND hwnd)
{
    HMENU sys = GetSystemMenu(hwnd, FALSE);
    if (!sys) return 0;
    BOOL iconic = IsIconic(hwnd), sized = iconic || IsZoomed(hwnd);
    // Maximized, the window can be restored, moved and minimized but not sized; as an icon it can
    // only be restored or closed. GetSystemMenu leaves Size or Minimize out for some styles, and
    // the call then finds no item and changes nothing.
    EnableMenuItem(sys, SC_RESTORE, MF_BYCOMMAND | (sized ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(sys, SC_MOVE, MF_BYCOMMAND | (iconic ? MF_GRAYED : MF_ENABLED));
    EnableMenuItem(sys, SC_SIZE, MF_BYCOMMAND | (sized ? MF_GRAYED : MF_ENABLED));
    EnableMenuItem(sys, SC_MINIMIZE, MF_BYCOMMAND | (iconic ? MF_GRAYED : MF_ENABLED));
    return sys;
}

// Opens the owner's system menu below its system-menu box (at `screen` for an icon).
void OpenSystemPopup(POINT screen, BOOL byKey)
{
    HWND hwnd = track.owner;
    HMENU sys = SystemMenuNow(hwnd);
    if (!sys) return;
    int x = screen.x, y = screen.y;
    if (!IsIconic(hwnd)) {
        NCLAYOUT nc;
        GetNonClientLayout(hwnd, &nc);
        RECT wr;
        GetWindowRect(hwnd, &wr);
        // The box is taken as a square at the caption's left end, as wide as the caption is high.
        RECT box = {nc.caption.left, nc.caption.top, nc.caption.left + (nc.caption.bottom - nc.caption.top),
                    nc.caption.bottom};
        OffsetRect(&box, wr.left, wr.top);
        track.systemBox = box;
        x = box.left;
        y = box.bottom;
    } else {
        // An icon has no box, so the 5 by 5 pixels around the press take its place in the
        // second-press test.
        track.systemBox = RECT{screen.x - 2, screen.y - 2, screen.x + 3, screen.y + 3};
    }
    // A press on the box closes a menu the keyboard opened; no double-click there.
    if (byKey) SetRectEmpty(&track.systemBox);
    OpenPopup(sys, x, y, -1, byKey);
}

// The keyboard's walk along a bar passes through the window's system menu
// (position -1), left of the first item, as the platform's did.
BOOL BarHasSystemSlot()
{
    // An icon is left out because its menu bar and caption box are not there to walk along.
    return track.bar && (GetWindowLong(track.owner, GWL_STYLE) & WS_SYSMENU) && !IsIconic(track.owner);
}

void OpenBarItem(int index, BOOL selectFirst)
{
    // The old pull-down goes first, so the new one becomes popups[0].
    CloseFrom(0);
    track.barSel = index;
    // Keeps the kind of the final message in step with the menu that is open now.
    track.system = index < 0;
    RedrawBar();
    if (index < 0) {
        // The point matters only for an icon, and BarHasSystemSlot has ruled that out before an
        // index of -1 arises.
        OpenSystemPopup(POINT{0, 0}, selectFirst);
        return;
    }
    MENU* m = Menu(track.bar);
    if (!m || index < 0 || index >= (int)m->items.size()) return;
    const MITEM& it = m->items[index];
    // A grayed pull-down is shown selected but does not open.
    if (!(it.flags & MF_POPUP) || (it.flags & (MF_GRAYED | MF_DISABLED))) return;
    std::vector<RECT> rects = BarItemsScreen();
    OpenPopup(it.sub, rects[index].left, rects[index].bottom, -1, selectFirst);
}

// Only records the choice and stops the loop. EndTrack posts it once the popups are gone.
void Choose(UINT id)
{
    track.chosen = id;
    track.hasChoice = TRUE;
    track.done = TRUE;
}

// Chooses or opens item `index` of popup `level`; grayed items do nothing.
void Activate(size_t level, int index, BOOL byKey)
{
    POPUP& p = track.popups[level];
    MENU* m = Menu(p.menu);
    if (!m || index < 0 || index >= (int)m->items.size()) return;
    const MITEM& it = m->items[index];
    if (it.flags & MF_SEPARATOR) return;
    if (it.flags & (MF_GRAYED | MF_DISABLED)) return;
    if (it.flags & MF_POPUP) {
        // Closes any deeper popups but keeps this level, so `p` stays valid up to the next call.
        CloseFrom(level + 1);
        RECT r = p.items[index];
        // The item's rectangle is in client coordinates, so the popup's origin is added. The
        // submenu overlaps its parent by 2 pixels, and going up 3 puts its first item, which
        // PopupLayout starts at y 3, level with the item that opened it.
        int x = p.rect.left + r.right - 2, y = p.rect.top + r.top - 3, avoid = p.rect.left + 2;
        // OpenPopup adds to track.popups, which may move its elements, so `p` must not be used
        // after this call.
        OpenPopup(it.sub, x, y, avoid, byKey);
        return;
    }
    Choose(it.id);
}

void SelectInPopup(size_t level, int index)
{
    POPUP& p = track.popups[level];
    // Repeated mouse moves over one item neither redraw nor send WM_MENUSELECT again. An index of
    // -1 clears the highlight without sending it.
    if (p.sel != index) {
        p.sel = index;
        RedrawPopup(level);
        MENU* m = Menu(p.menu);
        if (m && index >= 0)
            SendMessage(track.owner, WM_MENUSELECT, m->items[index].id, MAKELPARAM(m->items[index].flags, 0));
    }
}

// Where a screen point falls: -1 the bar, a popup level, or -2 nowhere.
int HitTest(POINT pt, int* index)
{
    // Goes from the innermost popup outward, because a submenu overlaps its parent and lies on
    // top. A point on a popup's edge or frame gives that level with index -1.
    for (int level = (int)track.popups.size() - 1; level >= 0; level--) {
        POPUP& p = track.popups[level];
        if (PtInRect(&p.rect, pt)) {
            *index = -1;
            POINT c = {pt.x - p.rect.left, pt.y - p.rect.top};
            for (size_t i = 0; i < p.items.size(); i++)
                if (PtInRect(&p.items[i], c)) *index = (int)i;
            return level;
        }
    }
    if (track.bar) {
        std::vector<RECT> rects = BarItemsScreen();
        for (size_t i = 0; i < rects.size(); i++)
            if (PtInRect(&rects[i], pt)) {
                *index = (int)i;
                return -1;
            }
    }
    *index = -1;
    return -2;
}

void MouseMove(POINT pt, BOOL buttonDown)
{
    int index;
    int level = HitTest(pt, &index);
    if (level == -1) {
        // Passing over the bar switches pull-downs only while the button is held or one is already
        // open. The check against barSel keeps the open one from being closed and reopened at each
        // move.
        if (index != track.barSel && (buttonDown || !track.popups.empty())) OpenBarItem(index, FALSE);
        return;
    }
    if (level >= 0) {
        SelectInPopup(level, index);
        if (index >= 0) {
            MENU* m = Menu(track.popups[level].menu);
            const MITEM& it = m->items[index];
            if ((it.flags & MF_POPUP) && !(it.flags & (MF_GRAYED | MF_DISABLED))) {
                // The submenu already open for this item is left alone; without this test it would
                // be rebuilt, and its own submenus closed, at each mouse move.
                if (track.popups.size() <= (size_t)level + 1 || track.popups[level + 1].menu != it.sub)
                    Activate(level, index, FALSE);
            } else {
                // Resting on any other item closes the submenus that belonged to a sibling.
                CloseFrom(level + 1);
            }
        }
    }
}

void MoveInPopup(int delta)
{
    POPUP& p = track.popups.back();
    MENU* m = Menu(p.menu);
    int n = m ? (int)m->items.size() : 0;
    if (n == 0) return;
    // Only enabled items take the highlight, the way round wraps.
    int at = p.sel;
    // At most n steps, so a popup with no enabled item ends the search with the highlight
    // unchanged.
    for (int k = 0; k < n; k++) {
        // With no highlight, Down starts at the first item and Up at the last. Otherwise, with n =
        // 4, Down from 3 gives (3 + 1 + 4) % 4 = 0 and Up from 0 gives 3.
        at = at < 0 ? (delta > 0 ? 0 : n - 1) : (at + delta + n) % n;
        if (Enabled(m->items[at])) {
            SelectInPopup(track.popups.size() - 1, at);
            return;
        }
    }
}

void MoveOnBar(int delta)
{
    MENU* m = Menu(track.bar);
    if (!m || m->items.empty()) return;
    BOOL open = !track.popups.empty();
    int n = (int)m->items.size();
    int lo = BarHasSystemSlot() ? -1 : 0, span = n - lo;
    // Positions run from lo to n - 1 and wrap. With 3 items and a system slot, lo is -1 and span
    // 4: Right from 2 gives (2 + 1 + 1) % 4 - 1 = -1, the system menu, and Left from there gives
    // 2. The second modulo handles a negative remainder. With nothing selected at all, the walk
    // starts at 0.
    int at = track.barSel < 0 && !track.system ? 0 : ((track.barSel - lo + delta) % span + span) % span + lo;
    // An open pull-down carries over to the neighbour; with only the bar highlighted, just the
    // highlight moves. The system slot has no place in the bar to highlight, so it is opened in
    // either case.
    if (open || at < 0)
        OpenBarItem(at, TRUE);
    else {
        track.barSel = at;
        RedrawBar();
    }
}

BOOL MnemonicIn(HMENU menu, char ch, int* index)
{
    MENU* m = Menu(menu);
    if (!m) return FALSE;
    // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
    // have.
    ch = (char)std::tolower((unsigned char)ch);
    for (size_t i = 0; i < m->items.size(); i++)
        if (Enabled(m->items[i]) && MnemonicOf(m->items[i].text.c_str()) == ch) {
            *index = (int)i;
            return TRUE;
        }
    // A bar's grayed pull-down still takes its letter (it shows selected, unopened).
    for (size_t i = 0; !m->popup && i < m->items.size(); i++)
        if (!(m->items[i].flags & MF_SEPARATOR) && MnemonicOf(m->items[i].text.c_str()) == ch) {
            *index = (int)i;
            return TRUE;
        }
    return FALSE;
}

void Key(UINT vk)
{
    switch (vk) {
    case VK_ESCAPE:
        // Escape goes back one step. From a pull-down of a bar, the first press leaves the bar
        // item highlighted and the second ends the menu; a lone popup ends at once.
        if (track.popups.size() > 1 || (track.popups.size() == 1 && track.bar))
            CloseFrom(track.popups.size() - 1);
        else
            track.done = TRUE;
        break;
    case VK_MENU:
    case VK_F10:
        track.done = TRUE;
        break;
    case VK_LEFT:
        // Within submenus Left only closes the innermost one; from the first popup it moves along
        // the bar, if there is one.
        if (track.popups.size() > 1)
            CloseFrom(track.popups.size() - 1);
        else if (track.bar)
            MoveOnBar(-1);
        break;
    case VK_RIGHT:
        if (!track.popups.empty()) {
            POPUP& p = track.popups.back();
            MENU* m = Menu(p.menu);
            // Right opens the highlighted item's submenu, and the break keeps it from moving on
            // along the bar even when that item is grayed and nothing opens.
            if (m && p.sel >= 0 && (m->items[p.sel].flags & MF_POPUP)) {
                Activate(track.popups.size() - 1, p.sel, TRUE);
                break;
            }
        }
        if (track.bar) MoveOnBar(1);
        break;
    case VK_UP:
    case VK_DOWN:
        if (track.popups.empty()) {
            if (track.bar && track.barSel >= 0) OpenBarItem(track.barSel, TRUE);
        } else {
            MoveInPopup(vk == VK_DOWN ? 1 : -1);
        }
        break;
    case VK_RETURN:
        if (track.popups.empty()) {
            // For a lone popup the bar is 0, Menu gives null and Enter does nothing here.
            MENU* m = Menu(track.bar);
            if (m && track.barSel >= 0 && track.barSel < (int)m->items.size()) {
                const MITEM& it = m->items[track.barSel];
                if (it.flags & MF_POPUP)
                    OpenBarItem(track.barSel, TRUE);
                else if (!(it.flags & (MF_GRAYED | MF_DISABLED)))
                    Choose(it.id);
            }
        } else if (track.popups.back().sel >= 0) {
            Activate(track.popups.size() - 1, track.popups.back().sel, TRUE);
        }
        break;
    }
}

// Enabled items of a popup whose letter is `ch`.
std::vector<int> LetterItems(HMENU menu, char ch)
{
    std::vector<int> found;
    MENU* m = Menu(menu);
    ch = (char)std::tolower((unsigned char)ch);
    for (size_t i = 0; m && i < m->items.size(); i++)
        if (Enabled(m->items[i]) && MnemonicOf(m->items[i].text.c_str()) == ch) found.push_back((int)i);
    return found;
}

void Char(char ch)
{
    int index;
    // While a popup is open, letters belong to the innermost one alone and are not tried on the
    // bar.
    if (!track.popups.empty()) {
        size_t level = track.popups.size() - 1;
        std::vector<int> found = LetterItems(track.popups[level].menu, ch);
        if (found.size() == 1) {
            SelectInPopup(level, found[0]);
            Activate(level, found[0], TRUE);
        } else if (!found.empty()) {
            // A letter two items share only moves the highlight between them.
            int next = found[0];
            // `found` is in ascending order, so this takes the next match below the highlight and
            // otherwise wraps to the first: with matches 1 and 4, the highlight goes from 1 to 4
            // and from 4 back to 1.
            for (int i : found)
                if (i > track.popups[level].sel) {
                    next = i;
                    break;
                }
            SelectInPopup(level, next);
        }
        return;
    }
    if (track.bar && MnemonicIn(track.bar, ch, &index)) {
        MENU* m = Menu(track.bar);
        const MITEM& it = m->items[index];
        if (it.flags & MF_POPUP)
            OpenBarItem(index, TRUE);
        else if (!(it.flags & (MF_GRAYED | MF_DISABLED)))
            Choose(it.id);
    }
}

// Mouse messages carry client coordinates of their window, while popups and bar items are compared
// on the screen.
POINT ScreenPointOf(const MSG& msg)
{
    POINT p = MAKEPOINT(msg.lParam);
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.hwnd) ClientToScreen(msg.hwnd, &p);
    return p;
}

// Runs the loop until a choice or the end; the choice is posted afterwards.
void RunLoop()
{
    HWND owner = track.owner;
    // With the capture on the owner, presses and moves outside its own area arrive here too,
    // popups included.
    SetCapture(owner);
    MSG msg;
    while (!track.done) {
        // The quit message has been taken from the queue, so it is posted again for the program's
        // own loop to see.
        if (!GetMessage(&msg, 0, 0, 0)) {
            PostQuitMessage((int)msg.wParam);
            break;
        }
        // A message dispatched in an earlier round may have destroyed the owner.
        if (!IsWindow(owner)) break;
        // Something handled in between may have taken the capture, and without it a press outside
        // would not reach the loop.
        if (GetCapture() != owner) SetCapture(owner);
        // Menu input is consumed by `continue` and does not reach any window procedure. Everything
        // else falls through to DispatchMessage, so painting and timers go on while a menu is
        // open.
        switch (msg.message) {
        case WM_MOUSEMOVE:
            MouseMove(ScreenPointOf(msg), (msg.wParam & MK_LBUTTON) != 0);
            continue;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK: {
            POINT pt = ScreenPointOf(msg);
            int index;
            int level = HitTest(pt, &index);
            if (track.system && PtInRect(&track.systemBox, pt) && msg.message != WM_RBUTTONDOWN) {
                // The system-menu box pressed twice in a double-click's time closes
                // the window; pressed again later, the menu closes.
                if (msg.message == WM_LBUTTONDBLCLK || GetMessageTime() - track.openedAt <= GetDoubleClickTime())
                    Choose(SC_CLOSE);
                else
                    track.done = TRUE;
                continue;
            }
            if (level == -2) {
                track.done = TRUE;  // a press outside closes the menu and is swallowed
            } else if (level == -1) {
                // Pressing the open item's title again closes the menu. The second press of a
                // double-click arrives as WM_LBUTTONDBLCLK and so keeps it open.
                if (index == track.barSel && !track.popups.empty() && msg.message == WM_LBUTTONDOWN)
                    track.done = TRUE;
                else
                    OpenBarItem(index, FALSE);
            } else {
                // A press in a popup only highlights or opens a submenu; the choice is made on
                // release.
                MouseMove(pt, TRUE);
            }
            continue;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: {
            POINT pt = ScreenPointOf(msg);
            int index;
            int level = HitTest(pt, &index);
            // Choosing on release allows both click-then-click and press, drag, release. A release
            // outside all items leaves the menu open.
            if (level >= 0 && index >= 0) {
                SelectInPopup(level, index);
                Activate(level, index, FALSE);
            } else if (level == -1 && track.barSel >= 0) {
                MENU* m = Menu(track.bar);
                // A bar item without a pull-down is chosen only if the button comes up over the
                // selected one.
                if (m && index == track.barSel && !(m->items[index].flags & MF_POPUP) &&
                    !(m->items[index].flags & (MF_GRAYED | MF_DISABLED)))
                    Choose(m->items[index].id);
            }
            continue;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            Key((UINT)msg.wParam);
            // Translation produces the WM_CHAR or WM_SYSCHAR that Char uses for the '&' letters.
            // Alt and F10 have just ended the menu and need none.
            if (msg.wParam != VK_MENU && msg.wParam != VK_F10) TranslateMessage(&msg);
            continue;
        case WM_CHAR:
        case WM_SYSCHAR:
            Char((char)(msg.wParam & 0xFF));
            continue;
        // Swallowed, so that releasing Alt during the loop does not reach the window as a new
        // request for its menu.
        case WM_KEYUP:
        case WM_SYSKEYUP:
            continue;
        }
        DispatchMessage(&msg);
    }
    // Released only if the owner still has it, so another window's capture is not disturbed.
    if (GetCapture() == owner) ReleaseCapture();
}

void Track(HWND owner, HMENU bar, BOOL system)
{
    // Covers a second start from within a handler; the entry functions test `active` too, since
    // they must not go on to run the loop.
    if (track.active) return;
    track = TRACK{};
    track.active = TRUE;
    track.owner = owner;
    track.bar = bar;
    track.system = system;
    // Sent once per run, after the state is set, so a handler that tries to open another menu is
    // turned away.
    SendMessage(owner, WM_INITMENU, (WPARAM)(bar ? bar : 0), 0);
}

// What the closed menus covered is drawn again before the chosen command
// runs: a long command (a relief being drawn) must not start under the
// picture of its own menu.
void RepaintUncovered()
{
    for (HWND t = GetTopWindow(GetDesktopWindow()); t; t = GetWindow(t, GW_HWNDNEXT)) UpdateWindow(t);
}

void EndTrack()
{
    CloseFrom(0);
    RepaintUncovered();
    // The values are copied out because the state is cleared before the bar is redrawn:
    // UserDrawMenuBar highlights an item as long as `track` is active.
    HWND owner = track.owner;
    HMENU bar = track.bar;
    BOOL chosen = track.hasChoice;
    UINT id = track.chosen;
    BOOL system = track.system;
    track = TRACK{};
    if (bar && IsWindow(owner)) RedrawNonClient(owner);
    // Posted, not sent, so the command runs after the menu code has returned and may open a menu
    // itself.
    if (chosen && IsWindow(owner)) PostMessage(owner, system ? WM_SYSCOMMAND : WM_COMMAND, id, 0);
}

}  // namespace

// ---- The core's entries

void RegisterMenuClasses(void)
{
    WNDCLASS wc = {};
    wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
    wc.lpfnWndProc = PopupProc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = "#32768";
    RegisterClass(&wc);
}

// Registered templates are kept, and nextMenu is not set back, so handles from before do not
// become valid again.
void ShutdownMenus(void)
{
    Menus().clear();
    SystemMenus().clear();
    track = TRACK{};
}

BOOL MenuLoopActive(void) { return track.active; }

// Level 0 is the first popup; the bar is not a level here. On FALSE, `screen` is left as it was.
BOOL OpenMenuItemRect(int level, int index, RECT* screen)
{
    if (!track.active || level < 0 || level >= (int)track.popups.size()) return FALSE;
    const POPUP& p = track.popups[level];
    if (index < 0 || index >= (int)p.items.size()) return FALSE;
    *screen = p.items[index];
    OffsetRect(screen, p.rect.left, p.rect.top);
    return TRUE;
}

int UserMenuBarHeight(HWND, HMENU menu, int width)
{
    if (!Menu(menu)) return 0;
    int h;
    BarLayout(menu, width, &h);
    // The extra pixel is the line UserDrawMenuBar draws along the bottom.
    return h + 1;
}

void UserDrawMenuBar(HWND hwnd, HMENU menu, HDC hdc, const RECT* bar)
{
    RECT all = *bar;
    FillSys(hdc, &all, COLOR_MENU);
    RECT line = {bar->left, bar->bottom - 1, bar->right, bar->bottom};
    FillSys(hdc, &line, COLOR_WINDOWFRAME);
    MENU* m = Menu(menu);
    if (!m) return;
    int h;
    std::vector<RECT> rects = BarLayout(menu, bar->right - bar->left, &h);
    HGDIOBJ old = SelectObject(hdc, MenuFont());
    // The loop's selection shows only on the window and menu being tracked; other bars show only
    // MF_HILITE.
    BOOL tracking = track.active && track.owner == hwnd && track.bar == menu;
    for (size_t i = 0; i < m->items.size(); i++) {
        RECT r = rects[i];
        OffsetRect(&r, bar->left, bar->top);
        // Keeps the highlight of the last row off the bottom line.
        if (r.bottom > bar->bottom - 1) r.bottom = bar->bottom - 1;
        const MITEM& it = m->items[i];
        BOOL selected = tracking && (int)i == track.barSel;
        BOOL grayed = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        if (selected || (it.flags & MF_HILITE)) FillSys(hdc, &r, COLOR_HIGHLIGHT);
        std::string l, rt;
        SplitTab(it.text, &l, &rt);
        DrawMenuText(hdc, l, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, grayed, selected || (it.flags & MF_HILITE));
    }
    SelectObject(hdc, old);
}

void UserMenuBarClick(HWND hwnd, HMENU menu, POINT screen)
{
    if (!Menu(menu) || track.active) return;
    Track(hwnd, menu, FALSE);
    int index;
    // HitTest needs the state Track has just set. No popup is open yet, so only bar items can
    // match.
    if (HitTest(screen, &index) == -1 && index >= 0) OpenBarItem(index, FALSE);
    if (!track.done) RunLoop();
    EndTrack();
}

BOOL UserMenuKey(HWND hwnd, HMENU menu, UINT character)
{
    // FALSE tells the caller that the key was not used: there is no menu, one is already open, or
    // no item has the letter.
    if (!Menu(menu) || track.active) return FALSE;
    int index = 0;
    if (character) {
        if (!MnemonicIn(menu, (char)character, &index)) return FALSE;
        MENU* m = Menu(menu);
        const MITEM& it = m->items[index];
        if (!(it.flags & MF_POPUP)) {
            // An item without a pull-down needs no loop and is posted directly. A grayed one posts
            // nothing, yet the key counts as used.
            if (!(it.flags & (MF_GRAYED | MF_DISABLED))) PostMessage(hwnd, WM_COMMAND, it.id, 0);
            return TRUE;
        }
    }
    Track(hwnd, menu, FALSE);
    if (character)
        OpenBarItem(index, TRUE);
    else {
        // Without a letter the bar is entered with its first item highlighted and nothing pulled
        // down.
        track.barSel = 0;
        RedrawBar();
    }
    RunLoop();
    EndTrack();
    return TRUE;
}

void UserTrackSystemMenu(HWND hwnd, POINT screen, BOOL byKey)
{
    // This call also creates the system menu the first time.
    if (!GetSystemMenu(hwnd, FALSE) || track.active) return;
    // Opened by the keyboard, Left and Right go on to the window's menu bar.
    HMENU bar = byKey && !(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) ? GetMenu(hwnd) : 0;
    // For a child window GetMenu returns its control id and not a menu, hence the style test
    // above. A handle unknown here is replaced by 0, which means no bar.
    Track(hwnd, Menu(bar) ? bar : 0, TRUE);
    track.openedAt = byKey ? 0 : GetMessageTime();
    OpenSystemPopup(screen, byKey);
    RunLoop();
    EndTrack();
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    if (!Menu(menu) || !IsWindow(owner) || track.active) return FALSE;
    Track(owner, 0, FALSE);
    // Measured only to align the popup to x; OpenPopup measures again after WM_INITMENUPOPUP.
    int w, h;
    PopupLayout(menu, &w, &h);
    if (flags & TPM_RIGHTALIGN)
        x -= w;
    else if (flags & TPM_CENTERALIGN)
        x -= w / 2;
    OpenPopup(menu, x, y, -1);
    RunLoop();
    EndTrack();
    // TRUE says that the menu was shown, not that something was chosen; a choice reaches the owner
    // as WM_COMMAND.
    return TRUE;
}

// ---- The menu calls

BOOL AddMenuResource(HINSTANCE, LPCSTR name, const MENUITEMTEMPLATE* items, int count)
{
    if (!name || !items || count <= 0) return FALSE;
    // A second registration under the same name replaces the first. Menus already loaded are not
    // affected.
    MenuResources()[ResourceKey(name)] = MENURES{items, count};
    return TRUE;
}

HMENU LoadMenu(HINSTANCE, LPCSTR name)
{
    if (!name) return 0;
    auto it = MenuResources().find(ResourceKey(name));
    if (it == MenuResources().end()) return 0;
    // Each load builds a new menu with its own handle, so changes to one do not show in another.
    return LoadMenuIndirect(it->second.items, it->second.count);
}

HMENU LoadMenuIndirect(const MENUITEMTEMPLATE* items, int count)
{
    if (!items || count <= 0) return 0;
    HMENU menu = NewMenu(FALSE);
    Parse(menu, items, count, 0);
    return menu;
}

HMENU CreateMenu(void) { return NewMenu(FALSE); }

HMENU CreatePopupMenu(void) { return NewMenu(TRUE); }

BOOL DestroyMenu(HMENU menu)
{
    MENU* m = Menu(menu);
    if (!m) return FALSE;
    // The submenu handles are copied first because the erase frees the item list. Erasing before
    // descending also ends the recursion should a menu be reached twice, since its handle is then
    // unknown.
    std::vector<HMENU> subs;
    for (const MITEM& it : m->items)
        if (it.flags & MF_POPUP) subs.push_back(it.sub);
    Menus().erase((UINT_PTR)menu);
    for (HMENU s : subs) DestroyMenu(s);
    return TRUE;
}

static MITEM MakeItem(UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    MITEM it;
    // Keeps the bits that describe the item and drops those that only steer the call.
    it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_HILITE | MF_MENUBREAK |
                        MF_MENUBARBREAK | MF_HELP);
    if (flags & MF_POPUP)
        it.sub = (HMENU)idOrPopup;
    else
        it.id = (UINT)idOrPopup;
    if (!(flags & MF_SEPARATOR) && text) it.text = text;
    return it;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    MENU* m = Menu(menu);
    if (!m) return FALSE;
    m->items.push_back(MakeItem(flags, idOrPopup, text));
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    MENU* m = Menu(menu);
    if (!m) return FALSE;
    // The default is the end, so a position past the last item, or an id not found, appends.
    size_t at = m->items.size();
    if (flags & MF_BYPOSITION) {
        if (position < at) at = position;
    } else {
        // By command, only this menu's own items are looked at, unlike FindItem, which goes into
        // submenus.
        for (size_t i = 0; i < m->items.size(); i++)
            if (m->items[i].id == position && !(m->items[i].flags & MF_POPUP)) at = i;
    }
    m->items.insert(m->items.begin() + at, MakeItem(flags & ~MF_BYPOSITION, idOrPopup, text));
    return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    // The item is replaced as a whole: a check mark or gray state not given again in `flags` is
    // lost.
    MITEM* it = FindItem(menu, position, flags);
    if (!it) return FALSE;
    *it = MakeItem(flags & ~MF_BYPOSITION, idOrPopup, text);
    return TRUE;
}

static BOOL Remove(HMENU menu, UINT position, UINT flags, BOOL destroy)
{
    HMENU owner = 0;
    MITEM* it = FindItem(menu, position, flags, &owner);
    if (!it) return FALSE;
    MENU* m = Menu(owner);
    // The items lie in one block, so the pointer's distance from the first is the index.
    size_t at = (size_t)(it - &m->items[0]);
    // Read before the erase, after which `it` no longer points to this item.
    HMENU sub = (it->flags & MF_POPUP) ? it->sub : 0;
    m->items.erase(m->items.begin() + at);
    // RemoveMenu leaves the submenu alive, so its handle can be used again elsewhere.
    if (destroy && sub) DestroyMenu(sub);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, TRUE); }

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, FALSE); }

HMENU GetSubMenu(HMENU menu, int position)
{
    MENU* m = Menu(menu);
    if (!m || position < 0 || position >= (int)m->items.size()) return 0;
    const MITEM& it = m->items[position];
    return (it.flags & MF_POPUP) ? it.sub : 0;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    std::map<HWND, HMENU>& menus = SystemMenus();
    auto it = menus.find(hwnd);
    // The handle may have been destroyed through DestroyMenu, so it is reused only if the menu
    // still exists.
    if (it != menus.end() && Menu(it->second) && !revert) return it->second;
    HMENU m = CreatePopupMenu();
    DWORD style = GetWindowLong(hwnd, GWL_STYLE);
    BOOL iconic = IsIconic(hwnd);
    AppendMenu(m, iconic ? MF_ENABLED : MF_GRAYED, SC_RESTORE, "&Restore");
    AppendMenu(m, iconic ? MF_GRAYED : MF_ENABLED, SC_MOVE, "&Move");
    if (style & WS_THICKFRAME) AppendMenu(m, iconic ? MF_GRAYED : MF_ENABLED, SC_SIZE, "&Size");
    if (style & WS_MINIMIZEBOX) AppendMenu(m, iconic ? MF_GRAYED : MF_ENABLED, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(m, MF_SEPARATOR, 0, 0);
    AppendMenu(m, MF_ENABLED, SC_CLOSE, "&Close\tAlt+F4");
    // After a revert the old menu is destroyed and its handle is dead; callers must use the one
    // returned.
    if (it != menus.end()) DestroyMenu(it->second);
    menus[hwnd] = m;
    return m;
}

int GetMenuItemCount(HMENU menu)
{
    MENU* m = Menu(menu);
    return m ? (int)m->items.size() : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    MENU* m = Menu(menu);
    if (!m || position < 0 || position >= (int)m->items.size()) return (UINT)-1;
    const MITEM& it = m->items[position];
    // An item with a submenu has no id and gives the same -1 as a bad position.
    return (it.flags & MF_POPUP) ? (UINT)-1 : it.id;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags)
{
    MITEM* it = FindItem(menu, item, flags);
    // Emptied first, so a failed lookup leaves an empty string and not old contents.
    if (buffer && size > 0) buffer[0] = 0;
    if (!it || !buffer || size <= 0) return 0;
    std::strncpy(buffer, it->text.c_str(), size - 1);
    // strncpy adds no terminator when the text fills the space. With size 5, "&Restore" becomes
    // "&Res" and 4 is returned; the '&' is part of the text.
    buffer[size - 1] = 0;
    return (int)std::strlen(buffer);
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    MITEM* it = FindItem(menu, item, flags);
    if (!it) return (UINT)-1;
    UINT previous = it->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are cleared and then set from `flags`, so passing neither enables the item.
    // Nothing is redrawn here.
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

UINT CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    MITEM* it = FindItem(menu, item, flags);
    if (!it) return (UINT)-1;
    UINT previous = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    MITEM* it = FindItem(menu, item, flags);
    if (!it) return (UINT)-1;
    UINT state = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_HILITE |
                              MF_MENUBREAK | MF_MENUBARBREAK);
    if (it->flags & MF_POPUP) {
        MENU* sub = Menu(it->sub);
        // For an item with a submenu the count goes above the low byte of flags: three items give
        // 0x300 plus those flags. A submenu that no longer exists counts as 0.
        state = ((sub ? (UINT)sub->items.size() : 0) << 8) | (state & 0xFF);
    }
    return state;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags)
{
    MITEM* it = FindItem(menu, item, flags);
    if (!it) return FALSE;
    it->flags = (it->flags & ~MF_HILITE) | (flags & MF_HILITE);
    // The mark is part of the bar's picture, so the window's frame is drawn again at once.
    if (IsWindow(hwnd)) RedrawNonClient(hwnd);
    return TRUE;
}
