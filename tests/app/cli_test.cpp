// The command line as a user runs it: build/ordwell in a scratch directory,
// its exit status, standard output and standard error.
#include "kernel/area.h"
#include "tests/reported.h"
#include "tests/test_image.h"
#include "kernel/frameop.h"
#include "kernel/geo.h"
#include "kernel/kernels.h"
#include "kernel/mtx.h"
#include "kernel/pcx.h"
#include "kernel/pgm.h"
#include "kernel/report.h"
#include "tests/app/cli_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace clitest;

// Runs ordwell on images written to a scratch directory and compares what it writes with the same
// work done in process by the kernel routines. Sample writes an input file and returns it as read
// back, so that the program and the test start from the same pixels; Ordwell runs the command,
// Load reads the result and SamePixels compares the two. Other tests check only status and
// messages: 2 for bad arguments, 1 for work that failed, 0 for success even with warnings. Images
// obtained from Sample, Load or a kernel routine are destroyed by the test that compares them.
class Cli : public CliFixture {
protected:
    void SetUp() override { OpenScratch("ordwell-cli"); }
    void TearDown() override { CloseScratch(); }

    // A 37 x 9 image with runs, noise and a colour table, saved as PCX.
    HIMAGE Sample(const std::string& name, int16_t w = 37, int16_t h = 9)
    {
        // The fixed seed gives the same noise in each run, so a failure can be repeated.
        std::mt19937 rng(5);
        HIMAGE im = TestImage(w, h);
        // About three pixels in four follow the formula, as 40 at x 1, y 1; when the first draw is
        // a multiple of 4, a second draw supplies the value. The mask keeps both in a byte: at x
        // 36, y 8 the sum 628 becomes 116.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                SetImagePixel(im, (int16_t)x, (int16_t)y,
                              (int16_t)(rng() % 4 ? (x * 11 + y * 29) & 0xFF : rng() & 0xFF));
        IMAGE* r = ImageRecord(im);
        // Entry 200 is red 200, green 55, blue 66. Red and blue differ from entry 1 on, which lets
        // a later check notice swapped channels, and green falls while the others rise.
        for (int i = 0; i < 256; ++i) r->lut[i] = PALENTRY{(uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i / 3), 0};
        r->color = 1;
        if (!name.empty()) {
            EXPECT_EQ(PCXSave(im, File(name).c_str()), 0);
        }
        // What the file reads back as: the palette renumbered by brightness.
        HIMAGE back = LoadPCX(File(name).c_str());
        // The image with the first numbering is dropped; the caller gets the one read back, whose
        // values are comparable with what the program reads from the file.
        DestroyImage(im);
        return back;
    }

    // Only the end of the name counts, in lower case: b.pgm.pcx is read as PCX, while a name
    // ending in .PCX would fall through to the MTX reader. The caller destroys the result.
    HIMAGE Load(const std::string& name)
    {
        std::string p = File(name);
        if (p.ends_with(".pcx")) return LoadPCX(p.c_str());
        if (p.ends_with(".pgm")) return LoadPGM(p.c_str());
        return LoadMTX(p.c_str());
    }
};

// Pixel and size equality of two images, with the first difference on failure.
::testing::AssertionResult SamePixels(HIMAGE a, HIMAGE b)
{
    IMAGE* ra = ImageRecord(a);
    IMAGE* rb = ImageRecord(b);
    // A load that gave no image ends here as a test failure, before the sizes are read through a
    // null record.
    if (!ra || !rb) return ::testing::AssertionFailure() << "missing image";
    // Equal sizes are settled first, because the loops below use the first image's size for both.
    if (ra->width != rb->width || ra->height != rb->height)
        return ::testing::AssertionFailure()
               << ra->width << "x" << ra->height << " vs " << rb->width << "x" << rb->height;
    // Pixel values alone are compared; colour tables, names and rects may differ.
    for (int16_t y = 0; y < ra->height; ++y)
        for (int16_t x = 0; x < ra->width; ++x) {
            uint8_t p = 0, q = 0;
            GetImagePixel(a, x, y, &p);
            GetImagePixel(b, x, y, &q);
            if (p != q)
                return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << (int)p << " vs " << (int)q;
        }
    return ::testing::AssertionSuccess();
}

}  // namespace

// ---- Arguments

