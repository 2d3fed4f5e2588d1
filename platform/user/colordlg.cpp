// colordlg.cpp: the colour picker behind ChooseColor. Forty-eight basic
// colours, the caller's sixteen custom colours, the colour being chosen in a
// sample panel with its red, green and blue values in three boxes that can be
// typed into, "Add to Custom Colors" (which the caller's array receives on
// OK), OK and Cancel. With CC_RGBINIT the picker starts on the caller's
// colour.
#include "platform/user/user.h"

#include <cstdio>
#include <map>

namespace {

// Lets the user choose one colour in a modal dialog. ChooseColor fills a PICKER on its own stack
// and hands its address to PickerProc through WM_INITDIALOG; later messages find it again by
// window handle. Swatch clicks, typed channel values and the sample panel all work on the record's
// current colour, and a change is followed by invalidating what shows it, so painting reads the
// new state. The caller's structure is written only on IDOK, so cancelling leaves its colour and
// custom array untouched.
enum {
    ID_BASIC = 720,   // 720..767
    ID_CUSTOM = 800,  // 800..815
    ID_SAMPLE = 709,
    ID_RED = 706,
    ID_GREEN = 707,
    ID_BLUE = 708,
    ID_ADD = 712,
    ID_BASICLABEL = 730 + 100,
    ID_CUSTOMLABEL = 831,
    ID_REDLABEL = 832,
    ID_GREENLABEL = 833,
    ID_BLUELABEL = 834,
    ID_SAMPLELABEL = 835,
};

// The index is tied to the control id and the grid position: entry i is swatch 720 + i in column i
// % 8, row i / 8. Pure red at index 8 is therefore id 728, first in the second row. Reordering the
// table moves the colours on screen.
const COLORREF BASIC[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),   RGB(128, 255, 255),
    RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0),     RGB(255, 255, 0),
    RGB(128, 255, 0),   RGB(0, 255, 64),    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192),
    RGB(255, 0, 255),   RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),   RGB(128, 0, 0),
    RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),    RGB(0, 0, 255),     RGB(0, 0, 160),
    RGB(128, 0, 128),   RGB(128, 0, 255),   RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),
    RGB(0, 64, 64),     RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128), RGB(64, 128, 128),
    RGB(192, 192, 192), RGB(64, 64, 64),    RGB(255, 255, 255),
};

// Must outlive the dialog, which keeps only a pointer to it. The custom array has no initializer
// here; ChooseColor fills all sixteen entries before the dialog is built.
struct PICKER {
    CHOOSECOLOR* cc = nullptr;
    COLORREF custom[16];
    COLORREF current = 0;
    int selected = -1;      // swatch id with the selection frame
    int customSlot = 0;     // where "Add to Custom Colors" writes
    BOOL updating = FALSE;  // the boxes are being set from the colour
};

// An entry exists from WM_INITDIALOG to WM_NCDESTROY. Messages that arrive during window creation
// find none, which is why PickerProc tests p for null.
std::map<HWND, PICKER*>& Pickers()
{
    static std::map<HWND, PICKER*> pickers;
    return pickers;
}

// Maps a swatch id to its colour: 723 gives BASIC[3], 805 gives custom[5]. An id outside both
// ranges yields the current colour.
COLORREF SwatchColor(PICKER* p, int id)
{
    if (id >= ID_BASIC && id < ID_BASIC + 48) return BASIC[id - ID_BASIC];
    if (id >= ID_CUSTOM && id < ID_CUSTOM + 16) return p->custom[id - ID_CUSTOM];
    return p->current;
}

void ShowValues(HWND dlg, PICKER* p)
{
    // Filling a box can raise EN_CHANGE, and PickerProc ignores that while this flag is set.
    // Otherwise the notification would be taken for typing and would drop the selection frame.
    p->updating = TRUE;
    SetDlgItemInt(dlg, ID_RED, GetRValue(p->current), FALSE);
    SetDlgItemInt(dlg, ID_GREEN, GetGValue(p->current), FALSE);
    SetDlgItemInt(dlg, ID_BLUE, GetBValue(p->current), FALSE);
    p->updating = FALSE;
    InvalidateRect(GetDlgItem(dlg, ID_SAMPLE), 0, FALSE);
}

void Select(HWND dlg, PICKER* p, int id)
{
    int old = p->selected;
    p->selected = id;
    // Both swatches are repainted, the old one to lose its frame and the new one to gain it. An id
    // of -1 stands for no swatch and is skipped.
    if (old > 0) InvalidateRect(GetDlgItem(dlg, old), 0, FALSE);
    if (id > 0) InvalidateRect(GetDlgItem(dlg, id), 0, FALSE);
}

