// Whole frames on the command line: files over the desktop's 1024 a side
// read whole, --max-side 1024 giving the desktop's own read byte for byte,
// a huge frame cut while only the kept part is read, and the hostile FITS
// file that once killed every front end.
#include "kernel/formats.h"
#include "kernel/imageio.h"
#include "kernel/pgm.h"
#include "tests/app/cli_fixture.h"
#include "tests/reported.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace clitest;

constexpr int kWidth = 1100, kHeight = 1030;  // past the desktop's 1024 both ways
const char* kFixture = "/work/shared/fixtures/fits-nul-znaxis.fts";

class CliFrames : public CliFixture {
protected:
    void SetUp() override { OpenScratch("ordwell-frames"); }
    void TearDown() override { CloseScratch(); }

    // A kWidth x kHeight gray frame, pixel (x, y) = (7x + 13y) mod 256.
    static HIMAGE Frame()
    {
        Status status;
        HIMAGE im = CreateImage(kWidth, kHeight, status, IMAGE_SIDE_MAX);
        EXPECT_TRUE(status.ok() && status.notices.empty());
        uint8_t* block = LockImagePixels(im);
        const IMAGE* r = ImageRecord(im);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) block[PixelOffset(*r, x, y)] = (uint8_t)(x * 7 + y * 13);
        UnlockImagePixels(im);
        return im;
    }

    static std::string Pgm(HIMAGE im)
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(EncodePGM(im, bytes));
        return std::string(bytes.begin(), bytes.end());
    }

    // What the desktop's Open makes of path (the reader table, 1024 a side), as a PGM.
    std::string DesktopRead(const std::string& path, const ReadSettings& settings)
    {
        HIMAGE im = ReadReported(*FindReader(path.c_str(), settings), path.c_str(), settings);
        EXPECT_NE(im, 0) << path;
        const std::string pgm = Pgm(im);
        DestroyImage(im);
        return pgm;
    }
};

}  // namespace

// Each reader family whose files hold sides past 1024: the whole frame by
// default, and with --max-side 1024 the desktop's read, its warnings on
// standard error.
TEST_F(CliFrames, WholeFramesAndTheDesktopsCutForEveryReader)
{
    HIMAGE frame = Frame();
    const std::string whole = Pgm(frame);
    ASSERT_EQ(PCXSave(frame, File("f.pcx").c_str()), 0);
    ASSERT_EQ(SavePGM(frame, File("f.pgm").c_str()), 0);
    ASSERT_EQ(SavePNG(frame, File("f.png").c_str()), 0);
    ASSERT_EQ(SaveTIFF(frame, File("f.tif").c_str()), 0);
    ASSERT_EQ(SaveFTS(frame, File("f.fts").c_str()), 0);
    // The raw formats as bytes: IMG's header, the user type's bare rows.
    std::string img = "IM";
    for (int v : {0, kWidth, kHeight, 0, 0}) img += std::string{(char)(v & 0xFF), (char)(v >> 8)};
    img.resize(64);
    std::string rows = whole.substr(whole.size() - (size_t)kWidth * kHeight);
    std::ofstream(File("f.img"), std::ios::binary) << img << rows;
    std::ofstream(File("f.usr"), std::ios::binary) << rows;
    DestroyImage(frame);

    const std::vector<std::string> usr{
        "--ext", ".usr", "--width", std::to_string(kWidth), "--height", std::to_string(kHeight)};
    ReadSettings desktop;
    desktop.width = kWidth;
    desktop.height = kHeight;
    for (const char* name : {"f.pcx", "f.pgm", "f.png", "f.tif", "f.fts", "f.img", "f.usr"}) {
        std::vector<std::string> args{"convert", name, "whole.pgm"};
        if (fs::path(name).extension() == ".usr") args.insert(args.end(), usr.begin(), usr.end());
        Outcome r = Ordwell(args);
        EXPECT_EQ(r.status, 0) << name << r.err;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_TRUE(Slurp(dir / "whole.pgm") == whole) << name << ": not the whole frame";

        args[2] = "cut.pgm";
        args.insert(args.end(), {"--max-side", "1024"});
        r = Ordwell(args);
        EXPECT_EQ(r.status, 0) << name << r.err;
        EXPECT_EQ(r.err,
                  "ordwell: KERNEL ERROR (FBIO): Width exceeds 1024 pixels, image will be truncated\n"
                  "ordwell: KERNEL ERROR (FBIO): Height exceeds 1024 pixels, image will be truncated\n")
            << name;
        EXPECT_TRUE(Slurp(dir / "cut.pgm") == DesktopRead(File(name), desktop)) << name << ": not the desktop's read";
    }
}

