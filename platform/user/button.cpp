// button.cpp: the button family. "button" (push, default push, check box,
// radio button, group box, owner-drawn), and the custom library's "BorBtn"
// (owner-drawn panel with BBS_OWNERDRAW, else a picture button showing bitmap
// 1000 + id), "BorCheck" and "BorRadio". Clicks reach the parent as
// WM_COMMAND with the id and BN_CLICKED; automatic kinds set their own state.
//
// Sections:
//   The record and its kinds
//   Radio groups
//   Clicks and painting
//   The window procedure
//   For the dialog manager
#include "platform/user/user.h"

#include <cstring>
#include <vector>

namespace {

// ---- The record and its kinds
struct BUTTON {
    // Worked out by KindOf at creation and again on BM_SETSTYLE. Painting, input and ControlKind
    // read this copy instead of the style bits.
    CONTROLKIND kind = CK_PUSH;
    // When set, Click changes the check itself; otherwise the owner must answer BN_CLICKED with
    // BM_SETCHECK.
    BOOL autoState = FALSE;
    // 0 is clear, 1 is checked, and 2 is the third state, which a check box shows as a filled
    // square.
    UINT check = 0;
    BOOL pressed = FALSE;   // drawn down
    BOOL tracking = FALSE;  // the left button went down on it
    // The space bar went down here. Key-up clicks only when this is set, and losing the focus
    // clears it.
    BOOL spaceDown = FALSE;
    HBITMAP bitmap = 0;  // a picture button's picture, loaded once, deleted with it
};

// Null until WM_CREATE has stored the record, so code that can run earlier must check.
BUTTON* Button(HWND hwnd) { return static_cast<BUTTON*>(GetWindowSystemData(hwnd)); }

// Handed to SetWindowSystemData along with the record, as the function that frees it and the
// bitmap it owns.
void Release(void* p)
{
    BUTTON* b = static_cast<BUTTON*>(p);
    if (b->bitmap) DeleteObject(b->bitmap);
    delete b;
}

// A picture button's bitmap goes to `bitmap` when one is asked for (the
// button keeps it), else it is only looked at.
CONTROLKIND KindOf(HWND hwnd, DWORD style, BOOL* autoState, HBITMAP* bitmap = nullptr)
{
    *autoState = FALSE;
    // The low four bits are the button type, a number to compare whole and not a set of flags.
    UINT type = style & 0x0F;
    if (IsWindowClass(hwnd, "BorBtn")) {
        if (style & BBS_OWNERDRAW) return CK_PANEL;
        // A bitmap already held is kept. Loading again on each BM_SETSTYLE would overwrite the
        // handle and leak the first picture.
        if (bitmap && *bitmap) return CK_BITMAP;
        // Control id 1 looks for bitmap 1001, in the instance that owns the window.
        HBITMAP loaded = LoadBitmap(GetWindowInstance(hwnd), MAKEINTRESOURCE(1000 + GetDlgCtrlID(hwnd)));
        if (loaded) {
            if (bitmap)
                *bitmap = loaded;
            else
                DeleteObject(loaded);
            return CK_BITMAP;
        }
        // Without a matching bitmap the button is drawn as an ordinary push button with its
        // caption.
        return type == BS_DEFPUSHBUTTON ? CK_DEFPUSH : CK_PUSH;
    }
    if (IsWindowClass(hwnd, "BorCheck")) {
        *autoState = type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE;
        // The class alone makes it a check box; the type bits only decide whether it sets its own
        // state.
        return CK_CHECK;
    }
    if (IsWindowClass(hwnd, "BorRadio")) {
        *autoState = type == BS_AUTORADIOBUTTON;
        return CK_RADIO;
    }
    switch (type) {
    case BS_DEFPUSHBUTTON:
        return CK_DEFPUSH;
    case BS_CHECKBOX:
    case BS_3STATE:
        return CK_CHECK;
    case BS_AUTOCHECKBOX:
    case BS_AUTO3STATE:
        *autoState = TRUE;
        return CK_CHECK;
    case BS_RADIOBUTTON:
        return CK_RADIO;
    case BS_AUTORADIOBUTTON:
        *autoState = TRUE;
        return CK_RADIO;
    case BS_GROUPBOX:
        return CK_GROUPBOX;
    case BS_OWNERDRAW:
        return CK_PANEL;
    default:
        return CK_PUSH;
    }
}

// ---- Radio groups
// The radio buttons that share a group with this one: the run of radio
// buttons around it in the dialog's order, cut at WS_GROUP.
}  // namespace

