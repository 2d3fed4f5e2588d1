// FITS reader and writer.
//
// cfitsio reads the file, but always from our own copy in memory through a
// driver of ours: handed a path it would open it itself (and wait on a FIFO)
// and read compressed or remote files by name. It reports into its own message stack, never to the
// terminal unless asked, and that stack is cleared after every call here.
//
// Sections:
//   The first reader's rules
//   Headers made safe for cfitsio
//   The bounded driver
//   The image HDU
//   Reader
//   Header cards
//   Writer
#include "kernel/fts.h"

#include "kernel/inputfile.h"
#include "kernel/limits.h"
#include "kernel/loaditem.h"
#include "kernel/refuse.h"
#include "kernel/safesave.h"
#include "kernel/usr.h"

#include <fitsio.h>
#include <zlib.h>

// cfitsio's driver registration, exported by the library but declared only in
// its internal header.
extern "C" int fits_register_driver(char* prefix, int (*init)(void), int (*shutdown)(void), int (*setoptions)(int),
                                    int (*getoptions)(int*), int (*getversion)(int*),
                                    int (*checkfile)(char*, char*, char*), int (*open)(char*, int, int*),
                                    int (*create)(char*, int*), int (*truncate)(int, LONGLONG), int (*close)(int),
                                    int (*remove)(char*), int (*size)(int, LONGLONG*), int (*flush)(int),
                                    int (*seek)(int, LONGLONG), int (*read)(int, void*, long),
                                    int (*write)(int, void*, long));

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// ---- The first reader's rules

// The card at offset as a string (it ends at its 80th byte or a NUL).
void Card(const uint8_t* data, size_t offset, char* card)
{
    std::memcpy(card, data + offset, FITS_CARD);
    card[FITS_CARD] = 0;
}

void GrayTable(IMAGE* im)
{
    for (int i = 0; i < IMAGE_COLORS; ++i) im->lut[i] = PALENTRY{(uint8_t)i, (uint8_t)i, (uint8_t)i, 0};
}

// Card 6 from its byte 9, the image's comment since the first FITS reader.
void CommentFromCardSix(IMAGE* im, const uint8_t* data, size_t size, size_t headerStart)
{
    std::memset(im->text, 0, IMAGE_TEXT_MAX);
    const size_t at = headerStart + 5 * FITS_CARD + 9;
    if (at + FITS_TEXT_LENGTH <= size) std::memcpy(im->text, data + at, FITS_TEXT_LENGTH);
}

// The header's cards from `from` to its END card (or to `to`, or the end of
// the file), kept with the image as they stand in the file. false after a
// NO_MEMORY notice.
bool KeepCards(HIMAGE h, const uint8_t* data, size_t size, size_t from, size_t to, Status& status)
{
    size_t end = from;
    while (end + FITS_CARD <= std::min(size, to) && std::memcmp(data + end, "END     ", 8) != 0) end += FITS_CARD;
    return SetImageCards(h, (const char*)data + from, (int32_t)((end - from) / FITS_CARD), status);
}

// cfitsio divides by some tile-compression values (tile sides, image sides,
// the Rice block size and sample width) as it moves to a compressed HDU, before any
// check: a zero there stops the program. Every card of the file that stands
// where a card can (80 bytes apart) is looked at before cfitsio is.
// Whether the header starting at `from` says its tiles are Rice-coded.
bool RiceHeader(const uint8_t* data, size_t size, size_t from)
{
    for (size_t at = from; at + FITS_CARD <= size; at += FITS_CARD) {
        const char* c = (const char*)data + at;
        if ((at != from && std::memcmp(c, "XTENSION= ", 10) == 0) || std::memcmp(c, "END     ", 8) == 0) break;
        if (std::memcmp(c, "ZCMPTYPE= ", 10) != 0) continue;
        const char* q = (const char*)std::memchr(c + 10, '\'', FITS_CARD - 10);
        return q && q + 5 <= c + FITS_CARD && strncasecmp(q + 1, "RICE", 4) == 0;
    }
    return false;
}

bool CompressionCardsSound(const uint8_t* data, size_t size)
{
    char names[10][FLEN_VALUE] = {};  // ZNAMEn of the current header
    // cfitsio takes a Rice header's ZVAL1 and ZVAL2 as its block size and
    // sample width whatever their ZNAMEs say, and names compare without case.
    bool rice = RiceHeader(data, size, 0);
    // Which of two cards of one keyword cfitsio takes depends on where its
    // search of the header stands, so the tiles checked here could be other
    // tiles than those it decodes: a compression keyword stated twice with
    // two values is unsound. (Keyword, value) of the current header:
    std::map<std::string, std::string> stated;
    for (size_t at = 0; at + FITS_CARD <= size; at += FITS_CARD) {
        const char* c = (const char*)data + at;
        if (std::memcmp(c, "XTENSION= ", 10) == 0) {
            std::memset(names, 0, sizeof names);
            rice = RiceHeader(data, size, at);
            stated.clear();
        }
        if (c[0] != 'Z' || c[8] != '=') continue;
        char card[FITS_CARD + 1];
        Card(data, at, card);
        {
            const char* slash = std::strchr(card + 9, '/');
            std::string key(card, 8), value(card + 9, slash ? (size_t)(slash - (card + 9)) : std::strlen(card + 9));
            while (!value.empty() && value.back() == ' ') value.pop_back();
            const auto [it, added] = stated.emplace(std::move(key), value);
            if (!added && it->second != value) return false;
        }
        const int n = card[5] >= '1' && card[5] <= '9' ? card[5] - '0' : 0;
        if (std::strncmp(card, "ZNAME", 5) == 0 && n) {
            const char* q = std::strchr(card + 9, '\'');
            std::snprintf(names[n], sizeof names[n], "%s", q ? q + 1 : "");
            continue;
        }
        // A side without its ZTILE card is a tile side too.
        const bool tile = (std::strncmp(card, "ZTILE", 5) == 0 && std::isdigit((unsigned char)card[5])) ||
                          (std::strncmp(card, "ZNAXIS", 6) == 0 && std::isdigit((unsigned char)card[6]));
        const bool sized =
            std::strncmp(card, "ZVAL", 4) == 0 && card[4] >= '1' && card[4] <= '9' &&
            (strncasecmp(names[card[4] - '0'], "BLOCKSIZE", 9) == 0 ||
             strncasecmp(names[card[4] - '0'], "BYTEPIX", 7) == 0 || (rice && (card[4] == '1' || card[4] == '2')));
        if (!tile && !sized) continue;
        // The value as cfitsio takes it, from just after the '=': one number
        // and nothing but blanks before the comment. A text or a zero
        // divides just the same.
        char* end = nullptr;
        const double v = std::strtod(card + 9, &end);
        if (end == card + 9 || !(v >= 1)) return false;
        while (*end == ' ') ++end;
        if (*end && *end != '/') return false;
    }
    return true;
}

