// True colour to 8-bit images: gray kept exactly, few colours kept exactly,
// many colours quantized with one warning, palettes ordered by brightness.
#include "kernel/truecolour.h"
#include "tests/reported.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/displayed.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Mean of an entry's components, as the renumbering orders them.
int Gray(const PALENTRY& e) { return (e.red + e.green + e.blue) / 3; }

}  // namespace

TEST(TrueColour, GrayFewAndManyColours)
{
    const int w = 61, h = 37;
    std::vector<uint8_t> gray((size_t)w * h * 3), few(gray.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* g = &gray[((size_t)y * w + x) * 3];
            g[0] = g[1] = g[2] = (uint8_t)(x * 4 + y);
            uint8_t* f = &few[((size_t)y * w + x) * 3];
            int k = (x / 8 + y / 5) % 5;  // five colours, one of them gray
            const uint8_t colours[5][3] = {{250, 10, 10}, {0, 0, 90}, {30, 200, 40}, {77, 77, 77}, {255, 255, 0}};
            f[0] = colours[k][0];
            f[1] = colours[k][1];
            f[2] = colours[k][2];
        }
    std::vector<uint8_t> photo = PhotoLike(w * 4, h * 4);
    struct Row {
        const char* what;
        const uint8_t* rgb;
        int width, height;
        int color;
        double minPSNR;  // INFINITY: exact
        std::vector<std::string> boxes;
    } rows[] = {
        {"all gray", gray.data(), w, h, 0, INFINITY, {}},
        {"five colours", few.data(), w, h, 1, INFINITY, {}},
        {"photograph-like", photo.data(), w * 4, h * 4, 1, 35, {"WARNING: Colours reduced to 256"}},
    };
    for (const Row& r : rows) {
        ReportCapture cap;
        HIMAGE im = TrueColourToImage(r.rgb, r.width, r.height, (size_t)r.width * 3);
        ASSERT_NE(im, 0) << r.what;
        EXPECT_EQ(cap.Lines(), r.boxes) << r.what;
        const IMAGE* rec = ImageRecord(im);
        EXPECT_EQ(rec->color, r.color) << r.what;
        double psnr = DisplayedPSNR(im, r.rgb, r.width, r.height);
        if (std::isinf(r.minPSNR)) {
            EXPECT_TRUE(std::isinf(psnr)) << r.what << ": " << psnr << " dB";
        } else {
            EXPECT_GE(psnr, r.minPSNR) << r.what;
        }
        if (r.color) {
            // The entries in use (from 0 up) grow with brightness.
            int used = 0;
            for (int y = 0; y < r.height; ++y)
                for (int x = 0; x < r.width; ++x) used = std::max(used, (int)Px(im, x, y));
            for (int i = 1; i <= used; ++i) EXPECT_LE(Gray(rec->lut[i - 1]), Gray(rec->lut[i])) << r.what << " " << i;
            for (int i = 0; i < 256; ++i) EXPECT_EQ(rec->palette[i].green, rec->lut[i].green);
            if (std::isinf(r.minPSNR)) {
                EXPECT_EQ(used, 4) << r.what;
            }
        }
        Bytes seed(r.rgb, r.rgb + (size_t)r.width * r.height * 3);
        seed.insert(seed.begin(), (uint8_t)(r.width - 1));  // the fuzzer's form: width - 1, then the samples
        WriteSeed("truecolour", r.what, seed);
        if (r.rgb == gray.data()) {
            EXPECT_EQ(Px(im, 5, 3), 23);
        }
        DestroyImage(im);
    }
}

// Quantization maps every pixel to a nearest colour of the palette it made
// (least squared distance): on a photograph-like picture, and on the same
// under strong noise of its own in each channel, which lists candidates in
// thousands of cells and leaves few answers to remember.
TEST(TrueColour, EveryPixelTakesANearestEntry)
{
    const int w = 320, h = 240;
    std::vector<uint8_t> photo = PhotoLike(w, h), noisy = photo;
    uint32_t seed = 99;
    for (uint8_t& s : noisy) {
        seed = seed * 1103515245u + 12345u;
        s = (uint8_t)std::clamp((int)s + (int)((seed >> 16) % 41) - 20, 0, 255);
    }
    for (const std::vector<uint8_t>* rgb : {&photo, &noisy}) {
        ReportCapture cap;
        HIMAGE im = TrueColourToImage(rgb->data(), w, h, (size_t)w * 3);
        ASSERT_NE(im, 0);
        const IMAGE* rec = ImageRecord(im);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &(*rgb)[((size_t)y * w + x) * 3];
                auto distance = [&](const PALENTRY& e) {
                    const int dr = e.red - p[0], dg = e.green - p[1], db = e.blue - p[2];
                    return dr * dr + dg * dg + db * db;
                };
                int least = INT32_MAX;
                for (const PALENTRY& e : rec->lut) least = std::min(least, distance(e));
                ASSERT_EQ(distance(rec->lut[Px(im, x, y)]), least)
                    << (rgb == &photo ? "photo" : "noisy") << " " << x << "," << y;
            }
        DestroyImage(im);
    }
}