// A box of 0..255; FALSE while it holds something else (being typed).
BOOL ReadChannel(HWND dlg, int id, int* v)
{
    BOOL ok;
    UINT x = GetDlgItemInt(dlg, id, &ok, FALSE);
    // A failed read also returns 0, so only ok tells it from a typed 0. On FALSE, *v is left
    // unwritten.
    if (!ok || x > 255) return FALSE;
    *v = (int)x;
    return TRUE;
}

void DrawSwatch(PICKER* p, const DRAWITEMSTRUCT* dis)
{
    HDC hdc = dis->hDC;
    RECT r = dis->rcItem;
    int id = (int)dis->CtlID;
    // The whole item is filled first because Select invalidates without erasing; this is what
    // removes a frame drawn earlier.
    FillSys(hdc, &r, COLOR_BTNFACE);
    if (id == ID_SAMPLE) {
        SunkenWell(hdc, &r);
        InflateRect(&r, -2, -2);
        FillColor(hdc, &r, p->current);
        return;
    }
    // The well is inset by two pixels whether or not the swatch is selected, so the colour doesn't
    // shift when the two one-pixel frames below fill that margin.
    RECT well = r;
    InflateRect(&well, -2, -2);
    if (id == p->selected) FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    if (id == p->selected) {
        RECT in = r;
        InflateRect(&in, -1, -1);
        FrameRect(hdc, &in, GetSysColorBrush(COLOR_WINDOWFRAME));
    }
    SunkenWell(hdc, &well);
    InflateRect(&well, -2, -2);
    FillColor(hdc, &well, SwatchColor(p, id));
}

INT_PTR CALLBACK PickerProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    PICKER* p = nullptr;
    auto it = Pickers().find(dlg);
    if (it != Pickers().end()) p = it->second;
    switch (message) {
    case WM_INITDIALOG: {
        p = (PICKER*)lParam;
        Pickers()[dlg] = p;
        // Without CC_RGBINIT the colour is black, which is index 40, so the dialog opens with
        // swatch 760 framed. The custom colours are searched only when no basic one matches, and
        // there the first match wins.
        for (int i = 0; i < 48; i++)
            if (BASIC[i] == p->current) p->selected = ID_BASIC + i;
        if (p->selected < 0)
            for (int i = 0; i < 16; i++)
                if (p->custom[i] == p->current && p->selected < 0) p->selected = ID_CUSTOM + i;
        // Three digits still allow 256 to 999; ReadChannel turns those down.
        for (int id : {ID_RED, ID_GREEN, ID_BLUE}) SendDlgItemMessage(dlg, id, EM_LIMITTEXT, 3, 0);
        ShowValues(dlg, p);
        // Returning FALSE tells BuildDialog that the focus is already placed, so it doesn't move
        // it to the first tab stop.
        SetFocus(GetDlgItem(dlg, IDOK));
        return FALSE;
    }
    case WM_DRAWITEM:
        if (p) DrawSwatch(p, (const DRAWITEMSTRUCT*)lParam);
        return TRUE;
    case WM_COMMAND: {
        if (!p) return FALSE;
        int id = (int)GET_WM_COMMAND_ID(wParam, lParam);
        UINT code = GET_WM_COMMAND_CMD(wParam, lParam);
        if ((id >= ID_BASIC && id < ID_BASIC + 48) || (id >= ID_CUSTOM && id < ID_CUSTOM + 16)) {
            p->current = SwatchColor(p, id);
            // Clicking a custom swatch also aims the next "Add" at it: id 805 sets slot 5. A basic
            // swatch leaves the slot alone.
            if (id >= ID_CUSTOM) p->customSlot = id - ID_CUSTOM;
            Select(dlg, p, id);
            ShowValues(dlg, p);
            return TRUE;
        }
        switch (id) {
        case ID_RED:
        case ID_GREEN:
        case ID_BLUE:
            if (code == EN_CHANGE && !p->updating) {
                // The two channels not being edited keep their values: with (10, 20, 30) and 200
                // typed into green, the result is (10, 200, 30). While the box is empty or above
                // 255 the colour stays as it was.
                int r = GetRValue(p->current), g = GetGValue(p->current), b = GetBValue(p->current);
                int v;
                if (ReadChannel(dlg, id, &v)) {
                    if (id == ID_RED)
                        r = v;
                    else if (id == ID_GREEN)
                        g = v;
                    else
                        b = v;
                    p->current = RGB(r, g, b);
                    Select(dlg, p, -1);
                    // Only the sample is refreshed. Calling ShowValues here would rewrite the box
                    // the user is typing in.
                    InvalidateRect(GetDlgItem(dlg, ID_SAMPLE), 0, FALSE);
                }
            }
            return TRUE;
        case ID_ADD: {
            p->custom[p->customSlot] = p->current;
            int swatch = ID_CUSTOM + p->customSlot;
            InvalidateRect(GetDlgItem(dlg, swatch), 0, FALSE);
            Select(dlg, p, swatch);
            // Repeated adds fill successive slots and wrap from 15 to 0, overwriting what is
            // there.
            p->customSlot = (p->customSlot + 1) % 16;
            return TRUE;
        }
        case IDOK:
            p->cc->rgbResult = p->current;
            if (p->cc->lpCustColors)
                for (int i = 0; i < 16; i++) p->cc->lpCustColors[i] = p->custom[i];
            EndDialog(dlg, TRUE);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, FALSE);
            return TRUE;
        }
        return FALSE;
    }
    case WM_NCDESTROY:
        // The record lives on ChooseColor's stack, so the entry must go before that frame ends and
        // the handle is reused.
        Pickers().erase(dlg);
        return FALSE;
    }
    return FALSE;
}

