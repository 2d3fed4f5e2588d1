// Frame to Frame combining: the seven pixel rules, the common top-left part,
// the result's record, the same image on both sides, and the refusals.
#include "kernel/frameop.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/opsutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace ops_test;

namespace {

// Works out one pixel the plain way, as the reference for FrameOpImage. The operands widen to int
// first, so 200 + 100 is 300 before the modulo makes it 44, and adding 256 keeps a difference from
// going negative: 10 - 20 + 256 = 246. The default branch takes FRAME_XOR and also unknown
// numbers, so call it with valid operations only.
uint8_t Rule(int op, uint8_t a, uint8_t b)
{
    switch (op) {
    case FRAME_ADD:
        return (uint8_t)((a + b) % 256);
    case FRAME_SUB:
        return (uint8_t)((a - b + 256) % 256);
    case FRAME_MIN:
        return a <= b ? a : b;
    case FRAME_MAX:
        return a > b ? a : b;
    case FRAME_AND:
        return a & b;
    case FRAME_OR:
        return a | b;
    default:
        return a ^ b;
    }
}

}  // namespace

TEST(FrameOp, HandWorkedPairs)
{
    Status st;
    const struct {
        int16_t op;
        uint8_t a, b, want;
        const char* name;
    } cases[] = {
        {FRAME_ADD, 200, 100, 44, "add.pcx"},     {FRAME_SUB, 10, 20, 246, "sub.pcx"},
        {FRAME_MIN, 10, 20, 10, "min.pcx"},       {FRAME_MAX, 10, 20, 20, "max.pcx"},
        {FRAME_AND, 0x0F, 0x3C, 0x0C, "and.pcx"}, {FRAME_OR, 0x0F, 0x3C, 0x3F, "or.pcx"},
        {FRAME_XOR, 0x0F, 0x3C, 0x33, "xor.pcx"},
    };
    for (const auto& c : cases) {
        // Wide enough for whole vector steps and a tail.
        HIMAGE a = Filled(37, 3, [&](int, int) { return c.a; });
        HIMAGE b = Filled(37, 3, [&](int, int) { return c.b; });
        HIMAGE r = FrameOpImage(a, b, c.op, st);
        ASSERT_NE(r, 0);
        EXPECT_EQ(Pixels(r), std::vector<uint8_t>(37 * 3, c.want)) << c.name;
        EXPECT_STREQ(ImageRecord(r)->name, c.name);
        EXPECT_STREQ(FrameOpName(c.op), c.name);
        for (HIMAGE im : {a, b, r}) DestroyImage(im);
    }
}

TEST(FrameOp, CommonTopLeftPartOfDifferentSizes)
{
    Status st;
    // Wider and taller; equal widths without row tails (combined a band at a
    // time as one run) under either height; equal widths with tails.
    const struct {
        int wa, ha, wb, hb;
    } sizes[] = {{640, 480, 320, 400}, {256, 300, 256, 200}, {256, 200, 256, 300}, {255, 90, 255, 91}};
    for (const auto& size : sizes) {
        HIMAGE a = Random(size.wa, size.ha, 1), b = Random(size.wb, size.hb, 2);
        const int w = std::min(size.wa, size.wb), h = std::min(size.ha, size.hb);
        IMAGE* ar = ImageRecord(a);
        strcpy(ar->name, "left.pcx");
        ar->color = 1;
        for (int i = 0; i < 256; ++i) ar->lut[i] = {1, 2, 3, 0};
        const std::vector<uint8_t> aBefore = Block(a), bBefore = Block(b);
        for (int16_t op = 1; op <= FRAME_OP_COUNT; ++op) {
            HIMAGE r = FrameOpImage(a, b, op, st);
            const IMAGE* rr = ImageRecord(r);
            ASSERT_EQ(rr->width, w);
            ASSERT_EQ(rr->height, h);
            const std::vector<uint8_t> pa = Pixels(a), pb = Pixels(b), pr = Pixels(r);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(pr[y * w + x], Rule(op, pa[y * size.wa + x], pb[y * size.wb + x]))
                        << size.wa << "x" << size.ha << " and " << size.wb << "x" << size.hb << " op " << op << " " << x
                        << "," << y;
            // What CreateImage gives: the inputs' tables and flag are not taken.
            EXPECT_EQ(rr->color, 0);
            EXPECT_EQ(rr->lut[7].red, 7);
            EXPECT_STREQ(rr->text, "No Comments");
            DestroyImage(r);
        }
        EXPECT_EQ(Block(a), aBefore);
        EXPECT_EQ(Block(b), bBefore);
        DestroyImage(a);
        DestroyImage(b);
    }
}

// Every operation on rows of every length from 1 to 200 (short of a vector
// step, whole steps, and each tail after them), through the AVX2 loop and the
// SSE2 loop machines without AVX2 take; a row starting at an odd address; and
// no byte written past the row.
TEST(FrameOp, RowsOfEveryLengthByBothLoops)
{
    std::mt19937 rng(7);
    std::vector<uint8_t> a(260), b(260);
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = (uint8_t)rng();
        b[i] = (uint8_t)rng();
    }
    // Every pair of extremes somewhere in the rows.
    const uint8_t edges[] = {0, 1, 127, 128, 254, 255};
    for (size_t i = 0; i < 36; ++i) {
        a[3 + i] = edges[i / 6];
        b[3 + i] = edges[i % 6];
    }
    for (bool avx2 : {true, false})
        for (int16_t op = 1; op <= FRAME_OP_COUNT; ++op)
            for (int n = 1; n <= 200; ++n)
                for (size_t start : {0, 3}) {
                    std::vector<uint8_t> out(n + 64, 0xA5);
                    FrameOpRow(op, avx2, a.data() + start, b.data() + start, out.data() + start, n);
                    for (int x = 0; x < n; ++x) {
                        ASSERT_EQ(out[start + x], Rule(op, a[start + x], b[start + x]))
                            << "op " << op << " avx2 " << avx2 << " n " << n << " x " << x;
                    }
                    for (size_t k = 0; k < out.size(); ++k) {
                        if (k < start || k >= start + n) {
                            ASSERT_EQ(out[k], 0xA5) << "op " << op << " avx2 " << avx2 << " n " << n << " byte " << k;
                        }
                    }
                }
}

