// PCX's vector run-length coding: see the sections below.
//
// Sections:
//   The fast decoder
//   The encoder
#include "kernel/pcx_codec.h"

#include "kernel/pcx.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// ---- The fast decoder
//
// Rows of up to PCX_FAST_ROW bytes are decoded as one stream of file rows
// (so runs cross rows for free) into a small buffer of whole rows, which are
// then copied into the bottom-up block. The codes of 64 file bytes are found
// at once: a byte is a value when the byte before it was a count byte,
// otherwise it starts a code. Each code then writes its value over the next
// 32 (or 64) output bytes and moves the position by its length, so no branch
// depends on the data. Other row lengths (0, or wider than any image) take
// the plain decoder in kernel/pcx.cpp.

// The count bytes among 64 bytes whose top-two-bits mask is `high`: within
// each run of such bytes they stand at even offsets from the run's start
// (count, value, count, value, ...). `state` says the first byte is the
// value of the previous block's last count byte; it becomes the same for the
// next block. A run's bits vanish when 1 is added at its start, which tells
// runs that start at even positions from those that start at odd ones.
inline void FindCodes(uint64_t high, unsigned& state, uint64_t& starts, uint64_t& counts)
{
    constexpr uint64_t EVEN = 0x5555555555555555ull;
    uint64_t h = high & ~(uint64_t)state;
    uint64_t runStarts = h & ~(h << 1);
    uint64_t evenRuns = h & ~(h + (runStarts & EVEN));
    uint64_t oddRuns = h & ~(h + (runStarts & ~EVEN));
    counts = (evenRuns & EVEN) | (oddRuns & ~EVEN);
    starts = ~((counts << 1) | state);
    state = (unsigned)(counts >> 63);
}

inline uint64_t HighMask64(const uint8_t* p)
{
    uint64_t m = 0;
#if defined(__SSE2__)
    const __m128i top = _mm_set1_epi8((char)0xC0);
    for (int k = 0; k < 4; ++k) {
        __m128i v = _mm_loadu_si128((const __m128i*)(p + 16 * k));
        m |= (uint64_t)(uint16_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top), top)) << (16 * k);
    }
#else
    for (int i = 0; i < 64; ++i) m |= (uint64_t)((p[i] & 0xC0) == 0xC0) << i;
#endif
    return m;
}

typedef uint8_t Fill32 __attribute__((vector_size(32)));

// One block of 64 bytes at p; `live` masks the bytes that exist, and
// lastHasValue tells whether p[64] does. Returns the new output position.
__attribute__((always_inline)) inline size_t DecodeBlock(const uint8_t* p, uint64_t live, bool lastHasValue,
                                                         unsigned& state, uint8_t* out, size_t pos, const uint8_t* map)
{
    uint64_t high = HighMask64(p);
    uint64_t starts, counts;
    FindCodes(high, state, starts, counts);
    // A count byte whose value lies past the end of the file ends it.
    uint64_t hasValue = live >> 1 | (lastHasValue ? 1ull << 63 : 0);
    starts &= live & ~(counts & ~hasValue);
    while (starts) {
        unsigned i = (unsigned)__builtin_ctzll(starts);
        starts &= starts - 1;
        // Arithmetic, not a branch: whether a code is a run is the data itself.
        size_t isCount = (counts >> i) & 1;
        unsigned v = map[p[i + isCount]];
        size_t length = ((((size_t)p[i] & 0x3F) - 1) & (0 - isCount)) + 1;
        Fill32 f = (Fill32){} + (uint8_t)v;
        std::memcpy(out + pos, &f, 32);
        // Longer runs are rare in pictures; most codes are a pixel or two.
        if (__builtin_expect(length > 32, 0)) std::memcpy(out + pos + 32, &f, 32);
        pos += length;
    }
    return pos;
}

#if defined(__x86_64__)
// For each 8-bit mask, the positions of its set bits in order: a shuffle
// that packs the selected bytes to the front.
struct PackTable {
    uint8_t index[256][8];
    constexpr PackTable() : index{}
    {
        for (int m = 0; m < 256; ++m) {
            int n = 0;
            for (int i = 0; i < 8; ++i)
                if ((m >> i) & 1) index[m][n++] = (uint8_t)i;
            for (; n < 8; ++n) index[m][n] = 0x80;
        }
    }
};
constexpr PackTable kPack;