// The first FITS reader's rule, by card position: a header cfitsio cannot
// parse (cards out of the standard's order, a cut or unsound header) is
// read as it always was, so such files neither change nor newly fail.
HIMAGE DecodeByPosition(const uint8_t* data, size_t size, int16_t shift, Status& status, int16_t maxSide,
                        const char* name, const DisplayLimits& limits)
{
    char card[FITS_CARD + 1];
    int16_t width = 0, height = 0;
    bool ok = size >= 6 * FITS_CARD;
    if (ok) {
        Card(data, 3 * FITS_CARD, card);
        ok = ParseSide(card, &width);
    }
    if (ok) {
        Card(data, 4 * FITS_CARD, card);
        ok = ParseSide(card, &height);
    }
    // Sizes come from the file: without a sound pair nothing is made.
    if (!ok) return Refuse(status, "Invalid image size in FITS file!");
    if (size < FITS_RECORD) return Refuse(status, "FITS file is shorter than its header!");

    HIMAGE h = CreateImage(width, height, status, maxSide);
    if (!h) return 0;
    // The header is the first record, as the samples start at its end.
    if (!KeepCards(h, data, size, 0, FITS_RECORD, status)) {
        DestroyImage(h);
        return 0;
    }
    IMAGE* im = ImageRecord(h);
    CommentFromCardSix(im, data, size, 0);
    GrayTable(im);

    // BZERO = 32768 stores unsigned samples as signed ones: adding it back
    // (modulo 2^16) is flipping the top bit, so such files show their true values.
    const uint32_t offset = FitsUnsignedOffset(data, size) ? 0x8000u : 0u;
    uint8_t* block = LockImagePixels(h);
    // A file row wider than the image is skipped past its excess.
    const size_t rowBytes = (size_t)width * 2;
    if (block && limits.mode == LimitsMode::AUTO) {
        for (int y = 0; y < im->height; ++y) {
            size_t at = FITS_RECORD + (size_t)y * rowBytes;
            uint8_t* row = block + PixelOffset(*im, 0, y);
            for (int x = 0; x < im->width && at + 2 <= size; ++x, at += 2)
                row[x] = ShiftSample((((uint32_t)data[at] << 8) | data[at + 1]) ^ offset, shift);
        }
    } else if (block) {
        // Other limits take the signed samples (BZERO 32768 added back);
        // samples past the end of the file stay black and count for nothing.
        std::vector<double> values((size_t)im->width * im->height, std::numeric_limits<double>::quiet_NaN());
        for (int y = 0; y < im->height; ++y) {
            size_t at = FITS_RECORD + (size_t)y * rowBytes;
            for (int x = 0; x < im->width && at + 2 <= size; ++x, at += 2)
                values[(size_t)y * im->width + x] =
                    (double)(int16_t)(uint16_t)(((uint32_t)data[at] << 8) | data[at + 1]) + (offset ? 32768.0 : 0.0);
        }
        SampleRows rows;
        rows.data = (const uint8_t*)values.data();
        rows.rowBytes = (size_t)im->width * sizeof(double);
        rows.width = im->width;
        rows.height = im->height;
        MapSamples(limits, rows, block + PixelOffset(*im, 0, 0), -(ptrdiff_t)im->stride);
    }
    if (block) UnlockImagePixels(h);
    ShortFileWarning(status, name,
                     RowsMissing(size, FITS_RECORD, (uint64_t)width * 2, (uint64_t)im->width * 2, im->height));
    return h;
}

// ---- Headers made safe for cfitsio

// cfitsio copies some header values into fields too short for the longest
// a card can hold (an unquoted 70-character TTYPE overruns its column name,
// a long value that is no number its own error message). In our copy every header card is brought within the
// standard before cfitsio parses it: a card that cannot be made safe (bytes
// that are not printable text, a quoted value without its end) refuses the
// file (UnsafeCard), and an unquoted value that is no number, logical or
// complex pair, or a quoted one where a number belongs, becomes a single '?'.
// Conforming headers keep every value; data units are never touched.
// True when the unquoted value of a card (from just after its '=' to its
// comment) looks like a number, a logical or a complex pair, as a header's
// values do.
bool PlainValue(const char* card)
{
    char value[FITS_CARD + 1];
    size_t n = 0;
    for (size_t k = 9; k < FITS_CARD && card[k] != '/'; ++k) value[n++] = card[k];
    value[n] = 0;
    char* v = value;
    while (*v == ' ') ++v;
    char* end = v + std::strlen(v);
    while (end > v && end[-1] == ' ') *--end = 0;
    if (!*v) return true;  // no value at all
    if ((v[0] == 'T' || v[0] == 'F') && !v[1]) return true;
    if (v[0] == '(' && end[-1] == ')') return true;
    // Digits, signs, a point and an exponent (E or Fortran's D), of a length
    // any number can have; cfitsio quotes longer junk into its own messages.
    return end - v <= 40 && std::strspn(v, "0123456789+-.EeDd") == (size_t)(end - v);
}

