// Wide and whole files of each format read back at their size, and become
// the fuzzers' seeds: the small samples elsewhere never reach a 1024-wide
// row or a whole 512 x 480 frame.
#include "kernel/imageio.h"
#include "tests/reported.h"
#include "tests/test_image.h"
#include "kernel/mtx.h"
#include "kernel/pcx.h"
#include "kernel/pgm.h"
#include "kernel/pic.h"
#include "kernel/png.h"
#include "tests/kernel/capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Bands of flat runs and noise, so both kinds of packet appear.
HIMAGE Bands(int16_t w, int16_t h)
{
    HIMAGE im = TestImage(w, h);
    uint32_t seed = 11;
    for (int16_t y = 0; y < h; ++y)
        for (int16_t x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            SetImagePixel(im, x, y, (int16_t)((x / 64) % 2 ? seed >> 24 : (y * 8) & 0xFF));
        }
    return im;
}

// The picture in 512-byte blocks of runs (129..255) and literals (1..127),
// each block closed by a 0.
Bytes EncodePic(HIMAGE im)
{
    Bytes out, block(PIC_HEADER_SIZE, 0);  // the first block starts with the header
    auto flush = [&] {
        block.push_back(0);
        block.resize(PIC_BLOCK, 0);
        out.insert(out.end(), block.begin(), block.end());
        block.clear();
    };
    auto put = [&](const Bytes& packet) {
        if (block.size() + packet.size() + 1 > PIC_BLOCK) flush();
        block.insert(block.end(), packet.begin(), packet.end());
    };
    for (int16_t y = 0; y < PIC_HEIGHT; ++y)
        for (int16_t x = 0; x < PIC_WIDTH;) {
            uint8_t v = 0, next = 0;
            GetImagePixel(im, x, y, &v);
            int n = 1;
            while (x + n < PIC_WIDTH && n < 127 && (GetImagePixel(im, (int16_t)(x + n), y, &next), next == v)) ++n;
            if (n > 2) {
                put(Bytes{(unsigned char)(128 + n), v});
            } else {
                Bytes literal{0};
                for (n = 0; x + n < PIC_WIDTH && n < 100; ++n) {
                    GetImagePixel(im, (int16_t)(x + n), y, &next);
                    literal.push_back(next);
                }
                literal[0] = (unsigned char)n;
                put(literal);
            }
            x = (int16_t)(x + n);
        }
    flush();
    return out;
}

bool SameSize(HIMAGE h, int w, int ht)
{
    IMAGE* im = ImageRecord(h);
    bool same = im && im->width == w && im->height == ht;
    DestroyImage(h);
    return same;
}

}  // namespace

TEST(WideSeeds, WideAndWholeFilesReadBackAtTheirSize)
{
    ScratchDir dir;
    ReportCapture quiet;
    HIMAGE wide = Bands(1024, 12);
    struct Case {
        const char* format;
        int16_t (*save)(HIMAGE, const char*);
        HIMAGE (*load)(const char*);
    } cases[] = {{"pcx", PCXSave, LoadPCX}, {"pgm", SavePGM, LoadPGM}, {"png", SavePNG, LoadPNG}};
    for (const Case& c : cases) {
        const std::string path = dir.File(std::string("wide.") + c.format);
        ASSERT_EQ(c.save(wide, path.c_str()), 0) << c.format;
        EXPECT_TRUE(SameSize(c.load(path.c_str()), 1024, 12)) << c.format;
        WriteSeed(c.format, std::string("wide.") + c.format, ReadBytes(path));
    }
    DestroyImage(wide);

    HIMAGE frame = Bands(PIC_WIDTH, PIC_HEIGHT);
    ASSERT_EQ(SaveMTX(frame, dir.File("whole.mtx").c_str()), 0);
    EXPECT_TRUE(SameSize(LoadMTX(dir.File("whole.mtx").c_str()), 512, 480));
    WriteSeed("mtx", "whole.mtx", ReadBytes(dir.File("whole.mtx")));
    const Bytes pic = EncodePic(frame);
    HIMAGE back = DecodePIC(pic.data(), pic.size());
    ASSERT_NE(back, 0);
    // Every line came through, the last one too.
    uint8_t a = 0, b = 0;
    GetImagePixel(frame, 511, 479, &a);
    GetImagePixel(back, 511, 479, &b);
    EXPECT_EQ(a, b);
    DestroyImage(back);
    WriteSeed("pic", "whole.pic", pic);
    DestroyImage(frame);
    EXPECT_TRUE(quiet.boxes.empty());
}
