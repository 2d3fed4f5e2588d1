// MTX, PGM and PPM, and what every writer promises: a failed save says so and
// leaves the old file as it was.
#include "kernel/mtx.h"
#include "tests/reported.h"
#include "kernel/pcx.h"
#include "kernel/pgm.h"
#include "kernel/ppm.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/pixels.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files are built byte by byte, in memory or in a scratch directory, then read back and compared
// through Px, while ReportCapture collects the messages. Pgm joins a text header to raw samples
// for the portable map tests. The last tests run the save functions in kWriters through the same
// failures: a path that can't be created, and a write that breaks off under a file-size limit.
// That limit belongs to the whole process, so it is lifted again before anything is checked.
Bytes Pgm(const std::string& header, const Bytes& samples)
{
    Bytes b(header.begin(), header.end());
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

}  // namespace

// ---- MTX

TEST(MTX, ReadsAFixedFrameWhateverTheFileLength)
{
    ScratchDir dir;
    Bytes frame(512 * 480);
    // The values shift from row to row: row 0 starts with 0 and row 1 with 512 * 31 / 7 = 2267,
    // which is 219 modulo 256. A row read from the wrong place shows.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = (unsigned char)(i * 31 / 7);
    struct Case {
        const char* what;
        size_t length;
    } cases[] = {{"exact", frame.size()}, {"short, ends mid-row", 1000}, {"long", frame.size() + 777}, {"empty", 0}};
    // The frame is 245760 bytes whatever the file holds. The 1000-byte file fills row 0 and 488
    // pixels of row 1, and the rest must be 0.
    for (const Case& c : cases) {
        Bytes file(frame.begin(), frame.begin() + (long)std::min(c.length, frame.size()));
        // Bytes past the frame get a value of their own and must have no effect.
        if (c.length > frame.size()) file.resize(c.length, 0xAB);
        std::string path = dir.File("f.mtx");
        WriteBytes(path, file);
        HIMAGE h = LoadMTX(path.c_str());
        ASSERT_NE(h, 0) << c.what;
        IMAGE* im = ImageRecord(h);
        EXPECT_EQ(im->width, 512);
        EXPECT_EQ(im->height, 480);
        EXPECT_EQ(im->color, 0);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(im->lut[i].red == i && im->palette[i].blue == i && im->lut[i].flags == 0);
        // A step of 997 shares no factor with 512, so the samples move across the columns. In the
        // 1000-byte file index 997 is still data, and from 1994 on zeros are due.
        for (size_t i = 0; i < frame.size(); i += 997)
            ASSERT_EQ(Px(h, (int)(i % 512), (int)(i / 512)), i < c.length ? frame[i] : 0) << c.what << " at " << i;
        // The last pixel, which the step above doesn't land on.
        EXPECT_EQ(Px(h, 511, 479), c.length >= frame.size() ? frame.back() : 0) << c.what;
        DestroyImage(h);
    }
}

TEST(MTX, OpenFailureIsAStopBoxWithoutBeep)
{
    ScratchDir dir;
    // The second path is a directory. On Linux fopen can open one for reading and it is the read
    // that fails, yet the message must be the same.
    for (std::string path : {dir.File("missing.mtx"), dir.Path().string()}) {
        ReportCapture cap;
        EXPECT_EQ(LoadMTX(path.c_str()), 0);
        ASSERT_EQ(cap.Lines(), std::vector<std::string>{"Error: Unable to open image file!"});
        EXPECT_EQ(cap.boxes[0].style, KB_OK | KB_ICONSTOP);
        EXPECT_TRUE(cap.beeps.empty());
    }
}

TEST(MTX, SavesRowsOfAnySizeAndDropsColours)
{
    ScratchDir dir;
    HIMAGE h = Pattern(100, 50);
    ImageRecord(h)->lut[7] = PALENTRY{255, 0, 0, 0};
    std::string path = dir.File("s.mtx");
    ASSERT_EQ(SaveMTX(h, path.c_str()), 0);
    Bytes file = ReadBytes(path);
    // 100 x 50 samples and nothing else: no header and no padding to the 512-pixel rows that
    // LoadMTX reads.
    ASSERT_EQ(file.size(), 5000u);
    EXPECT_EQ(file[0], Px(h, 0, 0));
    EXPECT_EQ(file[4999], Px(h, 99, 49));
    HIMAGE back = LoadMTX(path.c_str());
    EXPECT_EQ(Px(back, 100, 0), Px(h, 0, 1));  // the first row holds the first 512 bytes
    // The file has no room for colours, so the red set at entry 7 is gone and the gray ramp is
    // back.
    EXPECT_EQ(ImageRecord(back)->lut[7].red, 7);
    WriteSeed("mtx", "small.mtx", Bytes(file.begin(), file.begin() + 600));
    DestroyImage(back);
    DestroyImage(h);
}

