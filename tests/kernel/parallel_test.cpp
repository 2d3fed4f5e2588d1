// Rows across threads: the thread count a call takes, the bands that cover
// its rows, and every threaded operation giving the same result for 1, 2, 7
// and the machine's thread count on a large frame and on an odd-sized one.
#include "kernel/frameop.h"
#include "kernel/geo.h"
#include "kernel/graytables.h"
#include "kernel/imageops.h"
#include "kernel/parallel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// ORDWELL_THREADS set (or unset) for one test, then put back.
class ThreadsVariable {
public:
    // The old value is copied into a string at once, because the pointer from getenv may not
    // outlast the setenv below. A null value unsets the variable, which is not the same as setting
    // it to an empty text. The environment belongs to the whole process, so objects of this class
    // must nest and not overlap.
    explicit ThreadsVariable(const char* value)
    {
        if (const char* old = std::getenv("ORDWELL_THREADS")) saved_ = old;
        if (value)
            setenv("ORDWELL_THREADS", value, 1);
        else
            unsetenv("ORDWELL_THREADS");
    }
    // Running at the end of the scope, this also restores the variable when a failed assertion
    // leaves the test early.
    ~ThreadsVariable()
    {
        if (saved_)
            setenv("ORDWELL_THREADS", saved_->c_str(), 1);
        else
            unsetenv("ORDWELL_THREADS");
    }

private:
    // No value means the variable was unset; a plain string could not tell that from a variable
    // set to an empty text.
    std::optional<std::string> saved_;
};

int Processors()
{
    // The library may answer 0 when it cannot tell the number, which counts as one processor here.
    const int n = (int)std::thread::hardware_concurrency();
    return n > 0 ? std::min(n, PARALLEL_MAX_THREADS) : 1;
}

TEST(Parallel, ThreadCountTakesTheRequestThenTheVariableThenTheProcessors)
{
    // A number too long for 64 bits counts as unusable and falls back to the processors, while
    // 100000 is a readable number and is cut to the cap.
    const struct {
        int requested;
        const char* variable;  // nullptr: unset
        int expected;          // 0: the processor count
    } cases[] = {
        {3, "5", 3},  // a request wins over the variable
        {1, nullptr, 1},
        {0, "5", 5},
        {-4, "6", 6},  // below 0 is taken as 0
        {0, nullptr, 0},
        {0, "", 0},  // not a positive whole number: the processors
        {0, "0", 0},
        {0, "-3", 0},
        {0, "4x", 0},
        {0, "two", 0},
        {0, "99999999999999999999", 0},
        {100000, nullptr, PARALLEL_MAX_THREADS},  // at most the cap, asked or set
        {0, "100000", PARALLEL_MAX_THREADS},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so the variable is back to its old state before the next one
        // starts.
        ThreadsVariable v(c.variable);
        EXPECT_EQ(ThreadCount(c.requested), c.expected ? c.expected : Processors())
            << c.requested << " with ORDWELL_THREADS=" << (c.variable ? c.variable : "(unset)");
    }
}

