// What the readers and writers report: the outcome code and the notices
// (caption, text, box style, beep) of each family's failures and warnings,
// through the reader and writer tables as every front end calls them, and
// CreateImage's cuts at the side limit a read asks for.
#include "kernel/formats.h"
#include "tests/reported.h"
#include "kernel/fts.h"
#include "kernel/imageio.h"
#include "kernel/pgm.h"
#include "kernel/status.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/pixels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned kError = KB_OK | KB_ICONEXCLAMATION;

// One notice as the tables below spell it.
struct Said {
    std::string caption, text;
    // Left out of a table row, style and beep stand for an exclamation box with its matching beep.
    // A row that expects silence has to spell KB_NO_BEEP as well as its style, because both fields
    // are compared.
    unsigned style = kError;
    unsigned beep = KB_ICONEXCLAMATION;
};

std::string Describe(const Status& s)
{
    std::string d = std::string(StatusName(s.code)) + ":";
    for (const Notice& n : s.notices) d += " [" + n.caption + ": " + n.text + (n.warning ? " (warning)]" : "]");
    return d;
}

// The status of reading path by the reader table.
Status ReadStatus(const std::string& path, HIMAGE* image = nullptr, int16_t maxSide = IMAGE_MAX_SIZE)
{
    ReadSettings settings;
    settings.maxSide = maxSide;
    Status status;
    // A row is expected even for a path where no file exists, as FilesThatDoNotOpen needs the
    // reader itself to report that. Without a row the read is skipped and h stays 0, so no null
    // pointer is followed.
    const ReaderRow* row = FindReader(path.c_str(), settings);
    EXPECT_NE(row, nullptr) << path;
    HIMAGE h = row ? row->read(path.c_str(), settings, status) : 0;
    // Rule for each reader: a handle comes back exactly when the status is ok. It is checked here,
    // so tests that go through ReadStatus need not look for a stray image after a refused read.
    EXPECT_EQ(h != 0, status.ok()) << path << " " << Describe(status);
    // With image given, the handle passes to the caller, who has to destroy it; otherwise it is
    // released here, and after a refusal DestroyImage is called with 0.
    if (image)
        *image = h;
    else
        DestroyImage(h);
    return status;
}

void ExpectNotices(const Status& s, const std::vector<Said>& said, const std::string& where)
{
    // The size is asserted before the loop because said.size() bounds the index into s.notices.
    // ASSERT_EQ returns from this helper alone, so the calling test goes on with its next case.
    ASSERT_EQ(s.notices.size(), said.size()) << where << " " << Describe(s);
    for (size_t i = 0; i < said.size(); ++i) {
        EXPECT_EQ(s.notices[i].caption, said[i].caption) << where;
        EXPECT_EQ(s.notices[i].text, said[i].text) << where;
        EXPECT_EQ(s.notices[i].style, said[i].style) << where << " " << said[i].text;
        EXPECT_EQ(s.notices[i].beep, said[i].beep) << where << " " << said[i].text;
    }
}

std::string Cards(const std::vector<std::string>& cards)
{
    std::string h;
    // Adding 80 spaces and then taking 80 characters pads a short card and cuts a long one to the
    // fixed width of a FITS card, so whatever a card has past column 80 is lost.
    for (const std::string& c : cards) h += (c + std::string(80, ' ')).substr(0, 80);
    // Rounds up to whole 2880-byte FITS blocks, filled with spaces. Six cards take 480 bytes, and
    // (480 + 2879) / 2880 * 2880 gives 2880; a length that is already a multiple stays as it is.
    h.resize((h.size() + 2879) / 2880 * 2880, ' ');
    return h;
}

