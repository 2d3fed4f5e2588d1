// Geometric transforms. Each operation locks both pixel blocks once and works
// on whole rows, which gives the pixels a pixel-by-pixel move would.
#include "kernel/geo.h"

#include "kernel/parallel.h"
#include "kernel/target.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Start of picture row y (0 = top) in a locked bottom-up block.
inline uint8_t* Row(uint8_t* block, const IMAGE& im, int y) { return block + PixelOffset(im, 0, y); }
inline const uint8_t* Row(const uint8_t* block, const IMAGE& im, int y) { return block + PixelOffset(im, 0, y); }

// The record fields every made-by-creation result takes from its source.
void TakeColorAndName(const IMAGE& from, IMAGE& to)
{
    to.color = from.color;
    memcpy(to.name, from.name, sizeof to.name);
}

// The result, carrying its source's header cards; 0 (the result released)
// when there is no memory for them.
HIMAGE WithSourceCards(HIMAGE source, HIMAGE result, Status& status)
{
    if (CopyImageCards(source, result, status)) return result;
    DestroyImage(result);
    return 0;
}

// Both blocks locked for one operation; either pointer may be null when an
// image has no block, and then no pixel is touched.
struct LockedPair {
    HIMAGE a, b;
    uint8_t* pa;
    uint8_t* pb;
    LockedPair(HIMAGE sa, HIMAGE sb) : a(sa), b(sb), pa(LockImagePixels(sa)), pb(LockImagePixels(sb)) {}
    ~LockedPair()
    {
        if (pb) UnlockImagePixels(b);
        if (pa) UnlockImagePixels(a);
    }
    bool Ok() const { return pa && pb; }
};

// ---- Row primitives

void ReverseRow(const uint8_t* src, uint8_t* dst, int n)
{
    int x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= n; x += 16) {
        __m128i v = _mm_loadu_si128((const __m128i*)(src + n - 16 - x));
        v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
        v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
        v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        _mm_storeu_si128((__m128i*)(dst + x), v);
    }
#endif
    for (; x < n; ++x) dst[x] = src[n - 1 - x];
}

// Column map of the nearest-neighbour rule, map[j] = ws * j / wt, stepped
// without a division per column.
void ScaleColumns(int ws, int wt, int32_t* map)
{
    const int step = ws / wt, extra = ws % wt;
    int q = 0, r = 0;
    for (int j = 0; j < wt; ++j) {
        map[j] = q;
        q += step;
        r += extra;
        if (r >= wt) {
            r -= wt;
            ++q;
        }
    }
}

// A column map as runs of consecutive source columns: a reduction by a
// little keeps long runs, which copy faster than byte by byte.
struct ColumnRuns {
    std::vector<int32_t> start;  // target column where each run begins, and the end
    std::vector<int32_t> from;   // its first source column

    ColumnRuns(const int32_t* map, int n)
    {
        for (int j = 0; j < n; ++j)
            if (j == 0 || map[j] != map[j - 1] + 1) {
                start.push_back(j);
                from.push_back(map[j]);
            }
        start.push_back(n);
    }
    bool Worthwhile(int n) const { return (int64_t)from.size() * 8 <= n; }
    void Copy(const uint8_t* src, uint8_t* dst) const
    {
        for (size_t r = 0; r < from.size(); ++r)
            memcpy(dst + start[r], src + from[r], (size_t)(start[r + 1] - start[r]));
    }
};

void GatherRow(const uint8_t* src, const int32_t* map, uint8_t* dst, int n)
{
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        dst[j] = src[map[j]];
        dst[j + 1] = src[map[j + 1]];
        dst[j + 2] = src[map[j + 2]];
        dst[j + 3] = src[map[j + 3]];
    }
    for (; j < n; ++j) dst[j] = src[map[j]];
}

// ---- Quarter turns

#if defined(__SSE2__)
// 16 x 16 byte transpose: four rounds of interleaving vector i with vector
// i + 8 rotate the 8-bit (row, column) index left by one bit each, so after
// four the row and column bits have changed places.
inline void Transpose16(__m128i v[16])
{
    for (int round = 0; round < 4; ++round) {
        __m128i t[16];
        for (int i = 0; i < 8; ++i) {
            t[2 * i] = _mm_unpacklo_epi8(v[i], v[i + 8]);
            t[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + 8]);
        }
        for (int i = 0; i < 16; ++i) v[i] = t[i];
    }
}
#endif