TEST_F(Cli, BadArgumentsGiveUsageAndStatus2)
{
    // The input exists, so each refusal below comes from the arguments.
    Sample("in.pcx");
    struct Case {
        std::vector<std::string> args;
        // A fragment looked for anywhere in standard error; an ending line break in it pins the
        // end of the usage line.
        std::string errHas;
    } cases[] = {
        {{"--bogus"}, "usage: ordwell"},
        {{"frobnicate", "a"}, "usage: ordwell"},
        {{"info"}, "usage: ordwell info IN [--cards]\n"},
        {{"convert", "in.pcx"}, "usage: ordwell convert IN OUT\n"},
        {{"convert", "in.pcx", "out.pcx", "extra"}, "usage: ordwell convert IN OUT\n"},
        {{"convert", "in.pcx", "out.bmp"}, "ordwell: out.bmp: no format writes this extension"},
        {{"mirror", "in.pcx", "out.pcx", "--bogus"}, "ordwell: mirror: unknown option --bogus"},
        {{"scale", "in.pcx", "o.pcx", "ten", "5"}, "ordwell: scale: WIDTH must be 0 to 65535"},
        {{"scale", "in.pcx", "o.pcx", "10", "-5"}, "HEIGHT must be 0 to 65535"},
        {{"scale", "in.pcx", "o.pcx", "10", "5", "--keep-aspect=1"}, "--keep-aspect takes no value"},
        {{"reduce", "in.pcx", "o.pcx", "5"},
         "ordwell: reduce: LEVEL must be 0 to 4\nusage: ordwell reduce IN OUT LEVEL\n"},
        {{"reduce", "in.pcx", "o.pcx", "-1"}, "LEVEL must be 0 to 4"},
        {{"filter", "in.pcx", "o.pcx", "blur"}, "ordwell: filter: OPERATOR must be"},
        {{"filter", "in.pcx", "o.pcx", "kernel=1,2,3"}, "OPERATOR must be"},
        {{"filter", "in.pcx", "o.pcx", "kernel=1,1,1,1,1,1,1,1,1/x"}, "OPERATOR must be"},
        {{"filter", "in.pcx", "o.pcx", "median", "--rect", "1,2,3"}, "--rect must be L,T,R,B"},
        {{"filter", "in.pcx", "o.pcx", "median", "--rect"}, "--rect needs a value"},
        {{"combine", "plus", "in.pcx", "in.pcx", "o.pcx"}, "OP must be add, sub, min, max, and, or or xor"},
        {{"info", "in.pcx", "--bits", "12"}, "bad value for --bits: 12"},
        {{"info", "in.pcx", "--ext", "usr"}, "bad value for --ext: usr"},
    };
    for (const Case& c : cases) {
        std::string what;
        // Rebuilds the command line for failure messages, such as "reduce in.pcx o.pcx 5".
        for (const auto& a : c.args) what += a + " ";
        Outcome r = Ordwell(c.args);
        EXPECT_EQ(r.status, 2) << what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << what << "\n" << r.err;
        EXPECT_EQ(r.out, "") << what;
    }
    // Must come before a successful run: several refused commands named o.pcx as their output, and
    // none may have created it.
    EXPECT_FALSE(fs::exists(dir / "o.pcx"));
    // Asked for, the usage goes to standard output with status 0; after a mistake it goes to
    // standard error with status 2.
    Outcome help = Ordwell({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("ordwell combine OP SRC DST OUT"), std::string::npos);
}

// ---- info and convert

TEST_F(Cli, InfoPrintsTheSevenRows)
{
    // The space checks that the name survives as one argument, and the capitals that the extension
    // is recognised in upper case too.
    HIMAGE im = Sample("Pic One.PCX");
    Outcome r = Ordwell({"info", "Pic One.PCX"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "File: Pic One.PCX\nText: No Comments\nWidth: 37\nHeight: 9\nColor: Yes\nBits: 8\nRect: 0,0,37,9\n");
    EXPECT_EQ(r.err, "");
    DestroyImage(im);

    // An MTX file here is bare pixels, 512 * 480 = 245760 bytes with no header, so the size that
    // info prints cannot come from the file's contents.
    std::vector<unsigned char> frame(512 * 480, 7);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program reads it.
    std::ofstream(File("f.mtx"), std::ios::binary).write((const char*)frame.data(), (long)frame.size());
    r = Ordwell({"info", "f.mtx"});
    EXPECT_EQ(r.out,
              "File: f.mtx\nText: No Comments\nWidth: 512\nHeight: 480\nColor: No\nBits: 8\nRect: 0,0,512,480\n");
}

TEST_F(Cli, ConvertBetweenEveryFormat)
{
    HIMAGE im = Sample("in.pcx", 512, 480);  // MTX holds 512 x 480 frames
    const char* outs[] = {"o.pcx", "o.mtx", "o.pgm", "o.ppm"};
    for (const char* out : outs) {
        Outcome r = Ordwell({"convert", "in.pcx", out});
        // Stops at once, as the checks below read all four outputs.
        ASSERT_EQ(r.status, 0) << out << r.err;
    }
    // PGM and MTX keep the values; PCX keeps the colours (and, with a
    // brightness-ordered table, the values); PPM shows lut[p].
    for (const char* back : {"o.pcx", "o.mtx", "o.pgm"}) {
        HIMAGE b = Load(back);
        EXPECT_TRUE(SamePixels(im, b)) << back;
        DestroyImage(b);
    }
    // Load has no PPM reader, so this output is checked by its bytes.
    std::string ppm = Slurp(dir / "o.ppm");
    std::string head = "P6\n512 480\n255\n";
    // The header is 15 bytes and each pixel takes 3, which makes 737295. ASSERT also guards the
    // indexing below.
    ASSERT_EQ(ppm.size(), head.size() + 3 * 512 * 480);
    uint8_t p;
    GetImagePixel(im, 100, 200, &p);
    // Rows are stored one after another from the top: pixel 100,200 is number 200 * 512 + 100 =
    // 102500, so its red byte is at 15 + 307500 = 307515 and its blue byte two further on.
    size_t at = head.size() + 3 * (200 * 512 + 100);
    EXPECT_EQ((uint8_t)ppm[at], ImageRecord(im)->lut[p].red);
    EXPECT_EQ((uint8_t)ppm[at + 2], ImageRecord(im)->lut[p].blue);
    // ... and back in from each readable format.
    for (const char* in : {"o.mtx", "o.pgm"}) {
        // again.pcx is overwritten in the second turn, so it is compared within the same turn.
        Outcome r = Ordwell({"convert", in, "again.pcx"});
        ASSERT_EQ(r.status, 0) << in << r.err;
        HIMAGE b = Load("again.pcx");
        EXPECT_TRUE(SamePixels(im, b)) << in;
        DestroyImage(b);
    }
    DestroyImage(im);
}

TEST_F(Cli, FailuresSayWhyAndExit1)
{
    Sample("in.pcx");
    // A directory is a case of its own: on Linux, opening one for reading can succeed and only the
    // read fails. It must still be reported as a file that cannot be opened.
    fs::create_directory(dir / "adir.pcx");
    fs::create_directory(dir / "adir.fts");
    std::ofstream(File("junk.pcx")) << "not a picture";
    // The whole error text is compared, so a message given twice fails. in.bmp does not exist, yet
    // the answer concerns its type: the extension is judged first. A width of 0 passes the
    // argument check, which allows 0 to 65535, and is refused by the kernel, hence status 1 and
    // not 2.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"info", "missing.pcx"}, "ordwell: ERROR: Unable to open input file!\n"},
        {{"info", "adir.pcx"}, "ordwell: ERROR: Unable to open input file!\n"},
        {{"info", "junk.pcx"}, "ordwell: ERROR: Not a valid PCX file!\n"},
        {{"info", "missing.mtx"}, "ordwell: Error: Unable to open image file!\n"},
        // Readers silent about a file they cannot open get the message once.
        {{"info", "missing.fts"}, "ordwell: ERROR: Unable to open input file!\n"},
        {{"info", "missing.img"}, "ordwell: ERROR: Unable to open input file!\n"},
        {{"info", "missing.pic"}, "ordwell: ERROR: Unable to open input file!\n"},
        {{"info", "missing.sbi"}, "ordwell: ERROR: Unable to open input file!\n"},
        {{"info", "adir.fts"}, "ordwell: ERROR: Unable to open input file!\n"},
        {{"info", "missing.raw", "--ext", ".raw", "--width", "4", "--height", "4"},
         "ordwell: ERROR: Unable to open input file!\n"},
        {{"combine", "add", "in.pcx", "missing.img", "o.pcx"}, "ordwell: ERROR: Unable to open input file!\n"},
        {{"info", "in.bmp"}, "ordwell: Error: Unsupported file type.\n"},
        {{"convert", "in.pcx", "nodir/out.pcx"}, "ordwell: ERROR: Unable to open output file!\n"},
        {{"convert", "in.pcx", "adir.pcx"}, "ordwell: ERROR: Unable to open output file!\n"},
        {{"scale", "in.pcx", "o.pcx", "0", "10"}, "ordwell: KERNEL ERROR (FBIO): Invalid image size 0 x 10\n"},
        {{"combine", "add", "in.pcx", "missing.pcx", "o.pcx"}, "ordwell: ERROR: Unable to open input file!\n"},
    };
    for (const Case& c : cases) {
        Outcome r = Ordwell(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.err, c.err) << c.args[0] << " " << c.args[1];
    }
    // A write that fails part-way (here a file-size limit) keeps the old file.
    std::ofstream(File("old.pgm")) << "old";
    Sample("big.pcx", 1000, 1000);
    // The second argument is shell text placed before the command. Ignoring XFSZ turns the signal
    // that would kill the program into a failed write, and the limit of 8 blocks is far below the
    // million pixel bytes of this image.
    Outcome r = Ordwell({"convert", "big.pcx", "old.pgm"}, "trap '' XFSZ; ulimit -f 8;");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ordwell: ERROR: Unable to write output file!\n");
    EXPECT_EQ(Slurp(dir / "old.pgm"), "old");
}

TEST_F(Cli, WarningsGoToStandardErrorAndTheRunSucceeds)
{
    HIMAGE im = Sample("in.pcx");
    // With the desktop's side limit, the desktop's cut and its warnings.
    Outcome r = Ordwell({"scale", "in.pcx", "big.pgm", "2000", "40000", "--max-side", "1024"});
    EXPECT_EQ(r.status, 0);
    // Both warnings are expected, width first, and nothing after them.
    EXPECT_EQ(r.err,
              "ordwell: KERNEL ERROR (FBIO): Width exceeds 1024 pixels, image will be truncated\n"
              "ordwell: KERNEL ERROR (FBIO): Height exceeds 1024 pixels, image will be truncated\n");
    HIMAGE b = Load("big.pgm");
    // 2000 and 40000 are each cut to 1024 by themselves, so the proportions asked for are not
    // kept.
    EXPECT_EQ(ImageRecord(b)->width, 1024);
    EXPECT_EQ(ImageRecord(b)->height, 1024);
    DestroyImage(b);
    // Without it the command line keeps whole frames: no cut, no warning.
    Outcome whole = Ordwell({"scale", "in.pcx", "whole.pgm", "2000", "1500"});
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.err, "");
    Status st;
    // The side limit is passed here explicitly, as the 2000 x 1500 image is wider and higher than
    // the 1024 used above.
    HIMAGE w = LoadPGM(File("whole.pgm").c_str(), st, IMAGE_SIDE_MAX);
    ASSERT_NE(w, 0);
    EXPECT_EQ(ImageRecord(w)->width, 2000);
    EXPECT_EQ(ImageRecord(w)->height, 1500);
    DestroyImage(w);
    DestroyImage(im);
}

