// Keyed settings lines, the user raw type's settings file, its reader and writer.
#include "kernel/loaditem.h"
#include "tests/reported.h"
#include "tests/test_image.h"
#include "kernel/usr.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/pixels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The stream is left positioned at the end of what was written, with no rewind, so the tests also
// rely on fstr and Load_Item searching from the start of the file. The caller closes it, and
// tmpfile then removes it.
FILE* Text(const std::string& content)
{
    FILE* f = std::tmpfile();
    std::fputs(content.c_str(), f);
    return f;
}

// A fuzzer input for the user raw type: bits, shift, width, height and header
// (16-bit little-endian) ahead of the file's bytes, as fuzz_usr reads them.
Bytes FuzzInput(bool sixteen, int8_t shift, int16_t w, int16_t h, int16_t header, const Bytes& file)
{
    Bytes b;
    // Eight bytes go ahead of the file: one for the sample size, one for the shift and two for
    // each of the three 16-bit values.
    b.reserve(8 + file.size());
    b.push_back(sixteen ? 1 : 0);
    b.push_back((unsigned char)shift);
    for (int16_t v : {w, h, header}) {
        b.push_back((unsigned char)(v & 0xFF));
        // The cast makes the shift work on the bit pattern, so negative values split cleanly too:
        // 480 (0x01E0) becomes E0 01.
        b.push_back((unsigned char)((uint16_t)v >> 8));
    }
    for (unsigned char c : file) b.push_back(c);
    return b;
}

}  // namespace

// ---- fstr and Load_Item

TEST(LoadItem, FindsKeysAndReadsCommaLists)
{
    // expectCount is the number of values stored, not the number of places looked at. In "1,a,3"
    // the bad element leaves its 7 in place and 3 still lands in slot 2, so the count is 2.
    struct Case {
        const char* file;
        const char* key;
        int16_t n;
        int16_t expectCount;
        std::vector<int16_t> expect;  // from {7, 7, 7}
    } cases[] = {
        {"imagewidth=512\n", "imagewidth", 1, 1, {512, 7, 7}},
        {"x=1\n# note: width = 0\n", "width", 1, 1, {0, 7, 7}},
        {"list=1,a,3\n", "list", 3, 2, {1, 7, 3}},
        {"list=1,2\n", "list", 3, 2, {1, 2, 7}},
        {"list= -4 ,+5\n", "list", 2, 2, {-4, 5, 7}},
        {"list=x\n", "list", 1, 0, {7, 7, 7}},
        {"list 12\n", "list", 1, 0, {7, 7, 7}},                  // no equals sign
        {"other=1\n", "list", 1, 0, {7, 7, 7}},                  // absent
        {"list=70000\n", "list", 1, 1, {4464, 7, 7}},            // a 16-bit store keeps the low bits
        {"first=1\nlist=2\nlist=3\n", "list", 1, 1, {2, 7, 7}},  // the first line wins
        {"a=1 list=9 b=2\n", "list", 1, 1, {9, 7, 7}},           // the '=' after the key
    };
    for (const Case& c : cases) {
        FILE* f = Text(c.file);
        // All three slots start at 7 even when n is 1, so the loop below catches a write past n as
        // well as a store for an unreadable element.
        int16_t v[3] = {7, 7, 7};
        EXPECT_EQ(Load_Item(f, c.key, v, c.n), c.expectCount) << c.file;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i], c.expect[i]) << c.file << " element " << i;
        std::fclose(f);
    }
}

TEST(LoadItem, FstrGivesTheKeysOffsetAndMissesAcrossPieces)
{
    // The offset counts from the start of the file: "alpha=1" and its newline take 8 bytes and the
    // indent 2, which puts beta at 10.
    FILE* f = Text("alpha=1\n  beta=2\n");
    EXPECT_EQ(fstr(f, "beta"), 10);
    EXPECT_EQ(fstr(f, "gamma"), -1);
    // A miss has read through to the end and leaves the end-of-file flag set. The next search on
    // such a stream has to cope with that.
    EXPECT_TRUE(std::feof(f));
    std::fclose(f);
    // A key past the first 79 characters of a line lies in a later piece; one
    // that straddles the cut is not found.
    std::string longLine(77, 'x');
    // Pieces hold 79 characters, offsets 0 to 78. The key starts at 77, so "ke" ends one piece and
    // "y" begins the next.
    f = Text(longLine + "key=5\n");
    int16_t v = 0;
    EXPECT_EQ(fstr(f, "key"), -1);
    EXPECT_EQ(Load_Item(f, "key", &v, 1), 0);
    std::fclose(f);
    // With 79 fillers the key is the very start of the second piece, and its offset must still
    // count the first piece.
    f = Text(std::string(79, 'x') + "key=5\n");
    EXPECT_EQ(fstr(f, "key"), 79);
    EXPECT_EQ(Load_Item(f, "key", &v, 1), 1);
    EXPECT_EQ(v, 5);
    std::fclose(f);
}