// Keywords cfitsio reads as numbers on its way to an image: a quoted value
// there is converted all the same, and quoted in full into the message of
// its failure.
bool NumericKey(const char* card)
{
    // Names in place, not pointers to them: the table is read-only data.
    static constexpr char numeric[][9] = {"BITPIX",   "NAXIS",   "PCOUNT", "GCOUNT", "TFIELDS", "THEAP",   "BLANK",
                                          "BZERO",    "BSCALE",  "TBCOL",  "TNULL",  "TSCAL",   "TZERO",   "EXTVER",
                                          "EXTLEVEL", "ZBITPIX", "ZNAXIS", "ZTILE",  "ZPCOUNT", "ZGCOUNT", "ZBLANK",
                                          "ZVAL",     "ZDITHER", "ZTHEAP", "ZSCALE", "ZZERO"};
    for (const char* key : numeric)
        if (std::strncmp(card, key, std::strlen(key)) == 0) return true;
    return false;
}

// Why a card may not be handed to cfitsio, or nullptr. cfitsio copies keyword
// values into fixed buffers and formats them into messages with no check of
// their bytes: a card holding anything but printable text (0x20-0x7E), a
// quoted value with no closing quote or longer than a card's 68 characters of
// text, or a value after a long keyword name that is neither text nor a
// number, is a damaged header, refused before cfitsio parses it.
const char* UnsafeCard(const char* card)
{
    for (size_t k = 0; k < FITS_CARD; ++k)
        if (card[k] < 0x20 || card[k] > 0x7E) return "Damaged FITS file: a header card holds bytes that are not text";
    if (std::memcmp(card, "COMMENT ", 8) == 0 || std::memcmp(card, "HISTORY ", 8) == 0 ||
        std::memcmp(card, "        ", 8) == 0 || std::memcmp(card, "CONTINUE", 8) == 0)
        return nullptr;
    const char* end = card + FITS_CARD;
    const char* eq = (const char*)std::memchr(card, '=', FITS_CARD);
    if (!eq) return nullptr;
    const char* v = eq + 1;
    while (v < end && *v == ' ') ++v;
    if (v < end && *v == '\'') {
        size_t length = 0;
        for (const char* p = v + 1; p < end; ++p, ++length) {
            if (*p != '\'') continue;
            if (p + 1 < end && p[1] == '\'') {
                ++p;  // a doubled quote stands for one
                continue;
            }
            return length > 68 ? "Damaged FITS file: a quoted header value is longer than a card holds" : nullptr;
        }
        return "Damaged FITS file: a quoted header value has no closing quote";
    }
    if (eq == card + 8) return nullptr;  // a standard card: its value is mended below when need be
    // A long keyword name (or HIERARCH): a number, a logical or a complex pair.
    const char* stop = (const char*)std::memchr(v, '/', (size_t)(end - v));
    if (!stop) stop = end;
    while (stop > v && stop[-1] == ' ') --stop;
    const size_t n = (size_t)(stop - v);
    if (n == 0 || (n == 1 && (*v == 'T' || *v == 'F')) || (*v == '(' && stop[-1] == ')' && n <= 60)) return nullptr;
    size_t plain = 0;
    while (plain < n && std::strchr("0123456789+-.EeDd", v[plain])) ++plain;
    if (plain == n && n <= 40) return nullptr;
    return "Damaged FITS file: a header value is neither text nor a number";
}

// nullptr once every header is mended; the reason when a card is refused.
// With mend false nothing is written: changed says whether a card would be
// (the scan stops there), so a sound file is handed to cfitsio uncopied.
const char* MendHeaders(uint8_t* bytes, size_t size, bool mend, bool& changed)
{
    changed = false;
    size_t at = 0;
    while (at < size) {
        long long bitpix = 0, naxis = 0, pcount = 0, gcount = 1, product = 1;
        bool end = false;
        size_t h = at;
        for (; h + FITS_RECORD <= size && !end; h += FITS_RECORD)
            for (size_t c = h; c < h + FITS_RECORD && !end; c += FITS_CARD) {
                char* card = (char*)bytes + c;
                if (const char* why = UnsafeCard(card)) return why;
                if (std::memcmp(card, "END     ", 8) == 0) {
                    end = true;
                    break;
                }
                if (card[8] != '=') continue;
                const char* v = card + 9;
                while (v < card + FITS_CARD && *v == ' ') ++v;
                const bool quoted = v < card + FITS_CARD && *v == '\'';
                if (v < card + FITS_CARD && (quoted ? NumericKey(card) : !PlainValue(card))) {
                    changed = true;
                    if (!mend) return nullptr;
                    // Neither text nor a number: the value is replaced by one
                    // character that is neither, so cfitsio still says so.
                    char* slash = (char*)std::memchr(card + 9, '/', FITS_CARD - 9);
                    char* stop = slash ? slash : card + FITS_CARD;
                    std::memset(card + 9, ' ', (size_t)(stop - (card + 9)));
                    card[10] = '?';
                }
                char text[FITS_CARD + 1];
                Card(bytes, c, text);
                const long long n = std::strtoll(text + 10, nullptr, 10);
                // The keyword's name as cfitsio takes it: up to the first
                // blank, so "BITPIX (=" is BITPIX to it and to this scan, and
                // the headers after it are checked too.
                char name[9] = {};
                for (size_t k = 0; k < 8 && text[k] != ' ' && text[k] != '='; ++k) name[k] = text[k];
                if (std::strcmp(name, "BITPIX") == 0)
                    bitpix = n;
                else if (std::strcmp(name, "NAXIS") == 0)
                    naxis = n;
                else if (std::strcmp(name, "PCOUNT") == 0)
                    pcount = n;
                else if (std::strcmp(name, "GCOUNT") == 0)
                    gcount = n;
                else if (std::strncmp(name, "NAXIS", 5) == 0 && std::isdigit((unsigned char)name[5])) {
                    if (n < 0 || (n > 0 && product > (1LL << 50) / n)) return nullptr;
                    product *= n;
                }
            }
        if (!end || bitpix == 0 || pcount < 0 || gcount < 0 || pcount > (1LL << 50) || gcount > (1LL << 20))
            return nullptr;
        // A random-groups primary counts from NAXIS2; no such file reaches here as an image.
        const long long units = naxis > 0 ? (product + pcount) * gcount : 0;
        const long double bytesOfData = (long double)units * (std::llabs(bitpix) / 8);
        if (bytesOfData > (long double)size) return nullptr;
        at = h + ((size_t)bytesOfData + FITS_RECORD - 1) / FITS_RECORD * FITS_RECORD;
    }
    return nullptr;
}

