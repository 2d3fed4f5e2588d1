// The dialog manager and its controls driven as a person drives them, through
// the headless script: Tab order and the focus rule, a radio group moved with
// the arrows, an edit box typed into, selected and pasted over with its
// notifications counted, a modal dialog that asks a message box, and a
// modeless dialog fed through IsDialogMessage.
//
// Sections:
//   Tab order and radio groups
//   Edit boxes and the Dlg calls
//   Modal and modeless dialogs, message boxes
//   Colours
//   The script and the keyboard
//   Layout, focus and repainting
#include "tests/platform/user_fixture.h"

#include "platform/user/user.h"

#include <cstring>

using namespace usertest;

namespace {

// Screen rectangles of the test dialog's controls, measured on a first run
// (the layout comes from the dialog font, so the second run matches it).
std::map<int, RECT> MeasureEvery()
{
    std::map<int, RECT> rects;
    HEADLESS run("");
    HWND dlg = CreateDialogIndirect(PlatformInstance(), &EVERY, 0, EveryProc);
    for (int id : {(int)ID_NAME, (int)ID_SMALL, (int)ID_GRID, (int)ID_LIST, IDOK, IDCANCEL})
        rects[id] = ControlRect(dlg, id);
    DestroyWindow(dlg);
    return rects;
}

std::vector<std::string> Expect(std::initializer_list<const char*> list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

}  // namespace

// ---- Tab order and radio groups

TEST(UserDialog, TabWalksTheStopsAndTheFocusRuleHolds)
{
    // One stop per radio group (its checked button); the panel is no stop.
    HEADLESS run(
        "note\nkey Tab\nnote\nkey Tab\nnote\nkey Tab\nnote\nkey Tab\nnote\n"
        "key Tab\nnote\nkey Tab\nnote\nkey Tab\nnote\nkey Tab\nnote\n"
        "key shift+Tab\nnote\nkey shift+Tab\nnote\nkey Escape\n");
    ASSERT_TRUE(run.ok);
    int result = DialogBoxIndirect(PlatformInstance(), &EVERY, 0, EveryProc);
    EXPECT_EQ(result, 20);                  // Escape is Cancel, id 2
    EXPECT_EQ(heard.initFocusId, ID_NAME);  // WM_INITDIALOG names the first stop
    EXPECT_EQ(notes, Expect({"focus=101", "focus=112", "focus=121", "focus=122", "focus=11", "focus=140", "focus=1",
                             "focus=2", "focus=101", "focus=2", "focus=1"}));
}

TEST(UserDialog, ArrowsMoveTheCheckThroughARadioGroup)
{
    // A click inside the group frame reaches the radio button, not the frame.
    std::map<int, RECT> at = MeasureEvery();
    HEADLESS run("click " + Centre(at[ID_SMALL]) +
                 "\nnote radios\nkey Down\nnote radios\nkey Down\nnote radios\n"
                 "key Down\nnote radios\nkey Up\nnote radios\nkey Escape\n");
    ASSERT_TRUE(run.ok);
    DialogBoxIndirect(PlatformInstance(), &EVERY, 0, EveryProc);
    EXPECT_EQ(notes, Expect({"focus=111 checked=111", "focus=112 checked=112", "focus=113 checked=113",
                             "focus=111 checked=111", "focus=113 checked=113"}));
    EXPECT_EQ(heard.commands[ID_SMALL], 2);
    EXPECT_EQ(heard.commands[ID_LARGE], 2);
}

// ---- Edit boxes and the Dlg calls

TEST(UserDialog, EditBoxTypedSelectedAndPastedOverNotifiesEveryChange)
{
    std::map<int, RECT> at = MeasureEvery();
    RECT e = at[ID_NAME];
    int y = (e.top + e.bottom) / 2;
    std::string script =
        "item 101\n"                         // focus: EN_SETFOCUS
        "key End\ntype -world\nnote text\n"  // 6 changes
        "key Backspace\nkey Home\nkey Delete\nnote text\n"
        "key shift+Right\nkey shift+Right\nnote text\n"
        "type AB\nnote text\n"  // typing over the selection
        "drag " +
        std::to_string(e.left + 3) + " " + std::to_string(y) + " " + std::to_string(e.right - 3) + " " +
        std::to_string(y) +
        "\nnote text\n"
        "key ctrl+v\nnote text\n"
        "key ctrl+a\nkey ctrl+c\nkey End\nkey ctrl+v\nnote text\n"
        "key Tab\nkey Escape\n";
    HEADLESS run(script);
    ASSERT_TRUE(run.ok);
    PlatformClipboardSetText("XY");
    DialogBoxIndirect(PlatformInstance(), &EVERY, 0, EveryProc);
    EXPECT_EQ(notes,
              Expect({"focus=101 text=start-world sel=11,11", "focus=101 text=tart-worl sel=0,0",
                      "focus=101 text=tart-worl sel=0,2", "focus=101 text=ABrt-worl sel=2,2",
                      "focus=101 text=ABrt-worl sel=0,9", "focus=101 text=XY sel=2,2", "focus=101 text=XYXY sel=4,4"}));
    // 6 typed, Backspace, Delete, 2 typed over a selection, 2 pastes.
    EXPECT_EQ((heard.notes[{ID_NAME, EN_CHANGE}]), 12);
    EXPECT_EQ((heard.notes[{ID_NAME, EN_SETFOCUS}]), 1);
    EXPECT_EQ((heard.notes[{ID_NAME, EN_KILLFOCUS}]), 1);
}

namespace {

INT_PTR CALLBACK LimitProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR r = EveryProc(dlg, message, wParam, lParam);
    if (message == WM_INITDIALOG) SendDlgItemMessage(dlg, ID_NAME, EM_LIMITTEXT, 4, 0);
    return r;
}

}  // namespace