// ---- The operations give what the kernel routines give

TEST_F(Cli, TransformsMatchTheKernelAndInvert)
{
    HIMAGE im = Sample("in.pcx");
    // Lambdas without captures convert to plain function pointers, which gives the two rotations,
    // with their added direction argument, the same type as mirror and flip. Mirror and flip undo
    // themselves; each rotation is undone by the other.
    struct Case {
        const char* command;
        HIMAGE (*make)(HIMAGE, Status&);
        const char* inverse;
    } cases[] = {
        {"mirror", [](HIMAGE s, Status& st) { return MirrorImage(s, st); }, "mirror"},
        {"flip", [](HIMAGE s, Status& st) { return FlipImage(s, st); }, "flip"},
        {"rotate-left", [](HIMAGE s, Status& st) { return RotateImage(s, ROTATE_LEFT, st); }, "rotate-right"},
        {"rotate-right", [](HIMAGE s, Status& st) { return RotateImage(s, ROTATE_RIGHT, st); }, "rotate-left"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Ordwell({c.command, "in.pcx", "t.pgm"}).status, 0) << c.command;
        HIMAGE got = Load("t.pgm");
        Status st;
        // Works on the image as read back from in.pcx, the same pixels the program started from.
        HIMAGE want = c.make(im, st);
        EXPECT_TRUE(SamePixels(got, want)) << c.command;
        // The inverse runs on the command's own output, so the size must return too: a rotation
        // makes 37 x 9 into 9 x 37, and the second one makes it 37 x 9 again.
        ASSERT_EQ(Ordwell({c.inverse, "t.pgm", "back.pgm"}).status, 0) << c.command;
        HIMAGE back = Load("back.pgm");
        EXPECT_TRUE(SamePixels(back, im)) << c.command;
        for (HIMAGE h : {got, want, back}) DestroyImage(h);
    }
    DestroyImage(im);
}