// Target pixel (X, Y) of a quarter turn of a W x H source.
inline uint8_t TurnedPixel(const uint8_t* sp, const IMAGE& s, int direction, int X, int Y)
{
    return direction < 0 ? Row(sp, s, X)[s.width - 1 - Y] : Row(sp, s, s.height - 1 - X)[Y];
}

// Target rows y0 ... y1 - 1 of a quarter turn, y0 a multiple of 16 (a band
// of whole tile rows; y1 a multiple of 16 too, or the target's height).
void TurnRows(const uint8_t* sp, const IMAGE& s, uint8_t* dp, const IMAGE& d, int direction, int y0, int y1)
{
    [[maybe_unused]] const int W = s.width, H = s.height;  // the target is H wide, W high (W: the SSE2 tiles)
    int fullX = 0, fullY = 0;
#if defined(__SSE2__)
    fullX = H & ~15;
    fullY = W & ~15;
    for (int Y0 = y0; Y0 < std::min(y1, fullY); Y0 += 16) {
        for (int X0 = 0; X0 < fullX; X0 += 16) {
            __m128i v[16];
            if (direction < 0) {
                // Target rows Y0 ... Y0+15 come from source columns W-16-Y0 ... W-1-Y0,
                // bottom one first, so the transpose lands them in reverse order.
                const int c0 = W - 16 - Y0;
                for (int i = 0; i < 16; ++i) v[i] = _mm_loadu_si128((const __m128i*)(Row(sp, s, X0 + i) + c0));
                Transpose16(v);
                for (int j = 0; j < 16; ++j) _mm_storeu_si128((__m128i*)(Row(dp, d, Y0 + 15 - j) + X0), v[j]);
            } else {
                // Target column X0 + i is source row H-1-X0-i.
                for (int i = 0; i < 16; ++i) v[i] = _mm_loadu_si128((const __m128i*)(Row(sp, s, H - 1 - X0 - i) + Y0));
                Transpose16(v);
                for (int j = 0; j < 16; ++j) _mm_storeu_si128((__m128i*)(Row(dp, d, Y0 + j) + X0), v[j]);
            }
        }
    }
#endif
    // The strips the tiles leave: the right-hand columns of every row, and the
    // bottom rows left of them.
    for (int Y = y0; Y < y1; ++Y) {
        uint8_t* out = Row(dp, d, Y);
        for (int X = (Y < fullY ? fullX : 0); X < H; ++X) out[X] = TurnedPixel(sp, s, direction, X, Y);
    }
}

// The whole quarter turn in bands of 16-row tile rows.
void TurnPixels(const uint8_t* sp, const IMAGE& s, uint8_t* dp, const IMAGE& d, int direction, int threads)
{
    const int W = s.width;
    ParallelRows((W + 15) / 16, threads,
                 [&](int64_t begin, int64_t end) {
                     TurnRows(sp, s, dp, d, direction, (int)begin * 16, (int)std::min<int64_t>(end * 16, W));
                 },
                 16 * (int64_t)s.height);
}

}  // namespace

// ---- Operations

HIMAGE MirrorImage(HIMAGE source, Status& status, int threads)
{
    const IMAGE* s = ImageRecord(source);
    HIMAGE result = DuplicateTarget(source, status);
    if (!result) return 0;
    LockedPair lock(source, result);
    if (lock.Ok())
        ParallelRows(
            s->height, threads,
            [&](int64_t begin, int64_t end) {
                for (int64_t y = begin; y < end; ++y)
                    ReverseRow(Row(lock.pa, *s, (int)y), Row(lock.pb, *s, (int)y), s->width);
            },
            s->width);
    return result;
}

HIMAGE FlipImage(HIMAGE source, Status& status, int threads)
{
    const IMAGE* s = ImageRecord(source);
    HIMAGE result = DuplicateTarget(source, status);
    if (!result) return 0;
    LockedPair lock(source, result);
    if (lock.Ok())
        ParallelRows(
            s->height, threads,
            [&](int64_t begin, int64_t end) {
                for (int64_t y = begin; y < end; ++y)
                    memcpy(Row(lock.pb, *s, s->height - 1 - (int)y), Row(lock.pa, *s, (int)y), (size_t)s->width);
            },
            s->width);
    return result;
}

