// The program against hostile surroundings: special files in place of
// images, settings, LUTs and scripts; limits on file size and memory; odd
// save targets; a huge file behind a small picture. Nothing may hang, crash
// or abort: each case ends with a message and status 1 (2 for scripts).
#include "kernel/imageio.h"
#include "tests/reported.h"
#include "tests/test_image.h"
#include "kernel/pcx.h"
#include "tests/app/cli_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace clitest;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the shadow memory needs more address space than any limit here
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Every reader: the extension and the options that select it.
struct Reader {
    const char* ext;
    std::vector<std::string> options;
};
const Reader kReaders[] = {
    {"pcx", {}}, {"pgm", {}}, {"mtx", {}},
    {"img", {}}, {"pic", {}}, {"sbi", {}},
    {"fts", {}}, {"png", {}}, {"usr", {"--ext", ".usr", "--width", "512", "--height", "480"}},
};

class Hostile : public CliFixture {
protected:
    void SetUp() override { OpenScratch("ordwell-hostile"); }
    void TearDown() override { CloseScratch(); }

    // A w x h PCX of noise (so no writer squeezes it under a size limit).
    void Picture(const std::string& name, int16_t w, int16_t h)
    {
        HIMAGE im = TestImage(w, h);
        ASSERT_NE(im, 0);
        uint32_t seed = 7;
        for (int16_t y = 0; y < h; ++y)
            for (int16_t x = 0; x < w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                SetImagePixel(im, x, y, (int16_t)(seed >> 24));
            }
        ASSERT_EQ(PCXSave(im, File(name).c_str()), 0);
        DestroyImage(im);
    }
    void Fifo(const std::string& name) { ASSERT_EQ(mkfifo(File(name).c_str(), 0644), 0); }
    void Link(const std::string& target, const std::string& name) { fs::create_symlink(target, dir / name); }
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind('.', 0) == 0) found.push_back(e.path().filename().string());
        return found;
    }
    Outcome Script(const std::string& text, const std::vector<std::string>& files = {},
                   const std::string& prefix = "timeout 60")
    {
        std::ofstream(File("session.script")) << text;
        std::vector<std::string> args{"--headless", "--script", "session.script"};
        args.insert(args.end(), files.begin(), files.end());
        return Ordwell(args, prefix);
    }
};

}  // namespace

TEST_F(Hostile, SpecialFilesAreRefusedAtOnceWithAMessageEverywhere)
{
    std::string session = "key Enter\n";
    int boxes = 0;
    for (const Reader& r : kReaders) {
        for (const char* kind : {"fifo", "zero"}) {
            const std::string name = std::string(kind) + "." + r.ext;
            if (std::string(kind) == "fifo")
                Fifo(name);
            else
                Link("/dev/zero", name);
            std::vector<std::string> args{"info", name};
            args.insert(args.end(), r.options.begin(), r.options.end());
            Outcome o = Ordwell(args, "timeout 20");
            EXPECT_EQ(o.status, 1) << name;
            EXPECT_NE(o.err.find("Unable to open"), std::string::npos) << name << ": " << o.err;
            if (r.options.empty()) {
                session += "open " + name + "\n";
                ++boxes;
            }
        }
    }
    // The desktop's Open says why for each, and is still there for the next.
    Outcome d = Script(session + "quit\n");
    EXPECT_EQ(d.status, 0) << d.err;
    size_t said = 0;
    for (size_t at = 0; (at = d.out.find("box: ", at)) != std::string::npos; ++at)
        if (d.out.compare(at, 30, "box: OXL: Cannot open initiali") != 0) ++said;
    EXPECT_EQ(said, (size_t)boxes) << d.out;
}

