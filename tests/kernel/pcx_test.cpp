// PCX: header refusals, palette renumbering, run-length decoding, the byte
// layout of written files, and agreement with ImageMagick in both directions.
//
// Sections:
//   Refusals
//   Decoding
//   Writing
//   ImageMagick agrees
#include "kernel/pcx.h"
#include "tests/reported.h"
#include "tests/test_image.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/imagemagick.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>

namespace {

using Bytes = std::vector<unsigned char>;

// A 128-byte header, then the given data, then the trailer when rgb is given.
Bytes MakePcx(int xMax, int yMax, int bytesPerLine, const Bytes& data, const Bytes* rgb = nullptr, int paletteInfo = 1)
{
    Bytes f(128, 0);
    f[0] = 10;  // manufacturer
    f[1] = 5;   // version
    f[2] = 1;   // encoding
    f[3] = 8;   // bits per pixel
    f[8] = (unsigned char)xMax;
    f[9] = (unsigned char)(xMax >> 8);
    f[10] = (unsigned char)yMax;
    f[11] = (unsigned char)(yMax >> 8);
    f[65] = 1;  // planes
    f[66] = (unsigned char)bytesPerLine;
    f[67] = (unsigned char)(bytesPerLine >> 8);
    f[68] = (unsigned char)paletteInfo;
    f.insert(f.end(), data.begin(), data.end());
    if (rgb) {
        f.push_back(12);
        f.insert(f.end(), rgb->begin(), rgb->end());
    }
    return f;
}

Bytes GrayRgb()
{
    Bytes rgb;
    for (int i = 0; i < 256; ++i) rgb.insert(rgb.end(), {(unsigned char)i, (unsigned char)i, (unsigned char)i});
    return rgb;
}

uint8_t Px(HIMAGE h, int x, int y)
{
    uint8_t v = 0xEE;
    GetImagePixel(h, (int16_t)x, (int16_t)y, &v);
    return v;
}

// The codec the cases below run: the widest, or the plain one
// (PCXUseBaseDecoder), which must give the same images and files.
PcxCodec g_codec = PcxCodec::WIDEST;
void PCXUseBaseDecoder(bool on) { g_codec = on ? PcxCodec::BASE : PcxCodec::WIDEST; }

HIMAGE Decode(const Bytes& b)
{
    return Reported([&](Status& s) { return DecodePCX(b.data(), b.size(), s, IMAGE_MAX_SIZE, g_codec); });
}
HIMAGE LoadWithCodec(const std::string& path)
{
    return Reported([&](Status& s) { return LoadPCX(path.c_str(), s, IMAGE_MAX_SIZE, g_codec); });
}

Bytes Encode(HIMAGE h)
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(EncodePCX(h, out, g_codec));
    return out;
}

// The data bytes of a one-row image of the given pixels.
Bytes EncodeRow(const Bytes& row)
{
    HIMAGE h = TestImage((int16_t)row.size(), 1);
    PutImageRow(h, 0, 0, row.data(), (int16_t)row.size());
    Bytes f = Encode(h);
    DestroyImage(h);
    return Bytes(f.begin() + 128, f.end() - 769);
}

void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

}  // namespace

// ---- Refusals

