// The command line's histogram, map and profile commands, the user-type
// options and the settings file, and info/convert across the formats: build/ordwell
// run in a scratch directory.
#include "kernel/graytables.h"
#include "tests/reported.h"
#include "tests/test_image.h"
#include "kernel/pgm.h"
#include "kernel/png.h"
#include "kernel/report.h"
#include "tests/app/cli_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace clitest;

// Reads one pixel of an image held in memory. The result of GetImagePixel is not looked at, so v
// starts at 0xEE and that value comes back if the call leaves it unwritten.
uint8_t Px(HIMAGE h, int x, int y)
{
    uint8_t v = 0xEE;
    GetImagePixel(h, (int16_t)x, (int16_t)y, &v);
    return v;
}

// Each test gets its own GrayCli object and so its own scratch directory, which is also the
// working directory of the command. Bare names such as in.pgm in the argument lists are therefore
// the same files that File() names for the test itself.
class GrayCli : public CliFixture {
protected:
    void SetUp() override { OpenScratch("ordwell-gray"); }
    void TearDown() override { CloseScratch(); }
    void Write(const std::string& name, const std::string& bytes)
    {
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file closed before a following Ordwell call reads it. Writing a name
        // again replaces the old contents.
        std::ofstream(File(name), std::ios::binary) << bytes;
    }

    // A w x h gray PGM of a ramp with a little texture.
    HIMAGE Sample(const std::string& name, int16_t w = 40, int16_t h = 12)
    {
        // The caller owns the returned image and must destroy it. It holds the same pixels as the
        // saved file, which lets a test compute the expected result in memory while the command
        // works from the file.
        HIMAGE im = TestImage(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                SetImagePixel(im, (int16_t)x, (int16_t)y, (int16_t)((x * 5 + y * 3 + (x * y) % 7) & 0xFF));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and will not
        // compile in a function that returns an HIMAGE.
        EXPECT_EQ(SavePGM(im, File(name).c_str()), 0);
        return im;
    }
};

// Parses the histogram command's lines of gray value and count. The values must run 0, 1, 2 and so
// on without gaps, since each is checked against the number of counts already collected. Reading
// stops at the first pair that is not two numbers, so the caller has to check the size.
std::vector<long> Counts(const std::string& out)
{
    std::vector<long> c;
    std::istringstream in(out);
    for (long v, n; in >> v >> n;) {
        EXPECT_EQ(v, (long)c.size());
        c.push_back(n);
    }
    return c;
}

}  // namespace

