// Frame to Frame combining: whole rows of the common top-left part, sixteen
// pixels at a time. Add and subtract wrap; nothing saturates and no colour
// table is consulted.
#include "kernel/frameop.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "kernel/parallel.h"
#include "kernel/target.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Entry op - 1 belongs to operation op, the same order as kRows. The full name becomes the result
// image's name, and the part before the dot is the word FrameOpFromWord accepts.
constexpr const char* kNames[FRAME_OP_COUNT] = {"add.pcx", "sub.pcx", "min.pcx", "max.pcx",
                                                "and.pcx", "or.pcx",  "xor.pcx"};

// The operands widen to int, and the cast back keeps the low byte: 200 + 100 = 300 gives 44, and
// 10 - 20 gives 246.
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
// Must agree with Combine case by case, since one row uses both. Minimum and maximum need the
// unsigned forms: as signed bytes, 200 would count as -56 and rank below 100.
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

// With op a template parameter, the switch is on a constant in each instance, and the operation is
// chosen once per image through kRows rather than per pixel.
template <int op>
void CombineRow(const uint8_t* a, const uint8_t* b, uint8_t* out, int n)
{
    int x = 0;
#if defined(__SSE2__)
    // Stops before a block would pass n: for n = 37 two blocks cover 32 pixels and the loop below
    // does the last 5. The unaligned loads and store allow rows to start at any address.
    for (; x + 16 <= n; x += 16)
        _mm_storeu_si128((__m128i*)(out + x), Combine16(op, _mm_loadu_si128((const __m128i*)(a + x)),
                                                        _mm_loadu_si128((const __m128i*)(b + x))));
#endif
    for (; x < n; ++x) out[x] = Combine(op, a[x], b[x]);
}

using RowFn = void (*)(const uint8_t*, const uint8_t*, uint8_t*, int);
constexpr RowFn kRows[FRAME_OP_COUNT] = {CombineRow<FRAME_ADD>, CombineRow<FRAME_SUB>, CombineRow<FRAME_MIN>,
                                         CombineRow<FRAME_MAX>, CombineRow<FRAME_AND>, CombineRow<FRAME_OR>,
                                         CombineRow<FRAME_XOR>};

}  // namespace

// Also serves FrameOpImage as the range check on operation, before the number indexes kNames and
// kRows.
const char* FrameOpName(int16_t operation)
{
    return operation >= 1 && operation <= FRAME_OP_COUNT ? kNames[operation - 1] : nullptr;
}

int16_t FrameOpFromWord(const char* word)
{
    if (!word) return 0;
    for (int16_t op = 1; op <= FRAME_OP_COUNT; ++op) {
        const char* name = kNames[op - 1];
        // Relies on each name in kNames having a dot.
        const size_t n = strchr(name, '.') - name;
        // The length test makes it a whole-word match: "ADD" gives 1, while "address", whose first
        // three letters agree, gives 0, as does "add.pcx".
        if (strlen(word) == n && strncasecmp(word, name, n) == 0) return op;
    }
    return 0;
}

HIMAGE FrameOpImage(HIMAGE source, HIMAGE destination, int16_t operation, Status& status, int threads)
{
    const IMAGE* a = ImageRecord(source);
    const IMAGE* b = ImageRecord(destination);
    if (!a || !b || !FrameOpName(operation)) return status.Fail(StatusCode::BAD_ARGUMENT), 0;
    // Each side is cut separately, so 512 x 480 with 640 x 400 gives 512 x 400.
    const int16_t width = std::min(a->width, b->width), height = std::min(a->height, b->height);
    HIMAGE result = CreateTarget(width, height, status);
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
        const RowFn row = kRows[operation - 1];
        ParallelRows(
            r->height, threads,
            [&](int64_t begin, int64_t end) {
                // Each row writes only its own row of the result, so the split does not affect the
                // pixels. Offsets are taken from each image's own record because the widths may
                // differ.
                for (int64_t y = begin; y < end; ++y)
                    row(pa + PixelOffset(*a, 0, (int)y), pb + PixelOffset(*b, 0, (int)y),
                        pr + PixelOffset(*r, 0, (int)y), r->width);
            },
            r->width);
    }
    if (pr) UnlockImagePixels(result);
    if (pb && destination != source) UnlockImagePixels(destination);
    if (pa) UnlockImagePixels(source);
    // The result carries the source's (A's) header cards.
    if (CopyImageCards(source, result, status)) return result;
    // Without its cards the result is discarded, so the caller gets either a complete new image or
    // 0.
    DestroyImage(result);
    return 0;
}