TEST(LoadPCX, BadHeadersAreRefusedWithTheirMessages)
{
    Bytes good = MakePcx(2, 1, 4, {1, 2, 3, 0, 4, 5, 6, 0});
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    } cases[] = {
        {"empty", {}, "ERROR: Not a valid PCX file!"},
        {"manufacturer",
         [&] {
             Bytes b = good;
             b[0] = 11;
             return b;
         }(),
         "ERROR: Not a valid PCX file!"},
        {"version 2",
         [&] {
             Bytes b = good;
             b[1] = 2;
             return b;
         }(),
         "ERROR: Not a ver 3.0 PCX file!"},
        {"only two bytes", {10, 5}, "ERROR: Not a 256 clr PCX file!"},
        {"header cut short", Bytes(good.begin(), good.begin() + 70), "ERROR: Not a valid PCX file!"},
        {"no planes",
         [&] {
             Bytes b = good;
             b[65] = 0;
             return b;
         }(),
         "ERROR: Not a 256 clr PCX file!"},
        {"five planes",
         [&] {
             Bytes b = good;
             b[65] = 5;
             return b;
         }(),
         "ERROR: Not a 256 clr PCX file!"},
        {"3 bits",
         [&] {
             Bytes b = good;
             b[3] = 3;
             return b;
         }(),
         "ERROR: Not a 256 clr PCX file!"},
        {"low-bit, no room for the width",
         [&] {
             Bytes b = good;
             b[3] = 1;
             b[8] = 40;
             return b;
         }(),
         "ERROR: Not a valid PCX file!"},
        {"planar, left past right",
         [&] {
             Bytes b = good;
             b[65] = 3;
             b[4] = 9;
             return b;
         }(),
         "ERROR: Not a valid PCX file!"},
    };
    for (const Case& c : cases) {
        ReportCapture cap;
        EXPECT_EQ(Decode(c.file), 0) << c.what;
        EXPECT_EQ(cap.Lines(), std::vector<std::string>{c.message}) << c.what;
    }
}

TEST(LoadPCX, FilesThatCannotBeOpened)
{
    ScratchDir dir;
    for (std::string path : {dir.File("missing.pcx"), dir.Path().string()}) {
        ReportCapture cap;
        EXPECT_EQ(LoadPCX(path.c_str()), 0);
        EXPECT_EQ(cap.Lines(), std::vector<std::string>{"ERROR: Unable to open input file!"});
        EXPECT_EQ(cap.beeps, std::vector<unsigned>{KB_ICONEXCLAMATION});
    }
}

TEST(LoadPCX, ReadOnlyFileOpens)
{
    ScratchDir dir;
    std::string path = dir.File("ro.pcx");
    WriteBytes(path, MakePcx(0, 0, 2, {0xC1, 9}));
    chmod(path.c_str(), 0444);
    HIMAGE h = LoadPCX(path.c_str());
    ASSERT_NE(h, 0);
    EXPECT_EQ(Px(h, 0, 0), 9);
    DestroyImage(h);
}

// ---- Decoding

TEST(LoadPCX, RunsCrossRowsAndOddByteIsDropped)
{
    // 3 x 2, bytes per line 4: a run of 6 fills row 0 and half of row 1.
    Bytes data = {0xC6, 7, 8, 0xC1, 0xC9};
    Bytes file = MakePcx(2, 1, 4, data);
    WriteSeed("pcx", "runs.pcx", file);
    HIMAGE h = Decode(file);
    ASSERT_NE(h, 0);
    const int want[2][3] = {{7, 7, 7}, {7, 7, 8}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Px(h, x, y), want[y][x]) << x << "," << y;
    IMAGE* im = ImageRecord(h);
    EXPECT_EQ(im->color, 1);
    EXPECT_EQ(im->colors, 256);
    // Without a trailer the tables are gray ramps and values stand.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(im->lut[i].red, i);
    // The odd-width byte of row 1 (0xC9 after 0xC1) never reaches a pixel or the tail.
    uint8_t* block = LockImagePixels(h);
    EXPECT_EQ(block[3], 0);
    EXPECT_EQ(block[7], 0);
    DestroyImage(h);
}

TEST(LoadPCX, DecodingStopsAfterTheLastRow)
{
    // 4 x 3 with resolution fields 300; data for 5 rows follows before the trailer.
    Bytes data;
    for (int r = 0; r < 5; ++r) data.insert(data.end(), {(unsigned char)(0xC4), (unsigned char)(r + 1)});
    Bytes rgb = GrayRgb();
    Bytes file = MakePcx(3, 2, 4, data, &rgb);
    file[12] = 0x2C, file[13] = 1, file[14] = 0x2C, file[15] = 1;
    HIMAGE h = Decode(file);
    ASSERT_NE(h, 0);
    EXPECT_EQ(ImageRecord(h)->height, 3);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(Px(h, 3, y), y + 1);
    DestroyImage(h);
}

