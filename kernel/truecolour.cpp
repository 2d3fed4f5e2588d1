// True colour to the desktop's 8-bit images.
//
// Three outcomes, cheapest first: all gray (the samples are the pixels), at
// most 256 distinct colours (a palette of exactly those colours, nothing
// lost, no warning), or quantization by libimagequant without dithering.
#include "kernel/truecolour.h"

#include "kernel/pcx.h"
#include "kernel/report.h"

#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#define TRUECOLOUR_AVX2 1
#include <immintrin.h>
#endif

void ReaderWarning(Status& status, const char* text) { status.Warn("WARNING", text, KB_OK | KB_ICONINFORMATION); }

// libimagequant's OpenMP threads cost more than they give on a sample this
// small, and far more on a busy machine: it runs on the calling thread alone.
extern "C" void omp_set_num_threads(int) __attribute__((weak));

namespace {

constexpr size_t SAMPLE_PIXELS = 256 * 256;

// A test of the processor model the C runtime found at start-up.
bool HaveAvx2()
{
#if defined(TRUECOLOUR_AVX2)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
constexpr int QUANTIZE_SPEED = 8;

bool AllGray(const uint8_t* rgb, int width, int height, size_t stride)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = rgb + (size_t)y * stride;
        unsigned differ = 0;
        for (int x = 0; x < width; ++x, p += 3) differ |= (unsigned)(p[0] ^ p[1]) | (unsigned)(p[0] ^ p[2]);
        if (differ) return false;
    }
    return true;
}

// The distinct colours of a picture, up to 256: an open-addressed set of
// 0x00RRGGBB + 1 (0 marks a free slot), each colour with its palette index.
struct ColourSet {
    static constexpr unsigned SLOTS = 1024;
    uint32_t key[SLOTS] = {};
    uint8_t index[SLOTS] = {};
    uint8_t rgb[768] = {};
    int count = 0;

    static unsigned Hash(uint32_t c) { return (c * 2654435761u) >> 22; }
    // The colour's index, or -1 when it would be the 257th.
    int Find(uint32_t colour)
    {
        uint32_t k = colour + 1;
        for (unsigned s = Hash(k);; s = (s + 1) & (SLOTS - 1)) {
            if (key[s] == k) return index[s];
            if (key[s] == 0) {
                if (count == 256) return -1;
                key[s] = k;
                index[s] = (uint8_t)count;
                rgb[3 * count] = (uint8_t)(colour >> 16);
                rgb[3 * count + 1] = (uint8_t)(colour >> 8);
                rgb[3 * count + 2] = (uint8_t)colour;
                return count++;
            }
        }
    }
};

// Every pixel's index among at most 256 colours; false when there are more.
bool ExactColours(const uint8_t* rgb, IMAGE& im, uint8_t* block, size_t stride, ColourSet& set)
{
    for (int y = 0; y < im.height; ++y) {
        const uint8_t* p = rgb + (size_t)y * stride;
        uint8_t* row = block + PixelOffset(im, 0, y);
        uint32_t last = 0xFFFFFFFFu;
        int lastIndex = 0;
        for (int x = 0; x < im.width; ++x, p += 3) {
            uint32_t c = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
            if (c != last) {
                lastIndex = set.Find(c);
                if (lastIndex < 0) return false;
                last = c;
            }
            row[x] = (uint8_t)lastIndex;
        }
    }
    return true;
}