TEST(UserDialog, EditBoxKeepsItsLimitAndSetTextNotifies)
{
    HEADLESS run("item 101\nkey ctrl+a\ntype abcdefghij\nnote text\nkey Escape\n");
    ASSERT_TRUE(run.ok);
    HWND dlg = CreateDialogIndirect(PlatformInstance(), &EVERY, 0, EveryProc);
    heard.Clear();
    SetDlgItemText(dlg, ID_NAME, "12");
    EXPECT_EQ((heard.notes[{ID_NAME, EN_CHANGE}]), 1);  // the desktop's dialogs rely on it
    DestroyWindow(dlg);
    int result = DialogBoxIndirect(PlatformInstance(), &EVERY, 0, LimitProc);
    EXPECT_EQ(result, 20);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "focus=101 text=abcd sel=4,4");
    EXPECT_GE((heard.notes[{ID_NAME, EN_MAXTEXT}]), 1);
}

TEST(UserDialog, DlgCallsConvertIn16Bits)
{
    HEADLESS run("");
    ASSERT_TRUE(run.ok);
    HWND dlg = CreateDialogIndirect(PlatformInstance(), &EVERY, 0, EveryProc);
    BOOL ok = FALSE;
    SetDlgItemText(dlg, ID_NAME, "40000");
    EXPECT_EQ((int16_t)GetDlgItemInt(dlg, ID_NAME, &ok, TRUE), -25536);
    EXPECT_TRUE(ok);
    EXPECT_EQ(GetDlgItemInt(dlg, ID_NAME, &ok, FALSE), 40000u);
    SetDlgItemText(dlg, ID_NAME, "x1");
    EXPECT_EQ(GetDlgItemInt(dlg, ID_NAME, &ok, FALSE), 0u);
    EXPECT_FALSE(ok);
    SetDlgItemInt(dlg, ID_NAME, (UINT)-7, TRUE);
    char text[32];
    GetDlgItemText(dlg, ID_NAME, text, sizeof text);
    EXPECT_STREQ(text, "-7");
    SetDlgItemInt(dlg, ID_NAME, (UINT)-7, FALSE);
    GetDlgItemText(dlg, ID_NAME, text, sizeof text);
    EXPECT_STREQ(text, "65529");
    CheckRadioButton(dlg, ID_SMALL, ID_LARGE, ID_LARGE);
    EXPECT_EQ(IsDlgButtonChecked(dlg, ID_MEDIUM), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, ID_LARGE), 1u);
    CheckDlgButton(dlg, ID_GRID, 1);
    EXPECT_EQ(IsDlgButtonChecked(dlg, ID_GRID), 1u);
    EXPECT_EQ(heard.commands[ID_GRID], 0);  // setting a check sends nothing
    DestroyWindow(dlg);
}

// ---- Modal and modeless dialogs, message boxes

namespace {

HWND owner;
int boxAnswer;
BOOL ownerEnabledInside = TRUE;

INT_PTR CALLBACK AskingProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && GET_WM_COMMAND_ID(wParam, lParam) == ID_GRID) {
        ownerEnabledInside = IsWindowEnabled(owner);
        boxAnswer = MessageBox(dlg, "Replace the grid?", "Grid", MB_YESNO | MB_ICONQUESTION);
        return TRUE;
    }
    return EveryProc(dlg, message, wParam, lParam);
}

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND MakeOwner()
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = PlatformInstance();
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "UserTestOwner";
    RegisterClass(&wc);
    return CreateWindow("UserTestOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 440, 0, 0,
                        PlatformInstance(), 0);
}

}  // namespace