// ---- PGM and PPM

TEST(PGM, ReadsBinaryGraymapsAsTheyStand)
{
    Bytes samples = {0, 1, 2, 200, 254, 255};
    struct Case {
        const char* what;
        // One blank after the maxval ends the header, and the next byte is already a sample. In
        // the second case that blank is a space.
        std::string header;
    } cases[] = {
        {"plain", "P5\n3 2\n255\n"},
        {"comments and blanks", "P5 # made by hand\n  3\t# width\n2\r\n255 "},
    };
    for (const Case& c : cases) {
        Bytes file = Pgm(c.header, samples);
        HIMAGE h = DecodePGM(file.data(), file.size());
        ASSERT_NE(h, 0) << c.what;
        EXPECT_EQ(ImageRecord(h)->width, 3);
        EXPECT_EQ(ImageRecord(h)->color, 0);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(Px(h, i % 3, i / 3), samples[i]) << c.what;
        DestroyImage(h);
    }
    WriteSeed("pgm", "small.pgm", Pgm("P5\n# seed\n3 2\n255\n", samples));
}

// Every other portable map, one row of three pixels and one of its gray values.
TEST(PGM, PlainBitmapAndScaledMaps)
{
    struct Case {
        const char* what;
        // In bitmaps a 1 is black. 0x40 is 01000000 with the leftmost pixel in the top bit, so
        // three pixels read 0, 1, 0 and come out 255, 0, 255.
        Bytes file;
        // Samples scale by 255 / maxval, rounded: with maxval 4, 1 gives 63.75 and so 64, and 3
        // gives 191.25 and so 191. The 16-bit samples have the high byte first: 1, 244 is 500 of
        // 1000, or 128, and 0x1388 is 5000, held at 255.
        std::vector<int> want;
        std::vector<std::string> boxes;
    } cases[] = {
        {"plain bitmap, digits touching", Pgm("P1\n3 1\n01\n0", {}), {255, 0, 255}, {}},
        {"binary bitmap", Pgm("P4 3 1\n", {0x40}), {255, 0, 255}, {}},
        {"plain graymap, maxval 4, rounded", Pgm("P2 3 1 4\n0 1 # one\n 3", {}), {0, 64, 191}, {}},
        {"16-bit, values past maxval held at white",
         Pgm("P5 3 1 1000\n", {0, 0, 1, 244, 0x13, 0x88}),
         {0, 128, 255},
         {"WARNING: 16-bit samples reduced to 8 bits"}},
    };
    for (const Case& c : cases) {
        ReportCapture cap;
        HIMAGE h = DecodePGM(c.file.data(), c.file.size());
        ASSERT_NE(h, 0) << c.what;
        EXPECT_EQ(cap.Lines(), c.boxes) << c.what;
        EXPECT_EQ(ImageRecord(h)->color, 0) << c.what;
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Px(h, x, 0), c.want[x]) << c.what << " " << x;
        DestroyImage(h);
    }
}