TEST(LoadPCX, ShortDataLeavesTheRestBlack)
{
    HIMAGE h = Decode(MakePcx(3, 2, 4, {5, 6, 0xC3}));  // ends inside a count byte
    ASSERT_NE(h, 0);
    EXPECT_EQ(Px(h, 0, 0), 5);
    EXPECT_EQ(Px(h, 1, 0), 6);
    EXPECT_EQ(Px(h, 2, 0), 0);
    EXPECT_EQ(Px(h, 0, 1), 0);
    DestroyImage(h);
}

TEST(LoadPCX, PaletteIsRenumberedByBrightness)
{
    Bytes rgb = GrayRgb();
    // entry 0 white, entry 255 black, entry 3 white too, entry 4 (30, 60, 90) gray 60
    rgb[0] = rgb[1] = rgb[2] = 255;
    rgb[765] = rgb[766] = rgb[767] = 0;
    rgb[9] = rgb[10] = rgb[11] = 255;
    rgb[12] = 30, rgb[13] = 60, rgb[14] = 90;
    Bytes file = MakePcx(4, 0, 6, {0, 0xC1, 255, 3, 4, 60, 0}, &rgb, 2);
    WriteSeed("pcx", "palette.pcx", file);
    HIMAGE h = Decode(file);
    ASSERT_NE(h, 0);
    IMAGE* im = ImageRecord(h);
    EXPECT_EQ(im->color, 0);
    // Order of grays: 255 (black, gray 0), 1, 2, 5..59, then 4 and 60 tie at 60 (4 first), ...
    EXPECT_EQ(Px(h, 1, 0), 0);    // file 255, black, comes first
    EXPECT_EQ(Px(h, 0, 0), 254);  // the two whites at the top, file 0 before file 3
    EXPECT_EQ(Px(h, 2, 0), 255);
    EXPECT_EQ(Px(h, 3, 0) + 1, Px(h, 4, 0));  // equal grays: lower file index first
    EXPECT_EQ(im->lut[0].red, 0);
    EXPECT_EQ(im->lut[255].red, 255);
    EXPECT_EQ(im->lut[Px(h, 3, 0)].blue, 90);
    for (int x = 0; x < 5; ++x) {
        const PALENTRY& c = im->palette[Px(h, x, 0)];
        int file = Bytes{0, 255, 3, 4, 60}[x];
        EXPECT_EQ(c.red, rgb[3 * file]);
        EXPECT_EQ(c.green, rgb[3 * file + 1]);
        EXPECT_EQ(c.flags, 0);
    }
    DestroyImage(h);
}

TEST(LoadPCX, WiderAndTallerThan1024AreTruncatedWithWarnings)
{
    // 1030 x 1026: every row one run of its row number, two runs per row.
    Bytes data;
    for (int y = 0; y < 1026; ++y) {
        unsigned char v = (unsigned char)(y % 192);
        for (int left = 1030; left > 0; left -= 63)
            data.insert(data.end(), {(unsigned char)(0xC0 | std::min(63, left)), v});
    }
    ReportCapture cap;
    HIMAGE h = Decode(MakePcx(1029, 1025, 1030, data));
    ASSERT_NE(h, 0);
    EXPECT_EQ(cap.Lines(),
              (std::vector<std::string>{"KERNEL ERROR (FBIO): Width exceeds 1024 pixels, image will be truncated",
                                        "KERNEL ERROR (FBIO): Height exceeds 1024 pixels, image will be truncated"}));
    EXPECT_EQ(Px(h, 1023, 0), 0);
    EXPECT_EQ(Px(h, 1023, 1023), 1023 % 192);
    EXPECT_EQ(Px(h, 500, 700), 700 % 192);
    EXPECT_EQ(LockImagePixels(h)[1023], 1023 % 192);  // bottom row, no wrap into the next
    DestroyImage(h);
}

