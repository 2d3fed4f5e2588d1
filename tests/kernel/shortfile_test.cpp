// Files that end before their picture does: every reader that shows the
// missing rows black says so once, "NAME ends early: N rows are missing",
// N counting only the rows of the image as kept (a --max-side cut that drops
// the missing rows anyway says nothing).
#include "kernel/formats.h"
#include "kernel/status.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/pixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

void Le16At(Bytes& b, size_t at, int v)
{
    b[at] = (unsigned char)(v & 255);
    b[at + 1] = (unsigned char)(v >> 8);
}

// Row-varying bytes below 0xC0, so a run-length PCX row is its bytes as they stand.
unsigned char Sample(int x, int y) { return (unsigned char)((x * 7 + y * 13 + 1) % 192); }

// A file and where each of its rows ends: row y is whole in a file cut to
// n bytes when ends[y] <= n.
struct Fixture {
    Bytes bytes;
    std::vector<size_t> ends;
};

Fixture Rows(Bytes header, int rows, size_t pitch, const std::function<unsigned char(size_t, int)>& byte)
{
    Fixture f{std::move(header), {}};
    for (int y = 0; y < rows; ++y) {
        for (size_t i = 0; i < pitch; ++i) f.bytes.push_back(byte(i, y));
        f.ends.push_back(f.bytes.size());
    }
    return f;
}