std::vector<HWND> RadioGroup(HWND hwnd)
{
    std::vector<HWND> group;
    HWND parent = GetParent(hwnd);
    HWND controls[512];
    int n = DialogControls(parent, controls, 512);
    // When DialogControls lists nothing, the parent's children in window order stand in. The
    // array's 512 entries bound this loop as well.
    if (n == 0) {
        for (HWND c = GetWindow(parent, GW_CHILD); c && n < 512; c = GetWindow(c, GW_HWNDNEXT)) controls[n++] = c;
    }
    int at = -1;
    for (int i = 0; i < n; i++)
        if (controls[i] == hwnd) at = i;
    // A button not found among the controls forms a group of its own, so callers get at least that
    // one.
    if (at < 0) return {hwnd};
    int first = at;
    // WS_GROUP marks the first button of a group. Going back, the flag is read on the button
    // already reached; going forward, on the next one. For A (flagged), B, C, D (flagged),
    // starting at C gives A, B and C.
    while (first > 0 && ControlKind(controls[first - 1]) == CK_RADIO &&
           !(GetWindowLong(controls[first], GWL_STYLE) & WS_GROUP))
        first--;
    int last = at;
    while (last + 1 < n && ControlKind(controls[last + 1]) == CK_RADIO &&
           !(GetWindowLong(controls[last + 1], GWL_STYLE) & WS_GROUP))
        last++;
    for (int i = first; i <= last; i++) group.push_back(controls[i]);
    return group;
}

namespace {

// ---- Clicks and painting
void Click(HWND hwnd)
{
    BUTTON* b = Button(hwnd);
    // The enabled check stands here so that pointer, space bar and UM_CLICK all obey it.
    if (!b || !IsWindowEnabled(hwnd)) return;
    if (b->autoState && b->kind == CK_CHECK) {
        UINT style = GetWindowLong(hwnd, GWL_STYLE) & 0x0F;
        UINT states = style == BS_AUTO3STATE ? 3 : 2;
        // Three states run 0, 1, 2, 0 and two states 0, 1, 0. Going through BM_SETCHECK also
        // brings the repaint.
        SendMessage(hwnd, BM_SETCHECK, (b->check + 1) % states, 0);
    } else if (b->autoState && b->kind == CK_RADIO) {
        // The rest of the group is cleared before this button is set, and all of it before the
        // parent is told, so a handler for BN_CLICKED reads the final state.
        for (HWND other : RadioGroup(hwnd))
            if (other != hwnd) SendMessage(other, BM_SETCHECK, 0, 0);
        SendMessage(hwnd, BM_SETCHECK, 1, 0);
    }
    // This comes last because the parent may destroy the button while handling it; the record must
    // not be used afterwards.
    NotifyParent(hwnd, BN_CLICKED);
}

void PaintCheckMark(HDC hdc, int x, int y)
{
    static const char* const rows[7] = {
        "......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#....",
    };
    COLORREF c = GetSysColor(COLOR_WINDOWTEXT);
    for (int j = 0; j < 7; j++)
        for (int i = 0; i < 7; i++)
            if (rows[j][i] == '#') SetPixel(hdc, x + i, y + j, c);
}

void PaintRadioMark(HDC hdc, int x, int y, BOOL checked, BOOL enabled)
{
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_WINDOWFRAME);
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), face = GetSysColor(COLOR_BTNFACE);
    COLORREF well = enabled ? GetSysColor(COLOR_WINDOW) : face;
    for (int j = 0; j < 12; j++) {
        for (int i = 0; i < 12; i++) {
            // The centre of a 12 by 12 grid lies between pixels 5 and 6, hence 5.5. Squared
            // distances pick the ring: pixel (1, 5) gives 20.5, between 16.81 and 26.01, so it
            // belongs to the inner ring, while (0, 5) gives 30.5 and belongs to the outer one.
            double dx = i - 5.5, dy = j - 5.5;
            double d2 = dx * dx + dy * dy;
            // The diagonal splits the rings into a dark upper left and a light lower right, which
            // makes the circle look sunken.
            BOOL upperLeft = i + j < 11;
            COLORREF c;
            if (d2 <= 4.1 * 4.1)
                c = checked && d2 <= 2.0 * 2.0 ? dark : well;
            else if (d2 <= 5.1 * 5.1)
                c = upperLeft ? dark : face;
            else if (d2 <= 6.1 * 6.1)
                c = upperLeft ? shadow : light;
            else
                continue;
            // Pixels beyond the outer ring never get here, so the parent's background shows around
            // the circle.
            SetPixel(hdc, x + i, y + j, c);
        }
    }
}