TEST(Parallel, BandsCoverEveryRowOnceInOrderWithTheFirstOnTheCaller)
{
    // The expected count is the smallest of the rows, the threads up to the cap and the full bands
    // of work, which is rows times rowWork over PARALLEL_MIN_BAND, and is at least 1. For 7 rows
    // and 4 threads with plenty of work that is 4.
    const struct {
        int64_t rows;
        int threads;
        int64_t rowWork;
        int bands;  // expected
    } cases[] = {
        {0, 4, 1 << 20, 1},
        {1, 4, 1 << 20, 1},
        {7, 4, 1 << 20, 4},
        {3, 8, 1 << 20, 3},                              // never more bands than rows
        {1000, 7, 1000, 7},                              // 1000 x 1000 pixels: worth 7
        {1000, 7, 200, 1},                               // 200,000 pixels: one band's worth
        {1000, 7, 2 * PARALLEL_MIN_BAND / 1000 + 1, 2},  // just over two bands' worth
        {8191, 16, 8192, 16},                            // uneven bands on a large frame
        {100, PARALLEL_MAX_THREADS + 50, 1 << 20, 100},  // the cap leaves the rows' limit
        {1000, PARALLEL_MAX_THREADS + 50, 1 << 20, PARALLEL_MAX_THREADS},
    };
    const std::thread::id caller = std::this_thread::get_id();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.threads << " threads, " << c.rowWork);
        EXPECT_EQ(ParallelBands(c.rows, c.threads, c.rowWork), c.bands);
        std::mutex m;
        std::vector<std::pair<int64_t, int64_t>> seen;
        bool firstOnCaller = false;
        ParallelRows(
            c.rows, c.threads,
            [&](int64_t begin, int64_t end) {
                // Bands run at the same time and share both the list and the flag, so the lock
                // covers the two.
                std::lock_guard<std::mutex> lock(m);
                seen.emplace_back(begin, end);
                // The caller works on the band that starts at row 0 itself instead of only waiting
                // for the others.
                if (begin == 0) firstOnCaller = std::this_thread::get_id() == caller;
            },
            c.rowWork);
        // With no rows the callback is never called although ParallelBands still says 1, so the
        // checks on the bands below do not apply.
        if (c.rows == 0) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        // Threads finish in any order. Sorted by first row, each band must begin exactly where the
        // one before it ended, which rules out gaps and overlaps.
        std::sort(seen.begin(), seen.end());
        ASSERT_EQ((int)seen.size(), c.bands);
        EXPECT_TRUE(firstOnCaller);
        int64_t next = 0;
        for (const auto& [begin, end] : seen) {
            EXPECT_EQ(begin, next);
            // For 8191 rows in 16 bands the division gives 511, so bands of 511 or 512 rows are
            // accepted.
            EXPECT_GE(end - begin, c.rows / c.bands);  // sizes differ by one row at most
            EXPECT_LE(end - begin, c.rows / c.bands + 1);
            next = end;
        }
        EXPECT_EQ(next, c.rows);
    }
}

// ---- Every threaded operation, the same for any thread count

// A whole 8192 x 8192 frame, and an odd one whose sides fall on no tile,
// vector step or even band boundary.
constexpr int kBig = 8192;
constexpr int kOddW = 3001;
constexpr int kOddH = 2003;

// The generator is seeded, so a frame is the same on every run. The caller owns the image and must
// destroy it.
HIMAGE RandomFrame(int w, int h, uint32_t seed)
{
    Status status;
    HIMAGE im = CreateImage((int16_t)w, (int16_t)h, status, IMAGE_SIDE_MAX);
    IMAGE* r = ImageRecord(im);
    uint8_t* p = LockImagePixels(im);
    std::mt19937_64 rng(seed);
    // The fill covers the row tails as well, because the operation on raw bytes and the comparison
    // of whole blocks read past the width.
    const size_t n = (size_t)r->stride * (size_t)r->height;
    for (size_t i = 0; i < n; i += 8) {
        const uint64_t v = rng();
        // The last step copies only what is left when n is no multiple of 8, and so stays inside
        // the block.
        std::memcpy(p + i, &v, std::min<size_t>(8, n - i));
    }
    // Long runs of one value and a smooth ramp, so the median and the
    // gradients see flat areas and edges as well as noise.
    for (int y = 0; y < h / 3; ++y) std::memset(p + PixelOffset(*r, 0, y), 200, (size_t)w / 2);
    // The cast wraps the sum at 256, so the ramp climbs to 255 and drops to 0 again, which puts a
    // sharp edge into the smooth area. Rows from h / 2 on stay pure noise.
    for (int y = h / 3; y < h / 2; ++y)
        for (int x = 0; x < w; ++x) p[PixelOffset(*r, x, y)] = (uint8_t)(x + y);
    UnlockImagePixels(im);
    r->rect = IRECT{0, 0, (int16_t)w, (int16_t)h};
    return im;
}

// Everything an operation gives: the result's record sizes and whole block,
// or the counts.
using Outcome = std::vector<uint8_t>;

// Takes over the image and destroys it once copied, so an operation's result can be passed
// straight in. A handle without a record, as from an operation that failed, gives an empty
// outcome, which the test refuses.
Outcome Taken(HIMAGE im)
{
    Outcome o;
    const IMAGE* r = ImageRecord(im);
    if (!r) return o;
    // With the sizes in front, two results of the same bytes but different shape do not compare
    // equal.
    const int32_t sizes[] = {r->width, r->height, r->stride};
    o.resize(sizeof sizes);
    std::memcpy(o.data(), sizes, sizeof sizes);
    const uint8_t* p = LockImagePixels(im);
    // Row tails are part of the comparison: an operation must leave them the same for any thread
    // count too.
    o.insert(o.end(), p, p + (size_t)r->stride * (size_t)r->height);
    UnlockImagePixels(im);
    DestroyImage(im);
    return o;
}