TEST_F(Cli, ScaleKeepsAspectAsTheDialogDoes)
{
    Status st;
    HIMAGE im = Sample("in.pcx", 4, 3);
    // w and h are the size expected in the result, not the one typed. In the second case 3 * 2 / 4
    // truncates to 1, which equals the typed height, so that case chiefly shows that the option
    // may stand before the numbers.
    struct Case {
        std::vector<std::string> args;
        int w, h;
    } cases[] = {
        {{"10", "99", "--keep-aspect"}, 10, 7},  // 3 * 10 / 4 truncated, the typed height ignored
        {{"--keep-aspect", "2", "1"}, 2, 1},
        {{"9", "5"}, 9, 5},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"scale", "in.pcx", "s.pgm"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = Ordwell(args);
        ASSERT_EQ(r.status, 0) << r.err;
        HIMAGE got = Load("s.pgm");
        // Scaled to the expected size, so SamePixels checks the size and the pixels together.
        HIMAGE want = ScaleImage(im, (int16_t)c.w, (int16_t)c.h, st);
        EXPECT_TRUE(SamePixels(got, want)) << c.w << "x" << c.h;
        DestroyImage(got);
        DestroyImage(want);
    }
    ASSERT_EQ(Ordwell({"reduce", "in.pcx", "r.pgm", "1"}).status, 0);
    HIMAGE r = Load("r.pgm");
    HIMAGE want = ReduceImage(im, 1, st);
    EXPECT_TRUE(SamePixels(r, want));
    DestroyImage(r);
    DestroyImage(want);
    DestroyImage(im);
}