void PaintLabel(HWND hwnd, HDC hdc, RECT text, BOOL enabled, BOOL focused)
{
    char caption[256];
    GetWindowText(hwnd, caption, sizeof caption);
    ControlText(hdc, caption, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE, enabled);
    if (focused && caption[0]) {
        RECT calc = text;
        // DT_CALCRECT only measures; the label itself is already drawn.
        DrawText(hdc, caption, -1, &calc, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        int h = calc.bottom - calc.top;
        // The measured height is centred like the text, with one pixel added around it. A row 20
        // high with text of 13 puts the dots at 3 - 1 = 2 below the top, 15 high.
        RECT dots = {text.left - 1, text.top + (text.bottom - text.top - h) / 2 - 1, calc.right + 1, 0};
        dots.bottom = dots.top + h + 2;
        FocusDots(hdc, &dots);
    }
}

void Paint(HWND hwnd)
{
    // The record is used unchecked here; WM_PAINT calls this only when there is one.
    BUTTON* b = Button(hwnd);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    BOOL enabled = IsWindowEnabled(hwnd);
    BOOL focused = GetFocus() == hwnd;
    HGDIOBJ oldFont = SelectObject(hdc, ControlFont(hwnd));
    char caption[256];
    GetWindowText(hwnd, caption, sizeof caption);
    switch (b->kind) {
    case CK_PUSH:
    case CK_DEFPUSH: {
        HBRUSH brush = ParentControlBrush(hwnd, hdc, CTLCOLOR_BTN);
        (void)brush;
        // Set after ParentControlBrush, which was given the DC, so a text colour chosen there
        // doesn't reach the button's face.
        SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
        ButtonFace(hdc, &rc, b->pressed, ButtonLooksDefault(hwnd));
        RECT t = rc;
        if (b->pressed) OffsetRect(&t, 1, 1);
        ControlText(hdc, caption, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled);
        if (focused) {
            RECT f = rc;
            InflateRect(&f, -4, -4);
            if (b->pressed) OffsetRect(&f, 1, 1);
            FocusDots(hdc, &f);
        }
        break;
    }
    case CK_BITMAP: {
        ButtonFace(hdc, &rc, b->pressed, FALSE);
        HBITMAP bitmap = b->bitmap;
        BITMAP bm;
        if (bitmap && GetObject(bitmap, sizeof bm, &bm)) {
            HDC mem = CreateCompatibleDC(hdc);
            HGDIOBJ old = SelectObject(mem, bitmap);
            int w = bm.bmWidth, h = bm.bmHeight;
            int room = (rc.right - rc.left) - 6, roomY = (rc.bottom - rc.top) - 6;
            // The picture is centred in the room inside a 3-pixel edge, and a larger one hangs
            // over evenly. A button 60 wide with a picture of 80 has room 54, so x is 3 + (54 -
            // 80) / 2 = -10.
            int x = rc.left + 3 + (room - w) / 2, y = rc.top + 3 + (roomY - h) / 2;
            if (b->pressed) {
                x++;
                y++;
            }
            RECT inner = rc;
            InflateRect(&inner, -3, -3);
            // The clip keeps an oversized picture off the button's edges.
            IntersectClipRect(hdc, inner.left, inner.top, inner.right, inner.bottom);
            BitBlt(hdc, x, y, w, h, mem, 0, 0, SRCCOPY);
            // The bitmap must leave the memory DC before that is deleted: the button keeps it, and
            // a bitmap still selected in a DC can't be deleted later.
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        break;
    }
    case CK_CHECK:
    case CK_RADIO: {
        HBRUSH brush = ParentControlBrush(hwnd, hdc, CTLCOLOR_BTN);
        FillRect(hdc, &rc, brush);
        int size = b->kind == CK_CHECK ? 13 : 12;
        int y = rc.top + (rc.bottom - rc.top - size) / 2;
        if (b->kind == CK_CHECK) {
            RECT box = {rc.left, y, rc.left + 13, y + 13};
            SunkenWell(hdc, &box);
            RECT inner = box;
            InflateRect(&inner, -2, -2);
            // While held down or disabled the well takes the face colour, which is the visible
            // feedback of a press.
            FillSys(hdc, &inner, enabled && !b->pressed ? COLOR_WINDOW : COLOR_BTNFACE);
            if (b->check == 1)
                PaintCheckMark(hdc, box.left + 3, box.top + 3);
            else if (b->check == 2) {
                RECT g = inner;
                InflateRect(&g, -2, -2);
                FillSys(hdc, &g, COLOR_BTNSHADOW);
            }
        } else {
            PaintRadioMark(hdc, rc.left, y, b->check != 0, enabled && !b->pressed);
        }
        RECT t = rc;
        t.left += size + 5;
        PaintLabel(hwnd, hdc, t, enabled, focused);
        break;
    }
    case CK_GROUPBOX: {
        ParentControlBrush(hwnd, hdc, CTLCOLOR_BTN);
        TEXTMETRIC tm;
        GetTextMetrics(hdc, &tm);
        RECT frame = rc;
        // The top line runs through the middle of the caption's height; the gap filled below
        // breaks it where the text stands.
        frame.top += tm.tmHeight / 2;
        RECT r = frame;
        // One pixel is given up at the right and bottom so that the light copy, shifted by one,
        // still fits. The two frames together look like an engraved line.
        r.right--;
        r.bottom--;
        HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW), light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
        FrameRect(hdc, &r, shadow);
        OffsetRect(&r, 1, 1);
        FrameRect(hdc, &r, light);
        if (caption[0]) {
            RECT t = {rc.left + 8, rc.top, rc.right - 8, rc.top + tm.tmHeight};
            RECT calc = t;
            DrawText(hdc, caption, -1, &calc, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
            RECT gap = {t.left - 2, t.top, calc.right + 2, t.bottom};
            FillSys(hdc, &gap, COLOR_BTNFACE);
            ControlText(hdc, caption, &t, DT_LEFT | DT_SINGLELINE, enabled);
        }
        break;
    }
    case CK_PANEL: {
        DRAWITEMSTRUCT dis = {};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = GetDlgCtrlID(hwnd);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (b->pressed ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
        dis.hwndItem = hwnd;
        dis.hDC = hdc;
        dis.rcItem = rc;
        // The panel's DC carries the control's font (the dialog's) and the
        // default colours; the dialog draws everything else.
        SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
        SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
        // SendMessage returns only after the parent has drawn, so the structure on the stack and
        // the DC stay valid for as long as they are needed.
        SendMessage(GetParent(hwnd), WM_DRAWITEM, (WPARAM)dis.CtlID, (LPARAM)&dis);
        break;
    }
    default:
        break;
    }
    if (oldFont) SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

// ---- The window procedure
void SetPressed(HWND hwnd, BOOL pressed)
{
    BUTTON* b = Button(hwnd);
    // Only a real change repaints, so a stream of mouse moves or repeated key-downs doesn't make
    // the button flicker.
    if (b->pressed != pressed) {
        b->pressed = pressed;
        InvalidateRect(hwnd, 0, FALSE);
    }
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    BUTTON* b = Button(hwnd);
    LRESULT fontAnswer;
    if (ControlFontMessage(hwnd, message, wParam, lParam, &fontAnswer)) return fontAnswer;
    switch (message) {
    case WM_CREATE: {
        b = new BUTTON;
        // From here the window owns the record, and Release frees it.
        SetWindowSystemData(hwnd, b, Release);
        b->kind = KindOf(hwnd, GetWindowLong(hwnd, GWL_STYLE), &b->autoState, &b->bitmap);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // everything is drawn in WM_PAINT; a group box leaves its inside alone
    case WM_PAINT:
        if (b)
            Paint(hwnd);
        else
            ValidateRect(hwnd, 0);
        return 0;
    case WM_NCHITTEST:
        // A group box lies over the controls it holds; the pointer passes through.
        if (b && b->kind == CK_GROUPBOX) return HTTRANSPARENT;
        break;
    case WM_GETDLGCODE:
        if (!b) return 0;
        switch (b->kind) {
        case CK_PUSH:
        case CK_DEFPUSH:
            return DLGC_BUTTON | (ButtonLooksDefault(hwnd) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        case CK_RADIO:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case CK_GROUPBOX:
            return DLGC_STATIC;
        default:
            return DLGC_BUTTON;
        }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!b || b->kind == CK_GROUPBOX) return 0;
        // A panel doesn't take the focus when clicked; the other kinds do.
        if (b->kind != CK_PANEL && GetFocus() != hwnd) SetFocus(hwnd);
        // SetFocus runs other windows' handlers, which may destroy this button and its record. The
        // check must stay ahead of the next use of b.
        if (!IsWindow(hwnd)) return 0;
        b->tracking = TRUE;
        // With the capture the button still gets the moves and the release when the pointer has
        // left it.
        SetCapture(hwnd);
        SetPressed(hwnd, TRUE);
        return 0;
    case WM_MOUSEMOVE:
        if (b && b->tracking) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            // Dragging off the button raises it and dragging back presses it again, so pressed
            // also records whether a release now would count.
            SetPressed(hwnd, PtInRect(&rc, MAKEPOINT(lParam)));
        }
        return 0;
    case WM_LBUTTONUP:
        if (b && b->tracking) {
            b->tracking = FALSE;
            // Saved first, because SetPressed below clears it. Click comes last, since its handler
            // may destroy the window.
            BOOL inside = b->pressed;
            ReleaseCapture();
            SetPressed(hwnd, FALSE);
            if (inside) Click(hwnd);
        }
        return 0;
    case WM_KEYDOWN:
        if (b && wParam == VK_SPACE && b->kind != CK_GROUPBOX && b->kind != CK_PANEL) {
            b->spaceDown = TRUE;
            SetPressed(hwnd, TRUE);
            return 0;
        }
        break;
    case WM_KEYUP:
        // A space bar pressed elsewhere and released here does nothing, as spaceDown was never
        // set.
        if (b && wParam == VK_SPACE && b->spaceDown) {
            b->spaceDown = FALSE;
            SetPressed(hwnd, FALSE);
            Click(hwnd);
            return 0;
        }
        break;
    case WM_CHAR:
        // The space bar is handled by key-down and key-up, so its character message ends here.
        if (wParam == ' ') return 0;
        break;
    case UM_CLICK:
        // wParam 1: a click as the pointer gives it, which takes the focus first.
        if (b && b->kind != CK_GROUPBOX) {
            if (wParam && b->kind != CK_PANEL && GetFocus() != hwnd) SetFocus(hwnd);
            if (IsWindow(hwnd)) Click(hwnd);
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (b) {
            // Moving the focus away with the space bar held cancels the press without a click.
            if (message == WM_KILLFOCUS && b->spaceDown) {
                b->spaceDown = FALSE;
                SetPressed(hwnd, FALSE);
            }
            InvalidateRect(hwnd, 0, FALSE);
            // The default look follows the focus among push buttons, so the siblings must be
            // repainted as well.
            if (IsPushKind(b->kind)) RefreshDefaultLook(GetParent(hwnd));
        }
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, 0, FALSE);
        return 0;
    case WM_SETTEXT: {
        // The new text must be stored before the repaint is asked for.
        LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, 0, FALSE);
        return r;
    }
    case BM_GETCHECK:
        return b ? b->check : 0;
    case BM_SETCHECK:
        // Kinds without a check ignore the message, and an unchanged value causes no repaint.
        if (b && (b->kind == CK_CHECK || b->kind == CK_RADIO) && b->check != (UINT)wParam) {
            b->check = (UINT)wParam;
            InvalidateRect(hwnd, 0, FALSE);
        }
        return 0;
    case BM_GETSTATE:
        // The check value sits in the low bits, 4 means pressed and 8 focused: a checked button
        // with the focus gives 1 + 8 = 9.
        return b ? (b->check | (b->pressed ? 4 : 0) | (GetFocus() == hwnd ? 8 : 0)) : 0;
    case BM_SETSTATE:
        if (b) SetPressed(hwnd, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        // Only the low word is replaced; the window styles in the high word, such as WS_CHILD and
        // WS_GROUP, stay.
        DWORD style = (GetWindowLong(hwnd, GWL_STYLE) & ~0xFFFFL) | (DWORD)(wParam & 0xFFFF);
        SetWindowLong(hwnd, GWL_STYLE, (LONG)style);
        // The type bits may have changed, so kind and autoState are worked out again; the check
        // value is kept.
        if (b) b->kind = KindOf(hwnd, style, &b->autoState, &b->bitmap);
        if (lParam) InvalidateRect(hwnd, 0, FALSE);
        return 0;
    }
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

// ---- For the dialog manager
CONTROLKIND ControlKind(HWND hwnd)
{
    if (!IsWindow(hwnd)) return CK_OTHER;
    if (IsWindowClass(hwnd, "button") || IsWindowClass(hwnd, "BorBtn") || IsWindowClass(hwnd, "BorCheck") ||
        IsWindowClass(hwnd, "BorRadio")) {
        BUTTON* b = Button(hwnd);
        // The record's kind is preferred. Without a record the style is examined afresh, and a
        // picture loaded just for that test is deleted again.
        if (b) return b->kind;
        BOOL a;
        return KindOf(hwnd, GetWindowLong(hwnd, GWL_STYLE), &a);
    }
    if (IsWindowClass(hwnd, "edit")) return CK_EDIT;
    if (IsWindowClass(hwnd, "static")) return CK_STATIC;
    if (IsWindowClass(hwnd, "BorShade")) return CK_FRAME;
    if (IsWindowClass(hwnd, "listbox")) return CK_LISTBOX;
    return CK_OTHER;
}

BOOL IsPushKind(CONTROLKIND kind) { return kind == CK_PUSH || kind == CK_DEFPUSH; }

// Enter presses the focused push button, or else the dialog's default one.
BOOL ButtonLooksDefault(HWND button)
{
    HWND dialog = GetParent(button);
    HWND focus = GetFocus();
    // A focused push button in the same dialog takes the default look from all others: with the
    // focus on Cancel, an OK button that is the dialog's default is drawn plain.
    if (focus && GetParent(focus) == dialog && IsPushKind(ControlKind(focus))) return focus == button;
    int id = DialogDefaultId(dialog);
    // An id of 0 means the dialog names no default, and then the button's own style decides.
    if (id) return GetDlgCtrlID(button) == id;
    return ControlKind(button) == CK_DEFPUSH;
}

void RefreshDefaultLook(HWND dialog)
{
    if (!dialog) return;
    // Every push button among the direct children is repainted, since one may lose the look as
    // another gains it.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsPushKind(ControlKind(c))) InvalidateRect(c, 0, FALSE);
}

void RegisterButtonClasses(void)
{
    static const char* const names[] = {"button", "BorBtn", "BorCheck", "BorRadio"};
    for (const char* name : names) {
        WNDCLASS wc = {};
        // CS_DBLCLKS turns the second of two quick presses into WM_LBUTTONDBLCLK, which ButtonProc
        // treats as another press, so fast clicking loses none.
        wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
        // All four classes share one procedure; KindOf tells them apart by class name.
        wc.lpfnWndProc = ButtonProc;
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.hbrBackground = 0;
        wc.lpszClassName = name;
        RegisterClass(&wc);
    }
}
