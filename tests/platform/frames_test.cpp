// Palette notifications, the caption highlight and its flash, the display's
// close button, and windows minimized to icons.
#include "fixture.h"
#include "platform/core/state.h"

namespace {

// Checks what the system does to windows on its own account: palette notices, caption colours,
// close requests, icons, resource lookup and the order of input. Most tests register the recorder
// class "Rec", which Top relies on, create windows, change one thing and compare screen pixels or
// the shared log. The log is cleared just before the step under test, so that messages from
// creating the windows don't count. The last test has its own window procedure, which keeps the
// queue busy by posting to itself.
HWND Top(LPCSTR text, int x, int y, int w, int h, DWORD style = WS_OVERLAPPEDWINDOW)
{
    return CreateWindow("Rec", text, style | WS_VISIBLE, x, y, w, h, 0, 0, PlatformInstance(), nullptr);
}

}  // namespace

TEST_F(Headless, RealisingNewColoursTellsTheTopLevelWindowsOnceAndTheSameColoursTellNobody)
{
    RegisterRecorder("Rec");
    HWND desk = Top("desk", 0, 0, 300, 200);
    HWND child =
        CreateWindow("Rec", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, desk, (HMENU)1, PlatformInstance(), nullptr);
    // Has the layout of a LOGPALETTE with room for two entries, which the cast below relies on.
    struct {
        WORD version, count;
        PALETTEENTRY e[2];
    } lp{0x300, 2, {{1, 2, 3, 0}, {4, 5, 6, 0}}};
    HPALETTE pal = CreatePalette((LOGPALETTE*)&lp);
    Log().clear();
    // Round 0 realises new colours, round 1 the same ones again, and round 2 follows a changed
    // entry. Rounds 0 and 2 should therefore notify, and round 1 should not.
    for (int round = 0; round < 3; ++round) {
        if (round == 2) {
            PALETTEENTRY e{9, 9, 9, 0};
            SetPaletteEntries(pal, 0, 1, &e);
        }
        HDC dc = GetDC(child);
        HPALETTE old = SelectPalette(dc, pal, FALSE);
        RealizePalette(dc);
        // The old palette goes back before the DC is released, so pal is selected nowhere when it
        // is deleted at the end; TearDown fails on reported resource faults.
        SelectPalette(dc, old, FALSE);
        ReleaseDC(child, dc);
    }
    std::vector<Recorded> got;
    // The child is a recorder window too, so a notice sent to it would raise the count above two.
    for (const Recorded& r : Log())
        if (r.message == WM_PALETTECHANGED) got.push_back(r);
    ASSERT_EQ(got.size(), 2u);  // the first realisation and the one after the change
    EXPECT_EQ(got[0].hwnd, desk);
    // wParam names the window that realised the palette, here the child, although the desk
    // receives the message.
    EXPECT_EQ((HWND)got[0].wParam, child);
    DeleteObject(pal);
}