// The counts are taken as raw bytes in the machine's own order, which is enough since they are
// only compared within one run. The array must hold HISTO_BINS entries.
Outcome Counts(const int32_t* counts)
{
    Outcome o(HISTO_BINS * sizeof(int32_t));
    std::memcpy(o.data(), counts, o.size());
    return o;
}

// A name that does not parse fails the test but does not stop it.
ImageFilter Filter(const char* name)
{
    ImageFilter f;
    EXPECT_TRUE(ParseImageFilter(name, f)) << name;
    return f;
}

// One row of the test. The frames a and b are shared by all rows and all thread counts, so run
// must leave them unchanged; b is there for the combine rows, and the others ignore it.
struct Operation {
    const char* name;
    std::function<Outcome(HIMAGE a, HIMAGE b, Status& st, int threads)> run;
};

// MapImage changes the image it is given, so it gets a copy; mapping a itself would feed the next
// run different pixels.
Outcome Mapped(HIMAGE a, const MapRequest& q, Status& st, int threads)
{
    HIMAGE copy = DuplicateImage(a, st);
    CopyImageData(a, copy);
    EXPECT_TRUE(MapImage(copy, q, st, threads));
    return Taken(copy);
}

const std::vector<Operation>& Operations()
{
    // Built at the first call and kept, so the test can go through the same list for each frame.
    static const std::vector<Operation> ops = {
        {"filter gaussian",
         [](HIMAGE a, HIMAGE, Status& st, int t) { return Taken(FilterImage(a, Filter("gaussian"), nullptr, st, t)); }},
        {"filter kernel, negative divisor",
         [](HIMAGE a, HIMAGE, Status& st, int t) {
             return Taken(FilterImage(a, Filter("kernel=1,-2,3,-4,5,-6,7,-8,9/-3"), nullptr, st, t));
         }},
        {"filter prewitt",
         [](HIMAGE a, HIMAGE, Status& st, int t) { return Taken(FilterImage(a, Filter("prewitt"), nullptr, st, t)); }},
        {"filter sobel",
         [](HIMAGE a, HIMAGE, Status& st, int t) { return Taken(FilterImage(a, Filter("sobel"), nullptr, st, t)); }},
        {"filter median",
         [](HIMAGE a, HIMAGE, Status& st, int t) { return Taken(FilterImage(a, Filter("median"), nullptr, st, t)); }},
        {"filter median in a rect",
         [](HIMAGE a, HIMAGE, Status& st, int t) {
             const IMAGE* r = ImageRecord(a);
             // The uneven margins keep the rectangle off the frame's edges and off round
             // positions: on 3001 x 2003 it is 37, 11, 2951, 2000.
             const IRECT rect{37, 11, (int16_t)(r->width - 50), (int16_t)(r->height - 3)};
             return Taken(FilterImage(a, Filter("median"), &rect, st, t));
         }},
        {"mirror", [](HIMAGE a, HIMAGE, Status& st, int t) { return Taken(MirrorImage(a, st, t)); }},
        {"flip", [](HIMAGE a, HIMAGE, Status& st, int t) { return Taken(FlipImage(a, st, t)); }},
        {"rotate left", [](HIMAGE a, HIMAGE, Status& st, int t) { return Taken(RotateImage(a, ROTATE_LEFT, st, t)); }},
        {"rotate right",
         [](HIMAGE a, HIMAGE, Status& st, int t) { return Taken(RotateImage(a, ROTATE_RIGHT, st, t)); }},
        {"scale down",
         [](HIMAGE a, HIMAGE, Status& st, int t) {
             const IMAGE* r = ImageRecord(a);
             // Whole-number division gives 1800 x 1335 for the 3001 x 2003 frame, so neither side
             // shrinks by a whole factor.
             return Taken(ScaleImageTo(a, r->width * 3 / 5, r->height * 2 / 3, false, st, IMAGE_SIDE_MAX, t));
         }},
        {"scale up",
         [](HIMAGE a, HIMAGE, Status& st, int t) {
             const IMAGE* r = ImageRecord(a);
             // The limit of kBig holds the 8192 frame at its own size, while the odd one grows to
             // 4501 x 3004.
             return Taken(ScaleImageTo(a, std::min(r->width * 3 / 2, kBig), std::min(r->height * 3 / 2, kBig), false,
                                       st, IMAGE_SIDE_MAX, t));
         }},
        {"combine sub",
         [](HIMAGE a, HIMAGE b, Status& st, int t) { return Taken(FrameOpImage(a, b, FRAME_SUB, st, t)); }},
        {"combine max",
         [](HIMAGE a, HIMAGE b, Status& st, int t) { return Taken(FrameOpImage(a, b, FRAME_MAX, st, t)); }},
        {"histogram",
         [](HIMAGE a, HIMAGE, Status&, int t) {
             int32_t counts[HISTO_BINS];
             ImageHistogram(a, nullptr, false, counts, t);
             return Counts(counts);
         }},
        {"histogram of a rect, smoothed",
         [](HIMAGE a, HIMAGE, Status&, int t) {
             // The rectangle is fixed and lies inside both frames.
             const IRECT rect{3, 5, 1000, 700};
             int32_t counts[HISTO_BINS];
             ImageHistogram(a, &rect, true, counts, t);
             return Counts(counts);
         }},
        {"map --stretch --apply",
         [](HIMAGE a, HIMAGE, Status& st, int t) {
             MapRequest q;
             q.low = 40;
             q.high = 190;
             q.apply = true;
             return Mapped(a, q, st, t);
         }},
        {"map --equalize --invert --apply",
         [](HIMAGE a, HIMAGE, Status& st, int t) {
             MapRequest q;
             q.equalize = true;
             // Black above white turns the scale around, which is what the row's name calls
             // invert.
             q.black = 255;
             q.white = 0;
             q.apply = true;
             return Mapped(a, q, st, t);
         }},
        {"counted and mapped bytes",
         [](HIMAGE a, HIMAGE, Status&, int t) {
             const IMAGE* r = ImageRecord(a);
             // Dropping 13 bytes makes the length odd on the large frame, so the bytes do not
             // divide evenly into vector steps or bands. The copy below starts 13 bytes in and
             // therefore ends exactly at the end of the block.
             std::vector<uint8_t> bytes((size_t)r->stride * r->height - 13);
             std::memcpy(bytes.data(), LockImagePixels(a) + 13, bytes.size());
             UnlockImagePixels(a);
             int32_t counts[HISTO_BINS] = {};
             // Counting has to come before MapBytes, which overwrites the same bytes.
             CountBytes(bytes.data(), bytes.size(), counts, t);
             uint8_t m[HISTO_BINS];
             // The cast wraps at 256. As 37 is odd, no two byte values share a result, and none
             // maps to itself, since i * 36 + 11 is odd; a byte that is skipped or mapped twice
             // therefore shows.
             for (int i = 0; i < HISTO_BINS; ++i) m[i] = (uint8_t)(i * 37 + 11);
             MapBytes(bytes.data(), bytes.size(), m, t);
             Outcome o = Counts(counts);
             o.insert(o.end(), bytes.begin(), bytes.end());
             return o;
         }},
    };
    return ops;
}