TEST_F(Hostile, SettingsLutsAndScriptsThatAreNoRegularFiles)
{
    Picture("a.pcx", 16, 8);
    for (const char* kind : {"fifo", "zero"}) {
        fs::remove(dir / "oxl.ini");
        if (std::string(kind) == "fifo")
            Fifo("oxl.ini");
        else
            Link("/dev/zero", "oxl.ini");
        EXPECT_EQ(Ordwell({"info", "a.pcx"}, "timeout 20").status, 0) << kind;
        Outcome d = Script("key Enter\nopen a.pcx\nquit\n");
        EXPECT_EQ(d.status, 0) << kind << d.err;
    }
    fs::remove(dir / "oxl.ini");
    Fifo("pipe.lut");
    Link("/dev/zero", "zero.lut");
    for (const char* lut : {"pipe.lut", "zero.lut"}) {
        Outcome o = Ordwell({"map", "a.pcx", "b.pcx", "--lut", lut}, "timeout 20");
        EXPECT_EQ(o.status, 1) << lut;
        EXPECT_NE(o.err.find("cannot open LUT file"), std::string::npos) << o.err;
    }
    // Scripts: only a regular file or "-", and no line past 64 KiB.
    Fifo("pipe.script");
    fs::create_directory(dir / "adir.script");
    std::ofstream(File("long.script")) << "key Enter\n# " << std::string(70000, 'x') << "\nquit\n";
    std::ofstream(File("fine.script")) << "key Enter\n# " << std::string(60000, 'x') << "\nquit\n";
    struct Case {
        std::string script, prefix;
        int status;
        std::string err;
    } cases[] = {
        {"pipe.script", "", 2, "not a regular file"},
        {"adir.script", "", 2, "not a regular file"},
        {"/dev/zero", "", 2, "not a regular file"},
        {"-", "</dev/zero", 2, "script line 1: longer than 65536 bytes"},
        {"long.script", "", 2, "script line 2: longer than 65536 bytes"},
        {"fine.script", "", 0, ""},
    };
    for (const Case& c : cases) {
        Outcome o = Ordwell({"--headless", "--script", c.script}, "timeout 20");
        // The redirection goes after the command, where the shell reads it.
        if (!c.prefix.empty()) {
            std::string cmd = "cd " + Quote(dir.string()) + " && timeout 20 " +
                              Quote((fs::path(ORDWELL_BINARY_DIR) / "ordwell").string()) + " --headless --script - " +
                              c.prefix + " >out.txt 2>err.txt";
            int raw = std::system(("sh -c " + Quote(cmd)).c_str());
            o = Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir / "out.txt"), Slurp(dir / "err.txt")};
        }
        EXPECT_EQ(o.status, c.status) << c.script;
        EXPECT_NE(o.err.find(c.err), std::string::npos) << c.script << ": " << o.err;
    }
}

