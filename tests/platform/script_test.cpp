// The headless script driver's platform lines and the frames the system
// draws and handles (caption dragging, minimizing, closing).
#include "fixture.h"
#include "platform/core/state.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// The script has to be known when the platform starts, so each test starts it through Run and the
// usual set-up is left empty.
class Script : public Headless {
protected:
    void SetUp() override {}
    // This also covers a test that ends early at a failed assertion. Tests that stop the platform
    // themselves get here with it already stopped.
    void TearDown() override { PlatformStop(); }
    // Starts with `script`, builds the scene, runs to the end; returns stdout.
    std::string Run(const char* script, void (*scene)(), int* status = nullptr)
    {
        PLATFORMOPTIONS o;
        o.screenWidth = 320;
        o.screenHeight = 240;
        o.headless = TRUE;
        o.scriptText = script;
        EXPECT_TRUE(PlatformStart(&o));
        PlatformSetStrictChecks(TRUE);
        // The capture begins before the scene is built, so lines printed while building it, such
        // as a beep, come first in the result.
        testing::internal::CaptureStdout();
        if (scene) scene();
        int code = RunScript();
        std::string out = testing::internal::GetCapturedStdout();
        if (status) *status = PlatformScriptStatus();
        // The driver's return value and the status kept by the platform must agree, whether the
        // script succeeded or not.
        EXPECT_EQ(code, PlatformScriptStatus());
        return out;
    }
};

// The class "Rec" must be registered before this is called. With the default style the window has
// a caption, a system menu and a minimize box.
HWND Framed(LPCSTR text, int x, int y, int w, int h, DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX)
{
    return CreateWindow("Rec", text, WS_POPUP | WS_VISIBLE | style, x, y, w, h, 0, 0, PlatformInstance(), nullptr);
}

BOOL Shout(LPCSTR args)
{
    std::printf("shout [%s]\n", args);
    // A leading '!' makes the command refuse, which ends the script with an error. Empty arguments
    // are accepted.
    return args[0] != '!';
}

}  // namespace

TEST_F(Script, WindowsListsTopLevelWindowsFromTheTopWithTheirChildren)
{
    std::string out = Run("windows\n", [] {
        RegisterRecorder("Rec");
        HWND a = Framed("Alpha \"A\"", 10, 10, 100, 80);
        // The child is listed in screen coordinates: 10 + 1 + 5 = 16 across and 10 + 20 + 5 = 35
        // down, where 1 and 20 are the frame's left and top parts.
        CreateWindow("Rec", "kid", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, a, (HMENU)3, PlatformInstance(), nullptr);
        HWND b = Framed("Beta", 50, 50, 60, 40);
        // Without WS_VISIBLE this child must be missing from the list.
        CreateWindow("Rec", "hidden", WS_CHILD, 5, 5, 20, 20, b, (HMENU)4, PlatformInstance(), nullptr);
        SetFocus(b);
    });
    EXPECT_EQ(out,
              "window Rec \"Beta\" 50,50,60,40 focus\n"
              "window Rec \"Alpha 'A'\" 10,10,100,80\n"
              "window Rec \"kid\" 16,35,20,20\n");
    PlatformStop();
}

TEST_F(Script, BeepsAndRegisteredCommandsPrintAndABadLineEndsTheRunWithStatusTwo)
{
    int status = -1;
    // Run captures only stdout, so the error text needs a capture of its own around the call.
    testing::internal::CaptureStderr();
    std::string out = Run(
        "# a comment\n\nshout hello world\nmove 1 2\nclick 1\nshout after\n",
        [] {
            RegisterScriptCommand("shout", Shout);
            MessageBeep(MB_ICONEXCLAMATION);
        },
        &status);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "beep\nshout [hello world]\n");
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err, "ordwell: script line 5: cannot parse: click 1\n");
    PlatformStop();
    testing::internal::CaptureStderr();
    Run(
        "shout !refused\n", [] { RegisterScriptCommand("shout", Shout); }, &status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("line 1"), std::string::npos);
    PlatformStop();
    RegisterScriptCommand("shout", nullptr);
}

TEST_F(Script, AnswersAreQueuedForTheNextMessageBoxsAndTheBoxIsPrinted)
{
    static int answers[3];
    // The script only queues the answers. No box opens during the run, so they must still be
    // waiting when MessageBox is called below.
    std::string out = Run("answer no\nanswer cancel\n", nullptr);
    // The stand-in box of this library follows the same protocol as the real one.
    testing::internal::CaptureStdout();
    answers[0] = MessageBox(0, "Exit Image Ordwell?", "EXIT", MB_YESNO | MB_ICONQUESTION);
    answers[1] = MessageBox(0, "Sure?", "Q", MB_OKCANCEL);
    answers[2] = MessageBox(0, "Nothing to undo", "Image Ordwell", MB_OK);
    out += testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "box: EXIT: Exit Image Ordwell?\nbox: Q: Sure?\nbox: Image Ordwell: Nothing to undo\n");
    EXPECT_EQ(answers[0], IDNO);
    EXPECT_EQ(answers[1], IDCANCEL);
    EXPECT_EQ(answers[2], IDOK);  // none queued: the default button
    PlatformStop();
}