// A 4 x 3 8-bit FITS image with extra cards before END.
Bytes Fits(const std::vector<std::string>& extra)
{
    std::vector<std::string> cards = {"SIMPLE  =                    T", "BITPIX  =                    8",
                                      "NAXIS   =                    2", "NAXIS1  =                    4",
                                      "NAXIS2  =                    3"};
    cards.insert(cards.end(), extra.begin(), extra.end());
    cards.push_back("END");
    std::string h = Cards(cards);
    Bytes b(h.begin(), h.end());
    // Pixels count up in steps of 20 from 0 to 11 * 20 = 220. The last, at x = 3, y = 2, is the
    // 220 that later tests look for to know that the data after the header was read from the right
    // place.
    for (int i = 0; i < 12; ++i) b.push_back((unsigned char)(i * 20));
    b.resize((b.size() + 2879) / 2880 * 2880, 0);
    return b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

// Files that do not open, for every reader family: the code says why; the
// notices are each reader's own (some are silent about a missing file, as the
// desktop's picker never offers one).
TEST(ReaderStatus, FilesThatDoNotOpen)
{
    ScratchDir dir;
    const Said cannot{"ERROR", "Unable to open input file!"};
    const Said mtx{"Error", "Unable to open image file!", KB_OK | KB_ICONSTOP, KB_NO_BEEP};
    struct Case {
        const char* ext;
        std::vector<Said> missing;  // a directory and a FIFO say the same, except the silent readers
        std::vector<Said> special;
    } cases[] = {
        {".pgm", {cannot}, {cannot}}, {".pcx", {cannot}, {cannot}}, {".png", {cannot}, {cannot}},
        {".tif", {cannot}, {cannot}}, {".usr", {cannot}, {cannot}}, {".mtx", {mtx}, {mtx}},
        {".img", {}, {cannot}},       {".sbi", {}, {cannot}},       {".pic", {}, {cannot}},
        {".fts", {}, {cannot}},
    };
    for (const Case& c : cases) {
        const std::string missing = dir.File(std::string("none") + c.ext);
        Status s = ReadStatus(missing);
        EXPECT_EQ(s.code, StatusCode::NOT_FOUND) << c.ext << " " << Describe(s);
        ExpectNotices(s, c.missing, c.ext);

        const std::string folder = dir.File(std::string("folder") + c.ext);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        s = ReadStatus(folder);
        EXPECT_EQ(s.code, StatusCode::IS_DIRECTORY) << c.ext << " " << Describe(s);
        ExpectNotices(s, c.special, c.ext);

        const std::string fifo = dir.File(std::string("fifo") + c.ext);
        // Opening a FIFO for reading normally waits for a writer, and there is none here. A reader
        // that opened it that way before checking the file type would hang the test instead of
        // failing it.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        s = ReadStatus(fifo);
        EXPECT_EQ(s.code, StatusCode::NOT_REGULAR) << c.ext << " " << Describe(s);
        ExpectNotices(s, c.special, c.ext);

        if (geteuid() != 0) {  // root reads any file
            const std::string locked = dir.File(std::string("locked") + c.ext);
            WriteBytes(locked, Bytes(64, 0));
            ASSERT_EQ(chmod(locked.c_str(), 0), 0);
            s = ReadStatus(locked);
            EXPECT_EQ(s.code, StatusCode::NO_ACCESS) << c.ext << " " << Describe(s);
            ExpectNotices(s, c.special, c.ext);
        }
    }
}

// A damaged file of each family: DAMAGED, with the reader's own refusal.
TEST(ReaderStatus, DamagedFilesOfEachFamily)
{
    ScratchDir dir;
    Bytes pcx(128, 0);
    pcx[0] = 10;
    pcx[1] = 2;  // not version 5
    Bytes sbi(3000, ' ');
    const Bytes fits = Fits({"OBJECT  = 'no end to it"});
    // Two rows are refused for their length: c.pgm announces 4 x 4 = 16 samples and holds 4, and
    // d.ppm needs 2 x 1 x 3 = 6 and holds 4. In b.pgm the P6 mark decides the wording, which
    // speaks of PPM although the name ends in .pgm.
    struct Case {
        const char* name;
        Bytes bytes;
        Said said;
    } cases[] = {
        {"a.pgm", Text("P7\n1 1\n255\n."), {"ERROR", "Not a valid PGM file!"}},
        {"b.pgm", Text("P6\n0 1\n255\n"), {"ERROR", "Not a valid PPM file!"}},
        {"c.pgm", Text("P5\n4 4\n255\n0123"), {"ERROR", "PGM file is truncated!"}},
        {"d.ppm", Text("P3\n2 1\n255\n1 2 3 4\n"), {"ERROR", "PPM file is truncated!"}},
        {"a.pcx", pcx, {"ERROR", "Not a ver 3.0 PCX file!"}},
        {"a.png", Text("\x89PNX\r\n\x1a\n........"), {"ERROR", "Not a valid PNG file!"}},
        {"a.tif", Text("IX*\x01........"), {"ERROR", "Not a valid TIFF file!"}},
        {"a.img",
         Text("XX" + std::string(70, '\0')),
         {"Error", "Not a valid Imaging Technology file!", KB_OK, KB_NO_BEEP}},
        {"a.sbi", sbi, {"ERROR", "Invalid image size in Santa Barbara file!"}},
        {"a.fts", fits, {"ERROR", "Damaged FITS file: a quoted header value has no closing quote"}},
    };
    for (const Case& c : cases) {
        WriteBytes(dir.File(c.name), c.bytes);
        const Status s = ReadStatus(dir.File(c.name));
        EXPECT_EQ(s.code, StatusCode::DAMAGED) << c.name << " " << Describe(s);
        ExpectNotices(s, {c.said}, c.name);
    }
}

// Warnings leave the read successful, in the order they were raised, and
// the cut follows the limit the read asked for.
TEST(ReaderStatus, WarningsAndCutsAtTheSideLimit)
{
    ScratchDir dir;
    const Said wide{"KERNEL ERROR (FBIO)", "Width exceeds 1024 pixels, image will be truncated"};
    const Said tall{"KERNEL ERROR (FBIO)", "Height exceeds 1024 pixels, image will be truncated"};
    const Said sixteen{"WARNING", "16-bit samples reduced to 8 bits", KB_OK | KB_ICONINFORMATION, KB_NO_BEEP};
    std::string deep = "P5\n1100 1030\n65535\n";
    // A largest value of 65535 means two bytes a sample, hence the factor 2. Both bytes are 0x12,
    // so a sample is 0x1212 and its high byte is the 0x12 checked below.
    deep.resize(deep.size() + 1100 * 1030 * 2, '\x12');
    WriteBytes(dir.File("deep.pgm"), Text(deep));
    std::string flat = "P5\n1030 2\n255\n";
    flat.resize(flat.size() + 1030 * 2, '\x07');
    WriteBytes(dir.File("flat.pgm"), Text(flat));
    // The lists fix the order too: width, height, then sample depth. Raising the limit to
    // IMAGE_SIDE_MAX removes the cut warnings from deep.pgm but leaves the depth warning, which
    // does not depend on the size.
    struct Case {
        const char* name;
        int16_t maxSide;
        std::vector<Said> said;
        int width, height;
    } cases[] = {
        {"deep.pgm", IMAGE_MAX_SIZE, {wide, tall, sixteen}, 1024, 1024},
        {"deep.pgm", IMAGE_SIDE_MAX, {sixteen}, 1100, 1030},
        {"flat.pgm", IMAGE_MAX_SIZE, {wide}, 1024, 2},
        {"flat.pgm",
         1,
         {{"KERNEL ERROR (FBIO)", "Width exceeds 1 pixels, image will be truncated"},
          {"KERNEL ERROR (FBIO)", "Height exceeds 1 pixels, image will be truncated"}},
         1,
         1},
        {"flat.pgm", IMAGE_SIDE_MAX, {}, 1030, 2},
    };
    for (const Case& c : cases) {
        HIMAGE h = 0;
        const Status s = ReadStatus(dir.File(c.name), &h, c.maxSide);
        const std::string where = std::string(c.name) + " at " + std::to_string(c.maxSide);
        EXPECT_EQ(s.code, StatusCode::OK) << where;
        ExpectNotices(s, c.said, where);
        for (const Notice& n : s.notices) EXPECT_TRUE(n.warning) << where << " " << n.text;
        const IMAGE* im = ImageRecord(h);
        ASSERT_NE(im, nullptr) << where;
        EXPECT_EQ(im->width, c.width) << where;
        EXPECT_EQ(im->height, c.height) << where;
        EXPECT_EQ(Px(h, c.width - 1, c.height - 1), c.name[0] == 'd' ? 0x12 : 0x07) << where;
        DestroyImage(h);
    }
}

// Header cards cfitsio may not see: refused as damaged files before it
// parses them; sound cards of the same shapes still read.
TEST(ReaderStatus, FitsCardsThatAreNotTextOrRunPastTheirCard)
{
    const std::string notText = "Damaged FITS file: a header card holds bytes that are not text";
    // Similar shapes sit on both sides of the line: a quote left open is refused, while a doubled
    // quote inside a closed value reads, and a COMMENT card reads with an open quote because it
    // carries no value. The 68 x's with their quotes end in column 80 exactly (10 + 1 + 68 + 1),
    // so a closing quote in the last column has to count.
    struct Case {
        // A std::string and not a char pointer: the card with the NUL is built with an explicit
        // length, as a plain literal would end at the NUL and the bad byte would not reach the
        // file.
        std::string card;
        std::string refusal;  // "" reads
    } cases[] = {
        {std::string("OBJECT  = 'M31' / a NUL \0 in the comment", 41), notText},
        {"OBJECT  = 'M31' / a tab \t in the comment", notText},
        {"OBJECT  = 'M31' / a \x7F in the comment", notText},
        {"OBJECT  = 'caf\xC3\xA9'", notText},
        {"OBJECT  = 'runs to the end of the card with no closing quote at all, none",
         "Damaged FITS file: a quoted header value has no closing quote"},
        {"ZNAXIS     =                '   / a long name and a quote that never ends",
         "Damaged FITS file: a quoted header value has no closing quote"},
        {"LONGERKEYWORD = not a number nor text", "Damaged FITS file: a header value is neither text nor a number"},
        {"HIERARCH ESO DET CHIP = " + std::string(50, '9'),
         "Damaged FITS file: a header value is neither text nor a number"},
        {"OBJECT  = 'it''s fine' / a doubled quote", ""},
        {"OBJECT  = '" + std::string(68, 'x') + "'", ""},
        {"HIERARCH ESO DET CHIP = 12.5 / a long name and a number", ""},
        {"HIERARCH ESO DET NAME = 'CCD 1'", ""},
        {"COMMENT = 'this quote is only words", ""},
    };
    for (const Case& c : cases) {
        const Bytes file = Fits({c.card});
        Status s;
        HIMAGE h = DecodeFTS(file.data(), file.size(), 8, s);
        if (c.refusal.empty()) {
            EXPECT_TRUE(s.ok()) << c.card << " " << Describe(s);
            ASSERT_NE(h, 0) << c.card;
            EXPECT_EQ(Px(h, 3, 2), 220) << c.card;
        } else {
            EXPECT_EQ(h, 0) << c.card;
            EXPECT_EQ(s.code, StatusCode::DAMAGED) << c.card;
            ExpectNotices(s, {{"ERROR", c.refusal}}, c.card);
        }
        DestroyImage(h);
    }
}

TEST(ReaderStatus, TheFixtureWithNulsInItsZnaxisCard)
{
    const std::string path = "/work/shared/fixtures/fits-nul-znaxis.fts";
    if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << path << " is not on this machine";
    Status s;
    EXPECT_EQ(LoadFTS(path.c_str(), 8, s), 0);
    EXPECT_EQ(s.code, StatusCode::DAMAGED);
    ASSERT_NE(s.Failure(), nullptr);
    EXPECT_EQ(s.Failure()->text.rfind("Damaged FITS file", 0), 0u) << s.Failure()->text;
}

// Every writer through the table: a read-only target, a directory that is
// not there, and a chain of links that never ends, each with its code; the
// old file stays.
TEST(WriterStatus, RefusalsOfEveryWriter)
{
    ScratchDir dir;
    HIMAGE im = Pattern(8, 6);
    // Each link's target is relative to its own directory, so loop-a leads to loop-b and back
    // without end.
    symlink("loop-b", dir.File("loop-a").c_str());
    symlink("loop-a", dir.File("loop-b").c_str());
    for (size_t i = 0; i < writerCount; ++i) {
        const WriterRow& w = g_writers[i];
        const std::string where = w.ext;
        const std::string locked = dir.File(std::string("locked") + w.ext);
        WriteBytes(locked, Text("old"));
        ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
        // loop-a has no extension and serves each writer in turn, since a writer is called
        // straight from its row and not looked up by name. The directory nowhere is not created by
        // this test.
        struct Case {
            std::string path;
            StatusCode code;
            std::string text;
        } cases[] = {
            {locked, StatusCode::NO_ACCESS, "Output file is read-only!"},
            {dir.File(std::string("nowhere/a") + w.ext), StatusCode::WRITE_FAILED, "Unable to open output file!"},
            {dir.File("loop-a"), StatusCode::LINK_REFUSED, "Too many symbolic links in output path!"},
        };
        for (const Case& c : cases) {
            Status s;
            EXPECT_EQ(w.write(im, c.path.c_str(), s), -1) << where << " " << c.path;
            EXPECT_EQ(s.code, c.code) << where << " " << Describe(s);
            ExpectNotices(s, {{"ERROR", c.text}}, where + " " + c.text);
        }
        // Checked after the refusals, so a writer that emptied or replaced the file before
        // noticing its mode would be caught.
        EXPECT_EQ(ReadBytes(locked), Text("old")) << where;
        Status written;
        EXPECT_EQ(w.write(im, dir.File(std::string("fine") + w.ext).c_str(), written), 0) << where;
        EXPECT_TRUE(written.ok() && written.notices.empty()) << where << " " << Describe(written);
    }
    DestroyImage(im);
}

// CreateImage: a frame the machine cannot hold is refused before it is
// asked for; a failed allocation says so; both NO_MEMORY.
TEST(CreateImageStatus, SizesAndMemory)
{
    Status fits;
    HIMAGE whole = CreateImage(IMAGE_SIDE_MAX, 3, fits, IMAGE_SIDE_MAX);
    EXPECT_TRUE(fits.ok() && fits.notices.empty()) << Describe(fits);
    ASSERT_NE(ImageRecord(whole), nullptr);
    // 32768 is one more than an int16_t holds, so the stride needs a wider type than that of the
    // sides.
    EXPECT_EQ(ImageRecord(whole)->stride, 32768);
    SetImagePixel(whole, IMAGE_SIDE_MAX - 1, 0, 9);
    EXPECT_EQ(Px(whole, IMAGE_SIDE_MAX - 1, 0), 9);
    DestroyImage(whole);

    Status empty;
    EXPECT_EQ(CreateImage(0, 5, empty), 0);
    EXPECT_EQ(empty.code, StatusCode::DAMAGED);
    ExpectNotices(empty, {{"KERNEL ERROR (FBIO)", "Invalid image size 0 x 5"}}, "0 x 5");

    // Fails requests for HEAP_GLOBAL alone and serves other heaps from calloc, so the failure
    // comes at the global block. The second function uses free to match calloc.
    static const KernelAllocator failing{
        [](KernelHeap heap, size_t bytes) -> void* { return heap == HEAP_GLOBAL ? nullptr : calloc(1, bytes); },
        [](KernelHeap, void* block) {
            free(block);
            return true;
        }};
    const KernelAllocator* previous = SetKernelAllocator(&failing);
    Status none;
    EXPECT_EQ(CreateImage(4, 4, none), 0);
    // Put back right after the one call, so that a block from one allocator is not handed to the
    // other's release function.
    SetKernelAllocator(previous);
    EXPECT_EQ(none.code, StatusCode::NO_MEMORY);
    ExpectNotices(none, {{"KERNEL ERROR (FBIO)", "Unable to Allocate Global Memory"}}, "no block");
}

// Any thread may create, read and destroy images, and read FITS files, at
// the same time as others: every image keeps its own pixels and handle.
TEST(Threads, ImagesAndFitsReadsFromManyThreadsAtOnce)
{
    const Bytes fits = Fits({"OBJECT  = 'shared'"});
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &fits, &wrong] {
            for (int k = 0; k < 200; ++k) {
                Status s;
                // Widths run from 5 to 12 and heights from 3 to 9, so pixel (1, 1) lies inside
                // each image.
                HIMAGE h = CreateImage((int16_t)(5 + t), (int16_t)(3 + k % 7), s);
                if (!h) {
                    ++wrong;
                    continue;
                }
                // The upper four bits hold the thread and the lower four the round: thread 3 in
                // round 18 writes 3 * 16 + 2 = 50. The largest value is 127, so it fits a pixel,
                // and another thread's write would change the upper bits.
                SetImagePixel(h, 1, 1, (int16_t)(t * 16 + k % 16));
                if (Px(h, 1, 1) != (uint8_t)(t * 16 + k % 16)) ++wrong;
                if (k % 10 == 0) {
                    Status read;
                    HIMAGE f = DecodeFTS(fits.data(), fits.size(), 8, read);
                    // Px is called only with a live handle, as !f ends the condition first. The
                    // threads decode the same const bytes, so the decoder must not write to its
                    // input.
                    if (!f || Px(f, 3, 2) != 220) ++wrong;
                    DestroyImage(f);
                }
                if (DestroyImage(h) != 0) ++wrong;
            }
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}
