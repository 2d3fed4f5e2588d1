// The desktop's windows in process, on the headless window system: image
// windows and their layout, the selection rules and the message catalogue,
// the View and Edit commands, the status window's reading, progress strips.
//
// Sections:
//   Start-up and layout
//   The selection rules
//   Undo, the status reading and dropped files
//   Progress strips, menus and panels
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "app/oxl.h"
#include "tests/reported.h"
#include "tests/test_image.h"
#include "control/file.h"
#include "control/ids.h"
#include "control/image.h"
#include "control/desktop_state.h"
#include "control/statbar.h"
#include "control/status.h"
#include "control/winext.h"
#include "kernel/pcx.h"
#include "kernel/report.h"

namespace {
// Drives the desktop inside the test process: a test sends messages to its windows, Pump works off
// what they queued, and captions, client sizes, the state held by Desk() or framebuffer pixels are
// then compared. The platform and the desktop window are started once for the suite, so desk,
// heard and the menus carry over from test to test. SetUp therefore destroys the image windows
// left behind and empties heard, and TearDown fails a test after which the platform reports
// faults.
HWND desk;

struct RECORD {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
// What the Recorder window has received, oldest first; tests clear it just before the step they
// want to observe.
std::vector<RECORD> heard;

LRESULT CALLBACK Recorder(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Only the notifications of interest are kept, so window creation and painting do not disturb
    // the counts that tests make. Everything still reaches DefWindowProc.
    if (msg == WM_USER || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_KEYUP)
        heard.push_back(RECORD{msg, wParam, lParam});
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

// Works off everything pending, as the message loop does; the About box
// that start-up posts is left out.
void Pump()
{
    MSG m;
    // The count is a bound: a handler that keeps posting messages ends the loop after 100000
    // instead of hanging the test.
    for (int i = 0; i < 100000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++i) {
        if (m.message == WM_QUIT) break;
        if (m.message == WM_COMMAND && m.wParam == 999) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

std::string Caption(HWND w)
{
    // A longer caption would be cut to this length, terminator included.
    char t[IMAGE_TITLE_LEN];
    GetWindowText(w, t, sizeof t);
    return t;
}

SIZE Client(HWND w)
{
    RECT r;
    GetClientRect(w, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Looks the record up through the window's current handle; Undo exchanges that handle, so a record
// fetched earlier then belongs to the other image.
IMAGE* ImageOf(HWND w) { return ImageRecord((HIMAGE)GetWindowWord(w, IW_IMAGE)); }

// Samples two entries, the second on the menu bar and the third in the first pull-down, and is
// true only if neither is gray.
bool MenusEnabled()
{
    HMENU bar = GetMenu(desk);
    return !(GetMenuState(bar, 1, MF_BYPOSITION) & MF_GRAYED) &&
           !(GetMenuState(GetSubMenu(bar, 0), 2, MF_BYPOSITION) & MF_GRAYED);
}

// The handle is taken from the source selection, which works because a newly opened window becomes
// the source.
HWND NewWindow()
{
    FileNew(desk);
    Pump();
    return Desk().hWndSrc;
}

class Desktop : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a literal.
        static char dir[] = "/tmp/ordwell-desktop-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        // From here on relative names lie in the new directory: the settings file below and the
        // pictures a test saves.
        ASSERT_EQ(chdir(dir), 0);
        // Written and closed before the platform and the desktop start, so the settings are there
        // when they are looked for.
        FILE* f = std::fopen("oxl.ini", "w");
        std::fputs("header=0\npixelsize=8\npixelshift=8\nimagewidth=512\nimageheight=480\n", f);
        std::fclose(f);
        PLATFORMOPTIONS o;
        o.headless = TRUE;
        o.scriptText = "";
        o.quiet = TRUE;
        ASSERT_TRUE(PlatformStart(&o));
        // Switched on before the desktop is created, so start-up runs under the checks as well.
        PlatformSetStrictChecks(TRUE);
        desk = CreateDesktop(PlatformInstance(), 0, SW_SHOWNORMAL);
        ASSERT_TRUE(IsWindow(desk));
        Pump();
    }
    static void TearDownTestSuite() { PlatformStop(); }
    // Every handler leaves no device context unreleased and no object selected.
    void TearDown() override
    {
        // Pending messages are handled first, so that faults in their handlers count against the
        // test that caused them.
        Pump();
        char faults[4096];
        int n = PlatformTakeFaults(faults, sizeof faults);
        EXPECT_EQ(n, 0) << faults;
    }
    void SetUp() override
    {
        // Each handle is copied out of its slot before the window is destroyed. IsWindow skips
        // slots that hold no live window.
        for (HWND w : Desk().hWndImage)
            if (IsWindow(w)) DestroyWindow(w);
        heard.clear();
        Pump();
    }
    HWND Module()
    {
        // The window is kept between tests and made again if one destroyed it. Its class may then
        // be registered already, so the result of RegisterClass is not looked at.
        static HWND mod;
        if (!IsWindow(mod)) {
            WNDCLASS wc{};
            wc.lpfnWndProc = Recorder;
            wc.hInstance = PlatformInstance();
            wc.lpszClassName = "Recorder";
            RegisterClass(&wc);
            // Created without WS_VISIBLE, so it does not cover the pixels that other tests read.
            mod = CreateWindow("Recorder", "module", WS_POPUP, 900, 0, 20, 20, desk, 0, PlatformInstance(), nullptr);
        }
        // From here on the desktop forwards pointer messages to the recorder. The list is cleared
        // so that what came before does not count.
        Desk().hWndMod = mod;
        heard.clear();
        return mod;
    }
};
}  // namespace

// ---- Start-up and layout

TEST_F(Desktop, StartsWithGrayMenusAndPlacedByScreen)
{
    // Holds because SetUp has closed all image windows, which leaves no source.
    EXPECT_FALSE(MenusEnabled());
    RECT r;
    GetWindowRect(desk, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right - r.left, 1024);
    // The desktop takes the full width of the screen and 80 less than its height of 768, which is
    // 688.
    EXPECT_EQ(r.bottom - r.top, 768 - 80);
    EXPECT_TRUE(IsWindow(Desk().hWndStatus));
    EXPECT_TRUE(IsWindow(Desk().hWndTool[0]));
    EXPECT_TRUE(IsWindow(Desk().hWndTool[1]));
    EXPECT_FALSE(Desk().hWndTool[2]);
}

TEST_F(Desktop, NewWindowLaysOutAndZoomFollows)
{
    HWND w = NewWindow();
    ASSERT_TRUE(IsWindow(w));
    EXPECT_EQ(Caption(w), "Untitled - 100%");
    EXPECT_EQ(Client(w).cx, 512);
    EXPECT_EQ(Client(w).cy, 480);
    EXPECT_TRUE(MenusEnabled());
    // The steps build on one another and must stay in order. 320 doubles the zoom up to 400%, 330
    // halves it down to 25%, and a step past either end changes nothing; 310 goes back to 100%. At
    // 200% the image would need 1024 x 960, but the client area stops at 800 x 600.
    struct {
        UINT cmd;
        const char* caption;
        int cx, cy;
    } steps[] = {
        {320, "Untitled - 200%", 800, 600}, {320, "Untitled - 400%", 800, 600}, {320, "Untitled - 400%", 800, 600},
        {310, "Untitled - 100%", 512, 480}, {330, "Untitled - 50%", 256, 240},  {330, "Untitled - 25%", 128, 120},
        {330, "Untitled - 25%", 128, 120},
    };
    for (auto& s : steps) {
        SendMessage(desk, WM_COMMAND, s.cmd, 0);
        Pump();
        EXPECT_EQ(Caption(w), s.caption) << s.cmd;
        EXPECT_EQ(Client(w).cx, s.cx);
        EXPECT_EQ(Client(w).cy, s.cy);
    }
}

// ---- The selection rules

TEST_F(Desktop, SourceMovesOnlyByDoubleClick)
{
    HWND mod = Module();
    HWND a = NewWindow(), b = NewWindow();
    EXPECT_EQ(Desk().hWndSrc, b);
    SendMessage(a, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessage(a, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Pump();
    EXPECT_EQ(Desk().hWndSrc, b);
    // Drops what opening and clicking may have sent, so heard[0] is the message caused by the
    // double click.
    heard.clear();
    SendMessage(a, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    Pump();
    EXPECT_EQ(Desk().hWndSrc, a);
    ASSERT_FALSE(heard.empty());
    // The module learns of a new source through WM_USER, with the window in wParam.
    EXPECT_EQ(heard[0].msg, (UINT)WM_USER);
    EXPECT_EQ((HWND)heard[0].wParam, a);
    EXPECT_TRUE(MenusEnabled());
    (void)mod;
}

TEST_F(Desktop, DestinationMarkerMovesAndZoomDropsIt)
{
    HWND a = NewWindow(), b = NewWindow();
    SendMessage(a, WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(Caption(a), "Untitled - 100% > DST");
    SendMessage(b, WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(Caption(a), "Untitled - 100%");
    EXPECT_EQ(Caption(b), "Untitled - 100% > DST");
    // Marking the same window again must not add a second marker to its caption.
    SendMessage(b, WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(Caption(b), "Untitled - 100% > DST");
    EXPECT_EQ(Desk().hWndDst, b);
    SendMessage(desk, WM_COMMAND, IDM_ZOOMIN, 0);  // b is the source too
    Pump();
    // Zooming writes the caption anew without the marker, although b remains the destination, so
    // the caption alone does not tell which window is marked.
    EXPECT_EQ(Caption(b), "Untitled - 200%");
    EXPECT_EQ(Desk().hWndDst, b);
}

TEST_F(Desktop, CtrlDragStoresCornersAsDraggedAndSpareTheModule)
{
    HWND w = NewWindow();
    Module();
    // The press fixes the first corner at 10,10. The image is 512 wide at 100%, so the release at
    // x 900 lies outside it.
    SendMessage(w, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(10, 10));
    SendMessage(w, WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, MAKELPARAM(7, 7));
    SendMessage(w, WM_LBUTTONUP, 0, MAKELPARAM(900, 5));  // outside: ignored, drag goes on
    EXPECT_EQ(GetCapture(), w);
    SendMessage(w, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Pump();
    EXPECT_NE(GetCapture(), w);
    IMAGE* im = ImageOf(w);
    // The corners are not sorted: the start goes to left and top, the end to right and bottom.
    // Dragging up and left gives 10,10,5,5, so code that reads rect cannot take left to be below
    // right.
    EXPECT_EQ(im->rect.left, 10);
    EXPECT_EQ(im->rect.top, 10);
    EXPECT_EQ(im->rect.right, 5);
    EXPECT_EQ(im->rect.bottom, 5);
    ASSERT_EQ(heard.size(), 1u);  // only the release that ends the drag
    EXPECT_EQ(heard[0].msg, (UINT)WM_LBUTTONUP);
    EXPECT_EQ(heard[0].lParam, MAKELPARAM(5, 5));
    SendMessage(desk, WM_COMMAND, IDM_SELECTALL, 0);
    EXPECT_EQ(im->rect.right, 512);
    EXPECT_EQ(im->rect.bottom, 480);
}

TEST_F(Desktop, PointerForwardedInImagePixelsFromTheSourceOnly)
{
    HWND a = NewWindow(), b = NewWindow();
    SendMessage(desk, WM_COMMAND, IDM_ZOOMIN, 0);  // b at 200 %
    Pump();
    Module();
    // At 200% the client position 100,50 is image pixel 50,25. The same move over a must not
    // arrive, as a is not the source.
    SendMessage(b, WM_MOUSEMOVE, 0, MAKELPARAM(100, 50));
    SendMessage(a, WM_MOUSEMOVE, 0, MAKELPARAM(100, 50));
    Pump();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ((HWND)heard[0].wParam, b);
    EXPECT_EQ(LOWORD(heard[0].lParam), 50);
    EXPECT_EQ(HIWORD(heard[0].lParam), 25);
    HWND mod = Desk().hWndMod;
    // The desktop still holds the destroyed window's handle, so forwarding must cope with a handle
    // that is no longer a window.
    DestroyWindow(mod);
    heard.clear();
    SendMessage(b, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));  // module gone: nothing to it
    Pump();
    EXPECT_TRUE(heard.empty());
}

TEST_F(Desktop, ClosingTheSourceGraysMenusOtherWindowsDoNot)
{
    HWND a = NewWindow(), b = NewWindow();
    // a is open but not the source, so closing it leaves the selection and the menus alone.
    DestroyWindow(a);
    Pump();
    EXPECT_EQ(Desk().hWndSrc, b);
    EXPECT_TRUE(MenusEnabled());
    DestroyWindow(b);
    Pump();
    EXPECT_EQ(Desk().hWndSrc, (HWND)0);
    EXPECT_FALSE(MenusEnabled());
}

TEST_F(Desktop, EleventhWindowIsRefused)
{
    // Fills every slot, so both ways of getting a further window must refuse, each with its own
    // value: 0 and -1.
    for (int i = 0; i < IMAGE_SLOTS; ++i) NewWindow();
    // Keeps what the refusals print out of the test's own output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(CreateImageWindow(desk), (HWND)0);
    EXPECT_EQ(FileOpen(desk), -1);
    testing::internal::GetCapturedStdout();
    int live = 0;
    for (HWND w : Desk().hWndImage) live += IsWindow(w) ? 1 : 0;
    EXPECT_EQ(live, IMAGE_SLOTS);
}

// ---- Undo, the status reading and dropped files

TEST_F(Desktop, UndoExchangesWithTheSourceAndRelaysOut)
{
    HWND w = NewWindow();
    HIMAGE small = TestImage(64, 32);
    HIMAGE before = (HIMAGE)GetWindowWord(w, IW_IMAGE);
    // Not destroyed here: the first Undo puts this image into the window and the second brings it
    // back to the undo place.
    SetUndoImage(small);
    SendMessage(desk, WM_COMMAND, IDM_UNDO, 0);
    Pump();
    EXPECT_EQ((HIMAGE)GetWindowWord(w, IW_IMAGE), small);
    EXPECT_EQ(GetUndoImage(), before);
    // The window takes the exchanged image's size, 64 wide, and returns to 512 with the second
    // Undo.
    EXPECT_EQ(Client(w).cx, 64);
    SendMessage(desk, WM_COMMAND, IDM_UNDO, 0);
    Pump();
    EXPECT_EQ((HIMAGE)GetWindowWord(w, IW_IMAGE), before);
    EXPECT_EQ(Client(w).cx, 512);
}

TEST_F(Desktop, StatusReadsThePixelUnderThePointer)
{
    HWND w = NewWindow();
    HIMAGE h = (HIMAGE)GetWindowWord(w, IW_IMAGE);
    // At 100% client and image positions agree, so the move to 5,7 below reads this pixel.
    SetImagePixel(h, 5, 7, 200);
    Module();
    SendMessage(w, WM_MOUSEMOVE, 0, MAKELPARAM(5, 7));
    Pump();
    // The status bar's level bars show lut[200] = (200, 200, 200): 13 pixels high.
    RECT r;
    GetWindowRect(Desk().hWndStatus, &r);
    int fw, fh, stride;
    const uint32_t* fb = PlatformFramebuffer(&fw, &fh, &stride);
    // The bar is outlined with the black pen: red from its second row down.
    int bx = r.left + 325 + 180 + 5, top = r.top + 17 - 200 / 16;
    // 200 / 16 is 12, which puts the bar's top at row 5 of the status window and its foot at row
    // 17. Rows 6 and 16 must be red and row 4, just above the bar, black. The mask drops the top
    // byte, which is not part of the colour.
    EXPECT_EQ(fb[(top + 1) * stride + bx] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(fb[(r.top + 16) * stride + bx] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(fb[(top - 1) * stride + bx] & 0xFFFFFF, 0x000000u);
}

// Files dropped on the desktop open one after another, as Open opens them.
void DropFiles(const std::vector<std::string>& paths);  // the platform's drop injection

TEST_F(Desktop, DroppedFilesOpenOneAfterAnother)
{
    HIMAGE a = TestImage(20, 10), b = TestImage(30, 15);
    ASSERT_EQ(PCXSave(a, "drop one.pcx"), 0);
    ASSERT_EQ(PCXSave(b, "two.pcx"), 0);
    DestroyImage(a);
    DestroyImage(b);
    // The drop is given full paths, and the image's name must keep the full path, while the
    // caption shows it without directory and extension.
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    DropFiles({std::string(cwd) + "/drop one.pcx", std::string(cwd) + "/two.pcx"});
    Pump();
    std::vector<std::string> captions;
    for (HWND w : Desk().hWndImage)
        if (IsWindow(w)) captions.push_back(Caption(w));
    // Two captions are required before the first two are indexed. They come in slot order, which
    // here is the order of opening.
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0], "drop one - 100%");
    EXPECT_EQ(captions[1], "two - 100%");
    EXPECT_EQ(Caption(Desk().hWndSrc), "two - 100%");
    EXPECT_STREQ(ImageOf(Desk().hWndSrc)->name, (std::string(cwd) + "/two.pcx").c_str());
}

// ---- Progress strips, menus and panels

namespace {
uint32_t Pixel(int x, int y)
{
    int w, h, stride;
    const uint32_t* fb = PlatformFramebuffer(&w, &h, &stride);
    // Positions are on the screen. One outside it gives 0xFFFFFFFF, which cannot equal a colour,
    // as those are masked to 24 bits.
    return x >= 0 && y >= 0 && x < w && y < h ? fb[y * stride + x] & 0xFFFFFF : 0xFFFFFFFFu;
}
bool AnyPixel(const RECT& r, uint32_t color)
{
    // The right and bottom edges are exclusive, as in window rectangles.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (Pixel(x, y) == color) return true;
    return false;
}
// Uses the Recorder class, so Module must have run first.
HWND Popup(int x, int y)
{
    HWND w = CreateWindow("Recorder", "tool", WS_POPUP | WS_VISIBLE | WS_CAPTION, x, y, 300, 120, desk, 0,
                          PlatformInstance(), nullptr);
    Pump();
    return w;
}
}  // namespace

TEST_F(Desktop, ProgressStripDrawsEachPercentOnceAndSharesItsText)
{
    Module();  // registers the popup class
    // 120 high at y 100 and y 300, the two do not overlap, so each strip's pixels can be read on
    // their own.
    HWND a = Popup(500, 100), b = Popup(500, 300);
    HWND sa = CreateStatBar(a), sb = CreateStatBar(b);
    ASSERT_TRUE(IsWindow(sa) && IsWindow(sb));
    Pump();
    RECT r;
    GetWindowRect(sa, &r);
    EXPECT_EQ(r.bottom - r.top, 20);
    // Sent, not posted: the drawing is expected to be finished on return, so the pixels are read
    // without Pump.
    auto percent = [&](int p) { SendMessage(sa, SBM_SETPERCENT, (WPARAM)p, 0); };
    percent(100);
    EXPECT_EQ(Pixel(r.left + 1, r.top + 1), 0xFFFFFFu);  // raised: highlight top left
    percent(0);
    EXPECT_EQ(Pixel(r.left + 1, r.top + 1), 0x808080u);  // sunken: the strip is empty
    percent(100);                                        // the last percent drawn: nothing
    EXPECT_EQ(Pixel(r.left + 1, r.top + 1), 0x808080u);
    percent(50);
    int half = (r.right - r.left) / 2;
    EXPECT_EQ(Pixel(r.left + 1, r.top + 1), 0xFFFFFFu);
    // Ten pixels past the middle lies in the part not yet filled, which is drawn sunken, while the
    // left end is raised.
    EXPECT_EQ(Pixel(r.left + half + 10, r.top + 1), 0x808080u);
    // An alert text shows in red on every strip, as they share one text.
    static char text[] = "Processing...";
    SendMessage(sa, SBM_SETTEXT, (WPARAM)text, 1);
    // The text was sent to the first strip only; the second shows it once it repaints.
    InvalidateRect(sb, nullptr, TRUE);
    Pump();
    RECT rb;
    GetWindowRect(sb, &rb);
    EXPECT_TRUE(AnyPixel(r, 0xFF0000u));
    EXPECT_TRUE(AnyPixel(rb, 0xFF0000u));
    SendMessage(sa, SBM_SETTEXT, (WPARAM) "Ready.", 0);
    Pump();
    EXPECT_FALSE(AnyPixel(r, 0xFF0000u));
    DestroyWindow(a);
    DestroyWindow(b);
    Pump();
}

TEST_F(Desktop, ToggleMenuStateAddressesThePullDownByHundreds)
{
    // Carries the toggle between the calls: the first checks the entry and returns MF_CHECKED, the
    // second clears it and returns 0, which also leaves the shared menu as it was.
    int16_t state = 0;
    // Command 320 belongs to the third pull-down, which is position 2 counted from zero.
    HMENU view = GetSubMenu(GetMenu(desk), 2);
    EXPECT_EQ(ToggleMenuState(desk, 320, &state), MF_CHECKED);
    EXPECT_TRUE(GetMenuState(view, 320, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(ToggleMenuState(desk, 320, &state), 0);
    EXPECT_FALSE(GetMenuState(view, 320, MF_BYCOMMAND) & MF_CHECKED);
}

TEST_F(Desktop, PanelsRaiseOrSinkAndStayInsideTheirRectangle)
{
    HDC dc = GetDC(desk);
    RECT client;
    GetClientRect(desk, &client);
    POINT o = {0, 0};
    // The panels are drawn in client positions but Pixel reads the screen, so the desktop's client
    // origin is added.
    ClientToScreen(desk, &o);
    RECT raised = {600, 300, 610, 310}, sunk = {620, 300, 630, 310}, tiny = {640, 300, 643, 302};
    SculptPanel(dc, &raised);
    IndentPanel(dc, &sunk);
    // Sampled before the tiny panel is drawn, so the last checks find out whether its drawing
    // touched a neighbour.
    uint32_t outside = Pixel(o.x + 639, o.y + 300);
    SculptPanel(dc, &tiny);
    ReleaseDC(desk, dc);
    auto at = [&](int x, int y) { return Pixel(o.x + x, o.y + y); };
    // From the outside in: a black frame, a ring lit at top left and dark at bottom right, then
    // the gray face. The sunken panel swaps the ring's two colours. With right and bottom
    // exclusive, 608 is the ring's far side and 609 the frame.
    EXPECT_EQ(at(600, 300), 0x000000u);
    EXPECT_EQ(at(601, 301), 0xFFFFFFu);
    EXPECT_EQ(at(608, 308), 0x808080u);
    EXPECT_EQ(at(605, 305), 0xC0C0C0u);
    EXPECT_EQ(at(621, 301), 0x808080u);
    EXPECT_EQ(at(628, 308), 0xFFFFFFu);
    EXPECT_EQ(at(639, 300), outside);  // a 3 x 2 panel keeps to its pixels
    // 643 and 302 are the tiny panel's own right and bottom, the first column and row outside it.
    EXPECT_EQ(at(643, 300), outside);
    EXPECT_EQ(at(640, 302), outside);
}