// The nearest palette entry (least squared RGB distance, the lowest index
// among equals) for each colour. The colour cube is cut into cells of 8 x 8
// x 8; a cell, when a pixel first falls in it, lists the entries that can be
// nearest to some colour inside it (those no farther at their nearest than
// the entry closest at its farthest), nearest first, so each pixel compares
// only a few. Answers are remembered per colour as well: a photograph
// repeats most of its colours.
//
// A cell's list is kept in groups of eight candidates, components side by
// side, so the AVX2 search compares a group in one step; the last group is
// filled up with copies of the list's last candidate, which change no
// minimum. Both searches give the least key (distance, then index) over the
// whole list: a group or candidate is skipped only when its least distance
// from the cell already exceeds the best found.
class Nearest {
public:
    Nearest(const uint8_t* palette, int count, bool avx2) : count_(count), avx2_(avx2)
    {
        first_.fill(-1);
        for (int i = 0; i < count; ++i) entry_[i] = palette[3 * i] << 16 | palette[3 * i + 1] << 8 | palette[3 * i + 2];
        // Per axis and cell position: each entry's least and greatest
        // squared distance along that axis from the cell.
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 32; ++c)
                for (int i = 0; i < count; ++i) {
                    int v = palette[3 * i + k], a = c * 8, b = a + 7;
                    int dn = v < a ? a - v : v > b ? v - b : 0;
                    int df = std::max(v - a, b - v);
                    near_[k][c][i] = dn * dn;
                    far_[k][c][i] = df * df;
                }
    }

    uint8_t operator()(uint32_t colour)
    {
        // A slot holds colour + 1 (0: empty) and its answer.
        size_t slot = (colour * 2654435761u) >> (32 - CACHE_BITS);
        if (key_[slot] != colour + 1) {
            key_[slot] = colour + 1;
            answer_[slot] = Search((int)(colour >> 16), (int)(colour >> 8) & 0xFF, (int)colour & 0xFF);
        }
        return answer_[slot];
    }

    static constexpr int LANES = 8;
    struct Group {
        int32_t r[LANES], g[LANES], b[LANES];
        int32_t near[LANES];  // the least squared distance from the cell, shifted left 8
        int32_t index[LANES];
    };

private:
    static constexpr size_t CELLS = 32 * 32 * 32;
    static constexpr int CACHE_BITS = 16;
    static constexpr size_t CACHE = (size_t)1 << CACHE_BITS;
    struct Candidate {
        int32_t near;
        uint8_t index;
    };
    int count_;
    [[maybe_unused]] bool avx2_;  // read only where the AVX2 search is built
    int32_t entry_[256];
    int32_t near_[3][32][256], far_[3][32][256];
    std::array<int32_t, CELLS> first_;  // into pool_, -1: not listed yet
    std::array<uint16_t, CELLS> groups_{};
    std::vector<Group> pool_;
    uint32_t key_[CACHE] = {};
    uint8_t answer_[CACHE] = {};

    uint8_t Search(int r, int g, int b)
    {
        const int cell = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        if (first_[(size_t)cell] < 0) List(r >> 3, g >> 3, b >> 3, cell);
        const Group* c = pool_.data() + first_[(size_t)cell];
        const int n = groups_[(size_t)cell];
#if defined(TRUECOLOUR_AVX2)
        if (avx2_) return SearchAvx2(c, n, r, g, b);
#endif
        // Distance and index in one key, so the least key is the nearest
        // entry with the lowest index.
        int best = INT32_MAX;
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < LANES; ++j) {
                if (c[k].near[j] > best) return (uint8_t)best;
                int dr = c[k].r[j] - r, dg = c[k].g[j] - g, db = c[k].b[j] - b;
                best = std::min(best, (dr * dr + dg * dg + db * db) << 8 | c[k].index[j]);
            }
        return (uint8_t)best;
    }

#if defined(TRUECOLOUR_AVX2)
    static uint8_t SearchAvx2(const Group* c, int n, int r, int g, int b);