// The result's block is not cleared before the rows are written: the bytes
// past the width of each row must still read 0, whatever the memory held
// (heap memory of about the block's size filled with 0xFF and freed just
// before, which the C library hands out again).
TEST(FrameOp, RowTailsOfTheResultAreZero)
{
    Status st;
    for (int width : {37, 1021, 4093}) {
        HIMAGE a = Random(width, 300, 4), b = Random(width, 300, 5);
        for (int round = 0; round < 3; ++round) {
            const size_t bytes = (size_t)(width + 3) * 300 + 128;
            void* dirty = malloc(bytes);
            ASSERT_NE(dirty, nullptr);
            memset(dirty, 0xFF, bytes);
            free(dirty);
            HIMAGE r = FrameOpImage(a, b, FRAME_OR, st);
            const IMAGE* rr = ImageRecord(r);
            ASSERT_NE(rr, nullptr);
            const std::vector<uint8_t> block = Block(r);
            for (int y = 0; y < rr->height; ++y) {
                for (int x = rr->width; x < rr->stride; ++x)
                    ASSERT_EQ(block[(size_t)y * rr->stride + x], 0) << width << " row " << y << " byte " << x;
            }
            DestroyImage(r);
        }
        DestroyImage(a);
        DestroyImage(b);
    }
}

TEST(FrameOp, SameImageOnBothSides)
{
    Status st;
    HIMAGE a = Random(21, 5, 3);
    const std::vector<uint8_t> p = Pixels(a);
    std::vector<uint8_t> doubled;
    for (uint8_t v : p) doubled.push_back((uint8_t)(2 * v));
    const struct {
        int16_t op;
        std::vector<uint8_t> want;
    } cases[] = {{FRAME_SUB, std::vector<uint8_t>(p.size(), 0)},
                 {FRAME_XOR, std::vector<uint8_t>(p.size(), 0)},
                 {FRAME_ADD, doubled},
                 {FRAME_MIN, p},
                 {FRAME_MAX, p},
                 {FRAME_AND, p},
                 {FRAME_OR, p}};
    for (const auto& c : cases) {
        HIMAGE r = FrameOpImage(a, a, c.op, st);
        EXPECT_EQ(Pixels(r), c.want) << c.op;
        DestroyImage(r);
    }
    EXPECT_EQ(Pixels(a), p);
    DestroyImage(a);
}

TEST(FrameOp, RefusalsMakeNothing)
{
    ReportCapture capture;
    HIMAGE a = Random(4, 4, 1);
    for (int16_t op : {0, 8, 9, -1}) {
        Status st;
        EXPECT_EQ(FrameOpImage(a, a, op, st), 0) << op;
        EXPECT_EQ(st.code, StatusCode::BAD_ARGUMENT) << op;
        EXPECT_TRUE(st.notices.empty()) << op;
    }
    Status none;
    EXPECT_EQ(FrameOpImage(a, 0, FRAME_ADD, none), 0);
    EXPECT_EQ(none.code, StatusCode::BAD_ARGUMENT);
    EXPECT_EQ(FrameOpName(8), nullptr);
    EXPECT_TRUE(capture.boxes.empty());

    static const KernelAllocator failGlobal{
        [](KernelHeap heap, size_t n) -> void* { return heap == HEAP_GLOBAL ? nullptr : calloc(1, n); },
        [](KernelHeap, void* p) {
            free(p);
            return true;
        }};
    SetKernelAllocator(&failGlobal);
    Status st;
    EXPECT_EQ(FrameOpImage(a, a, FRAME_ADD, st), 0);
    SetKernelAllocator(nullptr);
    // CreateImage's own notice, then the operation's.
    EXPECT_TRUE(capture.boxes.empty());
    EXPECT_EQ(st.code, StatusCode::NO_MEMORY);
    ASSERT_EQ(st.notices.size(), 2u);
    EXPECT_EQ(st.notices[0].text, "Unable to Allocate Global Memory");
    st.notices.erase(st.notices.begin());
    EXPECT_EQ(st.notices[0].caption, "");
    EXPECT_EQ(st.notices[0].text, "Unable to create target image");
    EXPECT_EQ(st.notices[0].style, KB_OK);
    EXPECT_EQ(st.notices[0].beep, KB_NO_BEEP);
    EXPECT_FALSE(st.notices[0].warning);
    DestroyImage(a);
}

TEST(FrameOp, CommandLineWords)
{
    // Words match as a whole and in either case. Anything else gives 0, which FrameOpImage
    // refuses, and even "add.pcx", the name FrameOpName gives, is not a word.
    const struct {
        const char* word;
        int16_t op;
    } cases[] = {{"add", 1}, {"sub", 2}, {"min", 3}, {"max", 4},  {"and", 5}, {"or", 6},
                 {"xor", 7}, {"XOR", 7}, {"ad", 0},  {"adds", 0}, {"", 0},    {"add.pcx", 0}};
    for (const auto& c : cases) EXPECT_EQ(FrameOpFromWord(c.word), c.op) << c.word;
}
