// PNG reader and writer, against files written and read by ImageMagick and Pillow.
#include "kernel/png.h"
#include "tests/reported.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/imagemagick.h"
#include "tests/kernel/pixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

// Images pass through SavePNG, EncodePNG, LoadPNG and DecodePNG and are compared pixel by pixel
// through Px, with colours looked up in the image record's lut. Some tests stay within the kernel;
// the others run Python or ImageMagick through the shell, trade files with it in a scratch
// directory, and are skipped where the tool is missing. ReportCapture gathers the message boxes,
// so it is declared ahead of the call under test. Where a script makes the pixels, the check
// recomputes them from the same formula, so the two must change together.
bool HavePillow() { return std::system("/usr/bin/python3 -c 'import PIL.Image' >/dev/null 2>&1") == 0; }

// Gives back the raw status of std::system, 0 for success. The shell also carries out the > that
// puts a script's answer where Numbers reads it.
int Shell(const std::string& command) { return std::system(command.c_str()); }

// A Pillow script's answer: one integer a line.
std::vector<int> Numbers(const std::string& path)
{
    // The >> passes over blanks and newlines alike, so a line "9 4" gives two entries. Reading
    // ends at the first word that isn't a number, and a file that can't be opened gives an empty
    // vector, which the caller's size check catches.
    std::vector<int> v;
    std::ifstream in(path);
    for (int n; in >> n;) v.push_back(n);
    return v;
}

}  // namespace

TEST(PNG, RoundTripKeepsPixelsAndColours)
{
    ScratchDir dir;
    HIMAGE h = Pattern(37, 11);
    // Three different ramps, so that swapped channels show: entry 100 is red 100, green 155 and
    // blue 300 - 256 = 44.
    for (int i = 0; i < 256; ++i)
        ImageRecord(h)->lut[i] = PALENTRY{(uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i * 3), 0};
    std::string path = dir.File("r.png");
    ASSERT_EQ(SavePNG(h, path.c_str()), 0);
    // Made read-only first, since loading must not need write access.
    chmod(path.c_str(), 0444);
    HIMAGE back = LoadPNG(path.c_str());
    ASSERT_NE(back, 0);
    IMAGE* im = ImageRecord(back);
    EXPECT_EQ(im->width, 37);
    EXPECT_EQ(im->height, 11);
    EXPECT_EQ(im->color, 1);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 37; ++x) ASSERT_EQ(Px(back, x, y), Px(h, x, y));
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(im->lut[i].red, (uint8_t)i);
        ASSERT_EQ(im->lut[i].green, (uint8_t)(255 - i));
        ASSERT_EQ(im->lut[i].blue, (uint8_t)(i * 3));
        // The reader has to fill both colour tables, lut and palette, from the file.
        ASSERT_EQ(im->palette[i].blue, (uint8_t)(i * 3));
        ASSERT_EQ(im->lut[i].flags, 0);
    }
    std::vector<uint8_t> small;
    HIMAGE tiny = Pattern(5, 3);
    ASSERT_TRUE(EncodePNG(tiny, small));
    WriteSeed("png", "palette.png", small);
    DestroyImage(tiny);
    DestroyImage(back);
    DestroyImage(h);
}

