// The readers and writers as the tests call them: path (or bytes) in, image
// or result out, with what the call reported handed to the test's capture of
// boxes and beeps (tests/shown.h), one box a notice after its beep, as the
// desktop's boxes show it. The status tables
// of the readers' own tests call the routines with a Status directly.
#pragma once
#include "kernel/formats.h"
#include "kernel/fts.h"
#include "kernel/img.h"
#include "kernel/mtx.h"
#include "kernel/pcx.h"
#include "kernel/pgm.h"
#include "kernel/pic.h"
#include "kernel/png.h"
#include "kernel/ppm.h"
#include "kernel/safesave.h"
#include "kernel/sbi.h"
#include "kernel/status.h"
#include "kernel/tiff.h"
#include "kernel/truecolour.h"
#include "kernel/usr.h"
#include "tests/shown.h"

#include <utility>

// call(status)'s result, once status went to the test's capture.
template <class Call>
auto Reported(Call&& call)
{
    // A fresh Status for each call, so a notice from one read or save can't be handed over again
    // with the next. It lives only until this function returns, so whatever TestShow passes it to
    // must not keep a reference to it.
    Status status;
    // The result is held by value, so the status can be handed over between the call and the
    // return. That also means call must return something: a lambda returning void would not
    // compile here.
    auto result = call(status);
    // Runs whatever the result is, so a failed call's status is handed over too, and before the
    // caller sees the result.
    TestShow(status);
    return result;
}

// Shares its name with the kernel routine and differs only in lacking the Status parameter. The
// two-argument call in the lambda therefore picks the kernel's overload; dropping the s would make
// this function call itself without end. The other wrappers of this shape rely on the same rule.
inline HIMAGE LoadMTX(const char* p)
{
    return Reported([&](Status& s) { return LoadMTX(p, s); });
}
inline HIMAGE LoadPCX(const char* p)
{
    return Reported([&](Status& s) { return LoadPCX(p, s); });
}
inline HIMAGE LoadPIC(const char* p)
{
    return Reported([&](Status& s) { return LoadPIC(p, s); });
}
inline HIMAGE LoadIMG(const char* p)
{
    return Reported([&](Status& s) { return LoadIMG(p, s); });
}
inline HIMAGE LoadPNG(const char* p)
{
    return Reported([&](Status& s) { return LoadPNG(p, s); });
}
inline HIMAGE LoadTIFF(const char* p)
{
    return Reported([&](Status& s) { return LoadTIFF(p, s); });
}
inline HIMAGE LoadPGM(const char* p)
{
    return Reported([&](Status& s) { return LoadPGM(p, s); });
}
inline HIMAGE LoadFTS(const char* p, int16_t shift)
{
    return Reported([&](Status& s) { return LoadFTS(p, shift, s); });
}
inline HIMAGE LoadSBI(const char* p, int16_t shift)
{
    return Reported([&](Status& s) { return LoadSBI(p, shift, s); });
}
// The five numbers have the same type, so two of them swapped would still compile. Each is
// narrowed to 16 bits at the call: a header of 40000 arrives as -25536.
inline HIMAGE LoadUSR(const char* p, int16_t header, int16_t width, int16_t height, int16_t bits, int16_t shift)
{
    return Reported([&](Status& s) { return LoadUSR(p, header, width, height, bits, shift, s); });
}

// Takes the file's bytes from memory, n of them at d, so a test can feed a crafted or cut-short
// file without writing one to disk.
inline HIMAGE DecodePCX(const uint8_t* d, size_t n)
{
    return Reported([&](Status& s) { return DecodePCX(d, n, s); });
}
inline HIMAGE DecodePIC(const uint8_t* d, size_t n)
{
    return Reported([&](Status& s) { return DecodePIC(d, n, s); });
}
inline HIMAGE DecodeIMG(const uint8_t* d, size_t n)
{
    return Reported([&](Status& s) { return DecodeIMG(d, n, s); });
}
inline HIMAGE DecodePNG(const uint8_t* d, size_t n)
{
    return Reported([&](Status& s) { return DecodePNG(d, n, s); });
}
inline HIMAGE DecodeTIFF(const uint8_t* d, size_t n)
{
    return Reported([&](Status& s) { return DecodeTIFF(d, n, s); });
}
inline HIMAGE DecodePGM(const uint8_t* d, size_t n)
{
    return Reported([&](Status& s) { return DecodePGM(d, n, s); });
}
inline HIMAGE DecodeFTS(const uint8_t* d, size_t n, int16_t shift)
{
    return Reported([&](Status& s) { return DecodeFTS(d, n, shift, s); });
}
inline HIMAGE DecodeSBI(const uint8_t* d, size_t n, int16_t shift)
{
    return Reported([&](Status& s) { return DecodeSBI(d, n, shift, s); });
}
inline HIMAGE DecodeUSR(const uint8_t* d, size_t n, int16_t header, int16_t width, int16_t height, int16_t bits,
                        int16_t shift)
{
    return Reported([&](Status& s) { return DecodeUSR(d, n, header, width, height, bits, shift, s); });
}
// Unlike the 16-bit sizes of DecodeUSR, width and height go through as int, so large values reach
// the kernel's routine unwrapped.
inline HIMAGE TrueColourToImage(const uint8_t* rgb, int width, int height, size_t stride)
{
    return Reported([&](Status& s) { return TrueColourToImage(rgb, width, height, stride, s); });
}

// The int16_t result is passed back untouched; a test that wants to know about failure has to
// check it as well as the captured notices.
inline int16_t PCXSave(HIMAGE i, const char* p)
{
    return Reported([&](Status& s) { return PCXSave(i, p, s); });
}
inline int16_t SaveMTX(HIMAGE i, const char* p)
{
    return Reported([&](Status& s) { return SaveMTX(i, p, s); });
}
inline int16_t SavePNG(HIMAGE i, const char* p)
{
    return Reported([&](Status& s) { return SavePNG(i, p, s); });
}
inline int16_t SavePGM(HIMAGE i, const char* p)
{
    return Reported([&](Status& s) { return SavePGM(i, p, s); });
}
inline int16_t SavePPM(HIMAGE i, const char* p)
{
    return Reported([&](Status& s) { return SavePPM(i, p, s); });
}
inline int16_t SaveTIFF(HIMAGE i, const char* p)
{
    return Reported([&](Status& s) { return SaveTIFF(i, p, s); });
}
inline int16_t SaveFTS(HIMAGE i, const char* p)
{
    return Reported([&](Status& s) { return SaveFTS(i, p, s); });
}
inline int16_t SaveUSR(HIMAGE i, const char* p)
{
    return Reported([&](Status& s) { return SaveUSR(i, p, s); });
}
// Takes the pixels directly, with no HIMAGE involved, and the path comes last as in the other
// savers.
inline int16_t SaveRGBPNG(int width, int height, const uint32_t* pixels, const char* p)
{
    return Reported([&](Status& s) { return SaveRGBPNG(width, height, pixels, p, s); });
}

// A table row's reader or writer.
inline HIMAGE ReadReported(const ReaderRow& row, const char* path, const ReadSettings& settings)
{
    // The row supplies the routine, so one loop over a table can exercise each format through the
    // same capture.
    return Reported([&](Status& s) { return row.read(path, settings, s); });
}
inline int16_t WriteReported(const WriterRow& row, HIMAGE image, const char* path)
{
    // The image comes before the path here, as in the savers above.
    return Reported([&](Status& s) { return row.write(image, path, s); });
}