// ---- The bounded driver

// cfitsio's own memory driver trusts the offsets it computes: a damaged
// table (a negative heap offset) makes it read before or past the buffer.
// Files are handed to it through a driver of ours instead, whose every seek
// and read is checked against the buffer. The file's name carries the
// buffer's address and size, so nothing waits in a variable for the open.
//
// cfitsio keeps process-wide state of its own (its table of open files, its
// message stack) and is not built to be entered by two threads at once: a
// read holds g_fitsLock from its open to its close (FitsMemory), which also
// guards the table of open regions cfitsio's integer handles index.
struct Region {
    const uint8_t* data = nullptr;
    LONGLONG size = 0, pos = 0;
    bool used = false;
};
std::mutex g_fitsLock;
Region g_regions[8];  // under g_fitsLock

int RegionOpen(char* name, int, int* handle)
{
    unsigned long long address = 0, size = 0;
    if (!name || std::sscanf(name, "%16llx%16llx", &address, &size) != 2) return FILE_NOT_OPENED;
    for (int i = 0; i < 8; ++i)
        if (!g_regions[i].used) {
            g_regions[i] = Region{(const uint8_t*)(uintptr_t)address, (LONGLONG)size, 0, true};
            *handle = i;
            return 0;
        }
    return TOO_MANY_FILES;
}
int RegionClose(int handle)
{
    g_regions[handle] = Region{};
    return 0;
}
int RegionSize(int handle, LONGLONG* size)
{
    *size = g_regions[handle].size;
    return 0;
}
int RegionSeek(int handle, LONGLONG offset)
{
    if (offset < 0 || offset > g_regions[handle].size) return END_OF_FILE;
    g_regions[handle].pos = offset;
    return 0;
}
int RegionRead(int handle, void* buffer, long n)
{
    Region& r = g_regions[handle];
    if (n < 0 || n > r.size - r.pos) return END_OF_FILE;
    std::memcpy(buffer, r.data + r.pos, (size_t)n);
    r.pos += n;
    return 0;
}
int RegionWrite(int, void*, long) { return WRITE_ERROR; }
int RegionFlush(int) { return 0; }

// Once for the process, thread-safe (a function's static is made once).
bool RegisterRegions()
{
    static const bool registered =
        fits_register_driver((char*)"ordwell://", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, RegionOpen,
                             nullptr, nullptr, RegionClose, nullptr, RegionSize, RegionFlush, RegionSeek, RegionRead,
                             RegionWrite) == 0;
    return registered;
}

// An open cfitsio file over our copy of the bytes, closed (and its messages
// dropped) on every way out; cfitsio is ours alone from Open to the close.
class FitsMemory {
public:
    FitsMemory() : hold_(g_fitsLock) {}
    ~FitsMemory()
    {
        if (f_) {
            int status = 0;
            fits_close_file(f_, &status);
        }
        fits_clear_errmsg();
    }
    // false when cfitsio will not open it; refused says why when a header
    // card is not to be handed to cfitsio at all.
    bool Open(const uint8_t* data, size_t size, const char*& refused)
    {
        refused = nullptr;
        // cfitsio reads whole 2880-byte records: a file cut inside its last
        // record is read padded with zeros to the record's end.
        const size_t padded = (size + FITS_RECORD - 1) / FITS_RECORD * FITS_RECORD;
        // A file of whole records whose headers need no mending is read where
        // it lies (cfitsio opens it read-only); any other is copied first.
        bool changed = false;
        const uint8_t* bytes = data;
        if (padded == size) refused = MendHeaders(const_cast<uint8_t*>(data), size, false, changed);
        if (refused) return false;
        if (padded != size || changed) {
            copy_.assign(padded, 0);
            std::memcpy(copy_.data(), data, size);
            refused = MendHeaders(copy_.data(), padded, true, changed);
            bytes = copy_.data();
        }
        if (refused || !RegisterRegions()) return false;
        // The bytes' address makes the name: one of its own for each file
        // open at once (cfitsio shares the state of files opened under one name).
        char name[48];
        std::snprintf(name, sizeof name, "ordwell://%016llx%016llx", (unsigned long long)(uintptr_t)bytes,
                      (unsigned long long)padded);
        int status = 0;
        if (fits_open_file(&f_, name, READONLY, &status)) f_ = nullptr;
        return f_ != nullptr;
    }
    fitsfile* Get() const { return f_; }

private:
    std::lock_guard<std::mutex> hold_;
    fitsfile* f_ = nullptr;
    std::vector<uint8_t> copy_;
};

std::string FitsMessage(int status)
{
    char text[FLEN_STATUS] = {0};
    fits_get_errstatus(status, text);
    return std::string("Damaged FITS file: ") + text;
}

// ---- The image HDU

// The image HDU the reader shows, as cfitsio describes it.
struct ImageHdu {
    int bitpix = 0;
    int naxis = 0;
    LONGLONG naxes[9] = {0};
    LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
    bool compressed = false;
};

enum class Search { Found, NoImage, BadPrimarySize };

// The first HDU holding a 2-D image (or a cube, whose first plane is shown);
// a damaged HDU ends the search as the end of the file would.
Search FindImage(fitsfile* f, ImageHdu& hdu)
{
    bool badPrimary = false;
    for (int n = 1;; ++n) {
        int status = 0, type = 0;
        if (n > 1 && fits_movabs_hdu(f, n, &type, &status)) break;
        if (fits_get_hdu_type(f, &type, &status) || type != IMAGE_HDU) continue;
        ImageHdu h;
        if (fits_get_img_paramll(f, 9, &h.bitpix, &h.naxis, h.naxes, &status)) continue;
        bool sound = h.naxis >= 2;
        for (int k = 0; k < std::min(h.naxis, 9); ++k) sound = sound && h.naxes[k] > 0;
        if (!sound) {
            if (n == 1 && h.naxis >= 2) badPrimary = true;
            continue;
        }
        if (fits_get_hduaddrll(f, &h.headStart, &h.dataStart, &h.dataEnd, &status)) continue;
        h.compressed = fits_is_compressed_image(f, &status) != 0;
        hdu = h;
        return Search::Found;
    }
    return badPrimary ? Search::BadPrimarySize : Search::NoImage;
}