// The cases are damaged copies of one good encoding. A sound RGB file isn't refused: the Pillow
// test below loads one.
TEST(PNG, RefusesWhatIsNotEightBitPaletteOrGray)
{
    HIMAGE h = Pattern(4, 4);
    std::vector<uint8_t> good;
    ASSERT_TRUE(EncodePNG(h, good));
    DestroyImage(h);
    Bytes rgb = good;
    // Bit depth and colour type sit at bytes 24 and 25, after 8 bytes of signature, 8 of chunk
    // length and type, 4 of width and 4 of height.
    rgb[24] = 8;
    rgb[25] = 2;  // colour type RGB; the header's CRC is now wrong too
    // The first half still holds the signature, so the reader must call it damaged and not "not a
    // PNG".
    Bytes cut(good.begin(), good.begin() + (long)good.size() / 2);
    Bytes notPng(good);
    // Byte 1 is the P of the signature.
    notPng[1] = 'Q';
    struct Case {
        const char* what;
        Bytes file;
        // Just the start of the message is compared, because a reason follows "Damaged PNG file:
        // ".
        const char* prefix;
    } cases[] = {
        {"not a PNG", notPng, "ERROR: Not a valid PNG file!"},
        {"empty", {}, "ERROR: Not a valid PNG file!"},
        {"cut", cut, "ERROR: Damaged PNG file: "},
        {"damaged header", rgb, "ERROR: Damaged PNG file: "},
    };
    for (const Case& c : cases) {
        ReportCapture cap;
        // For the empty case data() may be null, so the size has to decide.
        EXPECT_EQ(DecodePNG(c.file.data(), c.file.size()), 0) << c.what;
        // Fatal, because the next line indexes the first box.
        ASSERT_EQ(cap.boxes.size(), 1u) << c.what;
        EXPECT_EQ(cap.Lines()[0].rfind(c.prefix, 0), 0u) << cap.Lines()[0];
    }
    ScratchDir dir;
    ReportCapture cap;
    EXPECT_EQ(LoadPNG(dir.File("none.png").c_str()), 0);
    EXPECT_EQ(cap.Lines(), std::vector<std::string>{"ERROR: Unable to open input file!"});
}