HIMAGE RotateImage(HIMAGE source, int16_t direction, Status& status, int threads)
{
    const IMAGE* s = ImageRecord(source);
    if (!s || (direction != ROTATE_LEFT && direction != ROTATE_RIGHT)) return status.Fail(StatusCode::BAD_ARGUMENT), 0;
    HIMAGE result = CreateTarget(s->height, s->width, status);
    IMAGE* d = ImageRecord(result);
    if (!d) return 0;
    TakeColorAndName(*s, *d);
    {
        LockedPair lock(source, result);
        if (lock.Ok() && d->width == s->height && d->height == s->width)
            TurnPixels(lock.pa, *s, lock.pb, *d, direction, threads);
    }
    CopyImagePal(source, result);
    return WithSourceCards(source, result, status);
}

HIMAGE ScaleImage(HIMAGE source, int16_t width, int16_t height, Status& status, int16_t maxSide, int threads)
{
    const IMAGE* s = ImageRecord(source);
    if (!s) return status.Fail(StatusCode::BAD_ARGUMENT), 0;
    HIMAGE result = CreateTarget(width, height, status, maxSide);
    IMAGE* d = ImageRecord(result);
    if (!d) return 0;
    TakeColorAndName(*s, *d);
    {
        LockedPair lock(source, result);
        if (lock.Ok()) {
            const int ws = s->width, hs = s->height, wt = d->width, ht = d->height;
            std::vector<int32_t> map((size_t)wt);
            ScaleColumns(ws, wt, map.data());
            const ColumnRuns runs(map.data(), wt);
            ParallelRows(
                ht, threads,
                [&](int64_t begin, int64_t end) {
                    int previous = -1;  // each band starts afresh: the row above may be another band's
                    for (int64_t i = begin; i < end; ++i) {
                        const int sy = (int)((int64_t)hs * i / ht);
                        uint8_t* out = Row(lock.pb, *d, (int)i);
                        if (sy == previous)  // an enlarged row repeats the one above it
                            memcpy(out, Row(lock.pb, *d, (int)i - 1), (size_t)wt);
                        else if (runs.Worthwhile(wt))
                            runs.Copy(Row(lock.pa, *s, sy), out);
                        else
                            GatherRow(Row(lock.pa, *s, sy), map.data(), out, wt);
                        previous = sy;
                    }
                },
                wt);
        }
    }
    CopyImagePal(source, result);
    return WithSourceCards(source, result, status);
}

void ScaleImageRow(HIMAGE source, HIMAGE target, int16_t y)
{
    const IMAGE* s = ImageRecord(source);
    const IMAGE* d = ImageRecord(target);
    if (!s || !d || y < 0 || y >= d->height) return;
    LockedPair lock(source, target);
    if (!lock.Ok()) return;
    std::vector<int32_t> map((size_t)d->width);
    ScaleColumns(s->width, d->width, map.data());
    const int sy = (int)((int64_t)s->height * y / d->height);
    GatherRow(Row(lock.pa, *s, sy), map.data(), Row(lock.pb, *d, y), d->width);
}

HIMAGE ReduceImage(HIMAGE source, int16_t level, Status& status)
{
    const IMAGE* s = ImageRecord(source);
    if (!s || !s->hPixels || level < 0 || level > REDUCE_MAX_LEVEL) return status.Fail(StatusCode::BAD_ARGUMENT), 0;
    const int f = (int)pow(2.0, level);
    HIMAGE result = CreateTarget((int16_t)(s->width / f), (int16_t)(s->height / f), status);
    IMAGE* d = ImageRecord(result);
    if (!d) return 0;
    TakeColorAndName(*s, *d);
    {
        LockedPair lock(source, result);
        if (lock.Ok())
            for (int r = 0; r < d->height; ++r) {
                const uint8_t* in = Row(lock.pa, *s, r * f);
                uint8_t* out = Row(lock.pb, *d, r);
                for (int c = 0; c < d->width; ++c) out[c] = in[c * f];
            }
    }
    CopyImagePal(source, result);
    return WithSourceCards(source, result, status);
}

int16_t KeepAspectHeight(int16_t sourceWidth, int16_t sourceHeight, uint16_t newWidth)
{
    if (sourceWidth < 1) return 0;
    const int32_t h = (int32_t)sourceHeight * newWidth / sourceWidth;
    return h > INT16_MAX ? INT16_MAX : (int16_t)h;
}
