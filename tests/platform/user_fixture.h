// The dialog tests' fixture: a headless window system driven by a script,
// a test dialog holding every kind of control with a menu bar, and a
// procedure that records what the dialog hears.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/core/internal.h"
#include "platform/win16.h"

namespace usertest {

// The three radio ids run without gaps because CheckRadioButton and the "radios" note both walk
// ID_SMALL to ID_LARGE as a range. The tests also spell some ids as plain numbers in scripts and
// expected notes ("item 101", "focus=121"), so renumbering here means changing those strings too.
enum {
    ID_NAME = 101,
    ID_SMALL = 111,
    ID_MEDIUM = 112,
    ID_LARGE = 113,
    ID_GRID = 121,
    ID_LIMITS = 122,
    ID_PANEL = 130,
    ID_LIST = 140,
    ID_FRAME = 200,
    ID_BITMAP = 11,
    CMD_NEW = 301,
    CMD_OPEN = 302,
    CMD_SAVE = 303,
    CMD_GRIDMENU = 304,
    CMD_RECENT1 = 311,
    CMD_RECENT2 = 312,
    CMD_EXIT = 308,
    CMD_ABOUT = 399,
};

// Order matters: Tab visits the stops in this sequence, and the letter of the "&Name:" label leads
// to the edit box that follows it. Places and sizes are dialog units, turned into pixels from the
// font that EVERY names. The layout test repeats the edit box's 40, 6, 90, 12.
inline const DLGITEMTEMPLATE EVERYITEMS[] = {
    {-1, "static", "&Name:", 6, 8, 30, 8, SS_RIGHT},
    {ID_NAME, "edit", "", 40, 6, 90, 12, ES_AUTOHSCROLL},
    {-1, "static", "Centred text", 6, 22, 124, 8, SS_CENTER},
    {ID_FRAME, "BorShade", "Size", 6, 34, 64, 50, BSS_GROUP},
    {ID_SMALL, "BorRadio", "&Small", 12, 44, 50, 10, 0x9},
    {ID_MEDIUM, "BorRadio", "&Medium", 12, 56, 50, 10, 0x9},
    {ID_LARGE, "BorRadio", "&Large", 12, 68, 50, 10, 0x9},
    {ID_GRID, "BorCheck", "&Grid", 78, 38, 50, 10, 0x3},
    {ID_LIMITS, "BorCheck", "L&imits", 78, 50, 50, 10, 0x3},
    {-1, "BorShade", "", 78, 64, 56, 2, BSS_HDIP},
    {-1, "BorShade", "", 78, 70, 56, 14, BSS_GROUP | BSS_RAISED},
    {-1, "static", "TESTICON", 84, 71, 16, 12, SS_ICON},
    {-1, "static", "Right", 100, 73, 30, 8, SS_RIGHT},
    {ID_PANEL, "BorBtn", "", 140, 6, 50, 30, BBS_OWNERDRAW},
    {ID_BITMAP, "BorBtn", "", 140, 40, 50, 30, 0},
    {ID_LIST, "listbox", "", 6, 90, 64, 34, LBS_NOTIFY | LBS_HASSTRINGS},
    {IDOK, "button", "OK", 140, 90, 50, 14, BS_DEFPUSHBUTTON},
    {IDCANCEL, "button", "Cancel", 140, 108, 50, 14, BS_PUSHBUTTON},
};

// The menu is named, not embedded, so EVERYMENU has to be registered before a dialog is created
// from this template.
inline const DLGTEMPLATE EVERY = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE,
    20,
    16,
    198,
    130,
    "EVERYMENU",
    "BorDlg",
    "Every Control",
    8,
    "MS Sans Serif",
    EVERYITEMS,
    (int)(sizeof EVERYITEMS / sizeof EVERYITEMS[0]),
};

// A flat list holding a tree: MF_POPUP opens a level and MF_END marks the last item of one.
// "second.pcx" closes Recent, "Exit" closes File and "About" closes the bar itself, so About
// stands beside File.
inline const MENUITEMTEMPLATE EVERYMENU[] = {
    {MF_POPUP, 0, "&File"},
    {MF_STRING, CMD_NEW, "&New\tCtrl+N"},
    {MF_STRING, CMD_OPEN, "&Open..."},
    {MF_STRING | MF_GRAYED, CMD_SAVE, "&Save"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_CHECKED, CMD_GRIDMENU, "&Grid"},
    {MF_POPUP, 0, "&Recent"},
    {MF_STRING, CMD_RECENT1, "&1 first.pcx"},
    {MF_STRING | MF_END, CMD_RECENT2, "&2 second.pcx"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, CMD_EXIT, "E&xit"},
    {MF_STRING | MF_END, CMD_ABOUT, "&About..."},
};

