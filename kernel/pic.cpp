// DT-IRIS PIC reader.
//
// Each 512-byte block holds packets: a code byte c of 1..127 is followed by
// c literal pixels, 129..255 by one pixel repeated c - 128 times, and 0 or
// 128 ends the block. Pixels fill 512-pixel lines, top line first.
#include "kernel/pic.h"
#include "kernel/inputfile.h"
#include "kernel/refuse.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

struct LineSink {
    IMAGE* im;
    uint8_t* block;
    uint8_t line[PIC_WIDTH];
    int column = 0, lines = 0;

    bool Full() const { return lines >= PIC_HEIGHT; }
    void Put(uint8_t v)
    {
        line[column++] = v;
        if (column == PIC_WIDTH) {
            if (lines < PIC_HEIGHT) std::memcpy(block + PixelOffset(*im, 0, lines++), line, PIC_WIDTH);
            column = 0;
        }
    }
};

// One block's packets. A packet cut by the block's end keeps only what the
// block holds: no byte past the block is ever read as its data.
void DecodeBlock(const uint8_t* b, size_t n, size_t start, LineSink& sink)
{
    size_t i = start;
    while (i < n && !sink.Full()) {
        uint8_t c = b[i++];
        if (c == 0 || c == 128) return;
        if (c < 128) {
            for (int k = 0; k < c && i < n && !sink.Full(); ++k) sink.Put(b[i++]);
        } else {
            if (i >= n) return;
            uint8_t v = b[i++];
            for (int k = 0; k < c - 128 && !sink.Full(); ++k) sink.Put(v);
        }
    }
}

// No encoder spends more than a few bytes a pixel (a one-pixel literal
// packet is two, and each block ends with padding), so past this many bytes
// nothing belongs to the picture: blocks that end at once (a file of zeros)
// are not read for ever.
constexpr size_t PIC_READ_LIMIT = PIC_HEADER_SIZE + 4 * (size_t)PIC_WIDTH * PIC_HEIGHT;

HIMAGE NewPicture(LineSink& sink, Status& status)
{
    HIMAGE h = CreateImage(PIC_WIDTH, PIC_HEIGHT, status);
    if (!h) return 0;
    sink.im = ImageRecord(h);
    sink.im->color = 0;
    sink.block = LockImagePixels(h);
    if (!sink.block) {
        DestroyImage(h);
        return 0;
    }
    return h;
}

}  // namespace

HIMAGE DecodePIC(const uint8_t* data, size_t size, Status& status, const char* name)
{
    LineSink sink;
    HIMAGE h = NewPicture(sink, status);
    if (!h) return 0;
    if (size > PIC_READ_LIMIT) size = PIC_READ_LIMIT;
    for (size_t at = 0; at < size && !sink.Full(); at += PIC_BLOCK) {
        size_t n = size - at < PIC_BLOCK ? size - at : PIC_BLOCK;
        DecodeBlock(data + at, n, at == 0 ? PIC_HEADER_SIZE : 0, sink);
    }
    UnlockImagePixels(h);
    ShortFileWarning(status, name, PIC_HEIGHT - sink.lines);
    return h;
}

HIMAGE LoadPIC(const char* path, Status& status)
{
    FILE* f = OpenRegularStream(path);
    if (!f) return RefuseUnopened(status);
    LineSink sink;
    HIMAGE h = NewPicture(sink, status);
    if (!h) {
        std::fclose(f);
        return 0;
    }
    // Block by block until a read returns nothing; decoding stops early once
    // all 480 lines are stored, since later lines are dropped anyway.
    uint8_t b[PIC_BLOCK];
    size_t n;
    size_t at = 0;
    while (!sink.Full() && at < PIC_READ_LIMIT && (n = std::fread(b, 1, PIC_BLOCK, f)) > 0) {
        DecodeBlock(b, n, at == 0 ? PIC_HEADER_SIZE : 0, sink);
        at += n;
    }
    UnlockImagePixels(h);
    ShortFileWarning(status, path, PIC_HEIGHT - sink.lines);
    std::fclose(f);
    return h;
}