// Keeps the bytes of v whose bits are set in keep (16 of them), packed, at o.
__attribute__((target("avx2"))) inline uint8_t* Pack16(__m128i v, unsigned keep, uint8_t* o)
{
    unsigned lo = keep & 0xFF, hi = keep >> 8;
    _mm_storel_epi64((__m128i*)o, _mm_shuffle_epi8(v, _mm_loadl_epi64((const __m128i*)kPack.index[lo])));
    o += __builtin_popcount(lo);
    __m128i upper = _mm_srli_si128(v, 8);
    _mm_storel_epi64((__m128i*)o, _mm_shuffle_epi8(upper, _mm_loadl_epi64((const __m128i*)kPack.index[hi])));
    return o + __builtin_popcount(hi);
}

// The codes of 16 bytes whose steps (a code's length at its first byte, else
// 0) are at most F (1, 2 or 4): each byte's value repeated F times, of which
// the first `step` copies are kept, packed. 2F stores, whatever the codes.
template <int F>
__attribute__((target("avx2"))) inline uint8_t* PackCodes(__m128i v, __m128i s, uint8_t* o)
{
    if constexpr (F == 1) {
        return Pack16(v, (unsigned)_mm_movemask_epi8(_mm_cmpgt_epi8(s, _mm_setzero_si128())), o);
    } else if constexpr (F == 2) {
        const __m128i copy = _mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1);
        o = Pack16(_mm_unpacklo_epi8(v, v), (unsigned)_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_unpacklo_epi8(s, s), copy)),
                   o);
        return Pack16(_mm_unpackhi_epi8(v, v),
                      (unsigned)_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_unpackhi_epi8(s, s), copy)), o);
    } else {
        static_assert(F == 4);
        const __m128i copy = _mm_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3);
        __m128i halves[2][2] = {{_mm_unpacklo_epi8(v, v), _mm_unpacklo_epi8(s, s)},
                                {_mm_unpackhi_epi8(v, v), _mm_unpackhi_epi8(s, s)}};
        for (auto& h : halves) {
            o = Pack16(_mm_unpacklo_epi8(h[0], h[0]),
                       (unsigned)_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_unpacklo_epi8(h[1], h[1]), copy)), o);
            o = Pack16(_mm_unpackhi_epi8(h[0], h[0]),
                       (unsigned)_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_unpackhi_epi8(h[1], h[1]), copy)), o);
        }
        return o;
    }
}

// The same block with AVX2: each code's source byte and length are found for
// 32 bytes at once, so the per-code loop only loads, broadcasts and stores.
__attribute__((target("avx2"))) inline __m256i ExpandBits(uint32_t bits)
{
    const __m256i pick = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3,
                                          3, 3, 3, 3, 3, 3);
    const __m256i bit = _mm256_set1_epi64x((long long)0x8040201008040201ull);
    __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32((int)bits), pick);
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

// The palette renumbering for 32 bytes at once: sixteen 16-entry tables
// looked up with byte shuffles. A shuffle yields 0 for an index with its top
// bit set, so with each table stored as its difference (xor) from the one
// before, subtracting 16 per table leaves exactly the tables up to a byte's
// own, whose differences add up to its entry. Bytes from 128 take the upper
// eight tables the same way.
struct WideMap {
    __m256i lower[8], upper[8];
};

__attribute__((target("avx2"))) void MakeWideMap(const uint8_t map[256], WideMap& wide)
{
    for (int h = 0; h < 8; ++h) {
        alignas(32) uint8_t lo[32], hi[32];
        for (int k = 0; k < 32; ++k) {
            int e = k & 15;
            lo[k] = (uint8_t)(map[16 * h + e] ^ (h ? map[16 * (h - 1) + e] : 0));
            hi[k] = (uint8_t)(map[128 + 16 * h + e] ^ (h ? map[128 + 16 * (h - 1) + e] : 0));
        }
        wide.lower[h] = _mm256_load_si256((const __m256i*)lo);
        wide.upper[h] = _mm256_load_si256((const __m256i*)hi);
    }
}