TEST_F(Headless, TheCaptionShowsActivationAndFlashWindowTogglesIt)
{
    RegisterRecorder("Rec");
    // WS_CLIPCHILDREN keeps the desk's own painting off the img child, whose caption pixel is read
    // below.
    HWND desk = Top("desk", 0, 0, 300, 200, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
    HWND img = CreateWindow("Rec", "img", WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 20, 40, 100, 80, desk, 0,
                            PlatformInstance(), nullptr);
    RunUntilIdle();
    auto caption = [](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        return Pixel(r.left + 26, r.top + 7);  // just right of the system-menu box
    };
    uint32_t active = 0x000080, inactive = 0xFFFFFF;
    EXPECT_EQ(caption(desk), active);
    EXPECT_EQ(caption(img), inactive);
    // FlashWindow returns the state before the call: false for the inactive img, then true once
    // the first flash has made it look active. The pixels are read without running the queue, so
    // the caption has to be redrawn within the call.
    EXPECT_FALSE(FlashWindow(img, TRUE));
    EXPECT_EQ(caption(img), active);
    EXPECT_TRUE(FlashWindow(img, TRUE));
    EXPECT_EQ(caption(img), inactive);
    // Creating a visible top-level window activates it, which takes the highlight from the desk.
    HWND other = Top("other", 150, 100, 120, 80);
    EXPECT_EQ(GetActiveWindow(), other);
    EXPECT_EQ(caption(desk), inactive);
    EXPECT_EQ(caption(other), active);
}

// The blue dots are drawn outside WM_PAINT and the recorder can't draw them again, so a dot that
// survives shows that its spot was not erased.
TEST_F(Headless, ActivationRedrawsOnlyTheFramesAndLeavesWhatWasDrawnInTheClientAreas)
{
    RegisterRecorder("Rec");
    auto caption = [](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        return Pixel(r.left + 26, r.top + 7);
    };
    auto mark = [](HWND w, int x, int y) {  // a blue dot drawn outside WM_PAINT; where it is on screen
        HDC dc = GetDC(w);
        SetPixel(dc, x, y, RGB(0, 0, 255));
        ReleaseDC(w, dc);
        POINT p{x, y};
        ClientToScreen(w, &p);
        return p;
    };
    // Framebuffer values are 0xRRGGBB, while RGB() puts red in the low byte; RGB(0, 0, 255)
    // therefore reads back as 0x0000FF.
    const uint32_t active = 0x000080, inactive = 0xFFFFFF, blue = 0x0000FF, white = 0xFFFFFF;
    HWND desk = Top("desk", 0, 0, 300, 200);
    HWND tool = CreateWindow("Rec", "", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 150, 60, 120, 80, desk, 0,
                             PlatformInstance(), nullptr);  // owned by the desk
    SetActiveWindow(tool);
    RunUntilIdle();
    // The dots kept and covered lie far apart in the tool, so that a later window can hide one
    // without the other; onDesk lies left of the tool, which starts at x 150.
    POINT kept = mark(tool, 10, 10), covered = mark(tool, 100, 50), onDesk = mark(desk, 20, 60);
    Log().clear();
    SetActiveWindow(desk);
    RunUntilIdle();
    EXPECT_EQ(caption(desk), active);
    EXPECT_EQ(caption(tool), inactive);
    EXPECT_EQ(MessagesOf(tool, {WM_NCACTIVATE}).size(), 1u);
    EXPECT_TRUE(MessagesOf(tool, {WM_ERASEBKGND, WM_PAINT}).empty());
    EXPECT_TRUE(MessagesOf(desk, {WM_ERASEBKGND, WM_PAINT}).empty());
    EXPECT_EQ(Pixel(kept.x, kept.y), blue);
    Log().clear();
    SetActiveWindow(tool);
    RunUntilIdle();
    EXPECT_EQ(caption(tool), active);
    EXPECT_EQ(caption(desk), inactive);
    EXPECT_TRUE(MessagesOf(tool, {WM_ERASEBKGND, WM_PAINT}).empty());
    EXPECT_TRUE(MessagesOf(desk, {WM_ERASEBKGND, WM_PAINT}).empty());
    EXPECT_EQ(Pixel(onDesk.x, onDesk.y), blue);
    // A window that covered part of the tool: raising the desk and its tool
    // above it repaints the part that shows again, and only that.
    HWND other = Top("other", covered.x - 10, covered.y - 10, 60, 40);
    RunUntilIdle();
    // Without this the later white pixel would prove nothing, as the dot must first have been
    // hidden.
    ASSERT_NE(Pixel(covered.x, covered.y), blue);
    Log().clear();
    SetActiveWindow(desk);
    RunUntilIdle();
    EXPECT_EQ(MessagesOf(other, {WM_PAINT}).size(), 0u);
    EXPECT_EQ(MessagesOf(tool, {WM_PAINT}).size(), 1u);
    EXPECT_EQ(Pixel(covered.x, covered.y), white);  // was covered: erased with the class brush
    EXPECT_EQ(Pixel(kept.x, kept.y), blue);         // never covered: kept
}

TEST_F(Headless, TheDisplaysCloseButtonAsksTheDesktopToClose)
{
    RegisterRecorder("Rec");
    HWND desk = Top("desk", 0, 0, 300, 200);
    // Created last and so in front of the desk, to show that the close request doesn't simply go
    // to the newest window.
    Top("tool", 20, 20, 100, 80, WS_POPUP | WS_CAPTION);
    Log().clear();
    CloseRequest();
    RunUntilIdle();
    // One WM_CLOSE over all recorder windows and one at the desk together mean that the tool got
    // none.
    EXPECT_EQ(MessagesOf(nullptr, {WM_CLOSE}).size(), 1u);
    EXPECT_EQ(MessagesOf(desk, {WM_CLOSE}).size(), 1u);
    EXPECT_FALSE(IsWindow(desk));  // DefWindowProc destroys it
}

TEST_F(Headless, AMinimizedWindowWithAClassIconIsDrawnByTheSystemAndRestoresWhole)
{
    WNDCLASS wc{};
    // With DefWindowProc as the window procedure, no code of the test paints the icon; the red
    // pixel below must come from the system.
    wc.lpfnWndProc = DefWindowProc;
    wc.hIcon = LoadIcon(0, IDI_HAND);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "Iconic";
    RegisterClass(&wc);
    RegisterRecorder("Rec");
    HWND w = CreateWindow("Iconic", "shrunk", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 120, 90, 0, 0,
                          PlatformInstance(), nullptr);
    RunUntilIdle();
    HWND tool = CreateWindow("Rec", "tool", WS_POPUP | WS_CAPTION | WS_VISIBLE, 60, 60, 80, 50, w, 0,
                             PlatformInstance(), nullptr);
    ShowWindow(w, SW_MINIMIZE);
    RunUntilIdle();
    EXPECT_TRUE(IsIconic(w));
    EXPECT_FALSE(IsWindowVisible(tool));  // an owned popup leaves with its owner
    RECT r;
    GetWindowRect(w, &r);
    // The screen is 240 high, and the minimized window ends 4 pixels above its bottom edge.
    EXPECT_EQ(r.bottom, 240 - 4);
    EXPECT_EQ(Pixel(r.left + 16 + 16, r.top + 6), 0xD01010u);  // the stop icon's red disc
    ShowWindow(w, SW_RESTORE);
    RunUntilIdle();
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.right - r.left, 120);
    EXPECT_FALSE(IsIconic(w));
    EXPECT_TRUE(IsWindowVisible(tool));
}

