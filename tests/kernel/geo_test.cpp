// Geometric transforms: each result against its coordinate rule at sizes
// that exercise whole tiles and the strips beside them, the inverses, the
// record fields each result takes, and the refusals.
#include "kernel/geo.h"
#include "tests/test_image.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/opsutil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

using namespace ops_test;

namespace {

// Sides are plain ints, so calls that take 16-bit sizes need a cast, as in the scaling cases.
struct Size {
    int w, h;
};
// Below one tile, exactly tiles, tiles with strips on either side, the limits.
const Size kSizes[] = {{1, 1}, {3, 2}, {2, 5}, {16, 16}, {17, 33}, {40, 23}, {64, 48}, {1024, 19}, {5, 1024}};

// Result pixel (x, y) from the source for a W x H source.
using Rule = std::function<void(HIMAGE src, int W, int H, int x, int y, uint8_t& expected)>;

// The caller passes the result's size because a quarter turn swaps the sides, while the rule is
// given the source's own width and height. An ASSERT here returns from this helper alone, so the
// calling test carries on after a failed comparison.
void ExpectRule(HIMAGE src, HIMAGE result, int rw, int rh, const Rule& rule)
{
    const IMAGE* s = ImageRecord(src);
    const IMAGE* r = ImageRecord(result);
    // A refused transform returns handle 0, which has no record; stopping here keeps the next
    // lines from dereferencing null.
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->width, rw);
    ASSERT_EQ(r->height, rh);
    for (int y = 0; y < rh; ++y)
        for (int x = 0; x < rw; ++x) {
            uint8_t e = 0;
            rule(src, s->width, s->height, x, y, e);
            ASSERT_EQ(Px(result, x, y), e) << s->width << "x" << s->height << " at " << x << "," << y;
        }
}

// A source whose record fields all differ from a new image's.
HIMAGE Marked(int w, int h, unsigned seed)
{
    HIMAGE im = Random(w, h, seed);
    IMAGE* r = ImageRecord(im);
    strcpy(r->name, "/tmp/Some Dir/Mixed.PCX");
    strcpy(r->text, "a comment");
    r->color = 1;
    r->gamma = 1.25f;
    // A new image's rect is 0, 0, width - 1, height - 1. For Marked(5, 4) that is 0, 0, 4, 3, so a
    // right side of 2 in a result can only have been copied.
    r->rect = {1, 1, 2, 2};
    for (int i = 0; i < 256; ++i) {
        // The two tables run in opposite directions so that a swap would show: entry 10 is (245,
        // 10, 7) in the palette and (10, 9, 245) in the lut. Neither is the gray ramp of a new
        // image.
        r->palette[i] = {(uint8_t)(255 - i), (uint8_t)i, 7, 0};
        r->lut[i] = {(uint8_t)i, 9, (uint8_t)(255 - i), 0};
    }
    return im;
}

// Compares red, green and blue, the first three of the four bytes of an entry; the flags byte may
// differ.
void ExpectTables(const IMAGE& a, const IMAGE& b)
{
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(memcmp(&a.palette[i], &b.palette[i], 3), 0) << i;
        ASSERT_EQ(memcmp(&a.lut[i], &b.lut[i], 3), 0) << i;
    }
}

}  // namespace