TEST_F(CliFrames, MaxSideTakesOneTo32767)
{
    std::ofstream(File("a.pgm"), std::ios::binary) << "P5\n3 2\n255\n" << std::string(6, '\x40');
    for (const char* bad : {"0", "32768", "-4", "many"}) {
        Outcome r = Ordwell({"info", "a.pgm", "--max-side", bad});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find(std::string("bad value for --max-side: ") + bad), std::string::npos) << r.err;
    }
    Outcome one = Ordwell({"info", "a.pgm", "--max-side=1"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.out.find("Width: 1\nHeight: 1\n"), std::string::npos) << one.out;
    EXPECT_NE(Ordwell({"--help"}).out.find("--max-side N"), std::string::npos);
}

// A 20000 x 20000 graymap (400 MB) cut to 1024 reads only its kept part: it
// fits in 64 MB of address space, with the right pixels.
TEST_F(CliFrames, AHugeGraymapCutToTheDesktopsSideInLittleMemory)
{
    if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "/usr/bin/prlimit is not on this machine";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address limits do not apply under the sanitizer's shadow memory";
#endif
    const int side = 20000;
    {
        std::ofstream f(File("huge.pgm"), std::ios::binary);
        f << "P5\n" << side << " " << side << "\n255\n";
        std::string row(side, '\0');
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < 1024; ++x) row[x] = (char)(x + 3 * y);
            f.write(row.data(), side);
        }
    }
    Outcome r = Ordwell({"convert", "huge.pgm", "cut.pgm", "--max-side", "1024"},
                        "/usr/bin/prlimit --as=" + std::to_string(64 << 20));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string cut = Slurp(dir / "cut.pgm");
    const std::string header = "P5\n1024 1024\n255\n";
    ASSERT_EQ(cut.size(), header.size() + 1024u * 1024u);
    EXPECT_EQ(cut.substr(0, header.size()), header);
    bool same = true;
    for (int y = 0; y < 1024 && same; ++y)
        for (int x = 0; x < 1024 && same; ++x)
            same = (uint8_t)cut[header.size() + y * 1024 + x] == (uint8_t)(x + 3 * y);
    EXPECT_TRUE(same);
    // The whole frame does not fit there: "Not enough memory", no abort.
    r = Ordwell({"info", "huge.pgm"}, "/usr/bin/prlimit --as=" + std::to_string(64 << 20));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ordwell: ERROR: Not enough memory\n");
}

// The tile-compressed FITS whose ZNAXIS card holds NUL bytes: a damaged
// file for the command line and for the desktop, never an abort.
TEST_F(CliFrames, TheFitsWithNulsInACardIsDamagedEverywhere)
{
    if (access(kFixture, R_OK) != 0) GTEST_SKIP() << kFixture << " is not on this machine";
    fs::copy_file(kFixture, dir / "nul.fts");
    Outcome r = Ordwell({"info", "nul.fts"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("ordwell: ERROR: Damaged FITS file", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    std::ofstream(File("session.script")) << "key Enter\nquit\n";  // the settings box first, when there is none
    Outcome d = Ordwell({"--headless", "--script", "session.script", "nul.fts"}, "timeout 60");
    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_NE(d.out.find("box: ERROR: Damaged FITS file"), std::string::npos) << d.out;
}