TEST_F(Hostile, AFileSizeLimitFailsTheSaveAndLeavesNoTemporary)
{
    Picture("big.pcx", 1024, 1024);
    std::ofstream(File("old.pcx")) << "old";
    std::ofstream(File("old.png")) << "old";
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"convert", "big.pcx", "old.pcx"},
                                               {"rotate-left", "big.pcx", "old.pcx"},
                                               {"render", "big.pcx", "old.png"}}) {
        Outcome o = Ordwell(args, "ulimit -f 16;");
        EXPECT_EQ(o.status, 1) << args[0];
        EXPECT_EQ(o.err, "ordwell: ERROR: Unable to write output file!\n") << args[0];
    }
    EXPECT_EQ(Slurp(dir / "old.pcx"), "old");
    EXPECT_EQ(Slurp(dir / "old.png"), "old");
    // The desktop says so and goes on: the second save is refused the same way.
    Outcome d = Script(
        "key Enter\ncommand 104\nsetitem 1152 old.pcx\nanswer yes\nitem 1\ncommand 104\n"
        "setitem 1152 new.pgm\nanswer yes\nitem 1\nquit\n",
        {"big.pcx"}, "ulimit -f 16; timeout 60");
    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_NE(d.out.find("box: ERROR: Unable to write output file!"), std::string::npos) << d.out;
    EXPECT_EQ(Slurp(dir / "old.pcx"), "old");
    EXPECT_FALSE(fs::exists(dir / "new.pgm"));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(Hostile, AMemoryLimitEndsInAMessageNeverAnAbort)
{
    if (kSanitized) GTEST_SKIP() << "address limits do not apply under the sanitizer's shadow memory";
    Picture("a.pcx", 1024, 1024);
    Picture("b.pcx", 1024, 1024);
    Picture("c.pcx", 1024, 1024);
    // Three images shown, the convolution tool's Process, the histogram, a
    // duplicate and the render tool.
    const std::string session =
        "key Enter\ncommand 630\nclick 969 207\nclick 400 600\ncommand 610\n"
        "click 400 600\ncommand 250\nclick 400 600\ncommand 640\nquit\n";
    // From too little to start at all up to enough for everything: every
    // step ends with 0, or 1 and a message; none dies by a signal.
    // (Between about 10 and 16 MB fontconfig's own start runs out, and it
    // cannot always survive that: those limits test fontconfig, not us.)
    for (int mb : {8, 9, 18, 20, 24, 32, 64}) {
        const std::string limit = "prlimit --as=" + std::to_string((long)mb << 20) + " timeout 60";
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"convert", "a.pcx", "o.png"}, {"rotate-right", "a.pcx", "o.pcx"}, {"render", "a.pcx", "o.png"}}) {
            Outcome o = Ordwell(args, limit);
            // Below what the program's own segments take, the system's loader
            // refuses to start it (status 127, its own message): no code of ours ran.
            if (o.status == 127 && o.err.find("error while loading shared libraries") != std::string::npos) continue;
            EXPECT_TRUE(o.status == 0 || o.status == 1) << args[0] << " at " << mb << " MB: " << o.status << o.err;
            if (o.status == 1) {
                EXPECT_FALSE(o.err.empty()) << args[0] << " at " << mb << " MB";
            }
        }
        Outcome d = Script(session, {"a.pcx", "b.pcx", "c.pcx"}, limit);
        // Once it is up, the desktop stays up, whatever its actions ran out of.
        // Below that, the desktop module and its libraries (fonts, TIFF, FITS)
        // may not fit: the start says so and ends with 1.
        if (mb >= 64) {
            EXPECT_EQ(d.status, 0) << "desktop at " << mb << " MB: " << d.err;
        } else if (!(d.status == 127 && d.err.find("error while loading shared libraries") != std::string::npos)) {
            EXPECT_TRUE(d.status == 0 || (d.status == 1 && !d.err.empty())) << "desktop at " << mb << " MB: " << d.err;
        }
    }
}

