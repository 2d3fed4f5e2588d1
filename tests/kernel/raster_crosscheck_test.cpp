// The raster readers against files other programs write (Pillow, netpbm,
// ImageMagick, GraphicsMagick) and what reference decoders make of them:
// one row a variant, made by tests/kernel/raster_fixtures.py in the run.
#include "kernel/formats.h"
#include "tests/reported.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/displayed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// A Python script fills a scratch directory with image files and, beside them, reference files;
// each test then walks a table of rows through Check. Check loads a file with the reader that
// FindReader picks, then compares message boxes, colour flag, size, pixel values and displayed
// colours with the row and the references. Files meant to be refused have a test of their own,
// because Check demands an image. The texts below must equal the boxes word for word.
const std::string kWidth = "KERNEL ERROR (FBIO): Width exceeds 1024 pixels, image will be truncated";
const std::string kHeight = "KERNEL ERROR (FBIO): Height exceeds 1024 pixels, image will be truncated";
const std::string kSixteen = "WARNING: 16-bit samples reduced to 8 bits";
const std::string kReduced = "WARNING: Colours reduced to 256";

// EXACT asks for no difference at all; QUANTIZED accepts 35 dB or better, for images whose colours
// had to be reduced.
enum Colours { EXACT, QUANTIZED };
enum Kind { GRAY, PALETTE, ANY };  // the image's color flag: 0, 1, either

struct Row {
    // Also the stem of the side files: "gray8.png" goes with "gray8.png.values",
    // "gray8.png.colours" and "gray8.png.skip".
    const char* file;
    Kind kind;
    Colours colours;  // how the shown colours compare with NAME.colours, where it exists
    // The complete list in order of appearance; an empty one means that the file must load without
    // a box.
    std::vector<std::string> boxes;
};

// A reference: width, height, samples a pixel, then the bytes.
struct Reference {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> bytes;
};

// Fails when the file is missing or its byte count doesn't match its header. A missing file leaves
// ref at its zeros, which Check reads as "no such reference".
bool ReadReference(const std::string& path, Reference& ref)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    std::getline(in, line);
    // The header is parsed from its own line, so the stream already stands at the first sample
    // byte.
    std::istringstream(line) >> ref.width >> ref.height >> ref.channels;
    // Unformatted reading: >> would drop samples whose value happens to be that of a blank or
    // newline.
    ref.bytes.assign(std::istreambuf_iterator<char>(in), {});
    // The cast comes first so that the whole product is worked out in size_t. A 4 x 2 reference of
    // 3 channels needs 24 bytes.
    return ref.bytes.size() == (size_t)ref.width * ref.height * ref.channels;
}