// The order of the items matters: it becomes the tab order, and a label's mnemonic moves to the
// control after it, so each channel label stands directly before its box. Swatch 19 lands in
// column 3, row 2, at x = 6 + 42 = 48 and y = 14 + 24 = 38.
std::vector<DLGITEMTEMPLATE> BuildItems()
{
    std::vector<DLGITEMTEMPLATE> items;
    items.push_back({ID_BASICLABEL, "static", "&Basic Colors:", 6, 4, 110, 10, SS_LEFT});
    for (int i = 0; i < 48; i++)
        items.push_back({ID_BASIC + i, "BorBtn", "", 6 + (i % 8) * 14, 14 + (i / 8) * 12, 14, 12, BBS_OWNERDRAW});
    items.push_back({ID_CUSTOMLABEL, "static", "&Custom Colors:", 6, 88, 110, 10, SS_LEFT});
    for (int i = 0; i < 16; i++)
        items.push_back({ID_CUSTOM + i, "BorBtn", "", 6 + (i % 8) * 14, 98 + (i / 8) * 12, 14, 12, BBS_OWNERDRAW});
    items.push_back({ID_SAMPLELABEL, "static", "Color", 128, 4, 70, 10, SS_LEFT});
    items.push_back({ID_SAMPLE, "BorBtn", "", 128, 14, 72, 36, BBS_OWNERDRAW});
    items.push_back({ID_REDLABEL, "static", "&Red:", 128, 58, 30, 10, SS_RIGHT});
    items.push_back({ID_RED, "edit", "", 162, 56, 24, 12, 0});
    items.push_back({ID_GREENLABEL, "static", "&Green:", 128, 72, 30, 10, SS_RIGHT});
    items.push_back({ID_GREEN, "edit", "", 162, 70, 24, 12, 0});
    items.push_back({ID_BLUELABEL, "static", "Bl&ue:", 128, 86, 30, 10, SS_RIGHT});
    items.push_back({ID_BLUE, "edit", "", 162, 84, 24, 12, 0});
    items.push_back({ID_ADD, "button", "&Add to Custom Colors", 128, 104, 80, 14, BS_PUSHBUTTON});
    items.push_back({IDOK, "button", "OK", 6, 128, 50, 14, BS_DEFPUSHBUTTON});
    items.push_back({IDCANCEL, "button", "Cancel", 62, 128, 50, 14, BS_PUSHBUTTON});
    return items;
}

}  // namespace

BOOL ChooseColor(CHOOSECOLOR* cc)
{
    if (!cc) return FALSE;
    // Static, so the list is built once and the pointer from items.data() stays valid after this
    // call.
    static const std::vector<DLGITEMTEMPLATE> items = BuildItems();
    DLGTEMPLATE t = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                     40,
                     24,
                     214,
                     148,
                     nullptr,
                     nullptr,
                     "Color",
                     8,
                     "MS Sans Serif",
                     items.data(),
                     (int)items.size()};
    PICKER p;
    p.cc = cc;
    for (int i = 0; i < 16; i++) p.custom[i] = cc->lpCustColors ? cc->lpCustColors[i] : RGB(255, 255, 255);
    // The top byte is cleared so the value can equal a table entry: 0x020000FF becomes 0x000000FF
    // and matches the red swatch.
    p.current = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0x00FFFFFF) : RGB(0, 0, 0);
    // A child window is replaced by its nearest ancestor that isn't one, so the dialog is owned by
    // a top-level window.
    HWND owner = cc->hwndOwner;
    while (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
    HINSTANCE instance = owner ? GetWindowInstance(owner) : PlatformInstance();
    HWND dlg = BuildDialogIndirect(instance, &t, owner, PickerProc, (LPARAM)&p, TRUE);
    if (!dlg) return FALSE;
    // Compared with TRUE because RunModalDialog can also return -1, when the dialog vanished
    // without a result; that counts as no choice.
    return RunModalDialog(dlg, owner, FALSE) == TRUE;
}