TEST(UserDialog, ModalDialogAsksAMessageBoxThatIsAnswered)
{
    PLATFORMOPTIONS options;
    options.headless = TRUE;
    options.screenWidth = 640;
    options.screenHeight = 480;
    std::string script = "answer no\nitem 121\nitem 1\n";
    options.scriptText = script.c_str();
    ASSERT_TRUE(PlatformStart(&options));
    AddMenuResource(PlatformInstance(), "EVERYMENU", EVERYMENU, (int)(sizeof EVERYMENU / sizeof EVERYMENU[0]));
    owner = MakeOwner();
    boxAnswer = 0;
    testing::internal::CaptureStdout();
    int result = DialogBoxIndirect(PlatformInstance(), &EVERY, owner, AskingProc);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 10);
    EXPECT_EQ(boxAnswer, IDNO);
    EXPECT_NE(out.find("box: Grid: Replace the grid?"), std::string::npos) << out;
    EXPECT_FALSE(ownerEnabledInside);     // the owner is disabled while the dialog runs
    EXPECT_TRUE(IsWindowEnabled(owner));  // and enabled again afterwards
    EXPECT_EQ(MessageBox(0, "Default", 0, MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    PlatformStop();
}

namespace {

BOOL modelessDone;

INT_PTR CALLBACK ModelessProc(HWND dlg, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND) {
        UINT id = GET_WM_COMMAND_ID(wParam, 0);
        heard.commands[id]++;
        heard.events.push_back("command " + std::to_string(id));
        if (id == IDCANCEL) {
            DestroyWindow(dlg);
            modelessDone = TRUE;
        }
        return TRUE;
    }
    if (message == WM_INITDIALOG) {
        heard.Clear();
        return TRUE;
    }
    return FALSE;
}

}  // namespace

TEST(UserDialog, ModelessDialogTakesItsKeysThroughIsDialogMessage)
{
    // Enter presses the default button (OK) from the edit box; a letter is a
    // mnemonic where the focus takes no text; Enter on Cancel presses Cancel.
    HEADLESS run(
        "key Enter\nkey Tab\nkey g\nnote\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nnote\n"
        "key Enter\n");
    ASSERT_TRUE(run.ok);
    HWND dlg = CreateDialogIndirect(PlatformInstance(), &EVERY, 0, ModelessProc);
    ASSERT_TRUE(IsWindow(dlg));
    EXPECT_TRUE(IsWindowVisible(dlg));
    modelessDone = FALSE;
    MSG msg;
    while (!modelessDone && GetMessage(&msg, 0, 0, 0)) {
        if (!IsDialogMessage(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    EXPECT_TRUE(modelessDone);
    EXPECT_EQ(heard.commands[IDOK], 1);
    EXPECT_EQ(heard.commands[ID_GRID], 1);
    EXPECT_EQ(notes, Expect({"focus=121", "focus=2"}));
}

namespace {

BOOL NoteOwner(LPCSTR)
{
    notes.push_back(IsWindowEnabled(owner) ? "owner enabled" : "owner disabled");
    return TRUE;
}

}  // namespace

TEST(UserDialog, MessageBoxAnswersFromTheKeyboardOverEveryWindow)
{
    HEADLESS run("note\nkey n\nkey Escape\nkey Enter\nkey y\n");
    ASSERT_TRUE(run.ok);
    RegisterScriptCommand("note", NoteOwner);
    owner = MakeOwner();
    // No owner given, and still modal over the program's other windows.
    HWND ask = CreateMessageBoxWindow(0, "Save the changes?", "EXIT", MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(RunModalDialog(ask, 0, TRUE), IDNO);
    EXPECT_TRUE(IsWindowEnabled(owner));
    HWND ok = CreateMessageBoxWindow(owner, "Done.", 0, MB_OK | MB_ICONASTERISK);
    char caption[32];
    GetWindowText(ok, caption, sizeof caption);
    EXPECT_STREQ(caption, "Error");                    // the platform's default caption
    EXPECT_EQ(RunModalDialog(ok, owner, TRUE), IDOK);  // Escape answers an OK box
    HWND second = CreateMessageBoxWindow(owner, "Go on?", "Q", MB_OKCANCEL | MB_DEFBUTTON2);
    EXPECT_EQ(RunModalDialog(second, owner, TRUE), IDCANCEL);  // Enter: the default button
    HWND yes = CreateMessageBoxWindow(owner, "Really?", "Q", MB_YESNO | MB_ICONSTOP);
    EXPECT_EQ(RunModalDialog(yes, owner, TRUE), IDYES);
    EXPECT_EQ(notes, Expect({"owner disabled"}));
}

// ---- Colours

namespace {

HBRUSH staticBrush;
int ctlColorStatics;

INT_PTR CALLBACK ColourProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CTLCOLOR) {
        if (HIWORD(lParam) != CTLCOLOR_STATIC) return 0;
        ctlColorStatics++;
        SetBkColor((HDC)wParam, RGB(255, 255, 255));
        return (INT_PTR)staticBrush;
    }
    return EveryProc(dlg, message, wParam, lParam);
}

uint32_t PixelAt(int x, int y)
{
    int w, h, stride;
    const uint32_t* fb = PlatformFramebuffer(&w, &h, &stride);
    return fb[y * stride + x] & 0xFFFFFF;
}

}  // namespace

TEST(UserDialog, StaticsTakeTheDialogsColourAndPanelsAreDrawnByIt)
{
    HEADLESS run("");
    ASSERT_TRUE(run.ok);
    staticBrush = (HBRUSH)GetStockObject(WHITE_BRUSH);
    ctlColorStatics = 0;
    HWND dlg = CreateDialogIndirect(PlatformInstance(), &EVERY, 0, ColourProc);
    UpdateWindow(dlg);
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) UpdateWindow(c);
    EXPECT_GT(ctlColorStatics, 0);
    EXPECT_GT(heard.drawItems, 0);  // the owner-drawn panel asked the dialog
    // The right-aligned "Right" static: its left end is background, white as answered.
    HWND right = 0;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char text[16];
        GetWindowText(c, text, sizeof text);
        if (std::strcmp(text, "Right") == 0) right = c;
    }
    ASSERT_TRUE(right);
    RECT r;
    GetWindowRect(right, &r);
    EXPECT_EQ(PixelAt(r.left + 1, r.top + 1), 0xFFFFFFu);
    // The panel's inside is what the dialog drew there (navy).
    RECT p = ControlRect(dlg, ID_PANEL);
    EXPECT_EQ(PixelAt(p.left + 5, p.top + 5), 0x000080u);
    DestroyWindow(dlg);
}