// Sides are 16-bit maxima plus one: every one of them is a valid size, cut
// to the image's limit.
TEST(LoadPCX, SidesUpTo65536AreCutNotRefused)
{
    for (int xMax : {0x9000, 0xFFFF}) {
        ReportCapture cap;
        HIMAGE h = Decode(MakePcx(xMax, 1, 4, {0xC2, 7}));
        ASSERT_NE(h, 0) << xMax;
        EXPECT_EQ(cap.Lines(),
                  std::vector<std::string>{"KERNEL ERROR (FBIO): Width exceeds 1024 pixels, image will be truncated"});
        EXPECT_EQ(ImageRecord(h)->width, 1024);
        EXPECT_EQ(Px(h, 1, 0), 7);
        DestroyImage(h);
    }
}

// A 24-bit line is its three planes' rows in turn; runs cross planes, and
// lines the data does not reach stay black.
TEST(LoadPCX, ThreePlaneRunsCrossPlanesAndShortDataIsBlack)
{
    Bytes file = MakePcx(1, 1, 2, {0xC3, 7, 40, 50, 60});
    file[65] = 3;
    ReportCapture cap;
    HIMAGE h = Decode(file);
    ASSERT_NE(h, 0);
    EXPECT_TRUE(cap.Lines().empty());
    auto shown = [&](int x, int y) {
        const PALENTRY& e = ImageRecord(h)->lut[Px(h, x, y)];
        return e.red << 16 | e.green << 8 | e.blue;
    };
    EXPECT_EQ(shown(0, 0), 0x070732);
    EXPECT_EQ(shown(1, 0), 0x07283C);
    EXPECT_EQ(shown(0, 1), 0);
    EXPECT_EQ(shown(1, 1), 0);
    DestroyImage(h);
}

// Reading from a file takes only what the rows can need, and every plane of
// a row counts: a true-colour picture of noise (each byte coded as a run
// pair) followed by a long tail reads as the whole bytes decode.
TEST(LoadPCX, AFileReadsAsItsBytesDecodeForEveryPlaneCount)
{
    ScratchDir dir;
    for (int planes : {1, 3}) {
        const int width = 64, height = 48;
        Bytes data;
        uint32_t seed = 12345;
        for (int i = 0; i < width * height * planes; ++i) {
            seed = seed * 1103515245u + 12345u;
            data.insert(data.end(), {0xC1, (unsigned char)(seed >> 16)});
        }
        Bytes rgb = GrayRgb();
        Bytes file = MakePcx(width - 1, height - 1, width, data, planes == 1 ? &rgb : nullptr);
        file[65] = (unsigned char)planes;
        file.resize(file.size() + 100000, 0);
        const std::string path = dir.File("noise.pcx");
        WriteBytes(path, file);
        ReportCapture cap;
        HIMAGE fromFile = LoadPCX(path.c_str());
        HIMAGE fromBytes = Decode(file);
        ASSERT_NE(fromFile, 0) << planes;
        ASSERT_NE(fromBytes, 0) << planes;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const PALENTRY& a = ImageRecord(fromFile)->lut[Px(fromFile, x, y)];
                const PALENTRY& b = ImageRecord(fromBytes)->lut[Px(fromBytes, x, y)];
                ASSERT_EQ(a.red << 16 | a.green << 8 | a.blue, b.red << 16 | b.green << 8 | b.blue)
                    << planes << " planes at " << x << "," << y;
            }
        DestroyImage(fromFile);
        DestroyImage(fromBytes);
    }
}