#endif

    void List(int cr, int cg, int cb, int cell)
    {
        int nearest[256];
        int bound = INT32_MAX;
        for (int i = 0; i < count_; ++i) {
            nearest[i] = near_[0][cr][i] + near_[1][cg][i] + near_[2][cb][i];
            bound = std::min(bound, far_[0][cr][i] + far_[1][cg][i] + far_[2][cb][i]);
        }
        std::vector<Candidate> list;
        list.reserve(256);
        for (int i = 0; i < count_; ++i)
            if (nearest[i] <= bound) list.push_back(Candidate{nearest[i], (uint8_t)i});
        std::sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
            return a.near < b.near || (a.near == b.near && a.index < b.index);
        });
        const size_t groups = (list.size() + LANES - 1) / LANES;
        first_[(size_t)cell] = (int32_t)pool_.size();
        groups_[(size_t)cell] = (uint16_t)groups;
        for (size_t k = 0; k < groups * LANES; ++k) {
            if (k % LANES == 0) pool_.emplace_back();
            const Candidate& e = list[std::min(k, list.size() - 1)];
            Group& group = pool_.back();
            const int j = (int)(k % LANES);
            group.r[j] = entry_[e.index] >> 16;
            group.g[j] = (entry_[e.index] >> 8) & 0xFF;
            group.b[j] = entry_[e.index] & 0xFF;
            group.near[j] = e.near << 8;
            group.index[j] = e.index;
        }
    }
};

#if defined(TRUECOLOUR_AVX2)
__attribute__((target("avx2"))) uint8_t Nearest::SearchAvx2(const Group* c, int n, int r, int g, int b)
{
    const __m256i vr = _mm256_set1_epi32(r), vg = _mm256_set1_epi32(g), vb = _mm256_set1_epi32(b);
    __m256i best = _mm256_set1_epi32(INT32_MAX);
    int least = INT32_MAX;
    for (int k = 0; k < n && c[k].near[0] <= least; ++k) {
        const __m256i dr = _mm256_sub_epi32(_mm256_loadu_si256((const __m256i*)c[k].r), vr);
        const __m256i dg = _mm256_sub_epi32(_mm256_loadu_si256((const __m256i*)c[k].g), vg);
        const __m256i db = _mm256_sub_epi32(_mm256_loadu_si256((const __m256i*)c[k].b), vb);
        const __m256i d = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(dr, dr), _mm256_mullo_epi32(dg, dg)),
                                           _mm256_mullo_epi32(db, db));
        const __m256i key = _mm256_or_si256(_mm256_slli_epi32(d, 8), _mm256_loadu_si256((const __m256i*)c[k].index));
        best = _mm256_min_epi32(best, key);
        __m128i m = _mm_min_epi32(_mm256_castsi256_si128(best), _mm256_extracti128_si256(best, 1));
        m = _mm_min_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
        m = _mm_min_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
        least = _mm_cvtsi128_si32(m);
    }
    return (uint8_t)least;
}
#endif

// The palette from libimagequant, over every pixel of a small picture and a
// regular subsample of a large one (the palette of a million pixels costs
// many times that of 65536 and is hardly better); every pixel then takes
// its nearest entry, so none is dithered.
bool Quantize(const uint8_t* rgb, IMAGE& im, uint8_t* block, size_t stride, uint8_t palette[768], int& count)
{
    const int w = im.width, h = im.height;
    int step = 1;
    while ((size_t)((w + step - 1) / step) * (size_t)((h + step - 1) / step) > SAMPLE_PIXELS) ++step;
    const int sw = (w + step - 1) / step, sh = (h + step - 1) / step;
    std::vector<uint8_t> rgba((size_t)sw * sh * 4);
    uint8_t* q = rgba.data();
    for (int y = 0; y < h; y += step) {
        const uint8_t* p = rgb + (size_t)y * stride;
        for (int x = 0; x < w; x += step, q += 4) {
            q[0] = p[3 * x];
            q[1] = p[3 * x + 1];
            q[2] = p[3 * x + 2];
            q[3] = 255;
        }
    }
    if (omp_set_num_threads) omp_set_num_threads(1);
    liq_attr* attr = liq_attr_create();
    if (!attr) return false;
    liq_set_max_colors(attr, 256);
    liq_set_speed(attr, QUANTIZE_SPEED);
    bool ok = false;
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), sw, sh, 0);
    liq_result* result = nullptr;
    if (image && liq_image_quantize(image, attr, &result) == LIQ_OK) {
        const liq_palette* pal = liq_get_palette(result);
        count = (int)pal->count;
        for (int i = 0; i < count && i < 256; ++i) {
            palette[3 * i] = pal->entries[i].r;
            palette[3 * i + 1] = pal->entries[i].g;
            palette[3 * i + 2] = pal->entries[i].b;
        }
        ok = count >= 1 && count <= 256;
        liq_result_destroy(result);
    }
    if (image) liq_image_destroy(image);
    liq_attr_destroy(attr);
    if (!ok) return false;
    auto nearest = std::make_unique<Nearest>(palette, count, HaveAvx2());
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = rgb + (size_t)y * stride;
        uint8_t* row = block + PixelOffset(im, 0, y);
        uint32_t last = 0xFFFFFFFFu;
        uint8_t lastIndex = 0;
        for (int x = 0; x < w; ++x, p += 3) {
            uint32_t c = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
            if (c != last) {
                lastIndex = (*nearest)(c);
                last = c;
            }
            row[x] = lastIndex;
        }
    }
    return true;
}

}  // namespace