TEST_F(Hostile, SaveTargetsLinksLongPathsAndReadOnlyFiles)
{
    Picture("a.pcx", 16, 8);
    // A dangling link: the file it names is written, the link stays.
    Link("named.pcx", "dangling.pcx");
    EXPECT_EQ(Ordwell({"convert", "a.pcx", "dangling.pcx"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.pcx"));
    EXPECT_EQ(Slurp(dir / "named.pcx"), Slurp(dir / "a.pcx"));
    // A loop is refused with a message.
    Link("loop2.pcx", "loop1.pcx");
    Link("loop1.pcx", "loop2.pcx");
    Outcome o = Ordwell({"convert", "a.pcx", "loop1.pcx"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "ordwell: ERROR: Too many symbolic links in output path!\n");
    // A read-only target is kept as it was, even for root.
    std::ofstream(File("kept.pcx")) << "kept";
    fs::permissions(dir / "kept.pcx", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    o = Ordwell({"convert", "a.pcx", "kept.pcx"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "ordwell: ERROR: Output file is read-only!\n");
    EXPECT_EQ(Slurp(dir / "kept.pcx"), "kept");
    // A target path of 4,095 characters, the longest there is, still saves.
    fs::path deep = fs::absolute(dir);
    while (deep.string().size() < 4095 - 300) deep /= std::string(200, 'd');
    fs::create_directories(deep);
    const std::string name = std::string(4095 - deep.string().size() - 1 - 4, 'n') + ".pcx";
    const std::string target = (deep / name).string();
    ASSERT_EQ(target.size(), 4095u);
    o = Ordwell({"convert", "a.pcx", target});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Slurp(target), Slurp(dir / "a.pcx"));
    // So does a name of 255 characters, the longest a directory entry holds.
    const std::string longest = std::string(251, 'm') + ".pcx";
    o = Ordwell({"convert", "a.pcx", longest});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Slurp(dir / longest), Slurp(dir / "a.pcx"));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(Hostile, ASaveRemovesTemporariesOfKilledSavesOfItsTargetOnly)
{
    Picture("a.pcx", 16, 8);
    auto temporary = [&](const std::string& name, const char* bytes) { std::ofstream(File(name)) << bytes; };
    // Left by killed saves of out.pcx (unlocked, with bytes): removed by its next save.
    temporary(".out.pcx.ordwell-save-1.tmp", "partial");
    temporary(".out.pcx.ordwell-save-3.tmp", "partial");
    // Kept: the temporary of a save still running (it holds the lock), an
    // empty new one (a save that has not locked it yet), another target's,
    // and a name that only looks alike.
    temporary(".out.pcx.ordwell-save-2.tmp", "running");
    temporary(".out.pcx.ordwell-save-4.tmp", "");
    temporary(".other.pcx.ordwell-save-1.tmp", "partial");
    temporary(".out.pcx.ordwell-save-1.tmp.kept", "partial");
    int held = open(File(".out.pcx.ordwell-save-2.tmp").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    Outcome o = Ordwell({"convert", "a.pcx", "out.pcx"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Slurp(dir / "out.pcx"), Slurp(dir / "a.pcx"));
    // A second save while the lock is still held: the same.
    o = Ordwell({"convert", "a.pcx", "out.pcx"});
    EXPECT_EQ(o.status, 0) << o.err;
    close(held);
    std::vector<std::string> left = Leftovers();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".other.pcx.ordwell-save-1.tmp", ".out.pcx.ordwell-save-1.tmp.kept",
                                              ".out.pcx.ordwell-save-2.tmp", ".out.pcx.ordwell-save-4.tmp"}));
    EXPECT_EQ(Slurp(dir / ".out.pcx.ordwell-save-2.tmp"), "running");
}

// Links planted in a shared folder (sticky and world-writable, as /tmp) by
// another user: root's save follows only its own links and those of the
// folder's owner, as the kernel's protected_symlinks rule does.
TEST_F(Hostile, SavesFollowNoLinkOfAnotherUserInAStickyFolder)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant links as the user nobody with setpriv";
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs /usr/bin/setpriv (util-linux)";
    const struct passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody";
    Picture("a.pcx", 16, 8);
    char shared_template[] = "/tmp/ordwell-shared-XXXXXX";
    ASSERT_NE(mkdtemp(shared_template), nullptr);
    const fs::path shared = shared_template;
    const fs::path victim = dir / "victim.pcx";
    struct Case {
        const char* what;
        mode_t folder;
        bool folderIsNobodys, linkIsNobodys, dangling;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link to a file", 01777, false, true, false, false},
        {"another user's dangling link", 01777, false, true, true, false},
        {"the user's own link", 01777, false, false, false, true},
        {"the folder owner's link", 01777, true, true, false, true},
        {"another user's link in a folder that is not sticky", 0777, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(victim);
        if (!c.dangling) std::ofstream(victim) << "victim";
        ASSERT_EQ(chown(shared.c_str(), c.folderIsNobodys ? nobody->pw_uid : 0, 0), 0);
        ASSERT_EQ(chmod(shared.c_str(), c.folder), 0);
        const fs::path link = shared / "out.pcx";
        fs::remove(link);
        std::string plant = "ln -s " + victim.string() + " " + link.string();
        if (c.linkIsNobodys) plant = "/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups " + plant;
        ASSERT_EQ(std::system(plant.c_str()), 0);
        Outcome o = Ordwell({"convert", "a.pcx", link.string()});
        if (c.followed) {
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(Slurp(victim), Slurp(dir / "a.pcx"));
        } else {
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.err, "ordwell: ERROR: Output path is a link owned by another user!\n");
            EXPECT_EQ(fs::exists(victim) ? Slurp(victim) : "(none)", c.dangling ? "(none)" : "victim");
        }
        EXPECT_TRUE(fs::is_symlink(link));
    }
    fs::remove_all(shared);
}

TEST_F(Hostile, AHugeSparseTailAfterAPictureCostsNeitherMemoryNorTime)
{
    Picture("big.pcx", 1024, 1024);
    ASSERT_EQ(Ordwell({"convert", "big.pcx", "big.pgm"}).status, 0);
    // libtiff and libpng are handed the file as they read it, never the whole of it.
    ASSERT_EQ(Ordwell({"convert", "big.pcx", "big.tif"}).status, 0);
    ASSERT_EQ(Ordwell({"convert", "big.pcx", "big.png"}).status, 0);
    // Formats without a writer of ours, as bytes: 1024 x 1024 pictures of zeros.
    std::string img = "IM";
    for (int v : {0, 1024, 1024, 0, 0}) img += std::string{(char)(v & 0xFF), (char)(v >> 8)};
    img.resize(64 + 1024 * 1024, '\0');
    std::ofstream(File("big.img"), std::ios::binary) << img;
    std::string sbi;
    for (int k = 1; k <= 10; ++k) sbi += "line " + std::to_string(k) + " = 99\n";
    sbi += "rows = 1024\ncolumns = 1024\n";
    sbi.resize(2048 + 2 * 1024 * 1024, ' ');
    std::ofstream(File("big.sbi"), std::ios::binary) << sbi;
    std::ofstream(File("big.usr"), std::ios::binary) << std::string(512 * 480, '\x40');
    Outcome o;
    const std::vector<std::string> raw{"--ext", ".usr", "--width", "512", "--height", "480"};
    for (const char* name : {"big.pcx", "big.pgm", "big.tif", "big.png", "big.img", "big.sbi", "big.usr"}) {
        fs::resize_file(dir / name, fs::file_size(dir / name) + (4ull << 30));
        std::vector<std::string> args{"info", name};
        if (fs::path(name).extension() == ".usr") args.insert(args.end(), raw.begin(), raw.end());
        o = Ordwell(args, "timeout 20");
        EXPECT_EQ(o.status, 0) << name << o.err;
        EXPECT_NE(o.out.find(fs::path(name).extension() == ".usr" ? "Width: 512" : "Width: 1024"), std::string::npos)
            << name << o.out;
    }
    // 16 GiB of zeros as PIC: blocks that end at once are read only as far as
    // a picture could reach, then it is the black 512 x 480 it always was.
    {
        std::ofstream(File("zeros.pic"));
    }
    fs::resize_file(dir / "zeros.pic", 16ull << 30);
    o = Ordwell({"info", "zeros.pic"}, "timeout 20");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Width: 512"), std::string::npos) << o.out;
    struct rusage after {};
    getrusage(RUSAGE_CHILDREN, &after);
    // KiB: nothing like the 4 GiB of a whole file, nor a 72 MiB prefix. The
    // sanitizer's shadow memory and quarantine bring its children near 64 MiB
    // before any reading, so its bound is higher by as much.
    EXPECT_LT(after.ru_maxrss, (kSanitized ? 128L : 64L) << 10);
}