TEST(GeoTransform, EachResultFollowsItsCoordinateRule)
{
    Status st;
    unsigned seed = 1;
    for (const Size& z : kSizes) {
        SCOPED_TRACE(testing::Message() << z.w << "x" << z.h);
        HIMAGE src = Random(z.w, z.h, seed++);
        HIMAGE m = MirrorImage(src, st), f = FlipImage(src, st);
        HIMAGE l = RotateImage(src, ROTATE_LEFT, st), r = RotateImage(src, ROTATE_RIGHT, st);
        // The first column of the result reads the last of the source: with W = 3, x = 0 takes
        // column 2.
        ExpectRule(src, m, z.w, z.h, [](HIMAGE s, int W, int, int x, int y, uint8_t& e) { e = Px(s, W - 1 - x, y); });
        ExpectRule(src, f, z.w, z.h, [](HIMAGE s, int, int H, int x, int y, uint8_t& e) { e = Px(s, x, H - 1 - y); });
        // X and Y are result coordinates here. For a 3 x 2 source the result is 2 x 3, and its (0,
        // 0) reads source (2, 0): the top right corner moves to the top left, a counterclockwise
        // turn.
        ExpectRule(src, l, z.h, z.w, [](HIMAGE s, int W, int, int X, int Y, uint8_t& e) { e = Px(s, W - 1 - Y, X); });
        // Result (0, 0) reads source (0, H - 1): the bottom left corner moves to the top left, a
        // clockwise turn.
        ExpectRule(src, r, z.h, z.w, [](HIMAGE s, int, int H, int X, int Y, uint8_t& e) { e = Px(s, Y, H - 1 - X); });
        // Tails past the width stay zero, as in a fresh block.
        for (HIMAGE im : {m, f, l, r}) {
            const IMAGE* ri = ImageRecord(im);
            const std::vector<uint8_t> block = Block(im);
            // A width of 17 has a stride of 20, so bytes 17 to 19 of each row are looked at; a
            // width that is a multiple of four has no tail and the inner loop does not run.
            for (int row = 0; row < ri->height; ++row)
                for (int x = ri->width; x < ri->stride; ++x) ASSERT_EQ(block[(size_t)row * ri->stride + x], 0);
        }
        for (HIMAGE im : {src, m, f, l, r}) DestroyImage(im);
    }
}

TEST(GeoTransform, InversesGiveBackTheSource)
{
    Status st;
    for (const Size& z : kSizes) {
        SCOPED_TRACE(testing::Message() << z.w << "x" << z.h);
        HIMAGE src = Random(z.w, z.h, 77);
        // The whole block is kept, row tails included, so a round trip must restore the tails as
        // well as the pixels.
        const std::vector<uint8_t> want = Block(src);
        const std::pair<std::function<HIMAGE(HIMAGE)>, std::function<HIMAGE(HIMAGE)>> pairs[] = {
            {[&](HIMAGE s) { return RotateImage(s, ROTATE_LEFT, st); },
             [&](HIMAGE s) { return RotateImage(s, ROTATE_RIGHT, st); }},
            {[&](HIMAGE s) { return RotateImage(s, ROTATE_RIGHT, st); },
             [&](HIMAGE s) { return RotateImage(s, ROTATE_LEFT, st); }},
            {[&](HIMAGE s) { return MirrorImage(s, st); }, [&](HIMAGE s) { return MirrorImage(s, st); }},
            {[&](HIMAGE s) { return FlipImage(s, st); }, [&](HIMAGE s) { return FlipImage(s, st); }},
        };
        for (const auto& [there, back] : pairs) {
            HIMAGE a = there(src);
            HIMAGE b = back(a);
            // EXPECT rather than ASSERT, so that both images are still destroyed after a mismatch.
            EXPECT_EQ(Block(b), want);
            DestroyImage(a);
            DestroyImage(b);
        }
        // Four quarter turns the same way, and two of them equal mirror plus flip.
        HIMAGE t1 = RotateImage(src, ROTATE_LEFT, st), t2 = RotateImage(t1, ROTATE_LEFT, st);
        HIMAGE t3 = RotateImage(t2, ROTATE_LEFT, st), t4 = RotateImage(t3, ROTATE_LEFT, st);
        HIMAGE m = MirrorImage(src, st), mf = FlipImage(m, st);
        EXPECT_EQ(Block(t4), want);
        // A half turn sends (x, y) to (W - 1 - x, H - 1 - y); mirror does the first part and flip
        // the second.
        EXPECT_EQ(Block(t2), Block(mf));
        for (HIMAGE im : {src, t1, t2, t3, t4, m, mf}) DestroyImage(im);
    }
}