__attribute__((target("avx2"))) inline __m256i MapBytes(const WideMap& wide, __m256i x)
{
    const __m256i sixteen = _mm256_set1_epi8(16);
    __m256i lo = _mm256_setzero_si256(), hi = lo;
    __m256i a = x, b = _mm256_xor_si256(x, _mm256_set1_epi8((char)0x80));
    for (int h = 0; h < 8; ++h) {
        lo = _mm256_xor_si256(lo, _mm256_shuffle_epi8(wide.lower[h], a));
        hi = _mm256_xor_si256(hi, _mm256_shuffle_epi8(wide.upper[h], b));
        a = _mm256_sub_epi8(a, sixteen);
        b = _mm256_sub_epi8(b, sixteen);
    }
    return _mm256_blendv_epi8(lo, hi, x);
}

// wide: the renumbering, or null when it is the identity.
__attribute__((target("avx2"))) size_t DecodeBlockAvx2(const uint8_t* p, uint64_t live, bool lastHasValue,
                                                       unsigned& state, uint8_t* out, size_t pos, const WideMap* wide)
{
    uint64_t high = HighMask64(p);
    uint64_t starts, counts;
    FindCodes(high, state, starts, counts);
    uint64_t hasValue = live >> 1 | (lastHasValue ? 1ull << 63 : 0);
    starts &= live & ~(counts & ~hasValue);
    // For each byte: the pixel value of the code it would start, the code's
    // length, and its step (the length where a code starts, else 0).
    alignas(32) uint8_t source[64], length[64], step[64];
    const __m256i one = _mm256_set1_epi8(1), low6 = _mm256_set1_epi8(0x3F);
    uint64_t over1 = 0, over4 = 0, over8 = 0;  // bytes whose step is more than 1, 4, 8
    for (int h = 0; h < 2; ++h) {
        __m256i here = _mm256_loadu_si256((const __m256i*)(p + 32 * h));
        __m256i next = _mm256_loadu_si256((const __m256i*)(p + 32 * h + 1));
        __m256i isCount = ExpandBits((uint32_t)(counts >> (32 * h)));
        __m256i isStart = ExpandBits((uint32_t)(starts >> (32 * h)));
        __m256i value = _mm256_blendv_epi8(here, next, isCount);
        if (wide) value = MapBytes(*wide, value);
        __m256i len = _mm256_blendv_epi8(one, _mm256_and_si256(here, low6), isCount);
        __m256i stepped = _mm256_and_si256(len, isStart);
        _mm256_store_si256((__m256i*)(source + 32 * h), value);
        _mm256_store_si256((__m256i*)(length + 32 * h), len);
        _mm256_store_si256((__m256i*)(step + 32 * h), stepped);
        over1 |= (uint64_t)(uint32_t)_mm256_movemask_epi8(_mm256_cmpgt_epi8(stepped, one)) << (32 * h);
        over4 |= (uint64_t)(uint32_t)_mm256_movemask_epi8(_mm256_cmpgt_epi8(stepped, _mm256_set1_epi8(4))) << (32 * h);
        over8 |= (uint64_t)(uint32_t)_mm256_movemask_epi8(_mm256_cmpgt_epi8(stepped, _mm256_set1_epi8(8))) << (32 * h);
    }
    // 16 bytes at a time: the codes of one pixel each are packed in 2
    // stores, of up to 4 pixels in 8; of up to 8, each byte stores its value
    // (8 copies) at the position and moves it by its step, so bytes that start
    // no code store what the next code overwrites. No branch depends on the
    // single codes. Longer runs are stored code by code.
    for (int w = 0; w < 64; w += 16) {
        __m128i v = _mm_load_si128((const __m128i*)(source + w));
        __m128i st = _mm_load_si128((const __m128i*)(step + w));
        if (!((over1 >> w) & 0xFFFF)) {
            pos = (size_t)(PackCodes<1>(v, st, out + pos) - out);
        } else if (!((over4 >> w) & 0xFFFF)) {
            pos = (size_t)(PackCodes<4>(v, st, out + pos) - out);
        } else if (!((over8 >> w) & 0xFFFF)) {
#pragma GCC unroll 16
            for (int i = w; i < w + 16; ++i) {
                uint64_t copies = source[i] * 0x0101010101010101ull;
                std::memcpy(out + pos, &copies, 8);
                pos += step[i];
            }
        } else {
            for (uint64_t codes = starts & (0xFFFFull << w); codes; codes &= codes - 1) {
                unsigned i = (unsigned)__builtin_ctzll(codes);
                __m128i f = _mm_set1_epi8((char)source[i]);
                _mm_storeu_si128((__m128i*)(out + pos), f);
                if (length[i] > 16) {
                    __m256i g = _mm256_set1_epi8((char)source[i]);
                    _mm256_storeu_si256((__m256i*)(out + pos + 16), g);
                    _mm256_storeu_si256((__m256i*)(out + pos + 32), g);
                }
                pos += length[i];
            }
        }
    }
    return pos;
}

