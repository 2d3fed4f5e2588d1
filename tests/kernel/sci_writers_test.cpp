// The TIFF and FITS writers: each file read back by other programs (Pillow
// and tiffinfo, astropy) and by our own reader gives the image's pixels, and
// for TIFF its display table as the palette.
#include "kernel/formats.h"
#include "tests/reported.h"
#include "tests/test_image.h"
#include "kernel/fts.h"
#include "kernel/tiff.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/pixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The names go into a single import statement, so a list such as "PIL, numpy" counts as present
// only if each module loads.
bool Have(const char* modules)
{
    return std::system(("/usr/bin/python3 -c 'import " + std::string(modules) + "' >/dev/null 2>&1").c_str()) == 0;
}

// An odd-sized image with every value and a coloured display table.
HIMAGE Sample()
{
    HIMAGE h = TestImage(37, 19);
    IMAGE* im = ImageRecord(h);
    // The three channels follow different rules, so a swapped pair would show in the palette
    // check. Blue wraps in its byte: entry 52 gives 260, stored as 4.
    for (int i = 0; i < IMAGE_COLORS; ++i) im->lut[i] = PALENTRY{(uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i * 5), 0};
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 37; ++x) SetImagePixel(h, (int16_t)x, (int16_t)y, (int16_t)((x * 7 + y * 37) % 256));
    return h;
}

}  // namespace

// Each file goes out through the writer its name selects, comes back through our reader, and is
// then read by Python where the modules are installed. The image h is the reference for all these
// checks, so it is destroyed only at the end.
TEST(SciWriters, TiffAndFitsReadBackIdenticallyElsewhereAndHere)
{
    ScratchDir dir;
    HIMAGE h = Sample();
    IMAGE* im = ImageRecord(h);
    // The Python text relies on sys and p, which the script's first lines set up. The upper-case
    // out.FITS checks that writer and reader are found whatever the case of the extension.
    struct Case {
        const char* file;
        const char* modules;  // what the cross-check needs
        const char* python;   // prints the pixels (rows top first), then the palette if any
    } cases[] = {
        {"out.tif", "PIL, numpy",
         "from PIL import Image; import numpy as np; i = Image.open(p); assert i.mode == 'P', i.mode\n"
         "print(' '.join(map(str, np.array(i).reshape(-1)))); print(' '.join(map(str, i.getpalette()[:768])))"},
        {"out.fts", "astropy, numpy",
         "from astropy.io import fits; f = fits.open(p); assert len(f) == 1 and f[0].header['BITPIX'] == 8\n"
         "print(' '.join(map(str, f[0].data.reshape(-1)))); print()"},
        {"out.FITS", "astropy, numpy",
         "from astropy.io import fits; f = fits.open(p); assert len(f) == 1 and f[0].data.shape == (19, 37)\n"
         "print(' '.join(map(str, f[0].data.reshape(-1)))); print()"},
    };
    for (const Case& c : cases) {
        const WriterRow* w = FindWriter(c.file);
        ASSERT_NE(w, nullptr) << c.file;
        const std::string path = dir.File(c.file);
        ASSERT_EQ(WriteReported(*w, h, path.c_str()), 0) << c.file;
        // Our reader gives the pixels back.
        ReadSettings settings;
        HIMAGE back = ReadReported(*FindReader(c.file, settings), path.c_str(), settings);
        ASSERT_NE(back, 0) << c.file;
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 37; ++x) ASSERT_EQ(Px(back, x, y), Px(h, x, y)) << c.file << " " << x << "," << y;
        DestroyImage(back);
        WriteSeed(path.find(".tif") != std::string::npos ? "tiff" : "fts", std::string("ours-") + c.file,
                  ReadBytes(path));
        // Only the outside check is skipped: the round trip through our own reader has already run
        // by this point.
        if (!Have(c.modules)) {
            std::printf("skipped the cross-check of %s: /usr/bin/python3 lacks %s\n", c.file, c.modules);
            continue;
        }
        // The stream is closed at the end of this statement, so Python finds the whole script;
        // each case overwrites the one before.
        std::ofstream(dir.File("read.py")) << "import sys\np = sys.argv[1]\n" << c.python << "\n";
        const std::string out = dir.File("read.out");
        ASSERT_EQ(std::system(("/usr/bin/python3 '" + dir.File("read.py") + "' '" + path + "' >'" + out + "'").c_str()),
                  0)
            << c.file;
        std::ifstream in(out);
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 37; ++x) {
                // At the end of the output the extraction leaves v as it is, and no pixel equals
                // -1, so output that is too short fails here.
                int v = -1;
                in >> v;
                ASSERT_EQ(v, Px(h, x, y)) << c.file << " " << x << "," << y;
            }
        std::vector<int> palette;
        // Whatever follows the 37 * 19 = 703 pixels is the palette; the FITS scripts print only an
        // empty line there, so the list stays empty and the case ends.
        for (int v; in >> v;) palette.push_back(v);
        if (palette.empty()) continue;
        ASSERT_EQ(palette.size(), 768u) << c.file;
        // The palette is flat, red, green and blue in turn, so entry i starts at 3 * i.
        for (int i = 0; i < IMAGE_COLORS; ++i)
            ASSERT_EQ((std::vector<int>{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]}),
                      (std::vector<int>{im->lut[i].red, im->lut[i].green, im->lut[i].blue}))
                << i;
    }
    if (std::system("test -x /usr/bin/tiffinfo") == 0) {
        const std::string out = dir.File("tiffinfo.out");
        // Error output goes to the same file, because libtiff writes its warnings there and the
        // search for "Warning" below would otherwise miss them.
        ASSERT_EQ(std::system(("/usr/bin/tiffinfo '" + dir.File("out.tif") + "' >'" + out + "' 2>&1").c_str()), 0);
        std::ifstream in(out);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("Photometric Interpretation: palette color (RGB from colormap)"), std::string::npos)
            << text;
        EXPECT_NE(text.find("Bits/Sample: 8"), std::string::npos) << text;
        EXPECT_EQ(text.find("Warning"), std::string::npos) << text;
    } else {
        std::printf("skipped tiffinfo: /usr/bin/tiffinfo (Debian libtiff-tools) is not installed\n");
    }
    DestroyImage(h);
}