TEST(GeoTransform, MirrorAndFlipKeepTheWholeRecord)
{
    Status st;
    HIMAGE src = Marked(5, 4, 3);
    const IMAGE* s = ImageRecord(src);
    for (HIMAGE im : {MirrorImage(src, st), FlipImage(src, st)}) {
        const IMAGE* r = ImageRecord(im);
        EXPECT_STREQ(r->name, s->name);
        EXPECT_STREQ(r->text, "a comment");
        EXPECT_EQ(r->color, 1);
        EXPECT_EQ(r->gamma, 1.25f);
        EXPECT_EQ(r->rect.right, 2);
        // The pixel handle is the field that must not be copied: with a shared one, destroying the
        // result would reach the source's pixels.
        EXPECT_NE(r->hPixels, s->hPixels);
        ExpectTables(*s, *r);
        DestroyImage(im);
    }
    DestroyImage(src);
}

TEST(GeoTransform, MadeResultsTakeColorNameAndTablesOnly)
{
    Status st;
    HIMAGE src = Marked(10, 7, 4);
    const IMAGE* s = ImageRecord(src);
    // The three results have different sizes, 7 x 10, 3 x 9 and 5 x 3, so a rect taken over from
    // the source or worked out from its size would not fit them.
    for (HIMAGE im : {RotateImage(src, ROTATE_LEFT, st), ScaleImage(src, 3, 9, st), ReduceImage(src, 1, st)}) {
        const IMAGE* r = ImageRecord(im);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->name, s->name);
        EXPECT_EQ(r->color, 1);
        // The source says "a comment" and has gamma 1.25, so these two values show that the fields
        // kept their creation defaults.
        EXPECT_STREQ(r->text, "No Comments");
        EXPECT_EQ(r->gamma, 0.5f);
        EXPECT_EQ(r->rect.right, r->width - 1);
        EXPECT_EQ(r->rect.bottom, r->height - 1);
        ExpectTables(*s, *r);
        DestroyImage(im);
    }
    DestroyImage(src);
}

TEST(GeoTransform, RotateRefusesOtherDirections)
{
    Status st;
    HIMAGE src = Random(4, 3, 5);
    for (int16_t d : {0, 2, -2}) EXPECT_EQ(RotateImage(src, d, st), 0);
    EXPECT_EQ(RotateImage(0, ROTATE_LEFT, st), 0);
    EXPECT_EQ(MirrorImage(0, st), 0);
    // One status serves all the calls above, so the code is the one left after them and the empty
    // notice list covers each of them: a bad argument is reported by code alone, with no message.
    EXPECT_EQ(st.code, StatusCode::BAD_ARGUMENT);
    EXPECT_TRUE(st.notices.empty());
    DestroyImage(src);
}

// ---- Scaling