class RasterFiles : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so every test makes its own set of
    // files.
    ScratchDir dir;

    // A skip or a fatal failure in here keeps the test body from running, so Check isn't reached
    // without its fixtures.
    void SetUp() override
    {
        if (std::system("/usr/bin/python3 -c 'import PIL.Image, numpy' >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "Debian's python3-pil and python3-numpy are not installed";
        std::string command = std::string("/usr/bin/python3 ") + ORDWELL_SOURCE_DIR +
                              "/tests/kernel/raster_fixtures.py " + dir.Path().string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // A failed ASSERT leaves this function but not the caller's loop, so the remaining rows are
    // still checked.
    void Check(const Row& row)
    {
        SCOPED_TRACE(row.file);
        const std::string path = dir.File(row.file);
        // The side file holds the reason why this variant has no fixture in this run; it is
        // printed and the row passes over.
        std::ifstream skip(path + ".skip");
        if (skip) {
            std::string why((std::istreambuf_iterator<char>(skip)), {});
            std::cout << "skipped " << row.file << ": " << why << "\n";
            return;
        }
        // Small files seed the fuzzers of their reader.
        const std::string ext = std::filesystem::path(path).extension().string().substr(1);
        // PNG and PCX seeds go under their own names. The portable maps all go under "pgm", since
        // DecodePGM takes every one of them.
        if (std::filesystem::file_size(path) <= 4096)
            WriteSeed(ext == "png" || ext == "pcx" ? ext : "pgm", row.file, ReadBytes(path));
        ReportCapture cap;
        const ReaderRow* reader = FindReader(path.c_str(), ReadSettings{});
        ASSERT_NE(reader, nullptr);
        HIMAGE h = ReadReported(*reader, path.c_str(), ReadSettings{});
        ASSERT_NE(h, 0) << (cap.Lines().empty() ? "" : cap.Lines()[0]);
        // The whole list is compared, so an unexpected warning fails the row as a missing one
        // does.
        EXPECT_EQ(cap.Lines(), row.boxes);
        const IMAGE* im = ImageRecord(h);
        if (row.kind != ANY) {
            EXPECT_EQ(im->color, row.kind == PALETTE ? 1 : 0);
        }
        Reference values, colours;
        const bool haveValues = ReadReference(path + ".values", values);
        const bool haveColours = ReadReference(path + ".colours", colours);
        // One reference is enough, but with neither the row would pass without any pixel having
        // been compared.
        ASSERT_TRUE(haveValues || haveColours) << "no reference";
        for (const Reference* ref : {&values, &colours}) {
            // Zero channels mark a reference that wasn't there.
            if (ref->channels == 0) continue;
            ASSERT_EQ(im->width, ref->width);
            ASSERT_EQ(im->height, ref->height);
        }
        if (haveValues) {
            // Counts every mismatch but describes the first three: wrong++ sits behind the && and
            // so runs on each differing pixel, whether or not it is reported.
            int wrong = 0;
            for (int y = 0; y < values.height; ++y)
                for (int x = 0; x < values.width; ++x)
                    if (Px(h, x, y) != values.bytes[(size_t)y * values.width + x] && wrong++ < 3)
                        ADD_FAILURE() << "value at " << x << "," << y << ": " << (int)Px(h, x, y) << ", want "
                                      << (int)values.bytes[(size_t)y * values.width + x];
            EXPECT_EQ(wrong, 0);
        }
        if (haveColours) {
            double psnr = DisplayedPSNR(h, colours.bytes.data(), colours.width, colours.height);
            // Infinite PSNR means a squared error of zero, so a single differing colour is enough
            // to fail.
            if (row.colours == EXACT) {
                EXPECT_TRUE(std::isinf(psnr)) << "colours differ: " << psnr << " dB";
            } else {
                // By the usual formula with a peak of 255, 35 dB is a mean squared error of about
                // 20.6, or some 4.5 levels a sample.
                EXPECT_GE(psnr, 35.0);
                std::cout << row.file << ": " << psnr << " dB\n";
            }
        }
        DestroyImage(h);
    }
};

}  // namespace

TEST_F(RasterFiles, PNGOfEveryKind)
{
    // The pixels, not the file's type, decide how RGB loads: rgb_gray.png must come out gray,
    // rgb_few.png as an exact palette, and rgb_photo.png reduced with a warning. Where two boxes
    // are due, as for inter_wide.png, the width comes before the colours.
    const Row rows[] = {
        {"gray8.png", GRAY, EXACT, {}},
        {"pal8.png", PALETTE, EXACT, {}},
        {"pal1.png", PALETTE, EXACT, {}},
        {"pal2.png", PALETTE, EXACT, {}},
        {"pal4.png", PALETTE, EXACT, {}},
        {"pal_trns.png", PALETTE, EXACT, {}},
        {"gray1.png", GRAY, EXACT, {}},
        {"gray2.png", GRAY, EXACT, {}},
        {"gray4.png", GRAY, EXACT, {}},
        {"gray16.png", GRAY, EXACT, {kSixteen}},
        {"gray_trns.png", GRAY, EXACT, {}},
        {"graya.png", GRAY, EXACT, {}},
        {"graya16.png", GRAY, EXACT, {kSixteen}},
        {"inter_gray16.png", GRAY, EXACT, {kSixteen}},
        {"inter_tall.png", GRAY, EXACT, {kHeight}},
        {"gray_wide.png", GRAY, EXACT, {kWidth}},
        {"gray_tall.png", GRAY, EXACT, {kHeight}},
        {"rgb_gray.png", GRAY, EXACT, {}},
        {"rgb_few.png", PALETTE, EXACT, {}},
        {"inter_rgb.png", PALETTE, EXACT, {}},
        {"rgb16.png", PALETTE, EXACT, {kSixteen}},
        {"rgba16.png", PALETTE, EXACT, {kSixteen}},
        {"rgb_photo.png", PALETTE, QUANTIZED, {kReduced}},
        {"rgba_photo.png", PALETTE, QUANTIZED, {kReduced}},
        {"rgb_tiny_photo.png", PALETTE, QUANTIZED, {kReduced}},
        {"inter_wide.png", PALETTE, QUANTIZED, {kWidth, kReduced}},
    };
    for (const Row& row : rows) Check(row);
}

TEST_F(RasterFiles, PCXPlanarAndLowBit)
{
    // ANY leaves the color flag of gm_gray.pcx open; its pixels or colours are still compared.
    const Row rows[] = {
        {"magick_gray3.pcx", GRAY, EXACT, {}},
        {"gm_gray.pcx", ANY, EXACT, {}},
        {"pillow_mono.pcx", PALETTE, EXACT, {}},
        {"bits1x1.pcx", PALETTE, EXACT, {}},
        {"bits1x2.pcx", PALETTE, EXACT, {}},
        {"bits1x3.pcx", PALETTE, EXACT, {}},
        {"bits1x4.pcx", PALETTE, EXACT, {}},
        {"bits2.pcx", PALETTE, EXACT, {}},
        {"bits4.pcx", PALETTE, EXACT, {}},
        {"std_palette.pcx", PALETTE, EXACT, {}},
        {"pillow_photo.pcx", PALETTE, QUANTIZED, {kReduced}},
        {"magick_photo.pcx", PALETTE, QUANTIZED, {kReduced}},
        {"gm_photo.pcx", PALETTE, QUANTIZED, {kReduced}},
    };
    for (const Row& row : rows) Check(row);
}

TEST_F(RasterFiles, PortableMapsOfEveryKind)
{
    // The 16-bit warning belongs to maxvals above 255, where a binary sample takes two bytes:
    // p5_1000.pgm has it and p5_15.pgm doesn't.
    const Row rows[] = {
        {"p5_255.pgm", GRAY, EXACT, {}},
        {"p5_15.pgm", GRAY, EXACT, {}},
        {"p5_1000.pgm", GRAY, EXACT, {kSixteen}},
        {"p5_65535.pgm", GRAY, EXACT, {kSixteen}},
        {"p2.pgm", GRAY, EXACT, {}},
        {"p2_65535.pgm", GRAY, EXACT, {kSixteen}},
        {"p5_wide.pgm", GRAY, EXACT, {kWidth}},
        {"p4.pbm", GRAY, EXACT, {}},
        {"p1.pbm", GRAY, EXACT, {}},
        {"p6_gray.ppm", GRAY, EXACT, {}},
        {"p6_65535.ppm", PALETTE, EXACT, {kSixteen}},
        {"p3.ppm", PALETTE, EXACT, {}},
        {"p6_photo.ppm", PALETTE, QUANTIZED, {kReduced}},
    };
    for (const Row& row : rows) Check(row);
}

// A refusal returns 0 and leaves its reason in the boxes. cut_tall.png shows the order: the height
// warning comes first, and the missing data is found after it.
TEST_F(RasterFiles, RefusalsSayWhy)
{
    const struct {
        const char* file;
        std::vector<std::string> boxes;
    } rows[] = {
        {"too_wide.png", {"ERROR: PNG rows too wide to read!"}},
        {"cut_tall.png", {kHeight, "ERROR: Damaged PNG file: Not enough image data"}},
        {"maxval.pgm", {"ERROR: Not a valid PGM file!"}},
    };
    for (const auto& row : rows) {
        ReportCapture cap;
        const std::string path = dir.File(row.file);
        // The reader is dereferenced unchecked, so FindReader must know these files too; the
        // refusal has to come from reading.
        EXPECT_EQ(ReadReported(*FindReader(path.c_str(), ReadSettings{}), path.c_str(), ReadSettings{}), 0) << row.file;
        EXPECT_EQ(cap.Lines(), row.boxes) << row.file;
    }
}