// ---- The script and the keyboard

TEST(UserDialog, ScriptLinesNamingNoControlSaySoAndGoOn)
{
    HEADLESS run("item 999\nsetitem 998 x\nsetitem 101 typed by the script\nnote text\nkey Escape\n");
    ASSERT_TRUE(run.ok);
    testing::internal::CaptureStderr();
    initResult = TRUE;
    DialogBoxIndirect(PlatformInstance(), &EVERY, 0, EveryProc);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("item 999: the dialog has no such control"), std::string::npos) << err;
    EXPECT_NE(err.find("setitem 998"), std::string::npos) << err;
    EXPECT_EQ(notes, Expect({"focus=101 text=typed by the script sel=0,0"}));
    EXPECT_EQ((heard.notes[{ID_NAME, EN_CHANGE}]), 1);
}

TEST(UserDialog, AltLettersReachTheControlsFirstAndThenTheDialogsMenu)
{
    HEADLESS run("key alt+f\nkey n\nkey alt+g\nkey alt+a\nkey Escape\n");
    ASSERT_TRUE(run.ok);
    endOnCommand = TRUE;
    DialogBoxIndirect(PlatformInstance(), &EVERY, 0, EveryProc);
    EXPECT_EQ(heard.commands[CMD_NEW], 1);    // File, New from the dialog's menu bar
    EXPECT_EQ(heard.commands[ID_GRID], 1);    // &Grid: the check box, not the menu's Grid
    EXPECT_EQ(heard.commands[CMD_ABOUT], 1);  // A&bout... has no control of that letter
    EXPECT_EQ(heard.commands[CMD_GRIDMENU], 0);
}

// ---- Layout, focus and repainting

TEST(UserDialog, TemplatesLayOutInDialogUnitsOfTheirFont)
{
    HEADLESS run("");
    ASSERT_TRUE(run.ok);
    HWND dlg = CreateDialogIndirect(PlatformInstance(), &EVERY, 0, EveryProc);
    HDC hdc = GetDC(0);
    HGDIOBJ old = SelectObject(hdc, PlatformDialogFont(8, "MS Sans Serif"));
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(0, hdc);
    auto x = [&](int dlu) { return (dlu * tm.tmAveCharWidth + 2) / 4; };
    auto y = [&](int dlu) { return (dlu * tm.tmHeight + 4) / 8; };
    RECT client;
    GetClientRect(dlg, &client);  // the template's size is the client area, menu bar apart
    EXPECT_EQ(client.right, x(EVERY.cx));
    EXPECT_EQ(client.bottom, y(EVERY.cy));
    RECT r = {40, 6, 130, 18};  // the edit box's place in the template
    MapDialogRect(dlg, &r);
    RECT e = ControlRect(dlg, ID_NAME);
    POINT origin = {0, 0};
    ClientToScreen(dlg, &origin);
    EXPECT_EQ(e.left - origin.x, x(40));
    EXPECT_EQ(e.top - origin.y, y(6));
    EXPECT_EQ(r.left, x(40));
    EXPECT_EQ(e.right - e.left, x(90));
    EXPECT_EQ(e.bottom - e.top, y(12));
    DestroyWindow(dlg);
}