TEST(GeoScale, NearestNeighbourFromTheTopLeft)
{
    Status st;
    // The tens digit is the row and the ones digit the column, so an expected value names its
    // source pixel: 22 is (2, 2).
    HIMAGE four = Filled(4, 4, [](int x, int y) { return 10 * y + x; });
    HIMAGE half = ScaleImage(four, 2, 2, st);
    EXPECT_EQ(Pixels(half), (std::vector<uint8_t>{0, 2, 20, 22}));
    HIMAGE same = ScaleImage(four, 4, 4, st);
    EXPECT_EQ(Block(same), Block(four));

    HIMAGE two = Filled(2, 2, [](int x, int y) { return 1 + x + 2 * y; });
    HIMAGE big = ScaleImage(two, 4, 4, st);
    // Result column x reads source column 2 * x / 4, truncated: columns 0 and 1 read 0, columns 2
    // and 3 read 1. Each source pixel becomes a 2 x 2 square.
    EXPECT_EQ(Pixels(big), (std::vector<uint8_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    for (HIMAGE im : {four, half, same, two, big}) DestroyImage(im);
}

TEST(GeoScale, WholeImageAndRowByRowFollowTheRule)
{
    Status st;
    const struct {
        Size from, to;
    } cases[] = {
        {{7, 5}, {13, 3}}, {{1024, 1024}, {1000, 1000}}, {{3, 1}, {1, 8}}, {{33, 17}, {33, 17}}, {{5, 9}, {1024, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.w << "x" << c.from.h << " to " << c.to.w << "x" << c.to.h);
        HIMAGE src = Random(c.from.w, c.from.h, 9);
        HIMAGE whole = ScaleImage(src, (int16_t)c.to.w, (int16_t)c.to.h, st);
        const std::vector<uint8_t> s = Pixels(src), w = Pixels(whole);
        ASSERT_EQ(w.size(), (size_t)c.to.w * c.to.h);
        for (int i = 0; i < c.to.h; ++i)
            for (int j = 0; j < c.to.w; ++j) {
                // Multiply first, then divide and truncate. The products outgrow 16 bits: in the
                // 1024 to 1000 case the last row is 1024 * 999 / 1000, that is 1022976 / 1000, or
                // source row 1022.
                const int sy = c.from.h * i / c.to.h, sx = c.from.w * j / c.to.w;
                ASSERT_EQ(w[(size_t)i * c.to.w + j], s[(size_t)sy * c.from.w + sx]) << j << "," << i;
            }
        // The target of the row version must exist beforehand with the final size, because
        // ScaleImageRow gets no size of its own. Filling rows 0 to height - 1 must give the same
        // block as the single call.
        HIMAGE rows = TestImage((int16_t)c.to.w, (int16_t)c.to.h);
        for (int16_t y = 0; y < c.to.h; ++y) ScaleImageRow(src, rows, y);
        EXPECT_EQ(Block(rows), Block(whole));
        // Rows outside the target are ignored.
        ScaleImageRow(src, rows, -1);
        ScaleImageRow(src, rows, (int16_t)c.to.h);
        EXPECT_EQ(Block(rows), Block(whole));
        for (HIMAGE im : {src, whole, rows}) DestroyImage(im);
    }
}

TEST(GeoScale, SizesAboveTheLimitAreCutByCreateImage)
{
    Status st;
    ReportCapture capture;
    HIMAGE src = Filled(8, 8, [](int x, int y) { return x + 8 * y; });
    HIMAGE big = ScaleImage(src, 2000, 8, st);
    ASSERT_NE(big, 0);
    EXPECT_EQ(ImageRecord(big)->width, 1024);
    // The warning about the cut goes into the caller's status; no box is opened on the way.
    EXPECT_TRUE(capture.boxes.empty());
    ASSERT_EQ(st.notices.size(), 1u);
    EXPECT_EQ(st.notices[0].text, "Width exceeds 1024 pixels, image will be truncated");
    EXPECT_TRUE(st.notices[0].warning);
    // A warning notice does not turn the status into a failure, so the caller must look at the
    // notices to learn of the cut.
    EXPECT_TRUE(st.ok());
    // The column is scaled by the width really made, 1024, not the 2000 asked for: 8 * 1023 / 1024
    // is 7, and 7 + 56 is 63. Scaling by 2000 would read column 4 and give 60.
    EXPECT_EQ(Px(big, 1023, 7), 8 * 1023 / 1024 + 56);
    DestroyImage(big);
    DestroyImage(src);
}

// ---- Reduction

TEST(GeoReduce, KeepsTheTopLeftOfEachSquare)
{
    Status st;
    HIMAGE src = Filled(10, 7, [](int x, int y) { return 16 * y + x; });
    HIMAGE copy = ReduceImage(src, 0, st);
    EXPECT_EQ(Block(copy), Block(src));
    HIMAGE one = ReduceImage(src, 1, st);
    // Level 1 takes every second column and row, starting at 0. The height 7 halves to 3, so rows
    // 0, 2 and 4 are kept and row 6 is dropped; 64 is 16 * 4 + 0.
    EXPECT_EQ(Pixels(one), (std::vector<uint8_t>{0, 2, 4, 6, 8, 32, 34, 36, 38, 40, 64, 66, 68, 70, 72}));
    EXPECT_EQ(ImageRecord(one)->width, 5);
    EXPECT_EQ(ImageRecord(one)->height, 3);
    HIMAGE big = Random(1024, 1024, 8);
    HIMAGE four = ReduceImage(big, 4, st);
    EXPECT_EQ(ImageRecord(four)->width, 64);
    // Level 4 steps by 16, so the last result pixel reads 63 * 16 = 1008 in both directions.
    EXPECT_EQ(Px(four, 63, 63), Px(big, 1008, 1008));
    for (HIMAGE im : {src, copy, one, big, four}) DestroyImage(im);
}

TEST(GeoReduce, RefusesLevelsOutsideZeroToFour)
{
    Status st;
    ReportCapture capture;
    HIMAGE src = Random(10, 7, 2);
    EXPECT_EQ(ReduceImage(src, 5, st), 0);
    EXPECT_EQ(ReduceImage(src, -1, st), 0);
    EXPECT_TRUE(st.notices.empty());
    EXPECT_EQ(st.code, StatusCode::BAD_ARGUMENT);
    // 10 x 7 by 16 would have no pixel: refused with CreateImage's message.
    Status none;
    // Level 4 is itself in range, so this call gets past the level check and fails on the size: 10
    // / 16 and 7 / 16 both truncate to 0. Unlike a bad level, it leaves a notice.
    EXPECT_EQ(ReduceImage(src, 4, none), 0);
    ASSERT_EQ(none.notices.size(), 1u);
    EXPECT_EQ(none.notices[0].text, "Invalid image size 0 x 0");
    EXPECT_EQ(none.code, StatusCode::BAD_ARGUMENT);
    EXPECT_TRUE(capture.boxes.empty());
    DestroyImage(src);
}

TEST(GeoFailure, NoResultWhenTheBlockCannotBeMade)
{
    Status st;
    // Requests for the global heap fail while local ones succeed, so an image record can be made
    // but its pixel block cannot. Static storage keeps the table's address valid beyond the calls
    // that use it.
    static const KernelAllocator failGlobal{
        [](KernelHeap heap, size_t n) -> void* { return heap == HEAP_GLOBAL ? nullptr : calloc(1, n); },
        [](KernelHeap, void* p) {
            free(p);
            return true;
        }};
    // The source has to be made before the failing allocator is set, or it would have no pixel
    // block either.
    HIMAGE src = Random(6, 4, 1);
    ReportCapture capture;
    SetKernelAllocator(&failGlobal);
    EXPECT_EQ(MirrorImage(src, st), 0);
    EXPECT_EQ(FlipImage(src, st), 0);
    EXPECT_EQ(RotateImage(src, ROTATE_RIGHT, st), 0);
    EXPECT_EQ(ScaleImage(src, 3, 3, st), 0);
    EXPECT_EQ(ReduceImage(src, 1, st), 0);
    // Restored before DestroyImage, so the source is released through the allocator that made it.
    SetKernelAllocator(nullptr);
    EXPECT_TRUE(capture.boxes.empty());
    // One notice for each of the five calls, collected in the same status.
    ASSERT_EQ(st.notices.size(), 5u);
    for (const Notice& n : st.notices) EXPECT_EQ(n.text, "Unable to Allocate Global Memory");
    EXPECT_EQ(st.code, StatusCode::NO_MEMORY);
    DestroyImage(src);
}

TEST(GeoKeepAspect, HeightFromTheWidthInThirtyTwoBits)
{
    // The height is h * newWidth / w, so 480 * 320 / 640 gives 240. A quotient above INT16_MAX is
    // held at 32767, as for 2 x 1024 at 65535, and a zero width gives 0 instead of a division by
    // zero.
    const struct {
        int16_t w, h;
        uint16_t newWidth;
        int16_t want;
    } cases[] = {
        {640, 480, 320, 240},        {4, 3, 10, 7},      // 30 / 4 truncated
        {1024, 1024, 1024, 1024},    {1000, 1, 999, 0},  // CreateImage then refuses the empty side
        {1, 1024, 1000, INT16_MAX},                      // 1024000 no longer wraps to a wrong height
        {2, 1024, 65535, INT16_MAX}, {0, 5, 10, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepAspectHeight(c.w, c.h, c.newWidth), c.want) << c.w << "x" << c.h << " to " << c.newWidth;
}