// What the convolution tool's Process gives: the rect clipped to the
// one-pixel border, every other pixel the source's.
HIMAGE Process(HIMAGE src, IRECT rect, int type, const CONVKERNEL* k)
{
    // The target starts as a copy of the source, so pixels that no row call writes keep their
    // source values.
    HIMAGE t = TestDuplicate(src);
    CopyImageData(src, t);
    IMAGE* s = ImageRecord(src);
    // The right and bottom edges are exclusive. For the whole 37 x 9 image this gives l 1, top 1,
    // r 36, b 8: rows 1 to 7 with 35 pixels each, which leaves every filtered pixel a full 3 x 3
    // neighbourhood.
    int l = std::max<int>(rect.left, 1), top = std::max<int>(rect.top, 1);
    int r = std::min<int>(rect.right, s->width - 1), b = std::min<int>(rect.bottom, s->height - 1);
    // A rect of 0,0,1,1 clips to top 1 and b 1, so no row runs; the r > l test does the same for a
    // rect without columns.
    for (int y = top; y < b && r > l; ++y) {
        // k is used by type 1 alone, so the other types may pass null. Rows are read from src and
        // written to t, so a filtered row does not feed the next.
        if (type == 1) ConvolveImageRow(src, t, (int16_t)l, (int16_t)y, (int16_t)(r - l), k);
        if (type == 2) PrewittImageRow(src, t, (int16_t)l, (int16_t)y, (int16_t)(r - l));
        if (type == 3) SobelImageRow(src, t, (int16_t)l, (int16_t)y, (int16_t)(r - l));
        if (type == 4) MedianImageRow(src, t, (int16_t)l, (int16_t)y, (int16_t)(r - l));
    }
    return t;
}