// ---- Settings file

TEST(Settings, ReadsTheFiveKeysAndLeavesTheRest)
{
    ScratchDir dir;
    std::string path = dir.File("oxl.ini");
    ReadSettings s;
    // Only the width is given, so the other four values checked below are the ones a fresh
    // ReadSettings starts with.
    WriteBytes(path, Bytes{'i', 'm', 'a', 'g', 'e', 'w', 'i', 'd', 't', 'h', '=', '6', '4', '0', '\n'});
    EXPECT_EQ(LoadSettingsFile(path.c_str(), s), 0);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    EXPECT_EQ(s.hsize, 0);
    EXPECT_EQ(s.psize, 8);
    EXPECT_EQ(s.pshift, 8);
    // This is read into the same s, so 640 gives way to 4. The unreadable height keeps 480 and
    // does not make the load fail.
    std::string all = "[user]\nheader=100\npixelsize=16\npixelshift=4\nimagewidth=4\nimageheight=bad\n";
    WriteBytes(path, Bytes(all.begin(), all.end()));
    EXPECT_EQ(LoadSettingsFile(path.c_str(), s), 0);
    EXPECT_EQ(s.hsize, 100);
    EXPECT_EQ(s.psize, 16);
    EXPECT_EQ(s.pshift, 4);
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.height, 480);
    EXPECT_STREQ(s.ext, ".usr");
    EXPECT_EQ(s.maxSide, IMAGE_MAX_SIZE);  // the settings file never widens the frame
}

TEST(Settings, AMissingFileBeepsAndSaysSoKeepingTheValues)
{
    ScratchDir dir;
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // LoadSettings takes no path, so the test moves into an empty directory where no settings file
    // can be found.
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    ReadSettings s;
    s.width = 600;
    {
        ReportCapture cap;
        Status status;
        const bool found = LoadSettings(s, status);
        cap.Show(status);
        EXPECT_FALSE(found);
        EXPECT_EQ(status.code, StatusCode::NOT_FOUND);
        // This must stop the test on failure, because the next line indexes the first box.
        ASSERT_EQ(cap.boxes.size(), 1u);
        EXPECT_EQ(cap.Lines()[0], "OXL: Cannot open initialization file");
        EXPECT_EQ(cap.beeps, std::vector<unsigned>{KB_BEEP_SIMPLE});
    }
    EXPECT_EQ(s.width, 600);
    mkdir("oxl.ini", 0700);  // a directory is no settings file
    // The return value has to tell this from a readable file with no keys, which gives 0. On
    // Linux, opening a directory for reading can succeed, so a successful open alone proves
    // nothing.
    EXPECT_EQ(LoadSettingsFile("oxl.ini", s), -1);
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_EQ(chdir(cwd), 0);
}

// ---- Reader

TEST(USR, DefaultFrameIsTheFileTopRowFirst)
{
    ScratchDir dir;
    Bytes file(512 * 480);
    // The pattern makes rows differ: row 0 starts with 0 and row 479 with 85, so an image read
    // bottom row first would fail the check of the top row.
    for (size_t i = 0; i < file.size(); ++i) file[i] = (unsigned char)(i * 7 / 3);
    std::string path = dir.File("x.usr");
    WriteBytes(path, file);
    chmod(path.c_str(), 0444);  // read-only files open
    ReportCapture cap;
    // The arguments after the path are header, width, height, bits and shift. The shift of 8 has
    // no effect on 8-bit samples, which arrive unchanged.
    HIMAGE h = LoadUSR(path.c_str(), 0, 512, 480, 8, 8);
    ASSERT_NE(h, 0);
    EXPECT_TRUE(cap.boxes.empty());
    IMAGE* im = ImageRecord(h);
    EXPECT_EQ(im->width, 512);
    EXPECT_EQ(im->height, 480);
    EXPECT_EQ(im->color, 0);
    for (int x = 0; x < 512; ++x) ASSERT_EQ(Px(h, x, 0), file[x]);
    EXPECT_EQ(Px(h, 511, 479), file.back());
    EXPECT_EQ(im->lut[77].red, 77);
    DestroyImage(h);
    WriteSeed("usr", "frame8", FuzzInput(false, 8, 64, 64, 0, Bytes(file.begin(), file.begin() + 4096)));
}