Bytes PcxHeader(int w, int h, int planes, size_t bytesPerLine, bool encoded)
{
    Bytes b(128, 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = encoded ? 1 : 0;
    b[3] = 8;
    Le16At(b, 8, w - 1);
    Le16At(b, 10, h - 1);
    b[65] = (unsigned char)planes;
    Le16At(b, 66, (int)bytesPerLine);
    return b;
}

Fixture Pcx(int w, int h, int planes, size_t bytesPerLine, bool encoded)
{
    return Rows(PcxHeader(w, h, planes, bytesPerLine, encoded), h, bytesPerLine * (size_t)planes,
                [](size_t i, int y) { return Sample((int)i, y); });
}

Fixture Img(int w, int h)
{
    Bytes b(64, 0);
    b[0] = 'I';
    b[1] = 'M';
    Le16At(b, 2, 3);
    Le16At(b, 4, w);
    Le16At(b, 6, h);
    b.insert(b.end(), {'a', 'b', 'c'});
    return Rows(b, h, (size_t)w, [](size_t i, int y) { return Sample((int)i, y); });
}

Fixture Sbi(int w, int h)
{
    std::string t;
    for (int k = 0; k < 10; ++k) t += "x\n";
    t += "h = " + std::to_string(h) + "\nw = " + std::to_string(w) + "\n";
    Bytes b(t.begin(), t.end());
    b.resize(2048, ' ');
    return Rows(b, h, (size_t)w * 2, [](size_t i, int y) { return Sample((int)i, y); });
}

// A card "KEY = value", the value right-aligned in the fixed format's columns.
std::string NumberCard(const char* key, int v)
{
    const std::string n = std::to_string(v);
    return (std::string(key) + "        ").substr(0, 8) + "= " + std::string(20 - n.size(), ' ') + n;
}

// BITPIX 16 or 8. With NAXIS2 stated before NAXIS1 the reader takes the
// sides from the fourth and fifth cards' places, as files written for the
// first FITS reader expect (a square frame reads the same either way).
Fixture Fits(int w, int h, int bitpix, bool swapped = false)
{
    std::vector<std::string> cards = {"SIMPLE  =                    T",
                                      NumberCard("BITPIX", bitpix),
                                      NumberCard("NAXIS", 2),
                                      NumberCard("NAXIS1", w),
                                      NumberCard("NAXIS2", h),
                                      "COMMENT cut",
                                      "END"};
    if (swapped) std::swap(cards[3], cards[4]);
    std::string t;
    for (const std::string& c : cards) t += (c + std::string(80, ' ')).substr(0, 80);
    t.resize(2880, ' ');
    return Rows(Bytes(t.begin(), t.end()), h, (size_t)w * (size_t)(bitpix / 8),
                [](size_t i, int y) { return Sample((int)i, y); });
}

Fixture Mtx()
{
    return Rows({}, 480, 512, [](size_t i, int y) { return Sample((int)i, y); });
}

// Each 512-pixel line four runs of 127 and one of 4 (10 bytes); a block's
// lines that fit, the rest of it zeros (the end of the block).
Fixture Pic()
{
    Fixture f{Bytes(10, 0), {}};
    for (int y = 0; y < 480; ++y) {
        const size_t room = 512 - f.bytes.size() % 512;
        if (room < 10) f.bytes.insert(f.bytes.end(), room, 0);
        for (int k = 0; k < 4; ++k) f.bytes.insert(f.bytes.end(), {255, Sample(k, y)});
        f.bytes.insert(f.bytes.end(), {132, Sample(4, y)});
        f.ends.push_back(f.bytes.size());
    }
    return f;
}

Fixture Usr(int w, int h, int bits)
{
    return Rows(Bytes(5, 9), h, (size_t)w * (size_t)(bits / 8), [](size_t i, int y) { return Sample((int)i, y); });
}

struct Case {
    const char* label;
    const char* ext;
    Fixture file;
    int16_t maxSide;
    int keptRows;      // rows of the image as kept
    size_t pitch;      // file bytes a row
    size_t keptBytes;  // of them, those the kept columns need
    int16_t usrWidth = 0, usrHeight = 0, usrBits = 8;
};

// The "ends early" warnings of reading path (each checked for the readers'
// warning caption and style), and whether an image came back.
std::vector<std::string> ShortWarnings(const std::string& path, const ReadSettings& settings, bool& read)
{
    Status status;
    const ReaderRow* row = FindReader(path.c_str(), settings);
    EXPECT_NE(row, nullptr) << path;
    if (!row) return {};
    HIMAGE h = row->read(path.c_str(), settings, status);
    read = h != 0 && status.ok();
    if (h) DestroyImage(h);
    std::vector<std::string> out;
    for (const Notice& n : status.notices)
        if (n.warning && n.text.find("ends early") != std::string::npos) {
            EXPECT_EQ(n.caption, "WARNING");
            EXPECT_EQ(n.style, (unsigned)(KB_OK | KB_ICONINFORMATION));
            out.push_back(n.text);
        }
    return out;
}

TEST(ShortFiles, EachReaderWarnsOnceWithTheRowsOfTheKeptImageItLacks)
{
    const int16_t all = IMAGE_SIDE_MAX;
    std::vector<Case> cases = {
        {"pcx run-length", ".pcx", Pcx(9, 7, 1, 10, true), all, 7, 10, 9},
        {"pcx rows past the fast decoder's", ".pcx", Pcx(4200, 3, 1, 4201, true), all, 3, 4201, 4200},
        {"pcx not encoded", ".pcx", Pcx(9, 7, 1, 10, false), all, 7, 10, 9},
        {"pcx 24-bit", ".pcx", Pcx(5, 6, 3, 6, true), all, 6, 18, 17},
        {"pcx cut to 4 a side", ".pcx", Pcx(9, 7, 1, 10, true), 4, 4, 10, 4},
        {"pcx wide rows cut to 5 a side", ".pcx", Pcx(4200, 9, 1, 4201, true), 5, 5, 4201, 5},
        {"img", ".img", Img(6, 8), all, 8, 6, 6},
        {"img cut to 4 a side", ".img", Img(6, 8), 4, 4, 6, 4},
        {"sbi", ".sbi", Sbi(5, 6), all, 6, 10, 10},
        {"fits 16-bit", ".fts", Fits(5, 6, 16), all, 6, 10, 10},
        {"fits 8-bit cut to 3 a side", ".fits", Fits(5, 6, 8), 3, 3, 5, 3},
        {"fits by card position", ".fit", Fits(6, 6, 16, true), all, 6, 12, 12},
        {"mtx", ".mtx", Mtx(), all, 480, 512, 512},
        {"pic", ".pic", Pic(), all, 480, 10, 10},
        {"usr 8-bit", ".usr", Usr(7, 5, 8), all, 5, 7, 7, 7, 5, 8},
        {"usr 16-bit cut to 3 a side", ".usr", Usr(7, 5, 16), 3, 3, 14, 6, 7, 5, 16},
    };

    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ReadSettings settings;
        settings.maxSide = c.maxSide;
        if (c.usrWidth) {
            settings.hsize = 5;
            settings.width = c.usrWidth;
            settings.height = c.usrHeight;
            settings.psize = c.usrBits;
        }
        const Bytes& whole = c.file.bytes;
        auto rowStart = [&](int y) { return c.file.ends[(size_t)y] - c.pitch; };
        // The whole file, the header alone, and cuts around the kept bytes'
        // end of the first, a middle, the last kept and the last row.
        std::vector<size_t> lengths = {whole.size(), rowStart(0)};
        for (int y : {0, c.keptRows / 2, c.keptRows - 1, (int)c.file.ends.size() - 1})
            for (size_t n : {rowStart(y) + c.keptBytes - 1, rowStart(y) + c.keptBytes, c.file.ends[(size_t)y] + 1})
                if (n <= whole.size()) lengths.push_back(n);
        for (size_t n : lengths) {
            SCOPED_TRACE("cut to " + std::to_string(n) + " of " + std::to_string(whole.size()) + " bytes");
            const std::string path = dir.File("cut " + std::to_string(n) + c.ext);
            WriteBytes(path, Bytes(whole.begin(), whole.begin() + (long)n));
            int lacking = 0;
            for (int y = 0; y < c.keptRows; ++y) lacking += rowStart(y) + c.keptBytes > n;
            bool read = false;
            const std::vector<std::string> warned = ShortWarnings(path, settings, read);
            if (!read) {  // only a header cut short is refused, and that says so itself
                EXPECT_LT(n, rowStart(0) + 1);
                continue;
            }
            if (lacking == 0) {
                EXPECT_TRUE(warned.empty()) << warned.front();
            } else {
                ASSERT_EQ(warned.size(), 1u);
                EXPECT_EQ(warned.front(), path + " ends early: " + std::to_string(lacking) + " rows are missing");
            }
        }
    }
}

}  // namespace