void RenumberPaletteImage(IMAGE& im, uint8_t* block, const uint8_t rgb[768], int count)
{
    // Entries past count are set white for the sort, so they come last.
    uint8_t sorting[768];
    std::memcpy(sorting, rgb, 768);
    for (int i = count; i < 256; ++i) sorting[3 * i] = sorting[3 * i + 1] = sorting[3 * i + 2] = 255;
    int16_t order[256], inverse[256];
    RenumberByBrightness(sorting, order, inverse);
    for (int j = 0; j < 256; ++j) {
        int k = order[j];
        PALENTRY e{0, 0, 0, 0};
        if (k < count) e = PALENTRY{rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2], 0};
        im.palette[j] = im.lut[j] = e;
    }
    uint8_t map[256];
    for (int i = 0; i < 256; ++i) map[i] = (uint8_t)inverse[i];
    for (int y = 0; y < im.height; ++y) {
        uint8_t* row = block + PixelOffset(im, 0, y);
        for (int x = 0; x < im.width; ++x) row[x] = map[row[x]];
    }
    im.color = 1;
}

HIMAGE TrueColourToImage(const uint8_t* rgb, int width, int height, size_t stride, Status& status)
{
    if (!rgb || width < 1 || height < 1 || width > IMAGE_SIDE_MAX || height > IMAGE_SIDE_MAX) {
        ImageMessage(status, "Invalid image size", StatusCode::DAMAGED);
        return 0;
    }
    // The caller has cut the sides to its limit already.
    HIMAGE h = CreateImage((int16_t)width, (int16_t)height, status, IMAGE_SIDE_MAX);
    if (!h) return 0;
    IMAGE* im = ImageRecord(h);
    uint8_t* block = LockImagePixels(h);
    if (AllGray(rgb, width, height, stride)) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* p = rgb + (size_t)y * stride;
            uint8_t* row = block + PixelOffset(*im, 0, y);
            for (int x = 0; x < width; ++x) row[x] = p[3 * x];
        }
        UnlockImagePixels(h);
        return h;
    }
    auto* set = new ColourSet;
    bool exact = ExactColours(rgb, *im, block, stride, *set);
    uint8_t palette[768] = {};
    int count = set->count;
    if (exact) std::memcpy(palette, set->rgb, 768);
    delete set;
    if (!exact && !Quantize(rgb, *im, block, stride, palette, count)) {
        UnlockImagePixels(h);
        DestroyImage(h);
        status.Fail(StatusCode::NO_MEMORY, "ERROR", "Unable to reduce the colours to 256!", KB_OK | KB_ICONEXCLAMATION,
                    KB_ICONEXCLAMATION);
        return 0;
    }
    RenumberPaletteImage(*im, block, palette, count);
    UnlockImagePixels(h);
    if (!exact) ReaderWarning(status, "Colours reduced to 256");
    return h;
}