TEST_F(GrayCli, HistogramOverTheRectTheGivenRectAndSmoothed)
{
    HIMAGE im = Sample("in.pgm");
    struct Case {
        std::vector<std::string> extra;
        IRECT rect;
        bool smooth;
    } cases[] = {
        {{}, {0, 0, 40, 12}, false},  // the whole image unless told
        {{"--rect", "3,2,20,9"}, {3, 2, 20, 9}, false},
        {{"--rect=0,0,39,11", "--smooth"}, {0, 0, 39, 11}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"histogram", "in.pgm"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Outcome r = Ordwell(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<long> got = Counts(r.out);
        ASSERT_EQ(got.size(), 256u);
        // The expected counts come from the kernel's own GetHistogram on the image in memory. It
        // works on the image's rect and on tables.smooth, so both must be set before the call.
        ImageRecord(im)->rect = c.rect;
        GrayTables tables;
        tables.smooth = c.smooth;
        GetHistogram(im, nullptr, tables);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(got[i], tables.histogram[i]) << i;
    }
    EXPECT_EQ(Ordwell({"histogram", "in.pgm", "--rect", "1,2,3"}).status, 2);
    EXPECT_EQ(Ordwell({"histogram", "missing.pgm"}).status, 1);
    // A rectangle that is not inside the image is a bad argument: outside,
    // empty, reversed or negative.
    for (const char* bad : {"-5,-5,900,900", "0,0,41,12", "40,0,41,12", "5,5,5,9", "9,2,3,8", "0,-1,4,4"}) {
        const Outcome b = Ordwell({"histogram", "in.pgm", "--rect", bad});
        EXPECT_EQ(b.status, 2) << bad;
        // Further lines may follow the message, so the comparison ends at the first newline.
        // Without a newline, find gives npos and substr takes the whole text.
        EXPECT_EQ(b.err.substr(0, b.err.find('\n')),
                  std::string("ordwell: histogram: --rect must be inside the 40 x 12 image, 0 <= left < right <= 40 "
                              "and 0 <= top < bottom <= 12, not ") +
                      bad);
        EXPECT_TRUE(b.out.empty()) << bad;
    }
    DestroyImage(im);
}

TEST_F(GrayCli, MapWritesTheDisplayTableOrThePixels)
{
    HIMAGE im = Sample("in.pgm");
    // Without --apply: pixels stay, lut[i] = file LUT[m(i)].
    std::string lut;
    // Line k holds red k, green 255 - k and blue 7, so red and green both tell which line of the
    // file a display entry was taken from.
    for (int k = 0; k < 256; ++k) lut += std::to_string(k) + " " + std::to_string(255 - k) + " 7\n";
    Write("c.lut", lut);
    Outcome r = Ordwell({"map", "in.pgm", "out.png", "--stretch", "10,200", "--invert", "--lut", "c.lut"});
    ASSERT_EQ(r.status, 0) << r.err;
    HIMAGE out = LoadPNG(File("out.png").c_str());
    ASSERT_NE(out, 0);
    uint8_t stretch[256], usage[256];
    StretchGray(stretch, 10, 200);
    // Usage 255 to 0 is the table that --invert stands for.
    SetUsage(usage, 255, 0);
    for (int i = 0; i < 256; ++i) {
        // The order matters: the stretch comes first, then the usage table, and the result picks
        // the line in the file's table. If m is 100, the entry must be red 100, green 155, blue 7.
        uint8_t m = usage[stretch[i]];
        ASSERT_EQ(ImageRecord(out)->lut[i].red, m) << i;
        ASSERT_EQ(ImageRecord(out)->lut[i].green, 255 - m) << i;
        ASSERT_EQ(ImageRecord(out)->lut[i].blue, 7);
    }
    // This has to run before ApplyPalette changes im further down, while im still holds the pixels
    // that were saved to in.pgm.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(Px(out, x, y), Px(im, x, y));
    DestroyImage(out);

    // With --apply: the pixels inside the rect (the whole image) become m(p), gamma included.
    r = Ordwell({"map", "in.pgm", "eq.pgm", "--equalize", "--gamma", "0.8", "--apply"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Kept open until the end of the sequence, where it is compared with im after the same mapping
    // has been done in memory.
    out = LoadPGM(File("eq.pgm").c_str());
    // Over the desktop's classic area, given: the last row and column stay.
    r = Ordwell({"map", "in.pgm", "classic.pgm", "--equalize", "--gamma", "0.8", "--apply", "--rect", "0,0,39,11"});
    ASSERT_EQ(r.status, 0) << r.err;
    HIMAGE classic = LoadPGM(File("classic.pgm").c_str());
    // A second copy of the sample, because ApplyPalette overwrites pixels and im is still needed
    // unmapped for the whole-image case.
    HIMAGE desk = Sample("desk.pgm");
    {
        GrayTables t;
        GetHistogram(desk, nullptr, t);  // CreateImage's classic start
        // Each step feeds the next: the counts make the equalizing table, the gamma table is set
        // beside it, and ApplyPalette then writes the pixels through the tables.
        EqualizeGray(t.histogram, t);
        SetGamma(desk, t.gamma, 0.8f);
        ApplyPalette(desk, t);
    }
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(Px(classic, x, y), Px(desk, x, y)) << x << "," << y;
    // Right and bottom are exclusive, so 0,0,39,11 leaves out column 39 and row 11. The corner
    // keeps its sample value, 195 + 33 + 429 mod 7 = 230.
    EXPECT_EQ(Px(classic, 39, 11), (39 * 5 + 11 * 3 + (39 * 11) % 7) & 0xFF);  // outside the given rect
    DestroyImage(classic);
    DestroyImage(desk);
    // A new image's rect leaves out the last row and column. Without this line they would stay
    // unmapped in im and differ from out, which was mapped over the whole image.
    ImageRecord(im)->rect = IRECT{0, 0, 40, 12};
    GrayTables tables;
    GetHistogram(im, nullptr, tables);
    EqualizeGray(tables.histogram, tables);
    SetGamma(im, tables.gamma, 0.8f);
    ApplyPalette(im, tables);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(Px(out, x, y), Px(im, x, y)) << x << "," << y;
    DestroyImage(out);
    DestroyImage(im);

    // Reversed stretch limits, two gray mappings at once, a gamma out of range or not a number, an
    // unknown output type and a rect one column too wide are bad arguments, status 2. A LUT file
    // that cannot be opened is a failure of the work itself, status 1.
    struct Bad {
        std::vector<std::string> args;
        int status;
    } bad[] = {
        {{"map", "in.pgm", "o.pgm", "--stretch", "200,10"}, 2},
        {{"map", "in.pgm", "o.pgm", "--stretch", "0,255", "--equalize"}, 2},
        {{"map", "in.pgm", "o.pgm", "--usage", "0,255", "--invert"}, 2},
        {{"map", "in.pgm", "o.pgm", "--gamma", "1.5"}, 2},
        {{"map", "in.pgm", "o.pgm", "--gamma", "x"}, 2},
        {{"map", "in.pgm", "o.bmp"}, 2},
        {{"map", "in.pgm", "o.pgm", "--lut", "none.lut"}, 1},
        {{"map", "in.pgm", "o.pgm", "--apply", "--rect", "0,0,41,12"}, 2},
    };
    for (const Bad& b : bad) EXPECT_EQ(Ordwell(b.args).status, b.status) << b.args[3];
}

TEST_F(GrayCli, ProfileCsvHoldsTheAxisAndEndsWithAnEmptyGradient)
{
    HIMAGE im = Sample("in.pgm");
    Outcome r = Ordwell({"profile", "in.pgm", "2,3", "7,5"});  // dx 5 >= dy 2: horizontal
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "x,y,value,brightness,gradient");
    std::vector<std::string> rows;
    while (std::getline(in, line)) rows.push_back(line);
    // The samples run from x = 2 to x = 6 on row 3; the end point's x = 7 is left out, and its y =
    // 5 plays no part in a horizontal profile.
    ASSERT_EQ(rows.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        int v = Px(im, 2 + i, 3);
        // The gradient is the next sample minus this one. The first row is 2,3,25,25,1, since
        // pixel (2,3) is 25 and (3,3) is 26. The last row has no next sample, so it ends with the
        // comma: 6,3,43,43, and nothing more.
        std::string expect = std::to_string(2 + i) + ",3," + std::to_string(v) + "," + std::to_string(v) + ",";
        if (i < 4) expect += std::to_string(Px(im, 3 + i, 3) - v);
        EXPECT_EQ(rows[i], expect);
    }
    r = Ordwell({"profile", "in.pgm", "4,1", "5,9"});  // vertical
    ASSERT_EQ(r.status, 0);
    // The newline in front ties the match to the start of a row, so that a row for x = 14 could
    // not pass for x = 4.
    EXPECT_NE(r.out.find("\n4,8,"), std::string::npos);
    EXPECT_EQ(r.out.find("\n4,9,"), std::string::npos);    // the end point itself is not sampled
    r = Ordwell({"profile", "in.pgm", "30,11", "90,11"});  // to the last column, however far the end
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\n39,11,"), std::string::npos);
    EXPECT_EQ(Ordwell({"profile", "in.pgm", "2", "7,5"}).status, 2);
    // A line leftwards or upwards, or of no length, takes no sample: the header only.
    for (const char* end : {"2,3", "9,3", "9,1", "4,0"}) {
        // The four ends go left, nowhere, up, and left and up together. An empty profile still
        // counts as success, status 0.
        r = Ordwell({"profile", "in.pgm", "9,3", end});
        EXPECT_EQ(r.status, 0) << end;
        EXPECT_EQ(r.out, "x,y,value,brightness,gradient\n") << end;
    }
    // A start outside the image is a bad argument, with the reason.
    const struct {
        const char *start, *end, *line;
    } bad[] = {
        {"50,3", "60,3", "X0,Y0 must be a point of the 40 x 12 image, 0 <= x < 40 and 0 <= y < 12, not 50,3"},
        {"-1,3", "6,3", "X0,Y0 must be a point of the 40 x 12 image, 0 <= x < 40 and 0 <= y < 12, not -1,3"},
    };
    for (const auto& b : bad) {
        // The start point is what gets refused here. An end beyond the image is accepted, as the
        // profile from 30,11 to 90,11 above shows.
        const Outcome o = Ordwell({"profile", "in.pgm", b.start, b.end});
        EXPECT_EQ(o.status, 2) << b.start << " " << b.end;
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err.substr(0, o.err.find('\n')), std::string("ordwell: profile: ") + b.line);
    }
    DestroyImage(im);
}

// The operations' failures as the command line has always printed them: the
// status's notice as "ordwell: CAPTION: TEXT", 1 for a failure, 2 and the
// usage for a bad argument.
TEST_F(GrayCli, FailuresPrintTheirLineAndExitStatus)
{
    // The file is all this test needs, so the image in memory is released at once.
    DestroyImage(Sample("in.pgm"));
    const struct {
        std::vector<std::string> args;
        int status;
        std::string firstLine;
    } cases[] = {
        {{"map", "in.pgm", "o.pgm", "--lut", "none.lut"}, 1, "ordwell: map: cannot open LUT file none.lut"},
        {{"map", "in.pgm", "o.pgm", "--lut", "."}, 1, "ordwell: map: cannot open LUT file ."},
        {{"map", "in.pgm", "o.pgm", "--gamma", "1.5"}, 2, "ordwell: map: --gamma must be a number from 0.2 to 1.0"},
        {{"profile", "in.pgm", "50,3", "60,3"},
         2,
         "ordwell: profile: X0,Y0 must be a point of the 40 x 12 image, 0 <= x < 40 and 0 <= y < 12, not 50,3"},
    };
    for (const auto& c : cases) {
        const Outcome r = Ordwell(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine);
        if (c.status == 1) {
            EXPECT_EQ(r.err, c.firstLine + "\n");
        }
        // A failed command must not leave an output file behind. No case here succeeds, so o.pgm
        // must not exist after any of them.
        EXPECT_FALSE(std::ifstream(File("o.pgm")).good()) << "nothing written";
    }
}

TEST_F(GrayCli, UserTypeFromTheSettingsFileAndTheOptions)
{
    std::string raw;
    // Three header bytes, then room for 6 x 2 samples of two bytes, 27 bytes in all. Byte k has
    // the value 9k, at most 234, so a pixel's value tells the offset it was read from.
    for (int k = 0; k < 3 + 6 * 2 * 2; ++k) raw += (char)(k * 9);
    Write("a.raw", raw);
    // One byte for each pixel of the default 512 x 480 picture, with no header.
    Write("b.usr", std::string(512 * 480, '\x05'));
    // No settings file: the defaults, silently.
    Outcome r = Ordwell({"info", "b.usr"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Width: 512\nHeight: 480\n"), std::string::npos);
    // The command runs in the scratch directory and picks up oxl.ini there. It describes a.raw
    // exactly, and --ext .raw makes the user type apply to that extension.
    Write("oxl.ini", "; user type\nheader=3\npixelsize=16\nimagewidth=6\nimageheight=2\n");
    r = Ordwell({"info", "a.raw", "--ext", ".raw"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Width: 6\nHeight: 2\n"), std::string::npos);
    // Options win over the settings file: the width becomes 3, while the header, the sample size
    // and the height still come from oxl.ini. With shift 0 a pixel is the low byte of its sample.
    r = Ordwell({"convert", "a.raw", "a.pgm", "--ext", ".raw", "--width", "3", "--shift", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    HIMAGE h = LoadPGM(File("a.pgm").c_str());
    ASSERT_NE(h, 0);
    EXPECT_EQ(ImageRecord(h)->width, 3);
    EXPECT_EQ(Px(h, 0, 0), (3 * 9) & 0xFF);  // low byte of the first sample after the header
    // The second sample starts at offset 3 + 2 = 5, low byte first, so the pixel is 45.
    EXPECT_EQ(Px(h, 1, 0), (5 * 9) & 0xFF);
    DestroyImage(h);
    r = Ordwell({"convert", "a.raw", "b.pgm", "--ext", ".raw", "--bits", "8", "--header", "0", "--width", "4",
                 "--height", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    h = LoadPGM(File("b.pgm").c_str());
    // With no header and 8 bits, pixel 3 is simply byte 3 of the file, 27. The four pixels asked
    // for are fewer than the file holds, and the rest is ignored.
    EXPECT_EQ(Px(h, 3, 0), (3 * 9) & 0xFF);
    DestroyImage(h);
    // An impossible value given as an option is a bad argument, status 2, unlike the bad value in
    // the settings file below, which gives status 1.
    EXPECT_EQ(Ordwell({"info", "a.raw", "--ext", ".raw", "--bits", "12"}).status, 2);
    EXPECT_EQ(Ordwell({"info", "a.raw", "--ext", ".raw", "--width", "0"}).status, 2);
    // A settings file that makes no sense is refused by the reader.
    Write("oxl.ini", "imagewidth=-4\n");
    r = Ordwell({"info", "b.usr"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ordwell: ERROR: Invalid image size in the user file type!\n");
}

TEST_F(GrayCli, InfoAndConvertAcrossTheFormats)
{
    // SBI and FITS with --shift, IMG with its comment, PIC, PNG.
    std::string sbi;
    for (int k = 1; k <= 10; ++k) sbi += "x\n";
    sbi += "rows = 1\ncols = 2\n";
    // The text header is padded with spaces to 2048 bytes, where the samples begin.
    sbi.resize(2048, ' ');
    // The explicit length keeps the zero byte; from a plain literal the string would end before
    // it.
    sbi += std::string("\x34\x12\xFF\x00", 4);
    Write("a.sbi", sbi);
    Outcome r = Ordwell({"convert", "a.sbi", "a.pgm", "--shift", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    HIMAGE h = LoadPGM(File("a.pgm").c_str());
    // The samples are low byte first. 34 12 is 0x1234, shifted right by 4 it is 0x123, and its low
    // byte is 0x23. FF 00 is 0x00FF, which gives 0x0F.
    EXPECT_EQ(Px(h, 0, 0), 0x23);
    EXPECT_EQ(Px(h, 1, 0), 0x0F);
    DestroyImage(h);

    std::string fts;
    for (std::string c :
         {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
          "NAXIS1  =                    2", "NAXIS2  =                    1", "OBJECT  = 'Vega'", "END"})
        fts += (c + std::string(80, ' ')).substr(0, 80);
    // FITS headers are made of 80-character cards in blocks of 2880 bytes. The seven cards fill
    // 560, and the spaces bring the data to the next block boundary.
    fts.resize(2880, ' ');
    fts += std::string("\x12\x34\xAB\xCD", 4);
    Write("a.FTS", fts);
    r = Ordwell({"info", "a.FTS"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The text is the OBJECT card's value just as it stands after the equals sign, with its
    // leading space and its quotes.
    EXPECT_NE(r.out.find("Text:  'Vega'"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Width: 2\nHeight: 1\nColor: No\n"), std::string::npos);

    // Little-endian words after the IM mark: comment length 5, width 2, height 2, then the rect's
    // left 1 and top 0. With the image's size as right and bottom, info prints Rect: 1,0,2,2. The
    // comment follows the 64-byte header, and the pixels follow the comment.
    std::string img = std::string("IM\x05\x00\x02\x00\x02\x00\x01\x00\x00\x00", 12);
    img.resize(64, '\0');
    img += "hello";
    img += std::string("\x01\x02\x03\x04", 4);
    Write("a.img", img);
    r = Ordwell({"info", "a.img"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Text: hello\nWidth: 2\nHeight: 2\nColor: No\nBits: 8\nRect: 1,0,2,2\n"), std::string::npos)
        << r.out;
    Write("bad.img", "IN");
    r = Ordwell({"info", "bad.img"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ordwell: Error: Not a valid Imaging Technology file!\n");

    std::string pic(10, '\0');
    pic += std::string("\x82\x07\x00", 3);
    Write("a.pic", pic);
    r = Ordwell({"convert", "a.pic", "a.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Ordwell({"info", "a.png"});
    // A gray picture is written as a grayscale PNG and reads back gray.
    EXPECT_NE(r.out.find("Width: 512\nHeight: 480\nColor: No\n"), std::string::npos) << r.out;
    // Each output is the next command's input, from PIC to PNG to PCX to PPM, so a file that one
    // writer spoils shows up as a failed read in the next step.
    r = Ordwell({"convert", "a.png", "a.pcx"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Ordwell({"convert", "a.pcx", "b.ppm"});
    ASSERT_EQ(r.status, 0) << r.err;
    // There is no a.bmp in the directory, yet the message is about the type: an extension without
    // a reader is reported ahead of the missing file.
    EXPECT_EQ(Ordwell({"info", "a.bmp"}).err, "ordwell: Error: Unsupported file type.\n");
}