TEST(PNG, PillowFilesLoadAsWrittenAndReadOursTheSame)
{
    if (!HavePillow()) GTEST_SKIP() << "Pillow (Debian python3-pil) is not installed";
    ScratchDir dir;
    std::string d = dir.Path().string();
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before Python runs it.
    std::ofstream(dir.File("make.py"))
        << "import sys\nfrom PIL import Image\nd = sys.argv[1]\n"
           "g = Image.new('L', (300, 7))\n"
           "g.putdata([(x * 5 + y * 31) % 256 for y in range(7) for x in range(300)])\n"
           "g.save(d + '/gray.png')\n"
           "p = Image.new('P', (9, 4))\n"
           "p.putpalette([v for i in range(16) for v in (i * 16, 255 - i * 16, i * 7)])\n"
           "p.putdata([(x + 2 * y) % 16 for y in range(4) for x in range(9)])\n"
           "p.save(d + '/pal.png', bits=8)\n"
           "i = Image.new('L', (33, 17))\n"
           "i.putdata([(x * y) % 256 for y in range(17) for x in range(33)])\n"
           "i.save(d + '/inter.png', interlace=1)\n"
           "Image.new('RGB', (3, 3)).save(d + '/rgb.png')\n"
           "Image.new('1', (3, 3)).save(d + '/one.png')\n"
           "Image.new('I;16', (3, 3)).save(d + '/sixteen.png')\n";
    ASSERT_EQ(Shell("/usr/bin/python3 " + dir.File("make.py") + " " + d), 0);

    HIMAGE g = LoadPNG(dir.File("gray.png").c_str());
    ASSERT_NE(g, 0);
    EXPECT_EQ(ImageRecord(g)->color, 0);
    EXPECT_EQ(ImageRecord(g)->lut[99].red, 99);
    // 300 columns make the values wrap within a row: pixel (60, 0) holds 300 - 256 = 44.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 300; ++x) ASSERT_EQ(Px(g, x, y), (x * 5 + y * 31) % 256);
    HIMAGE i = LoadPNG(dir.File("inter.png").c_str());
    ASSERT_NE(i, 0);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x) ASSERT_EQ(Px(i, x, y), (x * y) % 256);
    HIMAGE p = LoadPNG(dir.File("pal.png").c_str());
    ASSERT_NE(p, 0);
    IMAGE* pim = ImageRecord(p);
    EXPECT_EQ(pim->color, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(Px(p, x, y), (x + 2 * y) % 16);
    // Entry 5, for example, must be red 80, green 175 and blue 35. Blue is read from palette and
    // the others from lut, so both tables are covered.
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(pim->lut[k].red, k * 16);
        EXPECT_EQ(pim->lut[k].green, 255 - k * 16);
        EXPECT_EQ(pim->palette[k].blue, k * 7);
    }
    // Black RGB, 1-bit and 16-bit files open as black gray images.
    for (const char* black : {"rgb.png", "one.png", "sixteen.png"}) {
        ReportCapture cap;
        HIMAGE b = LoadPNG(dir.File(black).c_str());
        ASSERT_NE(b, 0) << black;
        EXPECT_EQ(ImageRecord(b)->color, 0) << black;
        // The last pixel of a 3 x 3 image. Px gives 0xEE where there is no pixel, so a 0 also
        // shows that the image reaches this far.
        EXPECT_EQ(Px(b, 2, 2), 0) << black;
        DestroyImage(b);
    }
    WriteSeed("png", "gray.png", ReadBytes(dir.File("gray.png")));
    WriteSeed("png", "interlaced.png", ReadBytes(dir.File("inter.png")));

    // Ours, read by Pillow: the indices and the palette they index.
    ImageRecord(p)->lut[3] = PALENTRY{1, 2, 3, 0};
    // Entry 3 was changed in lut alone; palette still has (48, 207, 21) from the file. Pillow
    // finding 1, 2, 3 below shows that the writer takes its colours from lut.
    ASSERT_EQ(SavePNG(p, dir.File("ours.png").c_str()), 0);
    // The mode goes to stderr because stdout becomes the file of numbers, where a word would stop
    // Numbers at once.
    std::ofstream(dir.File("read.py")) << "import sys\nfrom PIL import Image\n"
                                          "im = Image.open(sys.argv[1])\n"
                                          "print(im.mode, file=sys.stderr)\n"
                                          "print(*im.size)\nprint(*im.getdata())\nprint(*im.getpalette()[:48])\n";
    ASSERT_EQ(Shell("/usr/bin/python3 " + dir.File("read.py") + " " + dir.File("ours.png") + " > " + dir.File("o.txt")),
              0);
    std::vector<int> n = Numbers(dir.File("o.txt"));
    // Width and height, then 9 x 4 indices, then 16 palette entries of three bytes.
    ASSERT_EQ(n.size(), 2u + 36u + 48u);
    EXPECT_EQ(n[0], 9);
    EXPECT_EQ(n[1], 4);
    for (int k = 0; k < 36; ++k) EXPECT_EQ(n[2 + k], Px(p, k % 9, k / 9));
    // The palette starts at 2 + 36 = 38, and entry 3 lies 9 numbers into it.
    EXPECT_EQ(n[38 + 9], 1);
    EXPECT_EQ(n[38 + 10], 2);
    EXPECT_EQ(n[38 + 11], 3);
    // Red of entry 5, left as Pillow wrote it: 5 * 16.
    EXPECT_EQ(n[38 + 3 * 5], 80);
    DestroyImage(g);
    DestroyImage(i);
    DestroyImage(p);
}

