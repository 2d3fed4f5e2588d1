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

void ReaderWarning(Status& status, const char* text) { status.Warn("WARNING", text, KB_OK | KB_ICONINFORMATION); }

// libimagequant's OpenMP threads cost more than they give on a sample this
// small, and far more on a busy machine: it runs on the calling thread alone.
extern "C" void omp_set_num_threads(int) __attribute__((weak));

namespace {

constexpr size_t SAMPLE_PIXELS = 256 * 256;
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
class Nearest {
public:
    Nearest(const uint8_t* palette, int count) : count_(count)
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

private:
    static constexpr size_t CELLS = 32 * 32 * 32;
    static constexpr int CACHE_BITS = 16;
    static constexpr size_t CACHE = (size_t)1 << CACHE_BITS;
    struct Candidate {
        int32_t near;  // the least squared distance from the cell
        uint8_t index;
    };
    int count_;
    int32_t entry_[256];
    int32_t near_[3][32][256], far_[3][32][256];
    std::array<int32_t, CELLS> first_;  // into pool_, -1: not listed yet
    std::array<uint16_t, CELLS> size_{};
    std::vector<Candidate> pool_;
    uint32_t key_[CACHE] = {};
    uint8_t answer_[CACHE] = {};

    uint8_t Search(int r, int g, int b)
    {
        const int cell = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        if (first_[(size_t)cell] < 0) List(r >> 3, g >> 3, b >> 3, cell);
        const Candidate* c = pool_.data() + first_[(size_t)cell];
        const int n = size_[(size_t)cell];
        // Distance and index in one key, so the least key is the nearest
        // entry with the lowest index; no candidate after one that is
        // farther at its nearest than the best can win.
        int best = INT32_MAX;
        for (int k = 0; k < n && (c[k].near << 8) <= best; ++k) {
            int e = entry_[c[k].index];
            int dr = (e >> 16) - r, dg = ((e >> 8) & 0xFF) - g, db = (e & 0xFF) - b;
            best = std::min(best, (dr * dr + dg * dg + db * db) << 8 | c[k].index);
        }
        return (uint8_t)best;
    }

    void List(int cr, int cg, int cb, int cell)
    {
        int nearest[256];
        int bound = INT32_MAX;
        for (int i = 0; i < count_; ++i) {
            nearest[i] = near_[0][cr][i] + near_[1][cg][i] + near_[2][cb][i];
            bound = std::min(bound, far_[0][cr][i] + far_[1][cg][i] + far_[2][cb][i]);
        }
        const size_t from = pool_.size();
        for (int i = 0; i < count_; ++i)
            if (nearest[i] <= bound) pool_.push_back(Candidate{nearest[i], (uint8_t)i});
        std::sort(pool_.begin() + (long)from, pool_.end(), [](const Candidate& a, const Candidate& b) {
            return a.near < b.near || (a.near == b.near && a.index < b.index);
        });
        first_[(size_t)cell] = (int32_t)from;
        size_[(size_t)cell] = (uint16_t)(pool_.size() - from);
    }
};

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
    auto nearest = std::make_unique<Nearest>(palette, count);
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
