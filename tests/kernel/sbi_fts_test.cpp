// Santa Barbara SBI and FITS readers: SBI fixtures from the layout, FITS
// files written by astropy.
#include "kernel/fts.h"
#include "tests/reported.h"
#include "kernel/sbi.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/pixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

// An SBI file: ten text lines, the height line, the width line, padding to
// 2048, then the samples (16-bit little-endian).
Bytes Sbi(const std::string& heightLine, const std::string& widthLine, const std::vector<uint16_t>& samples)
{
    std::string text;
    // Each filler line also carries an equals sign and a number, so a reader that took its sizes
    // from the wrong line would get 99 and fail the size checks.
    for (int k = 1; k <= 10; ++k) text += "line " + std::to_string(k) + " = 99\n";
    text += heightLine + "\n" + widthLine + "\n";
    Bytes b(text.begin(), text.end());
    // The samples must start at byte 2048 exactly. The text has to be shorter than that, since
    // resize would also cut a longer one.
    b.resize(2048, ' ');
    for (uint16_t s : samples) {
        b.push_back((unsigned char)(s & 0xFF));
        b.push_back((unsigned char)(s >> 8));
    }
    return b;
}

// A FITS header record of the given cards, then big-endian samples.
Bytes Fits(const std::vector<std::string>& cards, const std::vector<uint16_t>& samples)
{
    std::string h;
    // Padding first and cutting afterwards makes each card exactly 80 characters, whatever its
    // length, so card n starts at byte 80 * (n - 1).
    for (const std::string& c : cards) h += (c + std::string(80, ' ')).substr(0, 80);
    h += (std::string("END") + std::string(80, ' ')).substr(0, 80);
    // 2880 bytes hold 36 cards, END among them; with more than 35 cards given, this resize would
    // cut END off.
    h.resize(2880, ' ');
    Bytes b(h.begin(), h.end());
    for (uint16_t s : samples) {
        b.push_back((unsigned char)(s >> 8));
        b.push_back((unsigned char)(s & 0xFF));
    }
    return b;
}

// Builds the fixed-format start of a card: the keyword padded to 8 characters, "= ", then the
// value right-aligned in 20, so "T" gets 19 spaces before it. The size test keeps the unsigned
// subtraction from wrapping for longer values. Fits pads the result to 80.
std::string Card(const std::string& key, const std::string& value)
{
    std::string k = (key + "        ").substr(0, 8);
    std::string v = std::string(20 > value.size() ? 20 - value.size() : 0, ' ') + value;
    return k + "= " + v;
}

// The exit status tells whether both modules import; the test that needs them skips itself when
// they do not.
bool HaveAstropy() { return std::system("/usr/bin/python3 -c 'import astropy.io.fits, numpy' >/dev/null 2>&1") == 0; }

}  // namespace

// ---- SBI

TEST(SBI, SizesFromLinesElevenAndTwelveAndTheShift)
{
    ScratchDir dir;
    Bytes file = Sbi("rows = 3", "columns=  2", {0x1234, 0x00FF, 0xABCD, 0x8001, 0x4000, 0x0102});
    std::string path = dir.File("a.sbi");
    WriteBytes(path, file);
    // Read-only, so that a loader asking for write access would fail here (though not when run as
    // root).
    chmod(path.c_str(), 0444);
    HIMAGE h = LoadSBI(path.c_str(), 8);
    ASSERT_NE(h, 0);
    IMAGE* im = ImageRecord(h);
    EXPECT_EQ(im->width, 2);
    EXPECT_EQ(im->height, 3);
    EXPECT_STREQ(im->text, "No Comments");
    // A pixel is the low byte of its sample shifted right: 0x1234 >> 8 is 0x12. Samples run along
    // the rows, so (1, 2) at width 2 is the sixth, 0x0102, which gives 0x01.
    EXPECT_EQ(Px(h, 0, 0), 0x12);
    EXPECT_EQ(Px(h, 1, 0), 0x00);
    EXPECT_EQ(Px(h, 0, 1), 0xAB);
    EXPECT_EQ(Px(h, 1, 2), 0x01);
    DestroyImage(h);
    // Shift 4 turns 0x1234 into 0x123, of which 0x23 is kept. 16 and 31 push out all sixteen bits,
    // while 40 must act like 8: the count is taken modulo 32.
    struct Case {
        int16_t shift;
        uint8_t p0, p1;
    } cases[] = {{0, 0x34, 0xFF}, {4, 0x23, 0x0F}, {16, 0, 0}, {31, 0, 0}, {40, 0x12, 0x00}};
    for (const Case& c : cases) {
        h = DecodeSBI(file.data(), file.size(), c.shift);
        EXPECT_EQ(Px(h, 0, 0), c.p0) << c.shift;
        EXPECT_EQ(Px(h, 1, 0), c.p1) << c.shift;
        DestroyImage(h);
    }
    WriteSeed("sbi", "small.sbi", file);
}