TEST(PNG, ImageMagickFilesLoadAsWrittenAndReadOursTheSame)
{
    if (!HaveImageMagick()) GTEST_SKIP() << IMAGEMAGICK_MISSING;
    ScratchDir dir;
    // A gray file from a raw ramp, and a palette file of four colours.
    Bytes raw(64 * 3);
    // 3 is odd, so the 192 products stay distinct modulo 256 and a misplaced pixel can't match by
    // chance.
    for (size_t k = 0; k < raw.size(); ++k) raw[k] = (unsigned char)(k * 3);
    WriteBytes(dir.File("ramp.gray"), raw);
    // Raw gray has no header, so size and depth must come on the command line. The defines hold
    // the output to 8-bit gray.
    ASSERT_EQ(Shell(kConvert + "-size 64x3 -depth 8 gray:" + dir.File("ramp.gray") +
                    " -define png:color-type=0 -define png:bit-depth=8 " + dir.File("gray.png")),
              0);
    HIMAGE g = LoadPNG(dir.File("gray.png").c_str());
    ASSERT_NE(g, 0);
    for (int k = 0; k < 64 * 3; ++k) ASSERT_EQ(Px(g, k % 64, k / 64), raw[k]) << k;
    DestroyImage(g);

    // The single quotes keep the shell from taking # as the start of a comment and from splitting
    // the draw commands.
    ASSERT_EQ(Shell(kConvert +
                    "-size 8x2 xc:red -fill '#00ff80' -draw 'point 1,0' -fill '#102030' -draw 'point 2,1' "
                    "-define png:color-type=3 -define png:bit-depth=8 PNG8:" +
                    dir.File("pal.png")),
              0);
    HIMAGE p = LoadPNG(dir.File("pal.png").c_str());
    ASSERT_NE(p, 0);
    IMAGE* im = ImageRecord(p);
    EXPECT_EQ(im->color, 1);
    // Compares colours and not indices, since the program that wrote the file chose the order of
    // its palette. The result is 0xRRGGBB.
    auto colour = [&](int x, int y) {
        const PALENTRY& e = im->lut[Px(p, x, y)];
        return (e.red << 16) | (e.green << 8) | e.blue;
    };
    EXPECT_EQ(colour(0, 0), 0xFF0000);
    EXPECT_EQ(colour(1, 0), 0x00FF80);
    EXPECT_EQ(colour(2, 1), 0x102030);
    EXPECT_EQ(colour(7, 1), 0xFF0000);

    // Ours, read by ImageMagick: the displayed colours of every pixel.
    HIMAGE h = Pattern(13, 5);
    for (int k = 0; k < 256; ++k)
        ImageRecord(h)->lut[k] = PALENTRY{(uint8_t)k, (uint8_t)(k ^ 0x55), (uint8_t)(255 - k), 0};
    ASSERT_EQ(SavePNG(h, dir.File("ours.png").c_str()), 0);
    // The rgb: output is three bytes a pixel with no header, so 13 x 5 pixels give 195 bytes.
    ASSERT_EQ(Shell(kConvert + dir.File("ours.png") + " -depth 8 rgb:" + dir.File("ours.rgb")), 0);
    Bytes rgb = ReadBytes(dir.File("ours.rgb"));
    ASSERT_EQ(rgb.size(), 13u * 5 * 3);
    for (int k = 0; k < 13 * 5; ++k) {
        // Pixel (1, 0) has value 7, so its bytes must be 7, 7 ^ 0x55 = 82 and 248.
        uint8_t v = Px(h, k % 13, k / 13);
        ASSERT_EQ(rgb[3 * k], v);
        ASSERT_EQ(rgb[3 * k + 1], v ^ 0x55);
        ASSERT_EQ(rgb[3 * k + 2], 255 - v);
    }
    DestroyImage(h);
    DestroyImage(p);
}

TEST(PNG, WiderThan1024IsCutRowByRow)
{
    if (!HavePillow()) GTEST_SKIP() << "Pillow (Debian python3-pil) is not installed";
    ScratchDir dir;
    std::ofstream(dir.File("make.py")) << "import sys\nfrom PIL import Image\n"
                                          "g = Image.new('L', (1100, 1030))\n"
                                          "g.putdata([(x + y) % 256 for y in range(1030) for x in range(1100)])\n"
                                          "g.save(sys.argv[1])\n";
    ASSERT_EQ(Shell("/usr/bin/python3 " + dir.File("make.py") + " " + dir.File("big.png")), 0);
    ReportCapture cap;
    HIMAGE h = LoadPNG(dir.File("big.png").c_str());
    ASSERT_NE(h, 0);
    // One box for the width and one for the height, however many rows are cut.
    EXPECT_EQ(cap.boxes.size(), 2u);
    EXPECT_EQ(ImageRecord(h)->width, 1024);
    EXPECT_EQ(ImageRecord(h)->height, 1024);
    EXPECT_EQ(Px(h, 1023, 1023), (1023 + 1023) % 256);
    // Finds a reader that loses its place between rows: with rows taken as 1024 bytes and not
    // 1100, this pixel would be 76 and not 705 % 256 = 193.
    EXPECT_EQ(Px(h, 5, 700), (5 + 700) % 256);
    DestroyImage(h);
}