TEST(USR, SixteenBitSamplesShiftModulo32)
{
    // The 100 filler bytes are the header. Behind them the first row holds the little-endian
    // samples 0x1234, 0x5678, 0xFFFF and 0x8001.
    Bytes file(100, 0xAA);
    for (unsigned char b : {0x34, 0x12, 0x78, 0x56, 0xFF, 0xFF, 0x01, 0x80, 1, 2, 3, 4, 5, 6, 7, 8}) file.push_back(b);
    // A pixel is the low byte of the sample shifted right by the shift modulo 32, not a clamped
    // value. For shift 4, 0x1234 gives 0x123 and so 0x23, while 0x8001 gives 0x800 and so 0. Both
    // 40 and -24 act as 8, and 16 moves every bit out.
    struct Case {
        int16_t shift;
        uint8_t p0, p1, p2, p3;
    } cases[] = {{8, 0x12, 0x56, 0xFF, 0x80},
                 {0, 0x34, 0x78, 0xFF, 0x01},
                 {4, 0x23, 0x67, 0xFF, 0x00},
                 {16, 0, 0, 0, 0},
                 {40, 0x12, 0x56, 0xFF, 0x80},
                 {-24, 0x12, 0x56, 0xFF, 0x80},
                 {15, 0, 0, 1, 1}};
    for (const Case& c : cases) {
        HIMAGE h = DecodeUSR(file.data(), file.size(), 100, 4, 2, 16, c.shift);
        ASSERT_NE(h, 0);
        EXPECT_EQ(Px(h, 0, 0), c.p0) << "shift " << c.shift;
        EXPECT_EQ(Px(h, 1, 0), c.p1) << "shift " << c.shift;
        EXPECT_EQ(Px(h, 2, 0), c.p2) << "shift " << c.shift;
        EXPECT_EQ(Px(h, 3, 0), c.p3) << "shift " << c.shift;
        DestroyImage(h);
    }
    WriteSeed("usr", "sixteen", FuzzInput(true, 4, 4, 2, 100, file));
}

TEST(USR, ShortFilesRepeatTheLastValueAndOddBitsStayBlack)
{
    // Four values follow the header for six pixels, so the rows become 1 2 3 and 4 4 4.
    Bytes file{9, 1, 2, 3, 4};  // header 1
    HIMAGE h = DecodeUSR(file.data(), file.size(), 1, 3, 2, 8, 8);
    ASSERT_NE(h, 0);
    EXPECT_EQ(Px(h, 0, 0), 1);
    EXPECT_EQ(Px(h, 2, 0), 3);
    EXPECT_EQ(Px(h, 0, 1), 4);
    EXPECT_EQ(Px(h, 1, 1), 4);
    EXPECT_EQ(Px(h, 2, 1), 4);
    DestroyImage(h);
    // 16 bits with a half sample at the end: the half is no value.
    Bytes sixteen{0x00, 0x11, 0x00, 0x22, 0x33};
    // Four pixels are asked for but only 0x1100 and 0x2200 are whole. The repeated value is 0x22,
    // and the lone 0x33 must not show up.
    h = DecodeUSR(sixteen.data(), sixteen.size(), 0, 4, 1, 16, 8);
    EXPECT_EQ(Px(h, 1, 0), 0x22);
    EXPECT_EQ(Px(h, 2, 0), 0x22);
    EXPECT_EQ(Px(h, 3, 0), 0x22);
    DestroyImage(h);
    // Nothing read at all: black.
    h = DecodeUSR(file.data(), file.size(), 5, 2, 2, 8, 8);
    ASSERT_NE(h, 0);
    EXPECT_EQ(Px(h, 1, 1), 0);
    DestroyImage(h);
    // Twelve bits is neither of the two sample sizes, so the result is a black image rather than a
    // failure, although the file has data.
    h = DecodeUSR(file.data(), file.size(), 0, 2, 2, 12, 8);
    ASSERT_NE(h, 0);
    EXPECT_EQ(Px(h, 0, 0), 0);
    // Rows are padded to a multiple of four bytes, so a width of 2 has a stride of 4.
    EXPECT_EQ(ImageRecord(h)->stride, 4);
    DestroyImage(h);
}

TEST(USR, WideRowsSkipTheirExcess)
{
    const int w = 1030, hgt = 3;
    Bytes file((size_t)w * hgt);
    // Column 0 carries the row number. If the 6 excess bytes were not skipped, row 1 would start
    // at file byte 1024, which holds 0 instead of 101.
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x) file[(size_t)y * w + x] = (unsigned char)(x == 0 ? 100 + y : x & 0x7F);
    ReportCapture cap;
    HIMAGE h = DecodeUSR(file.data(), file.size(), 0, w, hgt, 8, 8);
    ASSERT_NE(h, 0);
    EXPECT_EQ(ImageRecord(h)->width, 1024);
    EXPECT_EQ(cap.Lines(),
              std::vector<std::string>{"KERNEL ERROR (FBIO): Width exceeds 1024 pixels, image will be truncated"});
    for (int y = 0; y < hgt; ++y) EXPECT_EQ(Px(h, 0, y), 100 + y) << "row " << y << " starts at its file row";
    DestroyImage(h);
    // 16 bits too.
    Bytes wide((size_t)w * 2 * 2);
    wide[(size_t)w * 2 + 1] = 0x42;  // row 1, sample 0, high byte
    // The excess has to be skipped in bytes: 6 samples are 12 bytes here. The sample 0x4200
    // shifted by 8 then gives 0x42 at the start of row 1.
    h = DecodeUSR(wide.data(), wide.size(), 0, w, 2, 16, 8);
    EXPECT_EQ(Px(h, 0, 1), 0x42);
    DestroyImage(h);
    h = DecodeUSR(file.data(), 510, 0, 510, 1, 8, 8);
    EXPECT_EQ(ImageRecord(h)->stride, 512);
    DestroyImage(h);
}