#endif

// ---- The encoder

// Bit k: p[k] differs from p[k + 1], so a run ends at k. p[64] must be readable.
inline uint64_t RunEnds64(const uint8_t* p)
{
    uint64_t m = 0;
#if defined(__SSE2__)
    for (int k = 0; k < 4; ++k) {
        __m128i a = _mm_loadu_si128((const __m128i*)(p + 16 * k));
        __m128i b = _mm_loadu_si128((const __m128i*)(p + 16 * k + 1));
        m |= (uint64_t)(uint16_t)~_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) << (16 * k);
    }
#else
    for (int i = 0; i < 64; ++i) m |= (uint64_t)(p[i] != p[i + 1]) << i;
#endif
    return m;
}

// The runs that end at the set bits of `ends` (bit k: byte base + k), the
// current run having started at `start`: each run of L equal bytes v is
// L / 63 full runs, then the rest, written as v alone when it is 1 and v is
// no count-byte look-alike.
inline uint8_t* EmitRuns(const uint8_t* row, uint64_t ends, size_t base, size_t& start, uint8_t* o)
{
    while (ends) {
        size_t end = base + (size_t)__builtin_ctzll(ends);
        ends &= ends - 1;
        size_t length = end + 1 - start;
        uint8_t v = row[end];
        start = end + 1;
        if (__builtin_expect(length >= PCX_MAX_RUN, 0)) {
            for (; length >= PCX_MAX_RUN; length -= PCX_MAX_RUN) {
                *o++ = 0xC0 | PCX_MAX_RUN;
                *o++ = v;
            }
            if (length == 0) continue;
        }
        // Both bytes are always stored; a lone pixel keeps only the first.
        size_t alone = (length == 1) & ((v & 0xC0) != 0xC0);
        o[0] = alone ? v : (uint8_t)(0xC0 | length);
        o[1] = v;
        o += 2 - alone;
    }
    return o;
}

// One row of n bytes (row[n] differs from row[n - 1], 64 more readable).
uint8_t* EncodeRunsBase(const uint8_t* row, size_t n, uint8_t* o, size_t from = 0, size_t start = 0)
{
    for (size_t base = from; base < n; base += 64) {
        uint64_t ends = RunEnds64(row + base);
        if (n - base < 64) ends &= (1ull << (n - base)) - 1;
        o = EmitRuns(row, ends, base, start, o);
    }
    return o;
}

#if defined(__x86_64__)
// Bit i of a byte moved to bit 2i.
struct SpreadTable {
    uint16_t bits[256];
    constexpr SpreadTable() : bits{}
    {
        for (int m = 0; m < 256; ++m)
            for (int i = 0; i < 8; ++i)
                if ((m >> i) & 1) bits[m] = (uint16_t)(bits[m] | (1 << (2 * i)));
    }
};
constexpr SpreadTable kSpread;