// How many of the kept samples of row y an uncompressed data unit holds
// before the file ends (a cut file shows black past its end).
LONGLONG SamplesPresent(const ImageHdu& hdu, size_t size, LONGLONG y, LONGLONG wanted, int bytes)
{
    if (hdu.compressed) return wanted;
    const long double at = (long double)hdu.dataStart + (long double)y * (long double)hdu.naxes[0] * bytes;
    if (at >= (long double)size) return 0;
    const LONGLONG room = (LONGLONG)(((long double)size - at) / bytes);
    return std::min(room, wanted);
}

// True when the gzip stream of n bytes ends within limit bytes of output.
bool InflatesWithin(const uint8_t* bytes, size_t n, size_t limit)
{
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return false;
    std::vector<uint8_t> out(64 * 1024);
    z.next_in = (Bytef*)bytes;
    z.avail_in = (uInt)n;
    int r = Z_OK;
    while (r == Z_OK && z.total_out <= limit) {
        z.next_out = out.data();
        z.avail_out = (uInt)out.size();
        r = inflate(&z, Z_NO_FLUSH);
    }
    const bool within = r == Z_STREAM_END && z.total_out <= limit;
    inflateEnd(&z);
    return within;
}

// Whether a Rice-coded tile of nx pixels (bytepix bytes each, in blocks of
// nblock) decodes from its n bytes without reading past them. cfitsio's own
// decoder checks its position only at the end of each block, so a run of
// zero bytes where a code should end sends it reading far past the tile.
bool RiceDecodesWithin(const uint8_t* c, size_t n, LONGLONG nx, int bytepix, int nblock)
{
    // cfitsio decodes 1 and 2-byte samples as such and every other width as
    // 4 bytes, the first pixel's value included.
    const int width = bytepix == 1 || bytepix == 2 ? bytepix : 4;
    const int fsbits = width == 1 ? 3 : width == 2 ? 4 : 5;
    const int fsmax = width == 1 ? 6 : width == 2 ? 14 : 25;
    const int bbits = width * 8;
    if (nblock < 1 || n < (size_t)width + 1) return false;
    uint64_t at = (uint64_t)width * 8;  // past the first pixel's value, in bits
    const uint64_t end = (uint64_t)n * 8;
    auto bit = [&] { return (c[at >> 3] >> (7 - (at & 7))) & 1; };
    for (LONGLONG i = 0; i < nx;) {
        if (at + (uint64_t)fsbits > end) return false;
        int fs = -1;
        for (int k = 0; k < fsbits; ++k, ++at) fs = (fs + 1) * 2 - 1 + bit();  // the code, less one
        const LONGLONG last = std::min<LONGLONG>(i + nblock, nx);
        if (fs < 0) {  // every difference of the block is zero
            i = last;
        } else if (fs == fsmax) {  // the differences as they stand
            if (at + (uint64_t)(last - i) * (uint64_t)bbits > end) return false;
            at += (uint64_t)(last - i) * (uint64_t)bbits;
            i = last;
        } else {
            for (; i < last; ++i) {
                while (at < end && !bit()) ++at;  // the high part, in unary
                if (at >= end) return false;
                at += 1 + (uint64_t)fs;  // its end, then the low bits
                if (at > end) return false;
            }
        }
    }
    return true;
}

// cfitsio inflates a gzip tile into a buffer it grows while the stream goes
// on: a stream cut before its end makes it grow the buffer without end (a
// hang, then all memory, for a few bytes of a damaged file). Every such tile
// the reader will ask for is first inflated here: it must end, within the
// most a sound tile can hold.
bool GzipTilesSound(fitsfile* f, const ImageHdu& hdu, LONGLONG rowsKept, size_t fileSize)
{
    int status = 0;
    LONGLONG tile[9];
    LONGLONG pixels = 1;
    for (int k = 0; k < std::min(hdu.naxis, 9); ++k) {
        char key[FLEN_KEYWORD];
        std::snprintf(key, sizeof key, "ZTILE%d", k + 1);
        tile[k] = k == 0 ? hdu.naxes[0] : 1;
        LONGLONG v = 0;
        status = 0;
        if (!fits_read_key(f, TLONGLONG, key, &v, nullptr, &status) && v > 0) tile[k] = v;
        pixels = pixels > (1LL << 40) / std::max<LONGLONG>(tile[k], 1) ? (1LL << 40) : pixels * tile[k];
    }
    const size_t limit = (size_t)std::min<LONGLONG>(pixels * 8, 1LL << 40);
    // The tiles of the kept rows of the first plane, x fastest. A header may
    // state a tile side twice, and cfitsio need not take the card read here:
    // every tile that could hold a kept row, whatever the tiles' height, is
    // looked at (as many as a tile a row).
    const LONGLONG across = (hdu.naxes[0] + tile[0] - 1) / tile[0];
    const LONGLONG count = across * std::max<LONGLONG>(rowsKept, 1);
    char type[FLEN_VALUE] = {0};
    status = 0;
    fits_read_key(f, TSTRING, "ZCMPTYPE", type, nullptr, &status);
    const bool gzip = std::strncmp(type, "GZIP_", 5) == 0;
    const bool rice = std::strncmp(type, "RICE", 4) == 0;
    // The Rice coder's block size and sample width as cfitsio takes them:
    // ZVAL1 and ZVAL2, whatever their names, 32 and 4 without them.
    int nblock = 32, bytepix = 4;
    long v = 0;
    status = 0;
    if (rice && !fits_read_key(f, TLONG, "ZVAL1", &v, nullptr, &status)) nblock = (int)std::clamp<long>(v, 0, 1 << 20);
    status = 0;
    if (rice && !fits_read_key(f, TLONG, "ZVAL2", &v, nullptr, &status)) bytepix = (int)std::clamp<long>(v, 1, 8);
    // The pixels of tile r (from 1, x fastest) of the first plane: edge tiles
    // are cut by the image's sides.
    auto tilePixels = [&](LONGLONG r) -> LONGLONG {
        const LONGLONG tx = (r - 1) % across, ty = (r - 1) / across;
        LONGLONG p = std::min(tile[0], hdu.naxes[0] - tx * tile[0]);
        p *= std::max<LONGLONG>(0, std::min(tile[1], hdu.naxes[1] - ty * tile[1]));
        for (int k = 2; k < std::min(hdu.naxis, 9); ++k) p *= std::min(tile[k], hdu.naxes[k]);
        return std::min<LONGLONG>(p, 1LL << 40);
    };
    // Tiles that could not be quantized are gzipped whatever the method.
    for (const char* name : {"COMPRESSED_DATA", "GZIP_COMPRESSED_DATA"}) {
        if (!gzip && !rice && std::strcmp(name, "COMPRESSED_DATA") == 0) continue;
        int column = 0;
        status = 0;
        if (fits_get_colnum(f, CASEINSEN, (char*)name, &column, &status)) continue;
        LONGLONG rows = 0;
        if (fits_get_num_rowsll(f, &rows, &status)) return true;
        std::vector<uint8_t> bytes;
        for (LONGLONG r = 1; r <= std::min(count, rows); ++r) {
            LONGLONG length = 0, offset = 0;
            status = 0;
            if (fits_read_descriptll(f, column, r, &length, &offset, &status) || length <= 0) continue;
            if ((uint64_t)length > fileSize) return true;  // cfitsio refuses it
            bytes.resize((size_t)length);
            int anynul = 0;
            // A tile its own column cannot give back whole is read by cfitsio
            // all the same, straight from the heap: it is not taken on trust.
            if (fits_read_col(f, TBYTE, column, r, 1, length, nullptr, bytes.data(), &anynul, &status)) return false;
            if (rice && std::strcmp(name, "COMPRESSED_DATA") == 0) {
                const LONGLONG nx = tilePixels(r);
                if (nx > 0 && !RiceDecodesWithin(bytes.data(), bytes.size(), nx, bytepix, nblock)) return false;
            } else if (!InflatesWithin(bytes.data(), bytes.size(), limit)) {
                return false;
            }
        }
    }
    fits_clear_errmsg();
    return true;
}

