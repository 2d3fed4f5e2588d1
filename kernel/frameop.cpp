// Frame to Frame combining: whole rows of the common top-left part, 32
// pixels at a time with AVX2 where the processor has it and 16 with SSE2
// otherwise. Add and subtract wrap; nothing saturates and no colour table is
// consulted.
#include "kernel/frameop.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "kernel/parallel.h"
#include "kernel/target.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define FRAME_AVX2 1
#include <immintrin.h>
#endif

namespace {

constexpr const char* kNames[FRAME_OP_COUNT] = {"add.pcx", "sub.pcx", "min.pcx", "max.pcx",
                                                "and.pcx", "or.pcx",  "xor.pcx"};

inline uint8_t Combine(int op, uint8_t a, uint8_t b)
{
    switch (op) {
    case FRAME_ADD:
        return (uint8_t)(a + b);
    case FRAME_SUB:
        return (uint8_t)(a - b);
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

#if defined(__SSE2__)
inline __m128i Combine16(int op, __m128i a, __m128i b)
{
    switch (op) {
    case FRAME_ADD:
        return _mm_add_epi8(a, b);
    case FRAME_SUB:
        return _mm_sub_epi8(a, b);
    case FRAME_MIN:
        return _mm_min_epu8(a, b);
    case FRAME_MAX:
        return _mm_max_epu8(a, b);
    case FRAME_AND:
        return _mm_and_si128(a, b);
    case FRAME_OR:
        return _mm_or_si128(a, b);
    default:
        return _mm_xor_si128(a, b);
    }
}
#endif

// A row of n pixels. Rows of a whole step or more end with one step that
// overlaps the one before it instead of going pixel by pixel: the result is
// a block of its own, so computing a few pixels twice gives them again.
template <int op>
void CombineRow(const uint8_t* a, const uint8_t* b, uint8_t* out, int n)
{
    int x = 0;
#if defined(__SSE2__)
    constexpr int N = 16;
    auto step = [&](int at) {
        _mm_storeu_si128((__m128i*)(out + at), Combine16(op, _mm_loadu_si128((const __m128i*)(a + at)),
                                                         _mm_loadu_si128((const __m128i*)(b + at))));
    };
    if (n >= N) {
        for (; x + N <= n; x += N) step(x);
        if (x < n) step(n - N);
        return;
    }
#endif
    for (; x < n; ++x) out[x] = Combine(op, a[x], b[x]);
}

#if defined(FRAME_AVX2)
// How far ahead the sources are asked for, and up to what size of result:
// a frame up to the desktop's largest (1024 x 1024, whose three blocks fit
// the processor's shared cache but not a core's own) is read from that cache
// faster than the processor fetches ahead by itself (29 against 24 us); a
// larger one comes from memory, where the requests only get in the way.
constexpr int AHEAD = 1024;
constexpr int64_t AHEAD_MAX_BYTES = 2 * 1024 * 1024;

template <int op>
__attribute__((target("avx2"))) inline __m256i Combine32(__m256i a, __m256i b)
{
    switch (op) {
    case FRAME_ADD:
        return _mm256_add_epi8(a, b);
    case FRAME_SUB:
        return _mm256_sub_epi8(a, b);
    case FRAME_MIN:
        return _mm256_min_epu8(a, b);
    case FRAME_MAX:
        return _mm256_max_epu8(a, b);
    case FRAME_AND:
        return _mm256_and_si256(a, b);
    case FRAME_OR:
        return _mm256_or_si256(a, b);
    default:
        return _mm256_xor_si256(a, b);
    }
}

template <int op>
__attribute__((target("avx2"))) inline void Step32(const uint8_t* a, const uint8_t* b, uint8_t* out, int at)
{
    _mm256_storeu_si256((__m256i*)(out + at), Combine32<op>(_mm256_loadu_si256((const __m256i*)(a + at)),
                                                            _mm256_loadu_si256((const __m256i*)(b + at))));
}

// CombineRow 32 pixels a step, two steps a turn; rows shorter than a step
// take the SSE2 row. With `ahead`, each turn asks for the sources' bytes a
// kilobyte on (a request past the end fetches nothing and never faults).
template <int op, bool ahead>
__attribute__((target("avx2"))) void CombineRowAvx2(const uint8_t* a, const uint8_t* b, uint8_t* out, int n)
{
    constexpr int N = 32;
    if (n < N) return CombineRow<op>(a, b, out, n);
    int x = 0;
    for (; x + 2 * N <= n; x += 2 * N) {
        if (ahead) {
            _mm_prefetch((const char*)(a + x + AHEAD), _MM_HINT_T0);
            _mm_prefetch((const char*)(b + x + AHEAD), _MM_HINT_T0);
        }
        Step32<op>(a, b, out, x);
        Step32<op>(a, b, out, x + N);
    }
    if (x + N <= n) {
        Step32<op>(a, b, out, x);
        x += N;
    }
    if (x < n) Step32<op>(a, b, out, n - N);
}
#endif

using RowFn = void (*)(const uint8_t*, const uint8_t*, uint8_t*, int);
constexpr RowFn kRows[FRAME_OP_COUNT] = {CombineRow<FRAME_ADD>, CombineRow<FRAME_SUB>, CombineRow<FRAME_MIN>,
                                         CombineRow<FRAME_MAX>, CombineRow<FRAME_AND>, CombineRow<FRAME_OR>,
                                         CombineRow<FRAME_XOR>};
#if defined(FRAME_AVX2)
template <bool ahead>
constexpr RowFn kRowsAvx2[FRAME_OP_COUNT] = {CombineRowAvx2<FRAME_ADD, ahead>, CombineRowAvx2<FRAME_SUB, ahead>,
                                             CombineRowAvx2<FRAME_MIN, ahead>, CombineRowAvx2<FRAME_MAX, ahead>,
                                             CombineRowAvx2<FRAME_AND, ahead>, CombineRowAvx2<FRAME_OR, ahead>,
                                             CombineRowAvx2<FRAME_XOR, ahead>};
#endif

// The row routine; `bytes` is the result's size, which decides whether the
// AVX2 loop fetches ahead.
RowFn RowFor(int16_t operation, bool avx2, int64_t bytes)
{
#if defined(FRAME_AVX2)
    if (avx2) return bytes <= AHEAD_MAX_BYTES ? kRowsAvx2<true>[operation - 1] : kRowsAvx2<false>[operation - 1];
#endif
    (void)avx2;
    (void)bytes;
    return kRows[operation - 1];
}

// The longest run one row call takes (its count is an int).
constexpr int64_t RUN_MAX = (int64_t)1 << 30;

// A pixel of combining counts a 32nd of a pixel of the 3 x 3 operators that
// ParallelRows' band size is set for, so a band is at least 4 million pixels:
// a smaller frame is done before threads would have started, and a few
// threads already take all the memory can give (more wait for it, and on a
// busy machine for cores).
constexpr int64_t WORK_PER_PIXEL_DIVISOR = 32;

}  // namespace

bool FrameOpHasAvx2()
{
#if defined(FRAME_AVX2)
    // A test of the processor model the C runtime found at start-up.
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

void FrameOpRow(int16_t operation, bool avx2, const uint8_t* a, const uint8_t* b, uint8_t* out, int n)
{
    if (FrameOpName(operation) && n > 0) RowFor(operation, avx2 && FrameOpHasAvx2(), n)(a, b, out, n);
}

const char* FrameOpName(int16_t operation)
{
    return operation >= 1 && operation <= FRAME_OP_COUNT ? kNames[operation - 1] : nullptr;
}

int16_t FrameOpFromWord(const char* word)
{
    if (!word) return 0;
    for (int16_t op = 1; op <= FRAME_OP_COUNT; ++op) {
        const char* name = kNames[op - 1];
        const size_t n = strchr(name, '.') - name;
        if (strlen(word) == n && strncasecmp(word, name, n) == 0) return op;
    }
    return 0;
}

HIMAGE FrameOpImage(HIMAGE source, HIMAGE destination, int16_t operation, Status& status, int threads)
{
    const IMAGE* a = ImageRecord(source);
    const IMAGE* b = ImageRecord(destination);
    if (!a || !b || !FrameOpName(operation)) return status.Fail(StatusCode::BAD_ARGUMENT), 0;
    const int16_t width = std::min(a->width, b->width), height = std::min(a->height, b->height);
    HIMAGE result = CreateTarget(width, height, status, IMAGE_SIDE_MAX, TARGET_WRITTEN);
    IMAGE* r = ImageRecord(result);
    if (!r) {
        status.Fail(StatusCode::NO_MEMORY, "", "Unable to create target image", KB_OK);
        return 0;
    }
    strcpy(r->name, FrameOpName(operation));
    uint8_t* pa = LockImagePixels(source);
    // The same image as source and destination is one block, locked once.
    uint8_t* pb = destination == source ? pa : LockImagePixels(destination);
    uint8_t* pr = LockImagePixels(result);
    if (pa && pb && pr) {
        const RowFn row = RowFor(operation, FrameOpHasAvx2(), (int64_t)r->stride * r->height);
        // Rows lie bottom-up in the blocks, so a band goes from its last row
        // to its first to read and write memory forwards, as the processor
        // fetches ahead best; three blocks whose rows have no tails make a
        // band one run.
        const bool whole = a->stride == r->width && b->stride == r->width && r->stride == r->width;
        ParallelRows(
            r->height, threads,
            [&](int64_t begin, int64_t end) {
                if (whole) {
                    // Each block's own offset: the row numbers count from the top.
                    const uint8_t* ra = pa + PixelOffset(*a, 0, (int)end - 1);
                    const uint8_t* rb = pb + PixelOffset(*b, 0, (int)end - 1);
                    uint8_t* rr = pr + PixelOffset(*r, 0, (int)end - 1);
                    const int64_t n = (end - begin) * r->width;
                    for (int64_t done = 0; done < n; done += RUN_MAX)
                        row(ra + done, rb + done, rr + done, (int)std::min<int64_t>(RUN_MAX, n - done));
                    return;
                }
                for (int64_t y = end - 1; y >= begin; --y)
                    row(pa + PixelOffset(*a, 0, (int)y), pb + PixelOffset(*b, 0, (int)y),
                        pr + PixelOffset(*r, 0, (int)y), r->width);
            },
            std::max<int64_t>(1, r->width / WORK_PER_PIXEL_DIVISOR));
    } else if (pr) {
        std::memset(pr, 0, (size_t)r->stride * (size_t)r->height);  // made uncleared, and nothing to write
    }
    if (pr) UnlockImagePixels(result);
    if (pb && destination != source) UnlockImagePixels(destination);
    if (pa) UnlockImagePixels(source);
    // The result carries the source's (A's) header cards.
    if (CopyImageCards(source, result, status)) return result;
    DestroyImage(result);
    return 0;
}