TEST(PGM, BadFilesAreRefusedWithClearMessages)
{
    struct Case {
        const char* what;
        // The short files miss by little: a 9-pixel bitmap row takes 2 bytes, so two rows need 4
        // and get 3; a pixel of maxval 256 takes 6 bytes and gets 5.
        Bytes file;
        // Header faults give the PGM text, whereas missing samples name the map's own kind: PBM,
        // PGM or PPM. A digit other than 0 or 1 in a plain bitmap counts as truncation.
        const char* message;
    } cases[] = {
        {"empty", {}, "ERROR: Not a valid PGM file!"},
        {"plain graymap cut short", Pgm("P2\n2 1\n255\n0", {}), "ERROR: PGM file is truncated!"},
        {"plain bitmap, not a bit", Pgm("P1\n2 1\n0 2", {}), "ERROR: PBM file is truncated!"},
        {"P7", Pgm("P7\n1 1\n255\n", {1}), "ERROR: Not a valid PGM file!"},
        {"pixmap cut short", Pgm("P6\n1 1\n255\n", {1, 2}), "ERROR: PPM file is truncated!"},
        {"16-bit pixmap cut short", Pgm("P6\n1 1\n256\n", {1, 2, 3, 4, 5}), "ERROR: PPM file is truncated!"},
        {"bitmap with a maxval's place cut", Pgm("P4\n9 2\n", {1, 2, 3}), "ERROR: PBM file is truncated!"},
        {"zero width", Pgm("P5\n0 1\n255\n", {}), "ERROR: Not a valid PGM file!"},
        {"negative height", Pgm("P5\n1 -1\n255\n", {1}), "ERROR: Not a valid PGM file!"},
        {"huge width", Pgm("P5\n99999999999 1\n255\n", {1}), "ERROR: Not a valid PGM file!"},
        {"no maxval", Pgm("P5\n1 1\n", {}), "ERROR: Not a valid PGM file!"},
        {"maxval past 16 bits", Pgm("P5\n1 1\n65536\n", {0, 1}), "ERROR: Not a valid PGM file!"},
        {"maxval 0", Pgm("P5\n1 1\n0\n", {0}), "ERROR: Not a valid PGM file!"},
        {"no blank after maxval", Pgm("P5\n1 1\n255", {}), "ERROR: Not a valid PGM file!"},
        {"truncated samples", Pgm("P5\n3 2\n255\n", {1, 2, 3, 4, 5}), "ERROR: PGM file is truncated!"},
        {"size product past the file", Pgm("P5\n30000 30000\n255\n", {1}), "ERROR: PGM file is truncated!"},
    };
    for (const Case& c : cases) {
        ReportCapture cap;
        EXPECT_EQ(DecodePGM(c.file.data(), c.file.size()), 0) << c.what;
        EXPECT_EQ(cap.Lines(), std::vector<std::string>{c.message}) << c.what;
    }
    ScratchDir dir;
    ReportCapture cap;
    // The path is a directory, so it must fail as an unopenable file and not as a bad header.
    EXPECT_EQ(LoadPGM(dir.Path().c_str()), 0);
    EXPECT_EQ(cap.Lines(), std::vector<std::string>{"ERROR: Unable to open input file!"});
}

TEST(PGM, WiderThan1024IsTruncatedRowByRow)
{
    Bytes samples(1030 * 2);
    // Row 0 holds 0 to 6 and row 1 holds 100 to 106, so a sample from the wrong row stands out.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = (unsigned char)(i / 1030 * 100 + i % 7);
    Bytes file = Pgm("P5\n1030 2\n255\n", samples);
    ReportCapture cap;
    HIMAGE h = DecodePGM(file.data(), file.size());
    ASSERT_NE(h, 0);
    EXPECT_EQ(cap.Lines(),
              std::vector<std::string>{"KERNEL ERROR (FBIO): Width exceeds 1024 pixels, image will be truncated"});
    // Row 1 starts at sample 1030, value 101. Going on from the cut at 1024 would give 2.
    EXPECT_EQ(Px(h, 0, 1), samples[1030]);
    EXPECT_EQ(Px(h, 1023, 1), samples[1030 + 1023]);
    DestroyImage(h);
}

TEST(PGMAndPPM, WritersRoundTripAndShowTheDisplayedColours)
{
    ScratchDir dir;
    HIMAGE h = Pattern(5, 3);
    IMAGE* im = ImageRecord(h);
    // Three unlike channels: value 27 shows as red 228, green 27 and blue 13.
    for (int i = 0; i < 256; ++i) im->lut[i] = PALENTRY{(uint8_t)(255 - i), (uint8_t)i, (uint8_t)(i / 2), 0};
    std::string pgm = dir.File("o.pgm"), ppm = dir.File("o.ppm");
    ASSERT_EQ(SavePGM(h, pgm.c_str()), 0);
    ASSERT_EQ(SavePPM(h, ppm.c_str()), 0);
    Bytes g = ReadBytes(pgm), c = ReadBytes(ppm);
    std::string gh = "P5\n5 3\n255\n", ch = "P6\n5 3\n255\n";
    ASSERT_EQ(g.size(), gh.size() + 15);
    ASSERT_EQ(c.size(), ch.size() + 45);
    EXPECT_EQ(std::string(g.begin(), g.begin() + (long)gh.size()), gh);
    EXPECT_EQ(std::string(c.begin(), c.begin() + (long)ch.size()), ch);
    // PGM stores the pixel value itself and ignores lut, while PPM stores the colour that lut
    // shows for it.
    for (int i = 0; i < 15; ++i) {
        uint8_t p = Px(h, i % 5, i / 5);
        EXPECT_EQ(g[gh.size() + i], p);
        EXPECT_EQ(c[ch.size() + 3 * i], im->lut[p].red);
        EXPECT_EQ(c[ch.size() + 3 * i + 1], im->lut[p].green);
        EXPECT_EQ(c[ch.size() + 3 * i + 2], im->lut[p].blue);
    }
    HIMAGE back = LoadPGM(pgm.c_str());
    ASSERT_NE(back, 0);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(Px(back, i % 5, i / 5), Px(h, i % 5, i / 5));
    DestroyImage(back);
    DestroyImage(h);
}