TEST_F(Headless, IconCursorAndBitmapNamesIgnoreCaseLikeMenusAndDialogs)
{
    static const char* const rows[] = {"X"};
    static const uint32_t colors[] = {0xFF102030};
    const ICONART art = {1, 1, 0, 0, rows, "X", colors};
    HINSTANCE inst = PlatformInstance();
    // One name serves an icon, a cursor and a bitmap, so the three kinds must not clash.
    ASSERT_TRUE(AddIconArt(inst, "MixedCase", &art));
    ASSERT_TRUE(AddCursorArt(inst, "MixedCase", &art));
    ASSERT_TRUE(AddBitmapArt(inst, "MixedCase", &art));
    HICON icon = LoadIcon(inst, "MixedCase");
    HCURSOR cursor = LoadCursor(inst, "MixedCase");
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(cursor, nullptr);
    for (LPCSTR name : {"MIXEDCASE", "mixedcase", "mIxEdCaSe"}) {
        // Other spellings must return the very handle of the first load, not just some icon.
        EXPECT_EQ(LoadIcon(inst, name), icon) << name;
        EXPECT_EQ(LoadCursor(inst, name), cursor) << name;
        // Each loaded bitmap belongs to the caller, hence the DeleteObject and a check for
        // non-null alone.
        HBITMAP b = LoadBitmap(inst, name);
        EXPECT_NE(b, nullptr) << name;
        DeleteObject(b);
    }
    // One letter short, one too many and a bare prefix: the whole name has to match.
    EXPECT_EQ(LoadIcon(inst, "MixedCas"), nullptr);
    EXPECT_EQ(LoadCursor(inst, "MixedCases"), nullptr);
    EXPECT_EQ(LoadBitmap(inst, "Mixed"), nullptr);
}

namespace {
std::vector<std::string> chain;
// Each step posts the next until step 6, so a posted message is waiting whenever the queue is
// looked at. Step 3 injects its click before posting step 4, so by order of arrival the click
// comes between them. A queue that always took posted messages first would deliver it after step
// 6.
LRESULT CALLBACK ChainProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER) {
        chain.push_back("step " + std::to_string(wp));
        if (wp == 3) MouseInput(WM_LBUTTONDOWN, POINT{10, 10}, 0);  // the user clicks meanwhile
        if (wp < 6) PostMessage(h, WM_USER, wp + 1, 0);
        return 0;
    }
    if (m == WM_LBUTTONDOWN) chain.push_back("click");
    return DefWindowProc(h, m, wp, lp);
}
}  // namespace

TEST_F(Headless, InputArrivingDuringASelfPostedRunIsMergedInOrderOfArrival)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = ChainProc;
    wc.lpszClassName = "Chain";
    RegisterClass(&wc);
    HWND w = CreateWindow("Chain", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, PlatformInstance(), nullptr);
    chain.clear();
    PostMessage(w, WM_USER, 1, 0);
    RunUntilIdle();
    EXPECT_EQ(chain, (std::vector<std::string>{"step 1", "step 2", "step 3", "click", "step 4", "step 5", "step 6"}));
}