TEST(LoadPCX, DamagedFilesNeverTouchMemoryOutside)
{
    // Every truncation and many header mutations of a real file: any result, no crash.
    std::mt19937 rng(7);
    HIMAGE src = TestImage(37, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 37; ++x) SetImagePixel(src, (int16_t)x, (int16_t)y, (int16_t)((x / 5 + y * 40) & 0xFF));
    ImageRecord(src)->lut[3] = PALENTRY{200, 10, 10, 0};
    Bytes file = Encode(src);
    WriteSeed("pcx", "small.pcx", file);
    DestroyImage(src);
    ReportCapture cap;
    for (bool base : {false, true}) {
        PCXUseBaseDecoder(base);
        for (size_t n = 0; n <= file.size(); ++n) DestroyImage(Decode(Bytes(file.begin(), file.begin() + (long)n)));
    }
    PCXUseBaseDecoder(false);
    for (int i = 0; i < 3000; ++i) {
        Bytes b = file;
        for (int k = 0; k < 3; ++k) b[rng() % 128] = (unsigned char)rng();
        b[0] = 10, b[1] = 5, b[3] = 8;
        if (i % 3 == 0) b[rng() % b.size()] = (unsigned char)rng();
        DestroyImage(Decode(b));
    }
}

// Random code streams (single pixels, count-byte look-alikes, runs of every
// length, empty runs, runs across rows, odd and short row lengths, cut files)
// through both decoders, against the decoding rule written out plainly: the
// file indices, and with a trailer the colours they stand for.
TEST(LoadPCX, BothDecodersFollowTheRuleOnRandomStreams)
{
    std::mt19937 rng(11);
    ReportCapture cap;  // width warnings
    for (int round = 0; round < 400; ++round) {
        int width = round % 7 == 0 ? 1000 + (int)(rng() % 100) : 1 + (int)(rng() % 300);
        int height = 1 + (int)(rng() % 12);
        int bytesPerLine = width + (int)(rng() % 3) - (round % 11 == 0 ? (int)(rng() % 2) : 0);
        if (bytesPerLine < 1) bytesPerLine = 1;
        // Mostly short codes, as in photographs, with stretches of long runs.
        Bytes data;
        size_t pixels = (size_t)bytesPerLine * height + rng() % 200;
        // Longest code of most stretches: 1 (noise), 4, 8 (photographs), any.
        const int longest[] = {1, 4, 8, 63};
        int mix = round % 4, longRuns = (int)(rng() % 4);
        for (size_t n = 0; n < pixels;) {
            unsigned kind = rng() % 16;
            uint8_t v = (uint8_t)rng();
            int length = kind < 8 ? 1 : 1 + (int)(rng() % longest[mix]);
            if (kind == 15 && rng() % 8 == 0) length = (int)(rng() % 64);  // now and then any run, 0 too
            if (longRuns == 3 && rng() % 3 == 0) length = 40 + (int)(rng() % 24);
            if (length == 1 && (v & 0xC0) != 0xC0 && rng() % 4) {
                data.push_back(v);
            } else {
                data.push_back((uint8_t)(0xC0 | length));
                data.push_back(v);
            }
            n += (size_t)length;
        }
        Bytes rgb(768);
        for (auto& b : rgb) b = (uint8_t)rng();
        bool trailer = rng() % 2;
        Bytes file = MakePcx(width - 1, height - 1, bytesPerLine, data, trailer ? &rgb : nullptr);
        if (round % 5 == 0) file.resize(128 + rng() % (file.size() - 127));
        trailer = trailer && file.size() >= 128 + 769 && file[file.size() - 769] == 12;
        const unsigned char* pal = file.data() + file.size() - 768;

        int w = std::min(width, 1024);
        std::vector<int> want((size_t)w * height, -1);  // -1: no code reaches the pixel, which stays 0
        int x = 0, y = 0;
        bool done = false;
        for (size_t i = 128; i < file.size() && !done;) {
            int c = file[i++], count = 1, value = c;
            if ((c & 0xC0) == 0xC0) {
                if (i >= file.size()) break;
                count = c & 0x3F;
                value = file[i++];
            }
            for (int k = 0; k < count && !done; ++k) {
                if (x < w && y < height) want[(size_t)y * w + x] = value;
                if (x == bytesPerLine - 1) {
                    if (y == height - 1)
                        done = true;
                    else
                        x = 0, ++y;
                } else {
                    ++x;
                }
            }
        }
        for (bool base : {false, true}) {
            SCOPED_TRACE(std::to_string(round) + (base ? " base" : " wide"));
            PCXUseBaseDecoder(base);
            HIMAGE h = Decode(file);
            ASSERT_NE(h, 0);
            IMAGE* im = ImageRecord(h);
            for (int yy = 0; yy < height; ++yy)
                for (int xx = 0; xx < w; ++xx) {
                    int index = want[(size_t)yy * w + xx];
                    const PALENTRY& got = im->lut[Px(h, xx, yy)];
                    if (index < 0) {
                        ASSERT_EQ(Px(h, xx, yy), 0) << xx << "," << yy;
                    } else if (trailer) {
                        ASSERT_TRUE(got.red == pal[3 * index] && got.green == pal[3 * index + 1] &&
                                    got.blue == pal[3 * index + 2])
                            << xx << "," << yy;
                    } else {
                        ASSERT_EQ(Px(h, xx, yy), index) << xx << "," << yy;
                    }
                }
            DestroyImage(h);
        }
    }
    PCXUseBaseDecoder(false);
}

