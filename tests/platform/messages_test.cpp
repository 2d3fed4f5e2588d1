// Message order, focus, capture, double-clicks and window lifetime.
#include "fixture.h"

#include <algorithm>
#include <cstring>

namespace {

// Outlives any one test, so the test empties it after creating its window and before posting.
// Besides real messages it receives one marker, WM_USER + 100, pushed when the WM_USER handler
// ends.
std::vector<UINT> order;

// Records every message from WM_USER up at the moment it is handled. The push comes before the
// nested post and send, so the list shows when each handler began, not when it finished.
LRESULT CALLBACK OrderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages below WM_USER must reach DefWindowProc. Answering WM_NCCREATE with 0, for example,
    // would make CreateWindow fail.
    if (message >= WM_USER) {
        order.push_back(message);
        if (message == WM_USER) {
            // Posted from inside a handler: after the current message and
            // after those posted before; sent: at once.
            PostMessage(hwnd, WM_USER + 3, 0, 0);
            // This re-enters OrderProc, so WM_USER + 4 is recorded before the marker below; a
            // posted message could not get in between.
            SendMessage(hwnd, WM_USER + 4, 0, 0);
            order.push_back(WM_USER + 100);  // end of WM_USER's handler
        }
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// WS_POPUP without a caption or border makes the client area equal the window rectangle. A test
// can therefore turn a screen point into a client point by subtracting x and y.
HWND Popup(LPCSTR cls, int x, int y, int w, int h, DWORD extraStyle = 0, HWND owner = 0)
{
    return CreateWindow(cls, "popup", WS_POPUP | WS_VISIBLE | extraStyle, x, y, w, h, owner, 0, PlatformInstance(),
                        nullptr);
}

}  // namespace

TEST_F(Headless, PostedMessagesArriveInPostingOrderAfterTheCurrentOneAndSentOnesAtOnce)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = OrderProc;
    wc.lpszClassName = "Order";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND w = Popup("Order", 0, 0, 50, 50);
    // Only what follows the posts may count, because the last comparison is against the whole
    // list.
    order.clear();
    PostMessage(w, WM_USER, 0, 0);
    PostMessage(w, WM_USER + 1, 0, 0);
    PostMessage(w, WM_USER + 2, 0, 0);
    RunUntilIdle();
    // WM_USER + 3 comes last although the first handler posted it: WM_USER + 1 and + 2 were
    // already queued when that handler ran.
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER + 4, WM_USER + 100, WM_USER + 1, WM_USER + 2, WM_USER + 3}));
}