TEST_F(Script, AScreenshotIsAPngOfTheWholeScreen)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "ordwell_platform_shot";
    std::filesystem::create_directories(dir);
    std::string path = (dir / "shot.png").string();
    std::string script = "screenshot " + path + "\n";
    Run(script.c_str(), nullptr);
    PlatformStop();
    std::ifstream f(path, std::ios::binary);
    ASSERT_TRUE(f.good());
    char sig[8] = {};
    // The first eight bytes are the PNG signature, with the letters in bytes 1 to 3.
    f.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    char ihdr[16];
    // Next come the header chunk's length and type, four bytes each, and then the width and height
    // at offsets 8 and 12.
    f.read(ihdr, 16);
    // PNG numbers are stored high byte first. The casts keep bytes above 127 from becoming
    // negative: 0, 0, 1, 64 gives 256 + 64 = 320.
    auto be32 = [](const char* p) {
        return (uint32_t)(uint8_t)p[0] << 24 | (uint32_t)(uint8_t)p[1] << 16 | (uint32_t)(uint8_t)p[2] << 8 |
               (uint8_t)p[3];
    };
    EXPECT_EQ(be32(ihdr + 8), 320u);
    EXPECT_EQ(be32(ihdr + 12), 240u);
    std::filesystem::remove_all(dir);
}

TEST_F(Script, CaptionsDragWindowsAndTheBoxesMinimizeAndClose)
{
    // Run takes a plain function pointer, which allows no captures, so the window handle is
    // static.
    static HWND w;
    // Caption at y = 10 + 10; the minimize box is the caption's right end.
    std::string out =
        Run("drag 50 20 150 70\nwindows\nclick 207 70\nwindows\ndblclick 38 200\nwindows\n"
            "dblclick 115 65\nwindows\n",
            [] {
                RegisterRecorder("Rec");
                w = Framed("Moved", 10, 10, 100, 60);
            });
    std::string minimized = "window Rec \"Moved\" 6,184,64,52 focus\n";
    EXPECT_EQ(out,
              "window Rec \"Moved\" 110,60,100,60 focus\n" + minimized + "window Rec \"Moved\" 110,60,100,60 focus\n");
    // The system-menu box's double-click closed it through WM_CLOSE.
    EXPECT_FALSE(IsWindow(w));
    PlatformStop();
}

TEST_F(Script, DroppedFilesReachTheWindowThatAcceptsThem)
{
    static std::vector<std::string> got;
    Run("", [] {
        struct P {
            static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
            {
                if (m == WM_DROPFILES) {
                    HDROP d = (HDROP)wp;
                    char buf[300];
                    // Index 0xFFFF asks for the number of files instead of a name.
                    UINT n = DragQueryFile(d, 0xFFFF, nullptr, 0);
                    for (UINT i = 0; i < n; ++i) {
                        DragQueryFile(d, i, buf, sizeof buf);
                        got.push_back(buf);
                    }
                    // DragFinish frees the drop handle, so the names are copied into `got` before
                    // it.
                    DragFinish(d);
                    return 0;
                }
                return DefWindowProc(h, m, wp, lp);
            }
        };
        WNDCLASS wc{};
        wc.lpfnWndProc = P::Proc;
        wc.lpszClassName = "Drop";
        RegisterClass(&wc);
        HWND w = CreateWindow("Drop", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, 0, 0, PlatformInstance(),
                              nullptr);
        // The window has to declare that it takes files before the drop is made.
        DragAcceptFiles(w, TRUE);
        DropFiles({"/tmp/a b.pcx", "/tmp/c.png"});
    });
    EXPECT_EQ(got, (std::vector<std::string>{"/tmp/a b.pcx", "/tmp/c.png"}));
    PlatformStop();
}

TEST_F(Script, TheSizingBorderResizesAndTheWindowHearsItsNewSize)
{
    static HWND w;
    // The grip at x = 208 is on the right border, which ends at 209. Only the 30 pixels across
    // count: the width grows from 200 to 230, and the 20 pixels down leave the height at 150.
    std::string out = Run("drag 208 80 238 100\nwindows\n", [] {
        RegisterRecorder("Rec");
        w = CreateWindow("Rec", "Sized", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 150, 0, 0, PlatformInstance(),
                         nullptr);
        // Creating the window may log a size of its own. Clearing the log leaves the sizes that
        // come from the drag.
        Log().clear();
    });
    EXPECT_EQ(out, "window Rec \"Sized\" 10,10,230,150 focus\n");
    RECT c;
    // The platform is still running at this point, as the handle and the system metrics need it.
    // TearDown stops it.
    GetClientRect(w, &c);
    LPARAM last = 0;
    for (const Recorded& r : Log())
        if (r.hwnd == w && r.message == WM_SIZE) last = r.lParam;
    EXPECT_EQ(LOWORD(last), c.right);
    EXPECT_EQ(c.right, 230 - 2 * GetSystemMetrics(SM_CXFRAME));
}

TEST_F(Script, TheDisplaysCloseWhileAModalPopupIsOpenBringsItForwardWithABeep)
{
    // A box over a dialog over the desktop: both below it are disabled.
    static HWND desk, dialog, box;
    std::string out = Run("", [] {
        RegisterRecorder("Rec");
        desk = CreateWindow("Rec", "Desk", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0, PlatformInstance(),
                            nullptr);
        dialog = CreateWindow("Rec", "Dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, 150, 100, desk, 0,
                              PlatformInstance(), nullptr);
        box = CreateWindow("Rec", "Box", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 40, 100, 60, dialog, 0,
                           PlatformInstance(), nullptr);
        EnableWindow(desk, FALSE);
        EnableWindow(dialog, FALSE);
        // This activates a window other than the box, so finding the box active afterwards shows
        // that the close request brought it forward.
        SetActiveWindow(dialog);
        Log().clear();
        CloseRequest();
    });
    EXPECT_EQ(out, "beep\n");
    EXPECT_EQ(GetActiveWindow(), box);
    // The disabled desktop must not hear of the request at all, or it could close beneath the open
    // box.
    EXPECT_TRUE(MessagesOf(desk, {WM_SYSCOMMAND}).empty());
    PlatformStop();
}