// ---- Writing

TEST(PCXSave, HeaderOfAThreeByTwoImage)
{
    HIMAGE h = TestImage(3, 2);
    IMAGE* im = ImageRecord(h);
    im->lut[1] = PALENTRY{10, 20, 30, 0};
    im->lut[255] = PALENTRY{1, 2, 3, 0};
    const uint8_t rows[2][3] = {{1, 1, 0xC5}, {9, 8, 7}};
    for (int y = 0; y < 2; ++y) PutImageRow(h, 0, (int16_t)y, rows[y], 3);
    Bytes f = Encode(h);
    Bytes want(128, 0);
    const unsigned char head[] = {10, 5, 1, 8, 0, 0, 0, 0, 2, 0, 1, 0, 3, 0, 2, 0};
    std::memcpy(want.data(), head, sizeof head);
    for (int i = 0; i < 16; ++i) {
        want[16 + 3 * i] = im->lut[i].red;
        want[17 + 3 * i] = im->lut[i].green;
        want[18 + 3 * i] = im->lut[i].blue;
    }
    want[64] = 1, want[65] = 1, want[66] = 4, want[68] = 2;  // bytes per line 4, gray
    // row 0: run of two 1s, 0xC5 as a run of one, the odd byte 0; row 1 plain
    want.insert(want.end(), {0xC2, 1, 0xC1, 0xC5, 0, 9, 8, 7, 0});
    want.push_back(12);
    for (int i = 0; i < 256; ++i) want.insert(want.end(), {im->lut[i].red, im->lut[i].green, im->lut[i].blue});
    EXPECT_EQ(f, want);
    im->color = 1;
    EXPECT_EQ(Encode(h)[68], 1);
    DestroyImage(h);
}

