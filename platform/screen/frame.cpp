// frame.cpp: what the system draws around windows: borders, sizing frames,
// dialog frames, the caption bar with its active and inactive colours and
// the flash, the system-menu box, the minimize and maximize boxes, minimized
// windows as icons with their label; hit-testing of those parts; the system
// metrics and the beep.
#include "platform/gdi/paint.h"
#include "platform/backend/backend.h"
#include "platform/user/usertext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// ---- Metrics
int GetSystemMetrics(int index)
{
    // Each index listed here returns at once; an index with no case reaches the final return and
    // answers 0.
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
        return g.screenW;
    case SM_CYSCREEN:
        return g.screenH;
    case SM_CYFULLSCREEN:
        // The 20 rows taken off are the height reported for SM_CYCAPTION, so a 480-row screen
        // gives 460. Change the two together.
        return g.screenH - 20;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        return 17;
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CYCAPTION:
        return 20;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 4;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CYMENU:
        return 18;
    case SM_MOUSEPRESENT:
        return 1;
    case SM_CXMIN:
        return 100;
    case SM_CYMIN:
        return 28;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CXMINTRACK:
        return 100;
    case SM_CYMINTRACK:
        return 28;
    case SM_CXDOUBLECLK:
        return 4;
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXICONSPACING:
        return 76;
    case SM_CYICONSPACING:
        return 56;
    }
    return 0;
}

void MessageBeep(UINT kind)
{
    // Without a back end the beep is dropped silently.
    if (g.backend) g.backend->Beep(kind);
}