TEST_F(Cli, FilterIsTheToolsProcess)
{
    HIMAGE im = Sample("in.pcx");
    IMAGE* s = ImageRecord(im);
    s->rect = IRECT{0, 0, 37, 9};  // the command line's images start with the whole image
    // A local copy, so changing the coefficients leaves the shared kernel table as it was.
    CONVKERNEL user = kernelTable[KERNEL_USER];
    const int16_t c[9] = {1, -2, 3, 0, 7, 0, -1, 2, -1};
    std::memcpy(user.coef, c, sizeof c);
    user.divisor = 1;  // the typed 0
    CONVKERNEL negative = user;
    negative.divisor = -3;
    // The kernel pointers refer to the table or to the two locals above. Names are matched without
    // regard to case or surplus spaces, and the indexes 3, 9 and 21 tie each name to its place in
    // kernelTable, so reordering that table breaks these cases.
    struct Case {
        std::vector<std::string> extra;
        int type;
        const CONVKERNEL* kernel;
        IRECT rect;
    } cases[] = {
        {{"  HIGH   pass 3 "}, 1, &kernelTable[3], s->rect},
        {{"gaussian"}, 1, &kernelTable[9], s->rect},
        {{"Emboss North"}, 1, &kernelTable[21], s->rect},
        {{"prewitt"}, 2, nullptr, s->rect},
        {{"Sobel"}, 3, nullptr, s->rect},
        {{"median"}, 4, nullptr, s->rect},
        {{"kernel=1,-2,3,0,7,0,-1,2,-1/0"}, 1, &user, s->rect},
        {{"kernel=1,-2,3,0,7,0,-1,2,-1/-3"}, 1, &negative, s->rect},
        {{"median", "--rect", "5,2,20,7"}, 4, nullptr, IRECT{5, 2, 20, 7}},
        {{"--rect=0,0,37,9", "sobel"}, 3, nullptr, IRECT{0, 0, 37, 9}},
        {{"median", "--rect", "0,0,1,1"}, 4, nullptr, IRECT{0, 0, 1, 1}},  // all on the border: a copy
    };
    for (const Case& k : cases) {
        std::vector<std::string> args = {"filter", "in.pcx", "f.pgm"};
        args.insert(args.end(), k.extra.begin(), k.extra.end());
        Outcome r = Ordwell(args);
        ASSERT_EQ(r.status, 0) << k.extra[0] << r.err;
        HIMAGE got = Load("f.pgm");
        HIMAGE want = Process(im, k.rect, k.type, k.kernel);
        EXPECT_TRUE(SamePixels(got, want)) << k.extra[0];
        DestroyImage(got);
        DestroyImage(want);
    }
    // One rect starts at negative positions, one ends a column past the width of 37, and one is
    // empty because left equals right. Unlike the tool, the command refuses them instead of
    // clipping.
    for (const char* bad : {"--rect=-10,-10,100,100", "--rect=0,0,38,9", "--rect=4,4,4,8"}) {
        const Outcome r = Ordwell({"filter", "in.pcx", "f.pgm", "sobel", bad});
        EXPECT_EQ(r.status, 2) << bad;
        // Searching backwards from position 0 can match only at the start, so this tests how the
        // message begins.
        EXPECT_EQ(r.err.rfind("ordwell: filter: --rect must be inside the 37 x 9 image", 0), 0u) << r.err;
    }
    DestroyImage(im);
}

TEST_F(Cli, CombineIsFrameToFrame)
{
    Status st;
    // The sizes differ in both directions: the result must be the common part, 20 wide from b and
    // 9 high from a.
    HIMAGE a = Sample("a.pcx", 37, 9);
    HIMAGE b = Sample("b.pgm.pcx", 20, 12);
    // XOR in capitals shows that the word's case does not matter.
    for (const char* op : {"add", "sub", "min", "max", "and", "or", "XOR"}) {
        Outcome r = Ordwell({"combine", op, "a.pcx", "b.pgm.pcx", "c.pgm"});
        ASSERT_EQ(r.status, 0) << op << r.err;
        HIMAGE got = Load("c.pgm");
        HIMAGE want = FrameOpImage(a, b, FrameOpFromWord(op), st);
        EXPECT_EQ(ImageRecord(got)->width, 20);
        EXPECT_EQ(ImageRecord(got)->height, 9);
        EXPECT_TRUE(SamePixels(got, want)) << op;
        DestroyImage(got);
        DestroyImage(want);
    }
    DestroyImage(a);
    DestroyImage(b);
}
