// libFuzzer target: any bytes through the FITS reader (cfitsio over memory,
// then the card-position rule), with the shift taken
// from the last byte, messages silenced. An image read is written again with
// the cards it keeps and a HISTORY card, and that file must read back: the
// same pixels, the writer's five cards, then the cards it kept.
#include "kernel/fts.h"
#include "fuzz/quiet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// cfitsio sizes some tables from header values (a TFIELDS of 10^18) and
// handles a failed allocation as a damaged file; the sanitizer is told to
// return that failure, as the C library does, rather than stop, and to fail
// any single allocation above what a real file of ours could need.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=512"; }

// cfitsio 4.2 drops a tile buffer when a damaged compressed tile fails to
// decompress (a few bytes per such file); that one leak of the library's is
// not ours to report. Any other leak, such as a file never closed, still is.
extern "C" const char* __lsan_default_suppressions() { return "leak:imcomp_decompress_tile\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int16_t shift = size ? (int16_t)(int8_t)data[size - 1] : 8;
    Status status;
    HIMAGE image = DecodeFTS(data, size, shift, status);
    if (image && status.ok()) {
        const std::string history = FitsHistoryCards(std::string((const char*)data, std::min<size_t>(size, 200)));
        if (!AddImageCards(image, history.data(), (int32_t)(history.size() / IMAGE_CARD), status)) __builtin_trap();
        std::vector<uint8_t> file;
        if (!EncodeFTS(image, file)) __builtin_trap();
        Status again;
        HIMAGE back = DecodeFTS(file.data(), file.size(), shift, again);
        const IMAGE* a = ImageRecord(image);
        const IMAGE* b = ImageRecord(back);
        if (!b || !again.ok() || b->width != a->width || b->height != a->height) __builtin_trap();
        const std::vector<const char*> kept = FitsCardsWritten(*a);
        if (b->cardCount != 5 + (int32_t)kept.size()) __builtin_trap();
        for (size_t i = 0; i < kept.size(); ++i)
            if (std::memcmp(b->cards + (5 + i) * IMAGE_CARD, kept[i], IMAGE_CARD) != 0) __builtin_trap();
        std::vector<uint8_t> ra((size_t)a->width), rb((size_t)a->width);
        for (int16_t y = 0; y < a->height; ++y) {
            GetImageRow(image, 0, y, ra.data(), a->width);
            GetImageRow(back, 0, y, rb.data(), a->width);
            if (ra != rb) __builtin_trap();
        }
        DestroyImage(back);
    }
    CheckRead(image, status);
    return 0;
}