TEST(UserDialog, EveryFocusTheManagerGivesAnEditBoxSelectsItsWholeText)
{
    // The dialog sets no focus of its own: the manager's first stop (opening),
    // Shift+Tab back, the label's letter, and the focus brought back when the
    // dialog is activated again all select "start"; what is typed replaces it,
    // and Enter presses the default button from the edit box.
    HEADLESS run(
        "note text\nkey End\nkey Tab\nkey shift+Tab\nnote text\nkey Tab\nkey alt+n\nnote text\n"
        "key End\nactivate\nnote text\ntype new\nnote text\nkey Enter\n");
    ASSERT_TRUE(run.ok);
    initResult = FALSE;
    // Another window taking the activation and giving it back.
    RegisterScriptCommand("activate", [](LPCSTR) -> BOOL {
        HWND dlg = GetActiveWindow();
        HWND other = CreateWindow("static", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0, 0, PlatformInstance(), 0);
        SetActiveWindow(other);
        DestroyWindow(other);
        SetActiveWindow(dlg);
        return TRUE;
    });
    EXPECT_EQ(DialogBoxIndirect(PlatformInstance(), &EVERY, 0, EveryProc), 10);
    EXPECT_EQ(notes,
              Expect({"focus=101 text=start sel=0,5", "focus=101 text=start sel=0,5", "focus=101 text=start sel=0,5",
                      "focus=101 text=start sel=0,5", "focus=101 text=new sel=3,3"}));
}

TEST(UserDialog, AMessageBoxIsAtLeastAsWideAsItsCaption)
{
    HEADLESS run("");
    ASSERT_TRUE(run.ok);
    for (const char* caption : {"Image Ordwell", "A caption far longer than the box's one short word"}) {
        HWND box = CreateMessageBoxWindow(0, "Nothing to undo", caption, MB_OK);
        HDC dc = GetDC(box);
        HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        SIZE text = {0, 0};
        GetTextExtentPoint(dc, caption, (int)std::strlen(caption), &text);
        SelectObject(dc, old);
        ReleaseDC(box, dc);
        RECT client;
        GetClientRect(box, &client);
        // The caption's text beside the system-menu box, with room on both sides.
        EXPECT_GE(client.right - GetSystemMetrics(SM_CYCAPTION), text.cx + 8) << caption;
        DestroyWindow(box);
    }
}

TEST(UserDialog, RepaintingEveryKindOfControlKeepsTheLiveGdiObjects)
{
    HEADLESS run("");
    ASSERT_TRUE(run.ok);
    // A first dialog made and closed leaves what is made once and kept (fonts, brushes).
    DestroyWindow(CreateDialogIndirect(PlatformInstance(), &EVERY, 0, EveryProc));
    const int before = PlatformLiveGdiObjects();
    HWND dlg = CreateDialogIndirect(PlatformInstance(), &EVERY, 0, EveryProc);
    ASSERT_TRUE(dlg);
    auto repaint = [&] {
        InvalidateRect(dlg, nullptr, TRUE);
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) InvalidateRect(c, nullptr, TRUE);
        RedrawNonClient(dlg);
        UpdateWindow(dlg);
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) UpdateWindow(c);
        DrawMenuBar(dlg);
    };
    repaint();
    const int settled = PlatformLiveGdiObjects();
    HWND pressable = GetDlgItem(dlg, ID_BITMAP);
    for (int i = 0; i < 1000; ++i) {
        // Focus and the pressed look change too, so each control's other paint paths run.
        SetFocus(GetWindow(dlg, GW_CHILD));
        SendMessage(pressable, BM_SETSTATE, (WPARAM)(i & 1), 0);
        repaint();
    }
    EXPECT_EQ(PlatformLiveGdiObjects(), settled);
    DestroyWindow(dlg);
    EXPECT_EQ(PlatformLiveGdiObjects(), before);  // the picture button's bitmap went with it
}