TEST(PCXSave, RunEncoding)
{
    struct Case {
        const char* what;
        Bytes row, data;
    } cases[] = {
        {"100 equal bytes: 63 + 37", Bytes(100, 5), {0xFF, 5, 0xE5, 5}},
        {"a single 0xC5", {0xC5, 1}, {0xC1, 0xC5, 1}},
        {"a single 0x3F", {0x3F, 1}, {0x3F, 1}},
        {"exactly 63", Bytes(63, 4), {0xFF, 4, 0}},
        {"64: the rest of one stands alone", Bytes(64, 4), {0xFF, 4, 4}},
        {"64 of 0xC0", Bytes(64, 0xC0), {0xFF, 0xC0, 0xC1, 0xC0}},
        {"126", Bytes(126, 2), {0xFF, 2, 0xFF, 2}},
        {"odd width ends on a run of the pad byte", {7, 0, 0}, {7, 0xC3, 0}},
        {"runs stop at the row's end", {3, 3, 3, 3}, {0xC4, 3}},
        {"every kind", {1, 2, 2, 0xC0, 0xFF, 0xFF, 0xBF, 5}, {1, 0xC2, 2, 0xC1, 0xC0, 0xC2, 0xFF, 0xBF, 5}},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeRow(c.row), c.data) << c.what;
    // Long plain stretches (the wide path) with a special byte at every position.
    for (int at = 0; at < 40; ++at) {
        Bytes row;
        for (int i = 0; i < 40; ++i) row.push_back((unsigned char)(i * 3 + 1));
        row[at] = 0xD0;
        Bytes want;
        for (int i = 0; i < 40; ++i) {
            if (i == at) want.push_back(0xC1);
            want.push_back(row[i]);
        }
        EXPECT_EQ(EncodeRow(row), want) << at;
    }
}

TEST(PCXSave, RoundTripKeepsPixelsAndColours)
{
    std::mt19937 rng(11);
    for (bool base : {false, true})
        for (auto [w, h] : {std::pair{1, 1}, {2, 3}, {37, 5}, {64, 64}, {1024, 3}, {333, 200}, {1024, 1024}}) {
            PCXUseBaseDecoder(base);
            HIMAGE src = TestImage((int16_t)w, (int16_t)h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // runs of every length up to a few hundred, noise, and bright values
                    int v = (y % 3 == 0 && rng() % 4 == 0) ? (int)(rng() & 0xFF)
                                                           : (x / (1 + (y * 37) % 300) + y * 50) & 0xFF;
                    SetImagePixel(src, (int16_t)x, (int16_t)y, (int16_t)v);
                }
            Bytes file = Encode(src);
            PCXUseBaseDecoder(!base);
            EXPECT_EQ(Encode(src), file) << w << "x" << h << ": the two encoders differ";
            PCXUseBaseDecoder(base);
            HIMAGE back = Decode(file);
            ASSERT_NE(back, 0);
            std::vector<uint8_t> got((size_t)w), want((size_t)w);
            for (int y = 0; y < h; ++y) {
                GetImageScan(back, (int16_t)y, got.data());
                GetImageScan(src, (int16_t)y, want.data());
                ASSERT_EQ(got, want) << w << "x" << h << " row " << y << (base ? " (base decoder)" : "");
            }
            DestroyImage(back);
            DestroyImage(src);
        }
    PCXUseBaseDecoder(false);
}

TEST(PCXSave, FailuresKeepTheOldFile)
{
    ScratchDir dir;
    HIMAGE h = TestImage(3, 3);
    EXPECT_EQ(PCXSave(0, dir.File("x.pcx").c_str()), -1);
    for (std::string bad : {dir.File("no/such/dir/x.pcx"), dir.Path().string()}) {
        ReportCapture cap;
        EXPECT_EQ(PCXSave(h, bad.c_str()), -1);
        EXPECT_EQ(cap.Lines(), std::vector<std::string>{"ERROR: Unable to open output file!"}) << bad;
    }
    DestroyImage(h);
}

// ---- ImageMagick agrees