// ---- Every writer: failures and the old file

struct Writer {
    // Doubles as the extension of the test files, so it must differ from writer to writer.
    const char* name;
    // The shared contract: 0 on success, -1 on failure.
    int16_t (*save)(HIMAGE, const char*);
};
// A writer added here also raises the file count that FailedWriteLeavesTheOldFileAndNoLitter
// expects at its end.
const Writer kWriters[] = {{"pcx", PCXSave}, {"mtx", SaveMTX}, {"pgm", SavePGM}, {"ppm", SavePPM}};

TEST(Writers, UncreatableOutputIsReported)
{
    ScratchDir dir;
    HIMAGE h = Pattern(4, 4);
    for (const Writer& w : kWriters) {
        // One path lies in a directory that doesn't exist; the other is itself a directory.
        for (std::string bad : {dir.File("nodir/x." + std::string(w.name)), dir.Path().string()}) {
            ReportCapture cap;
            EXPECT_EQ(w.save(h, bad.c_str()), -1) << w.name << " " << bad;
            EXPECT_EQ(cap.Lines(), std::vector<std::string>{"ERROR: Unable to open output file!"}) << w.name;
        }
        // Image handle 0 must fail as well, even with a usable path.
        EXPECT_EQ(w.save(0, dir.File("x").c_str()), -1);
    }
    DestroyImage(h);
}

TEST(Writers, FailedWriteLeavesTheOldFileAndNoLitter)
{
    ScratchDir dir;
    // Large enough that the output of every writer passes the 4096-byte limit, which the size
    // check at the end of the loop confirms.
    HIMAGE h = Pattern(1000, 1000);
    // A file-size limit makes every write past 4 KiB fail, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    for (const Writer& w : kWriters) {
        std::string path = dir.File(std::string("old.") + w.name);
        WriteBytes(path, Bytes{'o', 'l', 'd'});
        chmod(path.c_str(), 0640);
        // A copy of the old limits with just the soft one lowered. The hard limit stays, so the
        // process may raise the soft one again without privileges.
        rlimit small = old;
        small.rlim_cur = 4096;
        // With SIGXFSZ ignored, a write past the limit returns an error; by default the signal
        // would end the process.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        int16_t result;
        std::vector<std::string> lines;
        {
            ReportCapture cap;
            result = w.save(h, path.c_str());
            lines = cap.Lines();
        }
        // Lifted before the checks, because failure output sent to a file would come under the
        // same limit.
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(result, -1) << w.name;
        EXPECT_EQ(lines, std::vector<std::string>{"ERROR: Unable to write output file!"}) << w.name;
        // The old bytes survive only if the writer leaves this path alone until the new contents
        // are complete.
        EXPECT_EQ(ReadBytes(path), (Bytes{'o', 'l', 'd'})) << w.name;
        // A good save replaces it and keeps its permissions.
        EXPECT_EQ(w.save(h, path.c_str()), 0) << w.name;
        struct stat st {};
        stat(path.c_str(), &st);
        // The mask drops the file-type bits of st_mode and leaves the permissions set by chmod
        // above.
        EXPECT_EQ(st.st_mode & 0777, 0640u) << w.name;
        EXPECT_GT(ReadBytes(path).size(), 4096u) << w.name;
    }
    // Counts whatever is left in the directory: one file for each of the four writers.
    // directory_iterator leaves out "." and "..".
    size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.Path())) entries += !e.path().filename().string().empty();
    EXPECT_EQ(entries, 4u);  // no temporary left behind
    DestroyImage(h);
}

TEST(Writers, SavingThroughALinkReplacesTheFileItNames)
{
    ScratchDir dir;
    std::string real = dir.File("real.pgm"), link = dir.File("link.pgm");
    WriteBytes(real, Bytes{'o', 'l', 'd'});
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    HIMAGE h = Pattern(3, 2);
    ASSERT_EQ(SavePGM(h, link.c_str()), 0);
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it. A writer that renamed its output
    // over the given path would leave a plain file here.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // 11 bytes of header and 3 x 2 samples make 17, so the new contents reached the file behind
    // the link.
    EXPECT_EQ(ReadBytes(real).size(), std::string("P5\n3 2\n255\n").size() + 6);
    DestroyImage(h);
}