// What the test dialog heard, in order.
struct HEARD {
    std::vector<std::string> events;
    std::map<UINT, int> commands;                // WM_COMMAND by id (any notification)
    // Finer than commands: typing six characters into the edit box adds 6 under {101, EN_CHANGE}.
    std::map<std::pair<UINT, UINT>, int> notes;  // (id, notification)
    int drawItems = 0;
    int initFocusId = 0;
    void Clear() { *this = HEARD{}; }
};
inline HEARD heard;

// The dialog's own answer to WM_INITDIALOG, and what it does on a command.
inline BOOL initResult = TRUE;
// HEADLESS sets both switches back to TRUE, so a test that wants another value assigns it after
// constructing its HEADLESS.
inline BOOL endOnCommand = TRUE;

// Other dialog procedures in the tests wrap this one, handling their own message and passing the
// rest on.
inline INT_PTR CALLBACK EveryProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessage(dlg, ID_LIST, LB_ADDSTRING, 0, (LPARAM) "alpha");
        SendDlgItemMessage(dlg, ID_LIST, LB_ADDSTRING, 0, (LPARAM) "beta");
        SendDlgItemMessage(dlg, ID_LIST, LB_ADDSTRING, 0, (LPARAM) "gamma");
        // With Medium checked, Tab enters the group at 112 and not at its first button.
        CheckRadioButton(dlg, ID_SMALL, ID_LARGE, ID_MEDIUM);
        SetDlgItemText(dlg, ID_NAME, "start");
        // Setting the edit text above already sent an EN_CHANGE. Clearing here starts the counts
        // at zero, and it must come before initFocusId is stored or that would be wiped too.
        heard.Clear();
        heard.initFocusId = GetDlgCtrlID((HWND)wParam);
        return initResult;
    case WM_CTLCOLOR:
        if (HIWORD(lParam) == CTLCOLOR_STATIC) {
            // The returned brush fills the control, but the cells behind the letters take the
            // device context's background colour, so both are set. A stock brush needs no
            // deleting.
            SetBkColor((HDC)wParam, GetSysColor(COLOR_BTNFACE));
            return (INT_PTR)GetStockObject(LTGRAY_BRUSH);
        }
        return 0;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* dis = (const DRAWITEMSTRUCT*)lParam;
        heard.drawItems++;
        RECT r = dis->rcItem;
        FillRect(dis->hDC, &r, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
        HBRUSH b = CreateSolidBrush(RGB(0, 0, 128));
        // Leaves a grey rim of 3 pixels, so the point 5,5 inside the panel, which the colour test
        // reads, falls in the navy part.
        InflateRect(&r, -3, -3);
        FillRect(dis->hDC, &r, b);
        // The brush was never selected into the context, so it can go at once; keeping it would
        // raise the live object count with each repaint.
        DeleteObject(b);
        SetBkMode(dis->hDC, TRANSPARENT);
        SetTextColor(dis->hDC, RGB(255, 255, 255));
        DrawText(dis->hDC, "Panel", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return TRUE;
    }
    case WM_COMMAND: {
        UINT id = GET_WM_COMMAND_ID(wParam, lParam), code = GET_WM_COMMAND_CMD(wParam, lParam);
        heard.commands[id]++;
        heard.notes[{id, code}]++;
        heard.events.push_back("command " + std::to_string(id) + " " + std::to_string(code));
        // The result tells the tests which way the dialog closed: 10 for OK, 20 for Cancel, which
        // Escape also sends. EndDialog suits modal dialogs only; a modeless one has to destroy
        // itself.
        if (endOnCommand && (id == IDOK || id == IDCANCEL)) EndDialog(dlg, id == IDOK ? 10 : 20);
        return TRUE;
    }
    }
    return FALSE;
}

inline const char* const ICONROWS[16] = {
    "................", "......####......", "....##yyyy##....", "...#yyyyyyyy#...",
    "..#yyy####yyy#..", "..#yy#....#yy#..", ".#yy#......#yy#.", ".#yy#......#yy#.",
    ".#yy#......#yy#.", ".#yy#......#yy#.", "..#yy#....#yy#..", "..#yyy####yyy#..",
    "...#yyyyyyyy#...", "....##yyyy##....", "......####......", "................",
};
inline const uint32_t ICONCOLORS[2] = {0xFF000080, 0xFFFFD000};
// The size must agree with the rows, 16 strings of 16 characters, and the key has one letter for
// each entry of the colour table.
inline const ICONART TESTICON = {16, 16, 0, 0, ICONROWS, "#y", ICONCOLORS};