// ---- Layout
static int BorderOf(const Window* w)
{
    // The order decides when styles are combined: a sizing frame wins over a dialog frame, and
    // that over a plain border. WS_CAPTION includes the WS_BORDER bit, so a captioned window fails
    // the WS_DLGFRAME comparison and gets one pixel unless WS_EX_DLGMODALFRAME is set.
    if (w->style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
    if ((w->exStyle & WS_EX_DLGMODALFRAME) || (w->style & WS_CAPTION) == WS_DLGFRAME)
        return GetSystemMetrics(SM_CXDLGFRAME);
    if (w->style & WS_BORDER) return 1;
    return 0;
}

// Both bits of WS_CAPTION must be present; a plain nonzero test would also take a window with only
// a border for a captioned one.
static bool HasCaption(const Window* w) { return (w->style & WS_CAPTION) == WS_CAPTION; }

// Fills the layout in coordinates relative to the window's own top left corner. Painting and
// hit-testing both start from it, so a change here moves both. A 200 by 100 window with a sizing
// frame, a caption and no menu gets border 4, caption 4,4 to 196,23 and client 4,23 to 196,96.
void NcLayout(const Window* w, NCLAYOUT* l)
{
    // A rectangle with its edges the wrong way round counts as size 0, never as a negative one.
    int W = std::max(0, w->rect.right - w->rect.left), Hh = std::max(0, w->rect.bottom - w->rect.top);
    *l = NCLAYOUT{};
    l->window = RECT{0, 0, W, Hh};
    // A minimized window has only the 32 by 32 square where DrawIconic puts the icon; border,
    // caption and menu stay empty from the reset above.
    if (w->style & WS_MINIMIZE) {
        l->client = RECT{16, 0, 48, 32};
        return;
    }
    int b = BorderOf(w);
    l->border = b;
    int top = b;
    if (HasCaption(w)) {
        // With a one-pixel border the client starts SM_CYCAPTION below the
        // outer edge, as the layout rules of the desktop assume.
        int h = GetSystemMetrics(SM_CYCAPTION) - 1;
        l->caption = RECT{b, b, W - b, b + h};
        top = b + h;
    }
    // A WS_CHILD window inside any window but the root gets no menu bar, even with its menu field
    // set.
    if (w->menu && (!w->parent || w->parent == g.root || !(w->style & WS_CHILD))) {
        // With a zero id the height is the fixed 18 + 1 = 19; otherwise the bar is measured for
        // the width left between the borders.
        int h = w->id ? UserMenuBarHeight(H(w), w->menu, W - 2 * b) : GetSystemMetrics(SM_CYMENU) + 1;
        if (h > 0) {
            l->menu = RECT{b, top, W - b, top + h};
            top += h;
        }
    }
    // The clamps keep the client from turning inside out in a tiny window. At 6 by 10 with border
    // 4 and top 23, both x edges become 4 and both y edges 10: an empty client at a valid place.
    l->client = RECT{b, std::min(top, Hh), std::max(b, W - b), std::max(std::min(top, Hh), Hh - b)};
}

void GetNonClientLayout(HWND hwnd, NCLAYOUT* layout)
{
    Window* w = W(hwnd);
    if (w && layout) NcLayout(w, layout);
}

bool CaptionActive(const Window* w)
{
    // A window that is not top-level counts as inactive. The flash inverts whichever state
    // applies, so a flashed active window is drawn inactive and a flashed inactive one active.
    bool active = false;
    if (IsTopLevel(w)) active = g.active == w;
    return active != w->flashed;
}

// Box positions inside the caption.
static RECT SysBox(const NCLAYOUT& l)
{
    // The box is a square one row shorter than the caption, because the caption's last row is the
    // separating line. A caption from 4 to 23 gives a side of 18.
    int h = l.caption.bottom - l.caption.top - 1;
    return RECT{l.caption.left, l.caption.top, l.caption.left + h, l.caption.top + h};
}

// Places the boxes from the right edge inwards. With the caption ending at 196 and a side of 18,
// the maximize box spans 178 to 196 and the minimize box 160 to 178; without a maximize box the
// minimize box moves to the edge. A box the style does not ask for is left empty, which callers
// test for.
static void CaptionBoxes(const Window* w, const NCLAYOUT& l, RECT* minBox, RECT* maxBox)
{
    int h = l.caption.bottom - l.caption.top - 1;
    int right = l.caption.right;
    SetRectEmpty(minBox);
    SetRectEmpty(maxBox);
    if (w->style & WS_MAXIMIZEBOX) {
        *maxBox = RECT{right - h, l.caption.top, right, l.caption.top + h};
        right -= h;
    }
    if (w->style & WS_MINIMIZEBOX) *minBox = RECT{right - h, l.caption.top, right, l.caption.top + h};
}

// ---- Painting the frame
namespace {

// Takes window-relative coordinates and adds the DC's origin, since the fill below works on the
// surface directly.
void Fill(DC* dc, RECT r, COLORREF c)
{
    FillSurfaceRect(dc, dc->surface(),
                    RECT{r.left + dc->originX, r.top + dc->originY, r.right + dc->originX, r.bottom + dc->originY},
                    ColorToPixel(c, nullptr), R2_COPYPEN);
}

// The end coordinate is exclusive here and in VLine: x0 4 and x1 8 paint columns 4 to 7.
void HLine(DC* dc, int x0, int x1, int y, COLORREF c) { Fill(dc, RECT{x0, y, x1, y + 1}, c); }
void VLine(DC* dc, int x, int y0, int y1, COLORREF c) { Fill(dc, RECT{x, y0, x + 1, y1}, c); }

void Raised(DC* dc, RECT r)
{
    Fill(dc, r, GetSysColor(COLOR_BTNFACE));
    // The highlight stops one pixel short, so the shadow lines drawn afterwards own the top right
    // and bottom left corners.
    HLine(dc, r.left, r.right - 1, r.top, GetSysColor(COLOR_BTNHIGHLIGHT));
    VLine(dc, r.left, r.top, r.bottom - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HLine(dc, r.left, r.right, r.bottom - 1, GetSysColor(COLOR_BTNSHADOW));
    VLine(dc, r.right - 1, r.top, r.bottom, GetSysColor(COLOR_BTNSHADOW));
}

void Triangle(DC* dc, RECT box, bool up, int rows = 4, int shift = 0)
{
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2 + shift;
    // Row i is 2i + 1 pixels wide, so four rows measure 1, 3, 5 and 7. An upward arrow starts its
    // tip at cy - 2 and widens downwards; a downward one starts at cy + 1 and widens upwards, so
    // with four rows both cover the same rows.
    for (int i = 0; i < rows; ++i) {
        int y = up ? cy - 2 + i : cy + 1 - i;
        HLine(dc, cx - i, cx + i + 1, y, RGB(0, 0, 0));
    }
}

// The restore box of a maximized window: a small arrow up above one down,
// so it never looks like the minimize box beside it.
void RestoreGlyph(DC* dc, RECT box)
{
    // With three rows and these shifts the upper arrow covers rows cy - 5 to cy - 3 and the lower
    // one cy + 2 to cy + 4, which keeps them apart.
    Triangle(dc, box, true, 3, -3);
    Triangle(dc, box, false, 3, 3);
}

// A caption or icon label as it fits width pixels in the font selected into
// h: whole characters only, a cut text ending in "..." (or, where not even
// that fits, the characters that do), so no character is shown in part.
std::string FitText(HDC h, const std::string& text, int width)
{
    auto extent = [h](const std::string& t) {
        SIZE s{0, 0};
        GetTextExtentPoint(h, t.c_str(), (int)t.size(), &s);
        return (int)s.cx;
    };
    if (extent(text) <= width) return text;
    // Shortens by one whole character at a time and stops before nothing is left, so the result is
    // never just the dots.
    for (int end = PrevCharAt(text, (int)text.size()); end > 0; end = PrevCharAt(text, end))
        if (extent(text.substr(0, end) + "...") <= width) return text.substr(0, end) + "...";
    // Not even one character fits together with the dots: grow from the front without them. The
    // result may be empty.
    int end = 0;
    while (end < (int)text.size() && extent(text.substr(0, NextCharAt(text, end))) <= width)
        end = NextCharAt(text, end);
    return text.substr(0, end);
}

// The caller must give the DC back with FreeDC. Unless withClient is set, the client area is cut
// from the clip, so frame painting cannot touch the window's contents.
DC* FrameDC(Window* w, bool withClient)
{
    DC* dc = NewDC(DC::WindowDC, w);
    dc->clip = VisibleRegion(w, false, false);
    if (!withClient) dc->clip.Subtract(ClientRectScreen(w));
    return dc;
}

}  // namespace

void DrawIconic(Window* w)
{
    HICON icon = w->cls->wc.hIcon;
    // Without a class icon the client square stays outside the clip, and the background fill below
    // leaves it alone.
    DC* dc = FrameDC(w, icon != nullptr);
    int W = w->rect.right - w->rect.left, Hh = w->rect.bottom - w->rect.top;
    COLORREF back = GetSysColor(IsTopLevel(w) ? COLOR_BACKGROUND : COLOR_APPWORKSPACE);
    if (!IsTopLevel(w)) {
        // A minimized window inside another blends into its parent's class background. If that
        // does not resolve to a brush object, COLOR_APPWORKSPACE stays.
        HBRUSH pb = w->parent->cls->wc.hbrBackground;
        if (GdiObject* o = O(pb); o && o->type == GdiType::Brush) {
            auto* b = (Brush*)o;
            back = b->sysColor >= 0 ? GetSysColor(b->sysColor) : b->log.lbColor;
        }
    }
    Fill(dc, RECT{0, 0, W, Hh}, back);
    if (icon) DrawIcon(H(dc), 16, 0, icon);
    // The label: the caption text under the icon.
    bool active = CaptionActive(w);
    HDC h = H(dc);
    HGDIOBJ oldFont = SelectObject(h, GetStockObject(ANSI_VAR_FONT));
    SIZE s;
    std::string text = FitText(h, w->text, W - 4);
    GetTextExtentPoint(h, text.c_str(), (int)text.size(), &s);
    // Two pixels of margin on each side: a 40-pixel text in a 76-pixel window gives a width of 44
    // and a label from 16 to 60, starting two rows below the icon.
    int tw = std::min(W, (int)s.cx + 4);
    RECT label{(W - tw) / 2, 34, (W + tw) / 2, std::min(Hh, 34 + (int)s.cy + 2)};
    Fill(dc, label, active ? GetSysColor(COLOR_ACTIVECAPTION) : back);
    SetBkMode(h, TRANSPARENT);
    SetTextColor(h, active ? GetSysColor(COLOR_CAPTIONTEXT) : RGB(255, 255, 255));
    DrawText(h, text.c_str(), (int)text.size(), &label, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    SelectObject(h, oldFont);
    FreeDC(dc);
}

void NcPaint(Window* w, const Region* area)
{
    // The root window has no frame, and a window that cannot be seen now needs none.
    if (!w || w == g.root || !IsVisibleNow(w)) return;
    if (w->style & WS_MINIMIZE) {
        DrawIconic(w);
        return;
    }
    NCLAYOUT l;
    NcLayout(w, &l);
    if (l.border == 0 && RectEmpty(l.caption) && RectEmpty(l.menu)) return;
    DC* dc = FrameDC(w, false);
    // area must be in the same coordinates as the clip it narrows; null paints the whole frame.
    if (area) dc->clip.Intersect(*area);
    if (dc->clip.Empty()) {
        FreeDC(dc);
        return;
    }
    int W = l.window.right, Hh = l.window.bottom, b = l.border;
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    bool active = CaptionActive(w);
    if (b > 0) {
        // Outer line, then the frame's body.
        HLine(dc, 0, W, 0, frame);
        HLine(dc, 0, W, Hh - 1, frame);
        VLine(dc, 0, 0, Hh, frame);
        VLine(dc, W - 1, 0, Hh, frame);
        // With b at 4 the layers from the edge inwards are the outer line at 0, the highlight or
        // shadow at 1, the body colour at 2 and the inner line at 3. Later calls paint over
        // earlier ones, so their order matters.
        if (b > 1) {
            COLORREF body = GetSysColor(
                (w->style & WS_THICKFRAME) ? (active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER) : COLOR_BTNFACE);
            Fill(dc, RECT{1, 1, W - 1, b}, body);
            Fill(dc, RECT{1, Hh - b, W - 1, Hh - 1}, body);
            Fill(dc, RECT{1, b, b, Hh - b}, body);
            Fill(dc, RECT{W - b, b, W - 1, Hh - b}, body);
            HLine(dc, 1, W - 2, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
            VLine(dc, 1, 1, Hh - 2, GetSysColor(COLOR_BTNHIGHLIGHT));
            HLine(dc, 1, W - 1, Hh - 2, GetSysColor(COLOR_BTNSHADOW));
            VLine(dc, W - 2, 1, Hh - 1, GetSysColor(COLOR_BTNSHADOW));
            // The inner line frames the caption and client like a border.
            RECT in{b - 1, b - 1, W - b + 1, Hh - b + 1};
            HLine(dc, in.left, in.right, in.top, frame);
            HLine(dc, in.left, in.right, in.bottom - 1, frame);
            VLine(dc, in.left, in.top, in.bottom, frame);
            VLine(dc, in.right - 1, in.top, in.bottom, frame);
            if (w->style & WS_THICKFRAME) {
                // Notches marking the corners that size diagonally.
                int n = GetSystemMetrics(SM_CYCAPTION) + b;
                for (int x : {n, W - n - 1}) VLine(dc, x, 1, b - 1, frame), VLine(dc, x, Hh - b + 1, Hh - 1, frame);
                for (int y : {n, Hh - n - 1}) HLine(dc, 1, b - 1, y, frame), HLine(dc, W - b + 1, W - 1, y, frame);
            }
        }
    }
    if (!RectEmpty(l.caption)) {
        RECT c = l.caption;
        // The caption's last row is left out of the fill and drawn as a line in the frame colour.
        Fill(dc, RECT{c.left, c.top, c.right, c.bottom - 1},
             GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        HLine(dc, c.left, c.right, c.bottom - 1, frame);
        RECT textArea{c.left, c.top, c.right, c.bottom - 1};
        if (w->style & WS_SYSMENU) {
            // The dividing line lies in column s.right, just outside the box, so the text may only
            // start one column further.
            RECT s = SysBox(l);
            Fill(dc, s, GetSysColor(COLOR_BTNFACE));
            VLine(dc, s.right, s.top, s.bottom, frame);
            // The system-menu box's bar.
            int y = (s.top + s.bottom) / 2 - 1;
            Fill(dc, RECT{s.left + 3, y, s.right - 3, y + 3}, RGB(255, 255, 255));
            HLine(dc, s.left + 4, s.right - 2, y + 3, GetSysColor(COLOR_BTNSHADOW));
            VLine(dc, s.right - 3, y + 1, y + 4, GetSysColor(COLOR_BTNSHADOW));
            HLine(dc, s.left + 3, s.right - 3, y, RGB(0, 0, 0));
            textArea.left = s.right + 1;
        }
        RECT minBox, maxBox;
        CaptionBoxes(w, l, &minBox, &maxBox);
        // Each box gives its leftmost column to a frame line, and the title's area shrinks to the
        // leftmost box present.
        for (RECT* box : {&maxBox, &minBox}) {
            if (RectEmpty(*box)) continue;
            Raised(dc, RECT{box->left + 1, box->top, box->right, box->bottom});
            VLine(dc, box->left, box->top, box->bottom, frame);
            textArea.right = std::min(textArea.right, (int)box->left);
        }
        if (!RectEmpty(maxBox) && (w->style & WS_MAXIMIZE))
            RestoreGlyph(dc, maxBox);
        else if (!RectEmpty(maxBox))
            Triangle(dc, maxBox, true);
        if (!RectEmpty(minBox)) Triangle(dc, minBox, false);
        HDC h = H(dc);
        HGDIOBJ oldFont = SelectObject(h, GetStockObject(SYSTEM_FONT));
        SetBkMode(h, TRANSPARENT);
        SetTextColor(h, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        RECT t = textArea;
        InflateRect(&t, -2, 0);
        // In a very narrow window this width can be negative; a nonempty title then comes back as
        // an empty string.
        const std::string text = FitText(h, w->text, t.right - t.left);
        DrawText(h, text.c_str(), (int)text.size(), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(h, oldFont);
    }
    if (!RectEmpty(l.menu)) UserDrawMenuBar(H(w), w->menu, H(dc), &l.menu);
    FreeDC(dc);
}

void RedrawNonClient(HWND hwnd) { NcPaint(W(hwnd)); }

int NcHitTest(Window* w, POINT screen)
{
    if (!w) return HTNOWHERE;
    // The icon and its label act as one caption. No bounds test comes first, so the point is taken
    // to lie in the window.
    if (w->style & WS_MINIMIZE) return HTCAPTION;
    POINT p{screen.x - w->rect.left, screen.y - w->rect.top};
    NCLAYOUT l;
    NcLayout(w, &l);
    if (!PtInRect(&l.window, p)) return HTNOWHERE;
    if (PtInRect(&l.client, p)) return HTCLIENT;
    if (PtInRect(&l.caption, p)) {
        if (w->style & WS_SYSMENU) {
            RECT s = SysBox(l);
            // The <= also counts the dividing line beside the box as part of it.
            if (p.x <= s.right) return HTSYSMENU;
        }
        // An absent box is an empty rectangle and contains no point, so the styles need no test
        // here.
        RECT minBox, maxBox;
        CaptionBoxes(w, l, &minBox, &maxBox);
        if (PtInRect(&minBox, p)) return HTMINBUTTON;
        if (PtInRect(&maxBox, p)) return HTMAXBUTTON;
        return HTCAPTION;
    }
    if (PtInRect(&l.menu, p)) return HTMENU;
    // A maximized window does not size from its edges; its frame answers HTBORDER below.
    if ((w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE)) {
        int W = l.window.right, Hh = l.window.bottom, c = GetSystemMetrics(SM_CYCAPTION) + l.border;
        bool left = p.x < l.border, right = p.x >= W - l.border;
        bool top = p.y < l.border, bottom = p.y >= Hh - l.border;
        bool nearLeft = p.x < c, nearRight = p.x >= W - c, nearTop = p.y < c, nearBottom = p.y >= Hh - c;
        // Corners come before sides, and reach along each edge for c pixels. With border 4 and c
        // 24, the point 2,10 is HTTOPLEFT, while 2,50 in a window 100 high is HTLEFT.
        if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
        if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
        if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
        if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    return HTBORDER;
}
