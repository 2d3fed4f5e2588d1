// Imaging Technology IMG and DT-IRIS PIC readers, on fixtures built from their layouts.
#include "kernel/img.h"
#include "tests/reported.h"
#include "kernel/pic.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/pixels.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

void Le16(Bytes& b, size_t at, int v)
{
    b[at] = (unsigned char)(v & 0xFF);
    b[at + 1] = (unsigned char)((v >> 8) & 0xFF);
}

// An IMG file: the 64-byte header, the comment, then the pixels.
Bytes Img(int length, int width, int height, int xoff, int yoff, const std::string& comment, const Bytes& pixels)
{
    Bytes b;
    b.reserve(64 + comment.size() + pixels.size());
    b.resize(64, 0);
    b[0] = 'I';
    b[1] = 'M';
    Le16(b, 2, length);  // comment length
    Le16(b, 4, width);
    Le16(b, 6, height);
    Le16(b, 8, xoff);   // rect left
    Le16(b, 10, yoff);  // rect top
    b.insert(b.end(), comment.begin(), comment.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// A PIC file from the coded data of its blocks (the first starts after the
// 10-byte header); each block is padded to 512 bytes.
Bytes Pic(const std::vector<Bytes>& blocks)
{
    Bytes b;
    for (size_t k = 0; k < blocks.size(); ++k) {
        Bytes block(k == 0 ? 10 : 0, 0x5A);
        block.insert(block.end(), blocks[k].begin(), blocks[k].end());
        block.resize(512, 0);
        b.insert(b.end(), block.begin(), block.end());
    }
    return b;
}

}  // namespace

// ---- IMG

TEST(IMG, CommentOffsetsAndPixels)
{
    ScratchDir dir;
    Bytes file = Img(5, 4, 2, 1, 3, "hello", {1, 2, 3, 4, 5, 6, 7, 8});
    std::string path = dir.File("a.img");
    WriteBytes(path, file);
    chmod(path.c_str(), 0444);
    ReportCapture cap;
    HIMAGE h = LoadIMG(path.c_str());
    ASSERT_NE(h, 0);
    EXPECT_TRUE(cap.boxes.empty());
    IMAGE* im = ImageRecord(h);
    EXPECT_STREQ(im->text, "hello");
    EXPECT_EQ(im->width, 4);
    EXPECT_EQ(im->height, 2);
    EXPECT_EQ(im->rect.left, 1);
    EXPECT_EQ(im->rect.top, 3);
    EXPECT_EQ(im->rect.right, 3);
    EXPECT_EQ(im->rect.bottom, 1);
    EXPECT_EQ(Px(h, 0, 0), 1);
    EXPECT_EQ(Px(h, 3, 0), 4);
    EXPECT_EQ(Px(h, 0, 1), 5);
    EXPECT_EQ(im->color, 0);
    DestroyImage(h);
    WriteSeed("img", "small.img", file);
}

TEST(IMG, LongCommentsAreCutAndShortFilesLeaveBlack)
{
    std::string comment(100, 'c');
    Bytes file = Img(100, 3, 3, 0, 0, comment, {9, 9, 9, 8});
    HIMAGE h = DecodeIMG(file.data(), file.size());
    ASSERT_NE(h, 0);
    EXPECT_EQ(std::string(ImageRecord(h)->text), std::string(81, 'c'));
    EXPECT_EQ(Px(h, 2, 0), 9);  // pixels still start at 64 + L
    EXPECT_EQ(Px(h, 0, 1), 8);
    EXPECT_EQ(Px(h, 1, 1), 0);
    EXPECT_EQ(Px(h, 2, 2), 0);
    DestroyImage(h);
    // Wider than 1024: each row starts at its own place in the file.
    Bytes pixels(1030 * 2, 0);
    pixels[0] = 11;
    pixels[1030] = 22;
    file = Img(0, 1030, 2, 0, 0, "", pixels);
    ReportCapture cap;
    h = DecodeIMG(file.data(), file.size());
    EXPECT_EQ(Px(h, 0, 0), 11);
    EXPECT_EQ(Px(h, 0, 1), 22);
    DestroyImage(h);
}

TEST(IMG, DamagedHeadersAreRefused)
{
    ScratchDir dir;
    Bytes good = Img(0, 4, 2, 0, 0, "", Bytes(8, 1));
    Bytes notIm = good;
    notIm[1] = 'N';
    struct Case {
        const char* what;
        Bytes file;
        const char* line;
    } cases[] = {
        {"IN", notIm, "Error: Not a valid Imaging Technology file!"},
        {"empty", {}, "Error: Not a valid Imaging Technology file!"},
        {"header cut", Bytes(good.begin(), good.begin() + 20), "ERROR: Imaging Technology header is truncated!"},
        {"zero width", Img(0, 0, 2, 0, 0, "", {}), "ERROR: Invalid image size in Imaging Technology file!"},
        {"negative height", Img(0, 4, -2, 0, 0, "", {}), "ERROR: Invalid image size in Imaging Technology file!"},
        {"negative comment", Img(-3, 4, 2, 0, 0, "", Bytes(8, 1)),
         "ERROR: Invalid comment length in Imaging Technology file!"},
        {"comment past the end", Img(40, 4, 2, 0, 0, "abc", {}),
         "ERROR: Invalid comment length in Imaging Technology file!"},
    };
    for (const Case& c : cases) {
        ReportCapture cap;
        EXPECT_EQ(DecodeIMG(c.file.data(), c.file.size()), 0) << c.what;
        EXPECT_EQ(cap.Lines(), std::vector<std::string>{c.line}) << c.what;
    }
    ReportCapture cap;
    EXPECT_EQ(LoadIMG(dir.File("missing.img").c_str()), 0);  // silently
    EXPECT_TRUE(cap.boxes.empty());
}

// ---- PIC

TEST(PIC, PacketsRunsAndLiterals)
{
    ScratchDir dir;
    Bytes file = Pic({{0x82, 0x07, 0x03, 0x01, 0x02, 0x03, 0x00, 0x85, 0x09}});
    std::string path = dir.File("a.pic");
    WriteBytes(path, file);
    chmod(path.c_str(), 0444);
    HIMAGE h = LoadPIC(path.c_str());
    ASSERT_NE(h, 0);
    EXPECT_EQ(ImageRecord(h)->width, 512);
    EXPECT_EQ(ImageRecord(h)->height, 480);
    // The line is not complete: the top row stays black.
    EXPECT_EQ(Px(h, 0, 0), 0);
    DestroyImage(h);

    // 0x82 0x07, then a literal 1 2 3, runs to the end of the line, one run
    // crossing into the next line, and a second block completing that line.
    Bytes first{0x82, 0x07, 0x03, 0x01, 0x02, 0x03};
    for (int k = 0; k < 3; ++k) first.insert(first.end(), {0xFF, (unsigned char)(10 + k)});  // 3 x 127
    first.insert(first.end(), {0x80 + 126, 0x2A, 0x80 + 7, 0x33, 0x80});  // 512, then 7 more; end of block
    file = Pic({first, {0xFF, 0x63, 0xFF, 0x63, 0xFF, 0x63, 0x80 + 124, 0x63, 0x00}});
    h = DecodePIC(file.data(), file.size());
    ASSERT_NE(h, 0);
    EXPECT_EQ(Px(h, 0, 0), 7);
    EXPECT_EQ(Px(h, 1, 0), 7);
    EXPECT_EQ(Px(h, 2, 0), 1);
    EXPECT_EQ(Px(h, 4, 0), 3);
    EXPECT_EQ(Px(h, 5, 0), 10);
    EXPECT_EQ(Px(h, 511, 0), 0x2A);
    EXPECT_EQ(Px(h, 0, 1), 0x33);
    EXPECT_EQ(Px(h, 7, 1), 0x63);
    EXPECT_EQ(Px(h, 511, 1), 0x63);
    EXPECT_EQ(Px(h, 0, 2), 0);
    DestroyImage(h);
    WriteSeed("pic", "runs.pic", file);
}

TEST(PIC, LinesPastTheFrameAreDroppedAndMissingOnesBlack)
{
    // Each block codes one full line of its number: 4 runs of 128.
    auto line = [](int v) {
        Bytes b;
        for (int k = 0; k < 4; ++k) b.insert(b.end(), {0xFF, (unsigned char)v, 0x81, (unsigned char)v});
        b.push_back(0);
        return b;
    };
    std::vector<Bytes> blocks;
    for (int k = 0; k < 500; ++k) blocks.push_back(line(k & 0xFF));
    Bytes file = Pic(blocks);
    HIMAGE h = DecodePIC(file.data(), file.size());
    EXPECT_EQ(Px(h, 0, 0), 0);
    EXPECT_EQ(Px(h, 511, 300), 300 & 0xFF);
    EXPECT_EQ(Px(h, 100, 479), 479 & 0xFF);
    DestroyImage(h);
    blocks.resize(20);
    file = Pic(blocks);
    h = DecodePIC(file.data(), file.size());
    EXPECT_EQ(Px(h, 3, 19), 19);
    EXPECT_EQ(Px(h, 3, 20), 0);
    DestroyImage(h);
    // Only the header and an end code; packets cut by the end of the file or block.
    for (Bytes f : {Bytes(10, 0x11), Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}, Bytes{}, Bytes(10, 0)}) {
        h = DecodePIC(f.data(), f.size());
        ASSERT_NE(h, 0);
        EXPECT_EQ(Px(h, 0, 0), 0);
        DestroyImage(h);
    }
    Bytes cut(10, 0);
    cut.insert(cut.end(), {0x7F, 1, 2});  // a literal that promises more than the file holds
    h = DecodePIC(cut.data(), cut.size());
    ASSERT_NE(h, 0);
    DestroyImage(h);
    ScratchDir dir;
    ReportCapture cap;
    EXPECT_EQ(LoadPIC(dir.File("missing.pic").c_str()), 0);
    EXPECT_TRUE(cap.boxes.empty());
    EXPECT_EQ(LoadPIC(dir.Path().c_str()), 0);  // a directory says why
    EXPECT_EQ(cap.Lines(), std::vector<std::string>{"ERROR: Unable to open input file!"});
}