inline const char* const BITMAPROWS[12] = {
    "rrrrrrrrrrrrrrrrrrrrrrrr", "rwwwwwwwwwwwwwwwwwwwwwwr", "rwbbbbbwwwwwwwwwwggggwwr", "rwbbbbbwwwwwwwwwggggggwr",
    "rwbbbbbwwwwwwwwwggggggwr", "rwbbbbbwwwwwwwwwwggggwwr", "rwwwwwwwwwwwwwwwwwwwwwwr", "rwwwwwwkkkkkkkkkkwwwwwwr",
    "rwwwwwwkkkkkkkkkkwwwwwwr", "rwwwwwwwwwwwwwwwwwwwwwwr", "rwwwwwwwwwwwwwwwwwwwwwwr", "rrrrrrrrrrrrrrrrrrrrrrrr",
};
inline const uint32_t BITMAPCOLORS[5] = {0xFFC00000, 0xFFFFFFFF, 0xFF0000C0, 0xFF00A000, 0xFF000000};
inline const ICONART TESTBITMAP = {24, 12, 0, 0, BITMAPROWS, "rwbgk", BITMAPCOLORS};

// Notes the script takes with `note`: the focus and the checks, as text.
inline std::vector<std::string> notes;

inline BOOL NoteCommand(LPCSTR arguments)
{
    std::string what = arguments ? arguments : "";
    HWND focus = GetFocus();
    std::string s = "focus=" + std::to_string(focus ? GetDlgCtrlID(focus) : 0);
    if (what == "radios") {
        HWND dlg = GetActiveWindow();
        s += " checked=";
        // Checked ids are joined with no separator, so two checked buttons would read "111112" and
        // fail the comparison.
        for (int id = ID_SMALL; id <= ID_LARGE; id++)
            if (IsDlgButtonChecked(dlg, id)) s += std::to_string(id);
    } else if (what == "text") {
        char text[256];
        GetWindowText(focus, text, sizeof text);
        // EM_GETSEL packs the start in the low word and the end in the high word. All of "start"
        // selected reads 0,5; a bare caret gives two equal numbers.
        DWORD sel = (DWORD)SendMessage(focus, EM_GETSEL, 0, 0);
        s += " text=" + std::string(text) + " sel=" + std::to_string(LOWORD(sel)) + "," + std::to_string(HIWORD(sel));
    }
    notes.push_back(s);
    return TRUE;
}

// An application's Paste command, sent to the focused control.
inline BOOL PasteCommand(LPCSTR)
{
    SendMessage(GetFocus(), WM_PASTE, 0, 0);
    return TRUE;
}

// A headless window system for one test, driven by `script`.
struct HEADLESS {
    // A copy, since the options hold only a pointer to the text and callers often pass a
    // temporary.
    std::string script;
    explicit HEADLESS(const std::string& text, int width = 640, int height = 480, BOOL quiet = TRUE) : script(text)
    {
        PLATFORMOPTIONS options;
        options.screenWidth = width;
        options.screenHeight = height;
        options.headless = TRUE;
        options.scriptText = script.c_str();
        options.quiet = quiet;
        // A constructor cannot return a failure, so the result is kept in ok for the test to
        // assert.
        ok = PlatformStart(&options);
        PlatformSetStrictChecks(TRUE);
        notes.clear();
        heard.Clear();
        initResult = TRUE;
        endOnCommand = TRUE;
        // A test may register "note" again after this to record something else.
        RegisterScriptCommand("note", NoteCommand);
        RegisterScriptCommand("paste", PasteCommand);
        AddMenuResource(PlatformInstance(), "EVERYMENU", EVERYMENU, (int)(sizeof EVERYMENU / sizeof EVERYMENU[0]));
        AddIconArt(PlatformInstance(), "TESTICON", &TESTICON);
        AddBitmapArt(PlatformInstance(), MAKEINTRESOURCE(1011), &TESTBITMAP);
    }
    // Every dispatched message left no device context unreleased and no
    // object selected or deleted while selected.
    ~HEADLESS()
    {
        char faults[4096] = "";
        // Faults are collected before the platform stops. EXPECT is used because ASSERT returns
        // early, which would skip PlatformStop and is not allowed in a destructor.
        EXPECT_EQ(PlatformTakeFaults(faults, sizeof faults), 0) << faults;
        PlatformStop();
    }
    BOOL ok = FALSE;
};

// Screen rectangle of a control of a dialog.
inline RECT ControlRect(HWND dlg, int id)
{
    RECT r = {};
    GetWindowRect(GetDlgItem(dlg, id), &r);
    return r;
}

// Gives "x y" ready to follow "click " in a script: left 10, top 20, right 60, bottom 30 becomes
// "35 25".
inline std::string Centre(const RECT& r)
{
    return std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
}

}  // namespace usertest
