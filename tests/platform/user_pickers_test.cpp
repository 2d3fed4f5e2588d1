// The file and colour pickers driven through the headless script: moving
// through a temporary directory tree by double-clicks and by typed paths,
// filtering by pattern, the file-must-exist, overwrite and create questions,
// a whole path longer than 80 characters, Cancel, and the colour picker's
// choice.
#include "tests/platform/user_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/user/user.h"

using namespace usertest;
namespace fs = std::filesystem;

namespace {

// At 74 characters this name is still under 80 by itself, but "/deep.pcx" brings it to 83, so the
// full path passes the limit whatever the temporary directory is.
const char* const LONGDIR = "a_directory_with_a_name_long_enough_to_pass_the_old_eighty_character_limit";

// A scratch tree, and the current directory put back afterwards (the picker
// moves it).
struct TREE {
    fs::path root;
    // Taken before any picker runs; the first test also returns here between its two runs.
    fs::path saved;
    explicit TREE(const char* name)
    {
        saved = fs::current_path();
        // The process id keeps test processes running side by side out of each other's trees, and
        // the removal clears anything left under the same name.
        root = fs::temp_directory_path() / (std::string("ordwell_user_") + name + "_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "sub");
        fs::create_directories(root / LONGDIR);
        // The mixed extensions exercise the filter: gamma.PCX must match *.pcx despite its case,
        // while beta.mtx and notes.txt must appear only under *.*.
        for (const char* f : {"alpha.pcx", "beta.mtx", "gamma.PCX", "sub/inner.pcx", "sub/notes.txt"})
            std::ofstream(root / f) << "x";
        std::ofstream(root / LONGDIR / "deep.pcx") << "x";
    }
    ~TREE()
    {
        // Step out before deleting, since the picker may have left the current directory inside
        // the tree, and a process whose directory is gone cannot ask for its current path.
        fs::current_path(saved);
        fs::remove_all(root);
    }
};

// Joins the entries in list order with commas, so one string checks both content and order; an
// empty list gives "". LB_GETTEXT is not told the buffer size, so entries must fit in 512 bytes.
std::string ListText(HWND dlg, int id)
{
    std::string s;
    int n = (int)SendDlgItemMessage(dlg, id, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        char text[512];
        SendDlgItemMessage(dlg, id, LB_GETTEXT, i, (LPARAM)text);
        s += (i ? "," : "") + std::string(text);
    }
    return s;
}

// Handles the script's "pick" command by appending one line to notes, read from the dialog that is
// active at that moment. An unknown word records nothing.
BOOL PickerNote(LPCSTR arguments)
{
    std::string what = arguments ? arguments : "";
    HWND dlg = ActiveDialog();
    char text[1024] = "";
    if (what == "files")
        notes.push_back(ListText(dlg, 1120));
    else if (what == "dir") {
        GetDlgItemText(dlg, 1088, text, sizeof text);
        // Only the last component is kept, because the full path changes with the process id.
        notes.push_back(fs::path(text).filename().string());
    } else if (what == "caption") {
        GetWindowText(dlg, text, sizeof text);
        notes.push_back(text);
    } else if (what == "color") {
        notes.push_back(std::to_string(GetDlgItemInt(dlg, 706, 0, FALSE)) + "," +
                        std::to_string(GetDlgItemInt(dlg, 707, 0, FALSE)) + "," +
                        std::to_string(GetDlgItemInt(dlg, 708, 0, FALSE)));
    }
    return TRUE;
}

// Filled by the measuring run and read when the next script is built, so it relies on both dialogs
// being laid out alike.
POINT subAt;

// Where the directory list shows "sub", in screen pixels.
BOOL MeasureCommand(LPCSTR)
{
    HWND list = GetDlgItem(ActiveDialog(), 1121);
    // A prefix search from the top; the other directory made in the root begins with "a", so it
    // cannot match.
    int i = (int)SendMessage(list, LB_FINDSTRING, (WPARAM)-1, (LPARAM) "sub");
    RECT r;
    SendMessage(list, LB_GETITEMRECT, i, (LPARAM)&r);
    subAt = POINT{r.left + 30, (r.top + r.bottom) / 2};
    // The item rectangle is in the list's client coordinates, while the script's mouse commands
    // take screen pixels.
    ClientToScreen(list, &subAt);
    return TRUE;
}

// The request points into its own file and filter arrays, so an OPEN must stay in place and alive
// until the picker returns and must not be copied.
struct OPEN {
    char file[4096] = "";
    char filter[64];
    OPENFILENAME ofn = {};
    explicit OPEN(const fs::path& dir, DWORD flags, const char* start = "")
    {
        // The 30 bytes are 9 + 6 + 10 + 4 for the four strings plus the literal's own ending null,
        // which supplies the double null that closes the list. A string copy would stop after "PC
        // Paint".
        std::memcpy(filter, "PC Paint\0*.pcx\0All Files\0*.*\0", 30);
        std::strcpy(file, start);
        // Shared by every OPEN: making another one rewrites the string behind the earlier
        // lpstrInitialDir, so call each picker before constructing the next.
        static std::string initial;
        initial = dir.string();
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = filter;
        // Counted from 1, so this is the *.pcx pair.
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrInitialDir = initial.c_str();
        ofn.lpstrTitle = "Open Image File";
        ofn.Flags = flags;
    }
};

}  // namespace

TEST(UserPickers, FilePickerMovesThroughATreeAndReturnsALongPathWhole)
{
    TREE tree("nav");
    {
        // A first run only to learn where "sub" is drawn; item 2 is Cancel, hence the FALSE below.
        HEADLESS measure("measure\nitem 2\n");
        ASSERT_TRUE(measure.ok);
        RegisterScriptCommand("measure", MeasureCommand);
        OPEN o(tree.root, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
        EXPECT_FALSE(GetOpenFileName(&o.ofn));
    }
    fs::current_path(tree.saved);
    // The double-click enters sub, and typing *.* replaces the filter there. The missing name is
    // refused with the dialog still up, then ".." climbs to the root with *.* still in force,
    // which is why beta.mtx now shows. End and Enter go into sub again, Up and Enter come back
    // out, and the typed relative path ends the dialog.
    std::string script =
        "pick files\n"
        "dblclick " +
        std::to_string(subAt.x) + " " + std::to_string(subAt.y) +
        "\n"
        "pick files\npick dir\n"
        "setitem 1152 *.*\nitem 1\npick files\n"
        "setitem 1152 missing.pcx\nitem 1\npick caption\n"
        "setitem 1152 ..\nitem 1\npick files\npick dir\n"
        "item 1121\nkey End\nkey Enter\npick dir\nkey Up\nkey Enter\npick dir\n"
        "setitem 1152 " +
        std::string(LONGDIR) + "/deep.pcx\nitem 1\n";
    HEADLESS run(script, 640, 480, FALSE);
    ASSERT_TRUE(run.ok);
    RegisterScriptCommand("pick", PickerNote);
    OPEN o(tree.root, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    testing::internal::CaptureStdout();
    BOOL chosen = GetOpenFileName(&o.ofn);
    // Collected before the assertion, which leaves the test on failure and would otherwise leave
    // stdout captured.
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(chosen);
    std::string expected = (tree.root / LONGDIR / "deep.pcx").string();
    EXPECT_GT(expected.size(), 80u);
    EXPECT_EQ(std::string(o.file), expected);
    EXPECT_EQ(o.ofn.nFilterIndex, 1u);
    EXPECT_EQ(std::string(o.file + o.ofn.nFileOffset), "deep.pcx");
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // The long directory was only typed as part of a path, never entered, so the root remains
    // current.
    EXPECT_EQ(fs::current_path(), tree.root);  // where the user last moved to
    std::vector<std::string> want = {"alpha.pcx,gamma.PCX",
                                     "inner.pcx",
                                     "sub",
                                     "inner.pcx,notes.txt",
                                     "Open Image File",
                                     "alpha.pcx,beta.mtx,gamma.PCX",
                                     tree.root.filename().string(),
                                     "sub",
                                     tree.root.filename().string()};
    EXPECT_EQ(notes, want);
    EXPECT_NE(out.find("box: Open Image File: missing.pcx\nFile not found."), std::string::npos) << out;
}

TEST(UserPickers, FilePickerAsksBeforeOverwritingAndCreating)
{
    TREE tree("ask");
    // One script serves two dialogs in turn. In each, "no" keeps the dialog open, which the
    // caption note proves, and "yes" lets the same name through.
    HEADLESS run(
        "answer no\nitem 1\npick caption\nanswer yes\nitem 1\n"
        "setitem 1152 fresh.pcx\nanswer no\nitem 1\npick caption\nanswer yes\nitem 1\n",
        640, 480, FALSE);
    ASSERT_TRUE(run.ok);
    RegisterScriptCommand("pick", PickerNote);
    OPEN o(tree.root, OFN_CREATEPROMPT | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, "alpha.pcx");
    testing::internal::CaptureStdout();
    BOOL first = GetOpenFileName(&o.ofn);
    EXPECT_EQ(std::string(o.file), (tree.root / "alpha.pcx").string());
    OPEN again(tree.root, OFN_CREATEPROMPT | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, "");
    BOOL second = GetOpenFileName(&again.ofn);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(std::string(again.file), (tree.root / "fresh.pcx").string());
    EXPECT_EQ(notes, std::vector<std::string>({"Open Image File", "Open Image File"}));
    EXPECT_NE(out.find("alpha.pcx already exists."), std::string::npos) << out;
    EXPECT_NE(out.find("fresh.pcx\nThis file does not exist.\nCreate the file?"), std::string::npos) << out;
}

TEST(UserPickers, CancelAndATooSmallBufferReturnNothing)
{
    TREE tree("cancel");
    // The first line cancels the first dialog; the rest is for the second.
    HEADLESS run("item 2\nsetitem 1152 " + (tree.root / LONGDIR / "deep.pcx").string() + "\nitem 1\n");
    ASSERT_TRUE(run.ok);
    OPEN o(tree.root, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, "start.pcx");
    EXPECT_FALSE(GetOpenFileName(&o.ofn));
    // Cancel also returns FALSE, and only this zero tells it from a real failure such as the one
    // below.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(o.file, "start.pcx");
    OPEN small(tree.root, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    small.ofn.nMaxFile = 80;  // a classic 80-byte buffer: the path does not fit
    EXPECT_FALSE(GetOpenFileName(&small.ofn));
    EXPECT_EQ(CommDlgExtendedError(), (DWORD)FNERR_BUFFERTOOSMALL);
}

TEST(UserPickers, ColourPickerStartsOnTheColourAndReturnsTheChoice)
{
    // Item 728 picks the red, the typed 128 changes its green, item 712 adds the mix to the custom
    // colours and item 1 accepts. The last two lines belong to the second call.
    HEADLESS run(
        "pick color\nitem 728\npick color\nsetitem 707 128\nitem 712\nitem 1\n"
        "item 744\nitem 2\n");
    ASSERT_TRUE(run.ok);
    RegisterScriptCommand("pick", PickerNote);
    COLORREF custom[16];
    // A uniform fill shows that adding one colour writes the first slot and leaves the next alone.
    for (COLORREF& c : custom) c = RGB(255, 255, 255);
    CHOOSECOLOR cc = {};
    cc.lStructSize = sizeof cc;
    cc.rgbResult = RGB(10, 20, 30);
    cc.lpCustColors = custom;
    // Makes the picker start from rgbResult, which the first note reads back as 10,20,30.
    cc.Flags = CC_RGBINIT;
    EXPECT_TRUE(ChooseColor(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(255, 128, 0));  // basic red, green typed as 128
    EXPECT_EQ(custom[0], RGB(255, 128, 0));     // added to the custom colours
    EXPECT_EQ(custom[1], RGB(255, 255, 255));
    EXPECT_EQ(notes, std::vector<std::string>({"10,20,30", "255,0,0"}));
    EXPECT_FALSE(ChooseColor(&cc));  // Cancel leaves the colour
    EXPECT_EQ(cc.rgbResult, RGB(255, 128, 0));
}

TEST(UserPickers, AnAnsweredFileDialogRunsItsChecks)
{
    TREE tree("answer");
    HEADLESS run("pick caption\nitem 2\n", 640, 480, FALSE);
    ASSERT_TRUE(run.ok);
    RegisterScriptCommand("pick", PickerNote);
    OPEN found(tree.root, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    // Set before the call, since it applies to the next dialog; the answer alone completes this
    // one, leaving the script for the refused one.
    AnswerNextFileDialog((tree.root / "sub" / "inner.pcx").string().c_str());
    EXPECT_TRUE(GetOpenFileName(&found.ofn));
    EXPECT_EQ(std::string(found.file), (tree.root / "sub" / "inner.pcx").string());
    // A missing file is refused and the dialog stays for the next lines.
    OPEN missing(tree.root, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    AnswerNextFileDialog("nothere.pcx");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(GetOpenFileName(&missing.ofn));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("nothere.pcx\nFile not found."), std::string::npos) << out;
    // The caption could be read after the refusal, so the dialog was still open; item 2 then
    // cancelled it, giving the FALSE above.
    EXPECT_EQ(notes, std::vector<std::string>({"Open Image File"}));
}