// The kind of a data unit's samples.
SampleKind FitsKind(int bitpix)
{
    switch (bitpix) {
    case SHORT_IMG:
        return SampleKind::I16;
    case LONG_IMG:
        return SampleKind::I32;
    case LONGLONG_IMG:
        return SampleKind::I64;
    case FLOAT_IMG:
        return SampleKind::F32;
    default:
        return SampleKind::F64;
    }
}

// Whether the samples can be read where they lie, giving exactly what
// cfitsio's reading would: an uncompressed data unit the file holds whole,
// and for integers no BLANK card (whose samples cfitsio reads as
// not-a-number) and no unsigned 64-bit offset.
bool DirectSamples(fitsfile* f, const ImageHdu& hdu, size_t size)
{
    if (hdu.compressed || hdu.dataEnd > (LONGLONG)size || hdu.dataStart < 0) return false;
    if (hdu.bitpix != SHORT_IMG && hdu.bitpix != LONG_IMG && hdu.bitpix != LONGLONG_IMG && hdu.bitpix != FLOAT_IMG &&
        hdu.bitpix != DOUBLE_IMG)
        return false;
    int status = 0;
    char value[FLEN_VALUE];
    if (hdu.bitpix > 0 && !fits_read_keyword(f, "BLANK", value, nullptr, &status)) return false;
    status = 0;
    double zero = 0;
    if (hdu.bitpix == LONGLONG_IMG && !fits_read_key(f, TDOUBLE, "BZERO", &zero, nullptr, &status) && zero != 0)
        return false;
    fits_clear_errmsg();
    return true;
}