TEST(SBI, LongLinesCountTwiceShortFilesLeaveBlackAndBadSizesAreRefused)
{
    // A 100-character line is two pieces: the size lines move down one.
    std::string text(100, 'x');
    text += "\n";
    // Two pieces from the long line and these eight make ten, so the height line is the eleventh
    // piece although it is only the tenth line of text.
    for (int k = 2; k <= 9; ++k) text += "l\n";
    text += "height = 2\nwidth = 3\n";
    Bytes file(text.begin(), text.end());
    file.resize(2048, 0);
    // Little-endian 0x1000 and 0x2000, which shift 8 turns into 0x10 and 0x20. The other four
    // pixels have no data and must come out 0.
    file.insert(file.end(), {0x00, 0x10, 0x00, 0x20});  // two of six samples
    HIMAGE h = DecodeSBI(file.data(), file.size(), 8);
    ASSERT_NE(h, 0);
    EXPECT_EQ(ImageRecord(h)->width, 3);
    EXPECT_EQ(ImageRecord(h)->height, 2);
    EXPECT_EQ(Px(h, 1, 0), 0x20);
    EXPECT_EQ(Px(h, 2, 0), 0);
    EXPECT_EQ(Px(h, 0, 1), 0);
    DestroyImage(h);

    // Each file must be refused with exactly one message. The last case keeps its first 300 bytes,
    // which still include both size lines, so it gets past the size check and fails on the
    // 2048-byte header instead.
    struct Case {
        const char* what;
        Bytes file;
        const char* line;
    } cases[] = {
        {"no equals sign", Sbi("rows 3", "columns=2", {}), "ERROR: Invalid image size in Santa Barbara file!"},
        {"no number", Sbi("rows = x", "columns=2", {}), "ERROR: Invalid image size in Santa Barbara file!"},
        {"zero", Sbi("rows = 0", "columns=2", {}), "ERROR: Invalid image size in Santa Barbara file!"},
        {"negative", Sbi("rows = 3", "columns=-2", {}), "ERROR: Invalid image size in Santa Barbara file!"},
        {"absurd", Sbi("rows = 3", "columns=99999999999", {}), "ERROR: Invalid image size in Santa Barbara file!"},
        {"few lines", Bytes{'a', '\n'}, "ERROR: Invalid image size in Santa Barbara file!"},
        {"header cut", Bytes(file.begin(), file.begin() + 300),
         "ERROR: Santa Barbara file is shorter than its header!"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that Lines() holds only this case's message.
        ReportCapture cap;
        EXPECT_EQ(DecodeSBI(c.file.data(), c.file.size(), 8), 0) << c.what;
        EXPECT_EQ(cap.Lines(), std::vector<std::string>{c.line}) << c.what;
    }
    ScratchDir dir;
    ReportCapture cap;
    // A file that does not exist also gives 0, but without a message box, unlike a damaged one.
    EXPECT_EQ(LoadSBI(dir.File("none.sbi").c_str(), 8), 0);
    EXPECT_TRUE(cap.boxes.empty());
}

// ---- FITS

TEST(FITS, CardsByPositionTextFromTheSixthAndShift)
{
    // The header promises 320 x 240 pixels and only two samples follow, so the same file also
    // tests reading past the end of the data.
    Bytes file = Fits({Card("SIMPLE", "T"), Card("BITPIX", "16"), Card("NAXIS", "2"), Card("NAXIS1", "320"),
                       Card("NAXIS2", "240"), "OBJECT  = 'M31     '           / galaxy"},
                      {0x1234, 0xFFFF});
    HIMAGE h = DecodeFTS(file.data(), file.size(), 8);
    ASSERT_NE(h, 0);
    IMAGE* im = ImageRecord(h);
    EXPECT_EQ(im->width, 320);
    EXPECT_EQ(im->height, 240);
    EXPECT_EQ(Px(h, 0, 0), 0x12);
    EXPECT_EQ(Px(h, 1, 0), 0xFF);
    EXPECT_EQ(Px(h, 2, 0), 0);  // past the end of a short file: black
    // The text is the sixth card from index 9, just after the equals sign, to the card's end: 80 -
    // 9 = 71 characters, the blank after the sign and the padding included.
    std::string card6 = std::string("OBJECT  = 'M31     '           / galaxy") + std::string(80, ' ');
    EXPECT_EQ(std::string(im->text), card6.substr(9, 71));
    // The display table is a grey ramp, checked at one entry.
    EXPECT_EQ(im->lut[200].green, 200);
    DestroyImage(h);
    h = DecodeFTS(file.data(), file.size(), 0);
    EXPECT_EQ(Px(h, 0, 0), 0x34);
    DestroyImage(h);
    // Another card order: whatever numbers stand in the fourth and fifth cards.
    Bytes three = Fits({Card("SIMPLE", "T"), Card("BITPIX", "16"), Card("NAXIS", "3"), Card("NAXIS3", "2"),
                        Card("NAXIS1", "5"), Card("NAXIS2", "7")},
                       {});
    h = DecodeFTS(three.data(), three.size(), 8);
    // NAXIS3 = 2 stands in the fourth card and becomes the width, NAXIS1 = 5 in the fifth becomes
    // the height; the keywords do not steer the choice.
    EXPECT_EQ(ImageRecord(h)->width, 2);
    EXPECT_EQ(ImageRecord(h)->height, 5);
    DestroyImage(h);
    WriteSeed("fts", "small.fts",
              Fits({Card("SIMPLE", "T"), Card("BITPIX", "16"), Card("NAXIS", "2"), Card("NAXIS1", "3"),
                    Card("NAXIS2", "2"), Card("BZERO", "32768")},
                   {1, 2, 3, 0x8000, 0xFFFF, 0x7FFF}));
}

// Unsigned 16-bit data is stored in FITS as signed values with BZERO 32768. Adding the offset back
// modulo 65536 flips the top bit: 0x8000 becomes 0, 0x0000 becomes 0x8000 and 0x7FFF becomes
// 0xFFFF.
TEST(FITS, BzeroOf32768GivesTheTrueValuesBack)
{
    std::vector<std::string> cards{Card("SIMPLE", "T"), Card("BITPIX", "16"), Card("NAXIS", "2"),
                                   Card("NAXIS1", "3"), Card("NAXIS2", "1"),  Card("BSCALE", "1")};
    std::vector<uint16_t> stored{0x8000, 0x0000, 0x7FFF};  // signed -32768, 0, 32767
    Bytes plain = Fits(cards, stored);
    HIMAGE h = DecodeFTS(plain.data(), plain.size(), 8);
    EXPECT_EQ(Px(h, 0, 0), 0x80);  // without the card: the stored bits as they stand
    EXPECT_EQ(Px(h, 2, 0), 0x7F);
    DestroyImage(h);
    // The same number as an integer, a decimal and with an exponent: the value has to be read as a
    // number, not compared as text.
    for (const char* value : {"32768", "32768.0", "3.2768E4"}) {
        std::vector<std::string> c = cards;
        c.push_back(Card("BZERO", value));
        Bytes file = Fits(c, stored);
        h = DecodeFTS(file.data(), file.size(), 8);
        EXPECT_EQ(Px(h, 0, 0), 0x00) << value;  // 0
        EXPECT_EQ(Px(h, 1, 0), 0x80) << value;  // 32768
        EXPECT_EQ(Px(h, 2, 0), 0xFF) << value;  // 65535
        DestroyImage(h);
    }
    // Any other offset, here 100, must not count as the unsigned convention.
    std::vector<std::string> other = cards;
    other.push_back(Card("BZERO", "100"));
    Bytes file = Fits(other, stored);
    EXPECT_FALSE(FitsUnsignedOffset(file.data(), file.size()));
}

TEST(FITS, DamagedHeadersAreRefused)
{
    // Puts the two given cards in the fourth and fifth places, where the reader looks for width
    // and height, with valid cards before them and no samples after.
    auto withSizes = [](const std::string& n1, const std::string& n2) {
        return Fits({Card("SIMPLE", "T"), Card("BITPIX", "16"), Card("NAXIS", "2"), n1, n2}, {});
    };
    // Five cards take 400 bytes, so the cut at 1000 further down leaves both sizes readable and
    // only the 2880-byte header incomplete; hence that case's different message.
    Bytes good = withSizes(Card("NAXIS1", "4"), Card("NAXIS2", "4"));
    struct Case {
        const char* what;
        Bytes file;
        const char* line;
    } cases[] = {
        {"no equals", withSizes("NAXIS1    4", Card("NAXIS2", "4")), "ERROR: Invalid image size in FITS file!"},
        {"no number", withSizes(Card("NAXIS1", "T"), Card("NAXIS2", "4")), "ERROR: Invalid image size in FITS file!"},
        {"zero", withSizes(Card("NAXIS1", "0"), Card("NAXIS2", "4")), "ERROR: Invalid image size in FITS file!"},
        {"negative", withSizes(Card("NAXIS1", "4"), Card("NAXIS2", "-4")), "ERROR: Invalid image size in FITS file!"},
        {"absurd", withSizes(Card("NAXIS1", "4"), Card("NAXIS2", "40000")), "ERROR: Invalid image size in FITS file!"},
        {"tiny", Bytes(100, ' '), "ERROR: Invalid image size in FITS file!"},
        {"header cut", Bytes(good.begin(), good.begin() + 1000), "ERROR: FITS file is shorter than its header!"},
    };
    for (const Case& c : cases) {
        ReportCapture cap;
        EXPECT_EQ(DecodeFTS(c.file.data(), c.file.size(), 8), 0) << c.what;
        EXPECT_EQ(cap.Lines(), std::vector<std::string>{c.line}) << c.what;
    }
}

TEST(FITS, FilesWrittenByAstropy)
{
    if (!HaveAstropy()) GTEST_SKIP() << "astropy (Debian python3-astropy) is not installed";
    ScratchDir dir;
    std::string script = dir.File("make.py");
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before Python runs it.
    std::ofstream(script) << "import sys, numpy as np\n"
                             "from astropy.io import fits\n"
                             "d = sys.argv[1]\n"
                             "u = (np.arange(7 * 5, dtype=np.uint32).reshape(5, 7) * 1873 % 65536).astype(np.uint16)\n"
                             "h = fits.PrimaryHDU(data=u)\n"
                             "h.writeto(d + '/u.fts', overwrite=True)\n"
                             "s = (u.astype(np.int32) - 32768).astype(np.int16)\n"
                             "fits.PrimaryHDU(data=s).writeto(d + '/s.fts', overwrite=True)\n"
                             "np.savetxt(d + '/u.txt', u.reshape(-1), fmt='%d')\n";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + dir.Path().string() + "'").c_str()), 0);
    // u.txt lists the values in row order, so pixel (x, y) is truth[y * 7 + x]. They are k * 1873
    // for k from 0 to 34, at most 63682, and so vary in both bytes.
    std::vector<uint32_t> truth;
    std::ifstream in(dir.File("u.txt"));
    for (uint32_t v; in >> v;) truth.push_back(v);
    ASSERT_EQ(truth.size(), 35u);
    for (int16_t shift : {8, 0, 3}) {
        // Unsigned data (BZERO 32768): the true values.
        HIMAGE h = LoadFTS(dir.File("u.fts").c_str(), shift);
        ASSERT_NE(h, 0);
        EXPECT_EQ(ImageRecord(h)->width, 7);
        EXPECT_EQ(ImageRecord(h)->height, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(Px(h, x, y), (truth[y * 7 + x] >> shift) & 0xFF) << x << "," << y << " shift " << shift;
        // The text starts at index 9 of the card: one blank, then the 20-column value with T in
        // its last column, which makes 20 spaces before the T.
        if (shift == 8) {
            // The sixth card is astropy's EXTEND = T.
            EXPECT_EQ(std::string(ImageRecord(h)->text).substr(0, 22), std::string(20, ' ') + "T ");
        }
        DestroyImage(h);
        // Signed data without BZERO: the stored bits taken as unsigned, so v - 32768 shows.
        h = LoadFTS(dir.File("s.fts").c_str(), shift);
        ASSERT_NE(h, 0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(Px(h, x, y), ((truth[y * 7 + x] ^ 0x8000) >> shift) & 0xFF) << x << "," << y;
        DestroyImage(h);
    }
    WriteSeed("fts", "astropy.fts", ReadBytes(dir.File("u.fts")));
}
