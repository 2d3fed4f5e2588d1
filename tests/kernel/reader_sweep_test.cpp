// Every reader of the raw and scientific formats and PNG on damaged input:
// each cut of a valid file and a sweep of header bytes, refused cleanly or
// read within bounds (the sanitizer build checks the bounds).
#include "kernel/fts.h"
#include "tests/reported.h"
#include "tests/test_image.h"
#include "kernel/img.h"
#include "kernel/pic.h"
#include "kernel/png.h"
#include "kernel/sbi.h"
#include "kernel/usr.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/pixels.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Decoder = std::function<HIMAGE(const uint8_t*, size_t)>;

// Bytes 4 and 6 hold the low bytes of width 5 and height 4, and byte 2 the comment length 3, so 3
// + 20 bytes follow the 64-byte header and the file has no slack at its end.
Bytes ValidImg()
{
    Bytes b(64, 0);
    b[0] = 'I';
    b[1] = 'M';
    b[2] = 3;
    b[4] = 5;
    b[6] = 4;
    for (int k = 0; k < 3 + 20; ++k) b.push_back((unsigned char)(k * 11));
    return b;
}

// Ten filler lines put the sizes on lines eleven and twelve, where the reader takes them.
Bytes ValidSbi()
{
    std::string t;
    for (int k = 0; k < 10; ++k) t += "x\n";
    t += "h = 3\nw = 4\n";
    Bytes b(t.begin(), t.end());
    // One resize fills both the rest of the 2048-byte header and the 4 x 3 two-byte samples, 24
    // bytes.
    b.resize(2048 + 24, 0x41);
    return b;
}

Bytes ValidFts()
{
    std::string h;
    const char* cards[] = {"SIMPLE  =                    T",
                           "BITPIX  =                   16",
                           "NAXIS   =                    2",
                           "NAXIS1  =                    4",
                           "NAXIS2  =                    3",
                           "BZERO   =                32768",
                           "END"};
    for (const char* c : cards) h += (std::string(c) + std::string(80, ' ')).substr(0, 80);
    h.resize(2880, ' ');
    Bytes b(h.begin(), h.end());
    b.resize(2880 + 24, 0x93);
    return b;
}

// The sample comes from our own encoder, so a fault there shows up first as a refused valid sample
// in Sweep.
Bytes ValidPng()
{
    HIMAGE h = TestImage(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) SetImagePixel(h, (int16_t)x, (int16_t)y, (int16_t)(x * y));
    std::vector<uint8_t> out;
    EncodePNG(h, out);
    DestroyImage(h);
    return out;
}

// The intact file must decode first; otherwise a decoder that refused everything would pass.
// Results of damaged input are not compared, and a refusal's 0 goes straight to DestroyImage.
void Sweep(const char* name, const Bytes& valid, const Decoder& decode, size_t headerBytes)
{
    ReportCapture quiet;  // refusals are expected; only crashes and overruns fail
    HIMAGE h = decode(valid.data(), valid.size());
    ASSERT_NE(h, 0) << name << ": the valid sample";
    DestroyImage(h);
    // Each cut gets its own vector of n bytes, empty and whole file included, so a read past n
    // leaves the buffer instead of landing in the rest of the valid file.
    for (size_t n = 0; n <= valid.size(); ++n) {
        Bytes cut(valid.begin(), valid.begin() + (long)n);
        DestroyImage(decode(cut.data(), cut.size()));
    }
    for (size_t at = 0; at < headerBytes && at < valid.size(); ++at)
        for (unsigned char v : {0x00, 0x01, 0x2D, 0x3D, 0x7F, 0x80, 0xFF}) {
            // A fresh copy each time keeps the damage to a single byte.
            Bytes m = valid;
            m[at] = v;
            DestroyImage(decode(m.data(), m.size()));
        }
}

}  // namespace

TEST(ReaderSweep, CutsAndHeaderMutationsNeverOverrun)
{
    Sweep(
        "IMG", ValidImg(), [](const uint8_t* d, size_t n) { return DecodeIMG(d, n); }, 70);
    Sweep(
        "PIC", Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x83, 5, 2, 7, 8, 0x7F, 1, 0},
        [](const uint8_t* d, size_t n) { return DecodePIC(d, n); }, 18);
    Sweep(
        "SBI", ValidSbi(), [](const uint8_t* d, size_t n) { return DecodeSBI(d, n, 8); }, 40);
    Sweep(
        "FITS", ValidFts(), [](const uint8_t* d, size_t n) { return DecodeFTS(d, n, 4); }, 480);
    Sweep(
        "PNG", ValidPng(), [](const uint8_t* d, size_t n) { return DecodePNG(d, n); }, 64);
    // USR takes its sizes as arguments, so there are no header bytes to alter: the count of 0
    // leaves only the cuts.
    Bytes usr(40, 0x66);
    for (int16_t bits : {8, 16})
        Sweep(
            "USR", usr, [bits](const uint8_t* d, size_t n) { return DecodeUSR(d, n, 3, 5, 4, bits, 8); }, 0);
}