// Files ImageMagick writes decode to exactly the colours it reports for each pixel.
TEST(PCXImageMagick, ItsFilesDecodeToItsColours)
{
    if (!HaveImageMagick()) GTEST_SKIP() << IMAGEMAGICK_MISSING;
    ScratchDir dir;
    struct Case {
        const char* what;
        int w, h;
        std::string make;  // writes in.pcx from a picture of w x h
    } cases[] = {
        {"colour, odd width", 37, 5, "-colors 100"},
        {"colour, 256 entries", 301, 7, "-colors 256"},
        {"gray, odd width", 301, 7, "-colorspace gray gif:- | " + kConvert + "gif:-"},
        {"colour, wider than 1024", 1500, 3, "-colors 200"},
        {"gray, wider than 1024", 1031, 2, "-colorspace gray gif:- | " + kConvert + "gif:-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string pcx = dir.File("in.pcx"), rgb = dir.File("in.rgb");
        Shell(kConvert + "-seed 5 -size " + std::to_string(c.w) + "x" + std::to_string(c.h) + " plasma:fractal " +
              c.make + " '" + pcx + "'");
        Shell(kConvert + "'" + pcx + "' -depth 8 'rgb:" + rgb + "'");
        Bytes file = ReadBytes(pcx), colours = ReadBytes(rgb);
        ASSERT_EQ(file[65], 1) << "ImageMagick wrote more than one plane";
        ASSERT_EQ(colours.size(), (size_t)3 * c.w * c.h);
        ReportCapture cap;                   // the width warning
        PCXUseBaseDecoder(&c - cases == 2);  // one case through the decoder without AVX2
        HIMAGE h = LoadWithCodec(pcx);
        ASSERT_NE(h, 0);
        IMAGE* im = ImageRecord(h);
        ASSERT_EQ(im->width, std::min(c.w, 1024));
        ASSERT_EQ(im->height, c.h);
        // The same file without its trailer keeps the file's indices under a gray ramp.
        Bytes bare(file.begin(), file.end() - 769);
        const unsigned char* pal = file.data() + file.size() - 768;
        ASSERT_EQ(file[file.size() - 769], 12);
        HIMAGE raw = Decode(bare);
        ASSERT_NE(raw, 0);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < im->width; ++x) {
                const unsigned char* want = &colours[3 * ((size_t)y * c.w + x)];
                const PALENTRY& got = im->lut[Px(h, x, y)];
                ASSERT_TRUE(got.red == want[0] && got.green == want[1] && got.blue == want[2]) << x << "," << y;
                int index = Px(raw, x, y);
                ASSERT_TRUE(pal[3 * index] == want[0] && pal[3 * index + 1] == want[1] && pal[3 * index + 2] == want[2])
                    << "no trailer " << x << "," << y;
                ASSERT_EQ(ImageRecord(raw)->lut[index].red, index);
            }
        DestroyImage(raw);
        DestroyImage(h);
    }
}

// Files we write are read back by ImageMagick with the displayed colours.
TEST(PCXImageMagick, OurFilesReadBackWithOurColours)
{
    if (!HaveImageMagick()) GTEST_SKIP() << IMAGEMAGICK_MISSING;
    ScratchDir dir;
    std::mt19937 rng(3);
    for (auto [w, h, colour] :
         {std::tuple{37, 5, true}, {1, 1, false}, {301, 7, false}, {1024, 4, true}, {200, 100, true}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        HIMAGE src = TestImage((int16_t)w, (int16_t)h);
        IMAGE* im = ImageRecord(src);
        if (colour)
            for (int i = 0; i < 256; ++i) im->lut[i] = PALENTRY{(uint8_t)rng(), (uint8_t)rng(), (uint8_t)rng(), 0};
        im->color = colour;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                SetImagePixel(src, (int16_t)x, (int16_t)y, (int16_t)(rng() % 3 ? x * 255 / w : rng() & 0xFF));
        std::string pcx = dir.File("out.pcx"), rgb = dir.File("out.rgb");
        ASSERT_EQ(PCXSave(src, pcx.c_str()), 0);
        Shell(kConvert + "'" + pcx + "' -depth 8 'rgb:" + rgb + "'");
        Bytes colours = ReadBytes(rgb);
        ASSERT_EQ(colours.size(), (size_t)3 * w * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const PALENTRY& want = im->lut[Px(src, x, y)];
                const unsigned char* got = &colours[3 * ((size_t)y * w + x)];
                ASSERT_TRUE(got[0] == want.red && got[1] == want.green && got[2] == want.blue) << x << "," << y;
            }
        DestroyImage(src);
    }
}