// The same row, 16 bytes a step: for each run end its length comes from a
// running maximum of the ends before it, the count bytes and values are
// interleaved, and the bytes to keep are packed with shuffles. A window
// whose first run may be 63 or longer goes through EmitRuns instead.
__attribute__((target("avx2"))) uint8_t* EncodeRunsAvx2(const uint8_t* row, size_t n, uint8_t* o)
{
    const __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i none = _mm_set1_epi8(-128);
    const __m128i top = _mm_set1_epi8((char)0xC0);
    size_t start = 0, base = 0;
    for (; base + 16 <= n; base += 16) {
        __m128i a = _mm_loadu_si128((const __m128i*)(row + base));
        __m128i b = _mm_loadu_si128((const __m128i*)(row + base + 1));
        __m128i same = _mm_cmpeq_epi8(a, b);
        unsigned ends = ~(unsigned)_mm_movemask_epi8(same) & 0xFFFF;
        if (!ends) continue;                         // the window lies inside one run
        long before = (long)start - 1 - (long)base;  // the last end before the window
        if (before < 15 - (PCX_MAX_RUN - 1)) {
            o = EmitRuns(row, ends, base, start, o);
            continue;
        }
        // Previous end of each byte: the running maximum of the end positions before it.
        __m128i at = _mm_blendv_epi8(iota, none, same);
        __m128i prev = _mm_alignr_epi8(at, _mm_set1_epi8((char)before), 15);
        prev = _mm_max_epi8(prev, _mm_alignr_epi8(prev, none, 15));
        prev = _mm_max_epi8(prev, _mm_alignr_epi8(prev, none, 14));
        prev = _mm_max_epi8(prev, _mm_alignr_epi8(prev, none, 12));
        prev = _mm_max_epi8(prev, _mm_alignr_epi8(prev, none, 8));
        __m128i length = _mm_sub_epi8(iota, prev);
        __m128i high = _mm_cmpeq_epi8(_mm_and_si128(a, top), top);
        __m128i single = _mm_andnot_si128(high, _mm_cmpeq_epi8(length, _mm_set1_epi8(1)));
        unsigned alone = (unsigned)_mm_movemask_epi8(single) & ends;
        unsigned counted = ends & ~alone;
        __m128i count = _mm_or_si128(length, top);
        __m128i pairLo = _mm_unpacklo_epi8(count, a), pairHi = _mm_unpackhi_epi8(count, a);
        unsigned keepLo = (unsigned)kSpread.bits[counted & 0xFF] | (unsigned)kSpread.bits[ends & 0xFF] << 1;
        unsigned keepHi = (unsigned)kSpread.bits[counted >> 8] | (unsigned)kSpread.bits[ends >> 8] << 1;
        o = Pack16(pairLo, keepLo, o);
        o = Pack16(pairHi, keepHi, o);
        start = base + (size_t)(31 - __builtin_clz(ends)) + 1;
    }
    return EncodeRunsBase(row, n, o, base, start);
}
#endif

}  // namespace

size_t RowSink::Place(size_t pos, bool last)
{
    uint8_t* b = buffer->data();
    size_t done = std::min<size_t>(pos / rowLength, (size_t)(rows - y));
    if (last && done < (size_t)(rows - y) && pos % rowLength) {
        // The file ended inside a row: the rest of it stays black.
        cut = pos % rowLength < width;
        std::memset(b + pos, 0, rowLength - pos % rowLength);
        ++done;
        pos = done * rowLength;
    }
    for (size_t k = 0; k < done; ++k, ++y)
        std::memcpy(block + (int64_t)(height - 1 - y) * stride, b + k * rowLength, width);
    size_t used = done * rowLength;
    if (pos > used) std::memmove(b, b + used, pos - used);
    return pos > used ? pos - used : 0;
}

void DecodeRows(const uint8_t* p, const uint8_t* end, RowSink& sink, const uint8_t* map, [[maybe_unused]] bool identity,
                [[maybe_unused]] bool base)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const bool wide = avx2 && !base;
#endif
    uint8_t* out = sink.buffer->data();
    size_t pos = 0;
    unsigned state = 0;
#if defined(__x86_64__)
    WideMap wideMap;
    if (wide && !identity) MakeWideMap(map, wideMap);
    const WideMap* renumber = identity ? nullptr : &wideMap;
#endif
    auto block = [&](const uint8_t* at, uint64_t live, bool lastHasValue) {
#if defined(__x86_64__)
        if (wide) return DecodeBlockAvx2(at, live, lastHasValue, state, out, pos, renumber);
#endif
        return DecodeBlock(at, live, lastHasValue, state, out, pos, map);
    };
    while (sink.y < sink.rows && p < end) {
        if (end - p > 64) {
            pos = block(p, ~0ull, true);
            p += 64;
        } else {
            uint8_t tail[2 * 64] = {};
            size_t n = (size_t)(end - p);
            std::memcpy(tail, p, n);
            pos = block(tail, n >= 64 ? ~0ull : (1ull << n) - 1, false);
            p = end;
        }
        if (pos >= sink.chunk) pos = sink.Place(pos, false);
    }
    if (sink.y < sink.rows) sink.Place(pos, true);
}

uint8_t* EncodeRuns(const uint8_t* row, size_t n, uint8_t* o, [[maybe_unused]] bool base)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && !base) return EncodeRunsAvx2(row, n, o);
#endif
    return EncodeRunsBase(row, n, o);
}