TEST_F(Headless, SetFocusOnANewWindowDeliversKillAndSetBeforeItReturns)
{
    RegisterRecorder("Rec");
    HWND main = CreateWindow("Rec", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0, PlatformInstance(),
                             nullptr);
    HWND a =
        CreateWindow("Rec", "a", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, main, (HMENU)1, PlatformInstance(), nullptr);
    SetFocus(a);
    // Cleared before b is created, so the count of two below also shows that creating a child
    // moves no focus.
    Log().clear();
    HWND b =
        CreateWindow("Rec", "b", WS_CHILD | WS_VISIBLE, 70, 10, 50, 50, main, (HMENU)2, PlatformInstance(), nullptr);
    // SetFocus returns the window that had the focus before. No message loop runs between this
    // call and the check of the log, so anything found there was delivered directly.
    EXPECT_EQ(SetFocus(b), a);
    // Both messages were handled before SetFocus returned.
    std::vector<Recorded> got;
    for (const Recorded& r : Log())
        if (r.message == WM_SETFOCUS || r.message == WM_KILLFOCUS) got.push_back(r);
    // ASSERT rather than EXPECT, since the lines below index both entries.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].hwnd, a);
    EXPECT_EQ(got[0].message, (UINT)WM_KILLFOCUS);
    // wParam names the other party: the window gaining the focus in WM_KILLFOCUS, the one losing
    // it in WM_SETFOCUS.
    EXPECT_EQ((HWND)got[0].wParam, b);
    EXPECT_EQ(got[1].hwnd, b);
    EXPECT_EQ(got[1].message, (UINT)WM_SETFOCUS);
    EXPECT_EQ((HWND)got[1].wParam, a);
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(Headless, CreationDestructionAndHandlesThatStayInvalid)
{
    RegisterRecorder("Rec");
    Log().clear();
    HWND p = Popup("Rec", 0, 0, 100, 100);
    HWND c = CreateWindow("Rec", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, p, (HMENU)7, PlatformInstance(), nullptr);
    // The comparison fixes the order and also that each of the four arrives exactly once.
    EXPECT_EQ(MessagesOf(p, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    // For a WS_CHILD window the menu argument of CreateWindow carries the control id, here 7.
    EXPECT_EQ(GetDlgCtrlID(c), 7);
    EXPECT_EQ(GetParent(c), p);
    Log().clear();
    // Only the parent is destroyed by hand; its child has to go with it.
    ASSERT_TRUE(DestroyWindow(p));
    // The parent hears WM_DESTROY before its child.
    std::vector<HWND> destroyed;
    for (const Recorded& r : Log())
        if (r.message == WM_DESTROY) destroyed.push_back(r.hwnd);
    EXPECT_EQ(destroyed, (std::vector<HWND>{p, c}));
    EXPECT_FALSE(IsWindow(p));
    EXPECT_FALSE(IsWindow(c));
    // A window made straight after the destruction is the likeliest to get an old value back,
    // which would make a stale handle look alive again.
    HWND again = Popup("Rec", 0, 0, 10, 10);
    EXPECT_NE(again, p);
    EXPECT_NE(again, c);
    EXPECT_FALSE(IsWindow(p));
}

TEST_F(Headless, NoHandleEverEqualsAMouseKeyStateCombination)
{
    // Programs test the wParam of a button message with IsWindow, since
    // some of them send a window there: MK_* flags must never name one,
    // not even after the numbering has wrapped around.
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "Plain";
    RegisterClass(&wc);
    // Stays alive through the whole loop, so the numbering has to step over its handle when it
    // comes round again.
    HWND kept = CreateWindow("Plain", "", WS_POPUP, 0, 0, 10, 10, 0, 0, PlatformInstance(), nullptr);
    // The five flags are the bits 1, 2, 4, 8 and 16, so their union is 31 and every combination
    // lies in 0 to 31.
    const UINT_PTR allFlags = MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL | MK_MBUTTON;
    EXPECT_GT((UINT_PTR)GetDesktopWindow(), allFlags);
    UINT_PTR lowest = 0xFFFF;
    HWND previous = 0;
    // 0x10100 is 65,792 rounds, 256 more than 16 bits can number, so handles counted within 16
    // bits must wrap. Each window is destroyed in its own round, which keeps few alive at a time.
    for (int i = 0; i < 0x10100; ++i) {
        HWND w = CreateWindow("Plain", "", WS_POPUP, 0, 0, 10, 10, 0, 0, PlatformInstance(), nullptr);
        ASSERT_TRUE(IsWindow(w));
        ASSERT_NE(w, kept);
        ASSERT_NE(w, previous);  // a destroyed window's handle does not come back at once
        lowest = std::min(lowest, (UINT_PTR)w);
        DestroyWindow(w);
        previous = w;
    }
    EXPECT_GT(lowest, allFlags);
    // Because the flags fill the low five bits without a gap, counting from 0 to 31 visits every
    // combination, the null handle included.
    for (UINT_PTR flags = 0; flags <= allFlags; ++flags) EXPECT_FALSE(IsWindow((HWND)flags)) << flags;
    EXPECT_TRUE(IsWindow(kept));
    DestroyWindow(kept);
}

TEST_F(Headless, WindowWordsTextAndGeometry)
{
    RegisterRecorder("Rec");
    HWND p = CreateWindow("Rec", "untitled", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 20, 102, 121, 0, 0,
                          PlatformInstance(), nullptr);
    // Offsets count bytes, so the words at 0 and 2 are neighbours and writing one must leave the
    // other 0. The return value is the word's previous content.
    EXPECT_EQ(SetWindowWord(p, 2, 0xBEEF), 0);
    EXPECT_EQ(GetWindowWord(p, 2), 0xBEEF);
    EXPECT_EQ(GetWindowWord(p, 0), 0);
    EXPECT_EQ(GetWindowWord(p, 4), 0);  // past the extra bytes
    EXPECT_EQ(GetWindowWord(p, GWW_HINSTANCE), (WORD)(UINT_PTR)PlatformInstance());
    SetWindowText(p, "lena - 100%");
    char buf[40];
    // The returned length leaves out the terminating zero.
    EXPECT_EQ(GetWindowText(p, buf, sizeof buf), 11);
    EXPECT_STREQ(buf, "lena - 100%");
    RECT c, r;
    GetClientRect(p, &c);
    GetWindowRect(p, &r);
    // A caption and a one-pixel border: client = outer - (2, caption + 1).
    EXPECT_EQ(c.right, 100);
    EXPECT_EQ(c.bottom, 121 - GetSystemMetrics(SM_CYCAPTION) - 1);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    POINT pt{0, 0};
    // The origin moves by the left border, 10 + 1 = 11, but down by the caption alone: the one
    // further row taken from the height lies at the bottom.
    ClientToScreen(p, &pt);
    EXPECT_EQ(pt.x, 11);
    EXPECT_EQ(pt.y, 20 + GetSystemMetrics(SM_CYCAPTION));
}

TEST_F(Headless, DoubleClicksOnlyForClassesThatAskForThem)
{
    RegisterRecorder("Dbl", CS_DBLCLKS);
    RegisterRecorder("Plain");
    // Script points are screen points: x = 20 falls in the first window and x = 120 in the second,
    // which starts at 100.
    Restart("dblclick 20 20\ndblclick 120 20\nclick 20 20\nclick 20 20\n");
    RegisterRecorder("Dbl", CS_DBLCLKS);
    RegisterRecorder("Plain");
    HWND d = Popup("Dbl", 0, 0, 100, 100);
    HWND p = Popup("Plain", 100, 0, 100, 100);
    Log().clear();
    RunScript();
    // The two single clicks at the end hit the same spot, yet must stay two plain presses even for
    // a class with CS_DBLCLKS.
    EXPECT_EQ(MessagesOf(d, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
    EXPECT_EQ(MessagesOf(p, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
}

TEST_F(Headless, ACapturedDragOutsideTheWindowStillReportsClientCoordinates)
{
    Restart("press 30 30\nmove 5 200\nrelease 250 3\n");
    RegisterRecorder("Rec");
    HWND w = Popup("Rec", 20, 20, 100, 100);
    // (5, 200) and (250, 3) lie outside the window, which spans 20 to 120 both ways. Only the
    // capture brings those messages to it.
    SetCapture(w);
    Log().clear();
    RunScript();
    std::vector<POINT> moves;
    // MAKEPOINT has to keep the sign of each 16-bit half: the move to x = 5 is -15 in client
    // terms, which read unsigned would be 65521.
    for (const Recorded& r : Log())
        if (r.hwnd == w && (r.message == WM_MOUSEMOVE || r.message == WM_LBUTTONUP))
            moves.push_back(MAKEPOINT(r.lParam));
    // A lower bound, so additional moves do no harm; it also guarantees an entry for moves.back()
    // below.
    ASSERT_GE(moves.size(), 3u);
    bool sawOutside = false;
    for (const POINT& p : moves) sawOutside |= p.x == 5 - 20 && p.y == 200 - 20;
    EXPECT_TRUE(sawOutside);
    EXPECT_EQ(moves.back().x, 250 - 20);
    EXPECT_EQ(moves.back().y, 3 - 20);
    ReleaseCapture();
}

TEST_F(Headless, MouseMessagesCarryKeyStateFlags)
{
    Restart("drag 10 10 40 40 ctrl\n");
    RegisterRecorder("Rec");
    HWND w = Popup("Rec", 0, 0, 100, 100);
    Log().clear();
    RunScript();
    // Without this flag the test would pass when no button message arrived at all.
    bool sawDown = false;
    for (const Recorded& r : Log())
        if (r.hwnd == w && r.message == WM_LBUTTONDOWN) {
            sawDown = true;
            EXPECT_TRUE(r.wParam & MK_CONTROL);
            EXPECT_TRUE(r.wParam & MK_LBUTTON);
        }
    EXPECT_TRUE(sawDown);
    // GetKeyState sets the top bit of its signed 16-bit result while a key is down, so a value of
    // 0 or more means up.
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);  // released after the drag
}

TEST_F(Headless, KeysGoToTheFocusAndTranslateIntoCharacters)
{
    Restart("key a\nkey Enter\ntype Hi!\n");
    RegisterRecorder("Rec");
    HWND w = Popup("Rec", 0, 0, 100, 100);
    SetFocus(w);
    Log().clear();
    RunScript();
    std::string chars;
    for (const Recorded& r : Log())
        if (r.hwnd == w && r.message == WM_CHAR) chars += (char)r.wParam;
    // Enter arrives as a carriage return, not a line feed.
    EXPECT_EQ(chars, "a\rHi!");
    // Just two pairs, for the two key lines: the type line delivers its characters without any key
    // messages.
    EXPECT_EQ(MessagesOf(w, {WM_KEYDOWN, WM_KEYUP}), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_KEYUP}));
}

TEST_F(Headless, AClickActivatesAnInactiveTopLevelWindowFirst)
{
    Restart("click 150 50\n");
    RegisterRecorder("Rec");
    HWND a = Popup("Rec", 0, 0, 100, 100);
    HWND b = Popup("Rec", 120, 0, 100, 100);
    // Makes the starting state explicit. The click at (150, 50) falls in b, which spans x from 120
    // to 220, so the activation has to change hands.
    SetActiveWindow(a);
    ASSERT_EQ(GetActiveWindow(), a);
    Log().clear();
    RunScript();
    EXPECT_EQ(GetActiveWindow(), b);
    std::vector<UINT> seq = MessagesOf(b, {WM_ACTIVATE, WM_LBUTTONDOWN});
    EXPECT_EQ(seq, (std::vector<UINT>{WM_ACTIVATE, WM_LBUTTONDOWN}));
}

TEST_F(Headless, AChildThatHadTheFocusLeavesItToItsParentWhenDestroyed)
{
    RegisterRecorder("Rec");
    HWND main = CreateWindow("Rec", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0, PlatformInstance(),
                             nullptr);
    HWND a =
        CreateWindow("Rec", "a", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, main, (HMENU)1, PlatformInstance(), nullptr);
    SetFocus(a);
    DestroyWindow(a);
    EXPECT_EQ(GetFocus(), main);
    // 255 * 100 / 256 is 99.6 and gives 100; -3 / 2 is -1.5 and gives -2. MulDiv rounds to the
    // nearest, with halves going away from zero.
    EXPECT_EQ(MulDiv(255, 100, 256), 100);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
}

TEST_F(Headless, AltAloneAndF10AskForTheMenuAndAltF4ClosesTheWindow)
{
    // The closing key has to stand last, since the window no longer exists after it.
    Restart("key Alt\nkey F10\nkey Alt+x\nkey Alt+F4\n");
    RegisterRecorder("Rec");
    HWND w = CreateWindow("Rec", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0, PlatformInstance(),
                          nullptr);
    SetFocus(w);
    Log().clear();
    RunScript();
    std::vector<std::pair<WPARAM, LPARAM>> sys;
    // Windows uses the low four bits of a WM_SYSCOMMAND wParam internally, so they are masked off
    // before the comparison.
    for (const Recorded& r : Log())
        if (r.hwnd == w && r.message == WM_SYSCOMMAND) sys.push_back({r.wParam & 0xFFF0, r.lParam});
    ASSERT_EQ(sys.size(), 4u);
    EXPECT_EQ(sys[0], (std::pair<WPARAM, LPARAM>{SC_KEYMENU, 0}));
    EXPECT_EQ(sys[1], (std::pair<WPARAM, LPARAM>{SC_KEYMENU, 0}));
    // lParam carries the letter pressed with Alt; it is 0 when Alt or F10 was pressed alone.
    EXPECT_EQ(sys[2], (std::pair<WPARAM, LPARAM>{SC_KEYMENU, 'x'}));
    EXPECT_EQ(sys[3].first, (WPARAM)SC_CLOSE);
    EXPECT_FALSE(IsWindow(w));
}