HIMAGE DecodeImageHdu(fitsfile* f, const ImageHdu& hdu, const uint8_t* data, size_t size, int16_t shift, Status* out,
                      int16_t maxSide, const char* name, const DisplayLimits& limits)
{
    const LONGLONG width = hdu.naxes[0], height = hdu.naxes[1];
    // A side no 16-bit size field could hold is trusted only when the file
    // holds its data: a cut file with such a side has a damaged size.
    if ((width > 32767 || height > 32767) && !hdu.compressed && (LONGLONG)size < hdu.dataEnd)
        return Refuse(*out, "Invalid image size in FITS file!");
    if (hdu.compressed && !GzipTilesSound(f, hdu, std::min<LONGLONG>(height, std::max<int16_t>(maxSide, 1)), size))
        return Refuse(*out, "Damaged FITS file: a compressed tile is cut or larger than its size");
    HIMAGE h = CreateImage((int16_t)std::min<LONGLONG>(width, 32767), (int16_t)std::min<LONGLONG>(height, 32767), *out,
                           maxSide);
    if (!h) return 0;
    if (!KeepCards(h, data, size, (size_t)hdu.headStart, (size_t)hdu.dataStart, *out)) {
        DestroyImage(h);
        return 0;
    }
    IMAGE* im = ImageRecord(h);
    CommentFromCardSix(im, data, size, (size_t)hdu.headStart);
    GrayTable(im);
    const int w = im->width, keptRows = im->height;

    int status = 0;
    // BITPIX 16 under `auto` keeps the first reader's rule; every other wide
    // kind, and BITPIX 16 under other limits, goes through the display limits
    // on its physical values.
    const bool shifted = hdu.bitpix == SHORT_IMG && limits.mode == LimitsMode::AUTO;
    const bool raw = shifted || hdu.bitpix == BYTE_IMG;
    const DisplayLimits wide = limits.mode == LimitsMode::AUTO ? DisplayLimits{LimitsMode::MINMAX} : limits;
    // The 16-bit rule reads the stored samples and adds back only BZERO 32768;
    // bytes are kept as stored.
    if (raw) fits_set_bscale(f, 1.0, 0.0, &status);
    double bzero = 0, bscale = 1;
    int keyStatus = 0;
    if (fits_read_key(f, TDOUBLE, "BZERO", &bzero, nullptr, &keyStatus)) bzero = 0;
    keyStatus = 0;
    if (fits_read_key(f, TDOUBLE, "BSCALE", &bscale, nullptr, &keyStatus)) bscale = 1;
    const uint16_t offset = bzero == 32768.0 ? 0x8000u : 0u;
    const int bytes = std::abs(hdu.bitpix) / 8;

    if (!raw && DirectSamples(f, hdu, size)) {
        // The data unit is read where it lies in the file: no copy of the
        // frame, rows mapped in bands.
        SampleRows rows;
        rows.data = data + hdu.dataStart;
        rows.rowBytes = (size_t)hdu.naxes[0] * (size_t)bytes;
        rows.width = w;
        rows.height = keptRows;
        rows.kind = FitsKind(hdu.bitpix);
        rows.bigEndian = true;
        rows.underflowZero = true;
        rows.scale = bscale;
        rows.zero = bzero;
        uint8_t* block = LockImagePixels(h);
        if (block) {
            MapSamples(wide, rows, block + PixelOffset(*im, 0, 0), -(ptrdiff_t)im->stride);
            UnlockImagePixels(h);
        }
        return h;
    }

    std::vector<uint8_t> pixels((size_t)w * keptRows, 0);
    std::vector<double> values(raw ? 0 : (size_t)w * keptRows, std::numeric_limits<double>::quiet_NaN());
    std::vector<short> shorts(shifted ? (size_t)w : 0);
    double nan = std::numeric_limits<double>::quiet_NaN();
    LONGLONG first[9];
    for (int k = 0; k < 9; ++k) first[k] = 1;
    int whole = 0;  // rows the file holds before its first short one
    for (int y = 0; y < keptRows && !status; ++y) {
        const LONGLONG n = SamplesPresent(hdu, size, y, w, bytes);
        if (n <= 0) break;
        if (n == w && whole == y) ++whole;
        first[1] = y + 1;
        int anynul = 0;
        uint8_t* row = pixels.data() + (size_t)y * w;
        if (hdu.bitpix == BYTE_IMG) {
            fits_read_pixll(f, TBYTE, first, n, nullptr, row, &anynul, &status);
        } else if (shifted) {
            fits_read_pixll(f, TSHORT, first, n, nullptr, shorts.data(), &anynul, &status);
            for (LONGLONG x = 0; x < n && !status; ++x) row[x] = ShiftSample((uint16_t)shorts[x] ^ offset, shift);
        } else {
            fits_read_pixll(f, TDOUBLE, first, n, &nan, values.data() + (size_t)y * w, &anynul, &status);
        }
    }
    if (status) {
        DestroyImage(h);
        return Refuse(*out, FitsMessage(status).c_str());
    }
    ShortFileWarning(*out, name, keptRows - whole);
    if (!values.empty()) {
        SampleRows r;
        r.data = (const uint8_t*)values.data();
        r.rowBytes = (size_t)w * sizeof(double);
        r.width = w;
        r.height = keptRows;
        MapSamples(wide, r, pixels.data(), w);
    }
    uint8_t* block = LockImagePixels(h);
    if (block) {
        for (int y = 0; y < keptRows; ++y)
            std::memcpy(block + PixelOffset(*im, 0, y), pixels.data() + (size_t)y * w, w);
        UnlockImagePixels(h);
    }
    return h;
}

}  // namespace

// ---- Reader

bool FitsUnsignedOffset(const uint8_t* data, size_t size)
{
    char card[FITS_CARD + 1];
    for (size_t at = 0; at + FITS_CARD <= size && at < FITS_RECORD; at += FITS_CARD) {
        Card(data, at, card);
        if (std::strncmp(card, "END     ", 8) == 0) break;
        if (std::strncmp(card, "BZERO   = ", 10) != 0) continue;
        char* end = nullptr;
        double v = std::strtod(card + 10, &end);
        return end != card + 10 && v == 32768.0;
    }
    return false;
}

// cfitsio reads the mandatory cards by name; the first reader took the
// fourth and fifth cards whatever they were. When they are not NAXIS1 and
// NAXIS2 the file is not one cfitsio and the first reader would agree on,
// and the first reader's answer stands.
bool SizeCardsInPlace(const uint8_t* data, size_t size)
{
    return size >= 5 * FITS_CARD && std::memcmp(data + 3 * FITS_CARD, "NAXIS1  ", 8) == 0 &&
           std::memcmp(data + 4 * FITS_CARD, "NAXIS2  ", 8) == 0;
}

HIMAGE DecodeFTS(const uint8_t* data, size_t size, int16_t shift, Status& status, int16_t maxSide, const char* name,
                 const DisplayLimits& limits)
{
    if (!data || size < FITS_RECORD) return DecodeByPosition(data, size, shift, status, maxSide, name, limits);
    if (!CompressionCardsSound(data, size))
        return Refuse(status, "Damaged FITS file: unsound tile compression keywords");
    FitsMemory file;
    const char* refused = nullptr;
    if (!file.Open(data, size, refused)) {
        if (refused) return Refuse(status, refused);
        return DecodeByPosition(data, size, shift, status, maxSide, name, limits);
    }
    int fitsStatus = 0, naxis = 0;
    // A primary image whose size cards stand elsewhere keeps the first reader's reading.
    if (!fits_get_img_dim(file.Get(), &naxis, &fitsStatus) && naxis >= 2 && !SizeCardsInPlace(data, size))
        return DecodeByPosition(data, size, shift, status, maxSide, name, limits);
    ImageHdu hdu;
    switch (FindImage(file.Get(), hdu)) {
    case Search::Found:
        return DecodeImageHdu(file.Get(), hdu, data, size, shift, &status, maxSide, name, limits);
    case Search::BadPrimarySize:
        return Refuse(status, "Invalid image size in FITS file!");
    case Search::NoImage:
        break;
    }
    return Refuse(status, "No image in this FITS file: it holds only tables or empty headers!");
}

HIMAGE LoadFTS(const char* path, int16_t shift, Status& status, int16_t maxSide, const DisplayLimits& limits)
{
    InputFile file;
    // Opened for reading only, so a read-only file opens.
    if (file.Open(path) != FileLoad::Ok) return RefuseUnopened(status);
    return DecodeFTS(file.Data(), file.Size(), shift, status, maxSide, path, limits);
}

// ---- Header cards