TEST(USR, UnsoundSettingsAndFilesAreRefusedWithAMessage)
{
    ScratchDir dir;
    Bytes file(64, 1);
    // Each row breaks one rule only. The last header is a single byte longer than the 64-byte
    // file.
    struct Case {
        int16_t header, width, height;
        const char* text;
    } cases[] = {
        {-1, 4, 4, "ERROR: Invalid header size in the user file type!"},
        {0, 0, 4, "ERROR: Invalid image size in the user file type!"},
        {0, 4, -480, "ERROR: Invalid image size in the user file type!"},
        {65, 4, 4, "ERROR: File is shorter than the user file type's header!"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case proves that a refusal gives exactly one message and one
        // beep.
        ReportCapture cap;
        EXPECT_EQ(DecodeUSR(file.data(), file.size(), c.header, c.width, c.height, 8, 8), 0);
        EXPECT_EQ(cap.Lines(), std::vector<std::string>{c.text});
        EXPECT_EQ(cap.beeps, std::vector<unsigned>{KB_ICONEXCLAMATION});
    }
    ReportCapture cap;
    EXPECT_EQ(LoadUSR(dir.File("none.usr").c_str(), 0, 512, 480, 8, 8), 0);
    // A directory must get the same message as a missing file, hence two equal lines below.
    EXPECT_EQ(LoadUSR(dir.Path().c_str(), 0, 512, 480, 8, 8), 0);
    EXPECT_EQ(cap.Lines(),
              (std::vector<std::string>{"ERROR: Unable to open input file!", "ERROR: Unable to open input file!"}));
}

// ---- Writer

TEST(USR, SaveWritesOnlyAFrameAndLeavesOtherFilesAlone)
{
    ScratchDir dir;
    std::string path = dir.File("out.usr");
    HIMAGE h = TestImage(512, 480);
    // The two marked corners become the first and the last byte written, since 479 * 512 + 511 is
    // 245759. This fixes the row order and shows that no header is written.
    SetImagePixel(h, 0, 0, 11);
    SetImagePixel(h, 511, 479, 22);
    EXPECT_EQ(SaveUSR(h, path.c_str()), 0);
    Bytes out = ReadBytes(path);
    ASSERT_EQ(out.size(), 245760u);
    EXPECT_EQ(out[0], 11);
    EXPECT_EQ(out.back(), 22);
    HIMAGE back = LoadUSR(path.c_str(), 0, 512, 480, 8, 8);
    EXPECT_EQ(Px(back, 511, 479), 22);
    DestroyImage(back);
    DestroyImage(h);
    // Another size is refused before the old file is touched.
    HIMAGE small = TestImage(4, 4);
    EXPECT_EQ(SaveUSR(small, path.c_str()), -1);
    EXPECT_EQ(ReadBytes(path).size(), 245760u);
    DestroyImage(small);
}

// Only the return value is checked: whatever the text, a readable file loads with 0. The fixed
// seed repeats the same number sequence on each run.
TEST(Settings, GarbageFilesReadWithoutOverrun)
{
    ScratchDir dir;
    std::string path = dir.File("oxl.ini");
    uint32_t seed = 777;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    // The pieces include real keys next to loose signs, and a number far too large for 16 or 32
    // bits.
    const char* pieces[] = {"header", "pixelsize", "pixelshift",     "imagewidth", "imageheight", "=", ",",
                            "-",      "12",        "99999999999999", "\n",         " ",           "x"};
    for (int k = 0; k < 200; ++k) {
        std::string text;
        // The count is drawn once, from 0 to 59, so an empty file can occur too.
        for (int i = (int)(next() % 60); i > 0; --i) {
            if (next() % 5 == 0)
                text += std::string(next() % 120, (char)('a' + next() % 26));
            else
                text += pieces[next() % (sizeof pieces / sizeof pieces[0])];
        }
        WriteBytes(path, Bytes(text.begin(), text.end()));
        ReadSettings s;
        ASSERT_EQ(LoadSettingsFile(path.c_str(), s), 0);
    }
}