TEST(Parallel, EveryOperationGivesTheSameResultForAnyThreadCount)
{
    // The processor count may itself be 1, 2 or 7, which merely repeats a run.
    const int counts[] = {2, 7, Processors()};
    const struct {
        int w, h;
    } frames[] = {{kBig, kBig}, {kOddW, kOddH}};
    for (const auto& f : frames) {
        // The second frame is one column narrower, so the combine rows meet two images of unequal
        // width.
        HIMAGE a = RandomFrame(f.w, f.h, 1), b = RandomFrame(f.w - 1, f.h + 0, 2);
        for (const Operation& op : Operations()) {
            SCOPED_TRACE(testing::Message() << op.name << " on " << f.w << " x " << f.h);
            // One Status serves all runs of an operation, so a notice from any thread count fails
            // the check after them.
            Status st;
            // The run on one thread is the reference; an empty one must stop the test, as failures
            // that all give nothing would otherwise compare equal.
            const Outcome one = op.run(a, b, st, 1);
            ASSERT_FALSE(one.empty());
            for (int n : counts) EXPECT_TRUE(op.run(a, b, st, n) == one) << n << " threads";
            EXPECT_TRUE(st.ok()) << st.notices.size() << " notices";
        }
        DestroyImage(a);
        DestroyImage(b);
    }
}

}  // namespace