namespace {

// The card's keyword: its first eight characters less trailing blanks.
std::string Keyword(const char* card)
{
    size_t n = 8;
    while (n > 0 && card[n - 1] == ' ') --n;
    return std::string(card, n);
}

bool Commentary(const std::string& key) { return key.empty() || key == "COMMENT" || key == "HISTORY"; }

}  // namespace

bool FitsStructuralCard(const char* card)
{
    static constexpr const char* exact[] = {
        "SIMPLE",   "XTENSION", "BITPIX",   "NAXIS",    "EXTEND",   "PCOUNT",  "GCOUNT",   "GROUPS",  "END",
        "BSCALE",   "BZERO",    "BLANK",    "CHECKSUM", "DATASUM",  "TFIELDS", "THEAP",    "ZIMAGE",  "ZCMPTYPE",
        "ZBITPIX",  "ZNAXIS",   "ZMASKCMP", "ZSIMPLE",  "ZTENSION", "ZEXTEND", "ZBLOCKED", "ZPCOUNT", "ZGCOUNT",
        "ZHECKSUM", "ZDATASUM", "ZQUANTIZ", "ZDITHER0", "ZSCALE",   "ZZERO",   "ZBLANK"};
    // Followed by an axis or column number.
    static constexpr const char* numbered[] = {"NAXIS", "TTYPE", "TFORM", "TBCOL",  "TSCAL", "TZERO", "TNULL",
                                               "TDIM",  "TDISP", "TUNIT", "ZNAXIS", "ZTILE", "ZNAME", "ZVAL"};
    const std::string key = Keyword(card);
    for (const char* k : exact)
        if (key == k) return true;
    for (const char* k : numbered) {
        const size_t n = std::strlen(k);
        if (key.size() > n && key.compare(0, n, k) == 0 &&
            std::all_of(key.begin() + (long)n, key.end(), [](char c) { return std::isdigit((unsigned char)c); }))
            return true;
    }
    return false;
}

bool FitsCardWritable(const char* card)
{
    for (size_t k = 0; k < FITS_CARD; ++k)
        if (card[k] < 0x20 || card[k] > 0x7E) return false;
    if (std::memcmp(card, "HIERARCH ", 9) != 0) {
        size_t k = 0;
        while (k < 8 && (std::isupper((unsigned char)card[k]) || std::isdigit((unsigned char)card[k]) ||
                         card[k] == '_' || card[k] == '-'))
            ++k;
        while (k < 8 && card[k] == ' ') ++k;
        if (k < 8) return false;  // a keyword of other characters, or with a blank inside
        if (Commentary(Keyword(card))) return true;
    }
    if (UnsafeCard(card)) return false;
    // A value after the standard's "= " that is neither text nor a number.
    if (card[8] == '=' && std::memcmp(card, "HIERARCH ", 9) != 0) {
        const char* v = card + 9;
        while (v < card + FITS_CARD && *v == ' ') ++v;
        if (v < card + FITS_CARD && *v != '\'' && !PlainValue(card)) return false;
    }
    return true;
}

std::vector<const char*> FitsCardsWritten(const IMAGE& im)
{
    std::vector<const char*> cards;
    bool leftOut = false;  // the card before, which a CONTINUE goes on
    for (int32_t i = 0; i < im.cardCount; ++i) {
        const char* card = im.cards + (size_t)i * FITS_CARD;
        const bool continues = std::memcmp(card, "CONTINUE", 8) == 0;
        if ((continues && leftOut) || FitsStructuralCard(card) || !FitsCardWritable(card)) {
            leftOut = true;
            continue;
        }
        leftOut = false;
        cards.push_back(card);
    }
    return cards;
}

std::string FitsHistoryCards(const std::string& text)
{
    constexpr size_t room = FITS_CARD - 8;
    std::string t = "ordwell " + text;
    for (char& c : t)
        if (c < 0x20 || c > 0x7E) c = '?';
    std::string out;
    size_t at = 0;
    while (at < t.size()) {
        size_t n = std::min(room, t.size() - at);
        if (at + n < t.size()) {
            const size_t blank = t.rfind(' ', at + n);
            if (blank != std::string::npos && blank > at) n = blank - at;
        }
        std::string card = "HISTORY " + t.substr(at, n);
        card.resize(FITS_CARD, ' ');
        out += card;
        at += n;
        while (at < t.size() && t[at] == ' ') ++at;
    }
    return out;
}

// ---- Writer

bool EncodeFTS(HIMAGE image, std::vector<uint8_t>& out)
{
    out.clear();
    IMAGE* im = ImageRecord(image);
    if (!im) return false;
    auto card = [&out](const std::string& text) {
        std::string c = text;
        c.resize(FITS_CARD, ' ');
        out.insert(out.end(), c.begin(), c.end());
    };
    auto number = [](const char* key, long value) {
        char c[FITS_CARD + 1];
        std::snprintf(c, sizeof c, "%-8s= %20ld", key, value);
        return std::string(c);
    };
    card("SIMPLE  =                    T / conforms to the FITS standard");
    card(number("BITPIX", 8));
    card(number("NAXIS", 2));
    card(number("NAXIS1", im->width));
    card(number("NAXIS2", im->height));
    for (const char* kept : FitsCardsWritten(*im)) out.insert(out.end(), kept, kept + FITS_CARD);
    card("END");
    out.resize((out.size() + FITS_RECORD - 1) / FITS_RECORD * FITS_RECORD, ' ');
    // The first row of a FITS image is its bottom one by convention, but the
    // reader has always shown the file's first row on top: written the same way,
    // a saved image reads back as it was.
    std::vector<uint8_t> row((size_t)im->width);
    for (int y = 0; y < im->height; ++y) {
        if (GetImageRow(image, 0, (int16_t)y, row.data(), im->width) < 0) return false;
        out.insert(out.end(), row.begin(), row.end());
    }
    out.resize((out.size() + FITS_RECORD - 1) / FITS_RECORD * FITS_RECORD, 0);
    return true;
}

int16_t SaveFTS(HIMAGE image, const char* path, Status& status)
{
    std::vector<uint8_t> bytes;
    if (!EncodeFTS(image, bytes)) return -1;
    return SaveWholeFile(path, bytes, status);
}
