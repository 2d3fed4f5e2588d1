// The palette manager's rules without its dialog: the nine level commands
// and their invariant, the level strip's releases, the panel geometry, the
// box texts and Load's starting pattern.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/graytables.h"
#include "tests/test_image.h"
#include "modules/histo.h"

namespace {
// Holds both levels so that a helper can hand back the pair a call leaves behind.
struct Levels {
    int16_t black, white;
};
// LevelCommand changes the two levels in place. The parameters here are copies, so the caller's
// case data stays as it was and can still be printed when a check fails.
Levels Press(int command, int16_t black, int16_t white, int16_t lock)
{
    LevelCommand(command, black, white, lock);
    return Levels{black, white};
}
Levels Release(BOOL left, int16_t v, int16_t black, int16_t white, int16_t lock)
{
    LevelStripRelease(left, v, black, white, lock);
    return Levels{black, white};
}
}  // namespace

TEST(PalMgrLevels, CommandsAsTheButtonsMoveThem)
{
    struct Case {
        int command;
        int16_t black, white, lock;
        Levels want;
    };
    // With Lock both levels shift by the same amount: white home on 40/200 adds 55 to each and
    // gives 95/255. The end rows show that the pair isn't rigid there: black up on 10/255 still
    // moves black, and white down on 0/11 moves white alone, but white up on 10/255 moves neither.
    const Case cases[] = {
        {PM_COLLAPSE, 0, 255, 0, {127, 128}},   // ">|<": a threshold at 127/128
        {PM_BLACK_HOME, 40, 200, 1, {0, 160}},  // "|<" with Lock
        {PM_BLACK_HOME, 40, 200, 0, {0, 200}},  {PM_WHITE_HOME, 40, 200, 1, {95, 255}},  // ">|" with Lock
        {PM_WHITE_HOME, 40, 200, 0, {40, 255}}, {PM_BLACK_DOWN, 0, 100, 0, {0, 100}},    // "<" at 0 does nothing
        {PM_BLACK_DOWN, 0, 100, 1, {0, 100}},                                            // ... also with Lock
        {PM_BLACK_DOWN, 10, 100, 1, {9, 99}},   {PM_BLACK_UP, 10, 11, 0, {10, 11}},      // no room above
        {PM_BLACK_UP, 10, 11, 1, {11, 12}},                                              // Lock makes room first
        {PM_BLACK_UP, 10, 255, 1, {11, 255}},   {PM_NARROW, 10, 12, 0, {11, 12}},
        {PM_NARROW, 10, 20, 0, {11, 19}},       {PM_WIDEN, 0, 255, 0, {0, 255}},
        {PM_WIDEN, 5, 250, 0, {4, 251}},        {PM_WHITE_DOWN, 10, 11, 0, {10, 11}},
        {PM_WHITE_DOWN, 10, 11, 1, {9, 10}},    {PM_WHITE_DOWN, 0, 11, 1, {0, 10}},
        {PM_WHITE_UP, 10, 255, 1, {10, 255}},   {PM_WHITE_UP, 10, 200, 1, {11, 201}},
        {PM_STRETCH, 10, 200, 1, {10, 200}},  // not a level command
    };
    for (const Case& c : cases) {
        const Levels got = Press(c.command, c.black, c.white, c.lock);
        EXPECT_TRUE(got.black == c.want.black && got.white == c.want.white)
            << "command " << c.command << " on " << c.black << "/" << c.white << " lock " << c.lock << " gave "
            << got.black << "/" << got.white;
    }
}

TEST(PalMgrLevels, EveryCommandAndReleaseKeepsTheInvariant)
{
    // Runs through all 32640 pairs with black below white, once without and once with Lock, so
    // each start already satisfies the rule that the result must keep.
    for (int16_t lock = 0; lock <= 1; ++lock)
        for (int16_t b = 0; b < 255; ++b)
            for (int16_t w = (int16_t)(b + 1); w <= 255; ++w) {
                // Walks the command ids as one unbroken range, so the level commands must stay
                // numbered consecutively between these two constants.
                for (int c = PM_LEVEL_FIRST; c <= PM_LEVEL_LAST; ++c) {
                    const Levels got = Press(c, b, w, lock);
                    // The comparison is strict: equal levels fail too. An assertion that ends the
                    // test at the first failure keeps one broken rule from printing thousands of
                    // messages.
                    ASSERT_TRUE(0 <= got.black && got.black < got.white && got.white <= 255)
                        << "command " << c << " on " << b << "/" << w << " lock " << lock;
                }
                // Besides the ends and the middle, the releases land exactly on the current
                // levels, where black and white would otherwise meet. The casts give the list a
                // single element type, which the loop needs to compile.
                for (int16_t v : {0, 1, 127, 254, 255, (int)b, (int)w})
                    for (BOOL left : {TRUE, FALSE}) {
                        const Levels got = Release(left, v, b, w, lock);
                        ASSERT_TRUE(0 <= got.black && got.black < got.white && got.white <= 255)
                            << (left ? "left" : "right") << " at " << v << " on " << b << "/" << w;
                    }
            }
}

TEST(PalMgrStrip, ReleasesSetTheNearLevel)
{
    struct Case {
        BOOL left;
        int16_t v, black, white, lock;
        Levels want;
    };
    // Lock carries the other level along by the distance moved: black from 10 to 100 would take
    // white from 200 to 290, so it stops at 255. White from 200 to 100 would take black from 50 to
    // -50, so it stops at 0.
    const Case cases[] = {
        {TRUE, 50, 10, 200, 0, {50, 200}},   {TRUE, 200, 10, 200, 0, {199, 200}},  // at the white level: just below it
        {TRUE, 250, 10, 200, 0, {199, 200}},                                       // right of it
        {TRUE, 50, 10, 200, 1, {50, 240}},                                         // Lock: white follows
        {TRUE, 100, 10, 200, 1, {100, 255}},                                       // ... and stops at 255
        {FALSE, 150, 10, 200, 0, {10, 150}}, {FALSE, 10, 10, 200, 0, {10, 11}},    // at the black level: just above it
        {FALSE, 5, 10, 200, 0, {10, 11}},    {FALSE, 100, 50, 200, 1, {0, 100}},   // Lock: black would fall below 0
        {FALSE, 230, 50, 200, 1, {80, 230}},
    };
    for (const Case& c : cases) {
        const Levels got = Release(c.left, c.v, c.black, c.white, c.lock);
        EXPECT_TRUE(got.black == c.want.black && got.white == c.want.white)
            << (c.left ? "left" : "right") << " at " << c.v << " on " << c.black << "/" << c.white << " lock " << c.lock
            << " gave " << got.black << "/" << got.white;
    }
    // Both edges belong to the strip: columns 11 to 266 are 256 places, one for each gray value,
    // so a value is the column less 11.
    EXPECT_TRUE(InLevelStrip(POINT{11, 2}));
    EXPECT_TRUE(InLevelStrip(POINT{266, 16}));
    EXPECT_FALSE(InLevelStrip(POINT{267, 5}));
    EXPECT_FALSE(InLevelStrip(POINT{10, 5}));
    EXPECT_FALSE(InLevelStrip(POINT{100, 17}));
    EXPECT_EQ(LevelStripValue(11), 0);
    EXPECT_EQ(LevelStripValue(266), 255);
}

TEST(PalMgrPanel, BarsClipAtTheTopAndTheGridStaysBelowTheScale)
{
    // A bar's top row is the scale less the count, 2048 - 100 = 1948, and never goes below 0
    // however large the count.
    EXPECT_EQ(BarTop(0, 2048), 2048);
    EXPECT_EQ(BarTop(100, 2048), 1948);
    EXPECT_EQ(BarTop(1024, 1024), 0);  // at 1K, more than 1024 pixels reach the top
    EXPECT_EQ(BarTop(500000, 1024), 0);
    int levels[32];
    // Lines stand at multiples of 1024 strictly below the scale, so 4096 gets 1024, 2048 and 3072,
    // and 1024 gets none.
    EXPECT_EQ(GridLevels(1024, levels, 32), 0);
    ASSERT_EQ(GridLevels(4096, levels, 32), 3);
    EXPECT_EQ(levels[0], 1024);
    EXPECT_EQ(levels[2], 3072);
    EXPECT_EQ(GridLevels(16384, levels, 32), 15);
    EXPECT_EQ(ScaleFromCommand(101), 1024);
    EXPECT_EQ(ScaleFromCommand(105), 16384);
    // An id just past the last scale gives 0 instead of a scale.
    EXPECT_EQ(ScaleFromCommand(106), 0);
}

TEST(PalMgrBoxes, GammaReadsFourCharactersAndShowsOneDecimal)
{
    struct Case {
        const char* text;
        float want;
    };
    // Only the first four characters count, so "0.555" is read as 0.55 and "12345" as 1234. A
    // leading blank uses up one of the four, and text without a number gives 0.
    const Case cases[] = {{"0.5", 0.5f}, {"1.5", 1.5f},      {"0.555", 0.55f}, {"abc", 0.0f},
                          {"", 0.0f},    {"12345", 1234.0f}, {" 0.7", 0.7f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(GammaFromText(c.text), c.want) << c.text;
    char out[16];
    FormatGamma(out, sizeof out, 0.5f);
    EXPECT_STREQ(out, "0.5");
    FormatGamma(out, sizeof out, 0.55f);
    EXPECT_STREQ(out, "0.6");
    FormatGamma(out, sizeof out, 1.5f);
    EXPECT_STREQ(out, "1.5");
}

TEST(PalMgrLoad, StartsInThePicturesFolderOrHere)
{
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const fs::path home = fs::temp_directory_path() / ("palmgr_home_" + std::to_string(getpid()));
    fs::create_directories(home / ".config");
    // Copied into a string because the pointer from getenv may no longer hold after setenv.
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    // If set, this variable would take the place of .config under HOME, and the file written below
    // would not be the one looked up.
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", home.c_str(), 1);
    char out[4096];
    DefaultLutPattern(out, sizeof out);
    EXPECT_STREQ(out, "*.lut");  // no pictures folder
    fs::create_directories(home / "Pictures");
    DefaultLutPattern(out, sizeof out);
    EXPECT_EQ(std::string(out), (home / "Pictures" / "*.lut").string());
    fs::create_directories(home / "Bilder");
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // next call reads it. Pictures still exists, which shows that the configured folder wins over
    // it.
    std::ofstream(home / ".config" / "user-dirs.dirs") << "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    DefaultLutPattern(out, sizeof out);
    EXPECT_EQ(std::string(out), (home / "Bilder" / "*.lut").string());
    setenv("HOME", oldHome.c_str(), 1);
    fs::remove_all(home);
}

TEST(PalMgrBar, WritesTheMappedFileColoursAndTheLimits)
{
    GrayTables tables;
    HIMAGE im = TestImage(4, 4);
    // The flags byte carries the index, so the checks can tell that only the colours are
    // rewritten.
    for (int i = 0; i < 256; ++i) ImageRecord(im)->lut[i] = PALENTRY{9, 9, 9, (uint8_t)i};
    // With the limits switch 0, the levels 10 and 240 and both colours have no effect.
    WritePaletteBar(im, tables, 0, 10, 240, g_blackColor, g_whiteColor);
    for (int i = 0; i < 256; ++i) {
        const PALENTRY e = ImageRecord(im)->lut[i];
        ASSERT_TRUE(e.red == i && e.green == i && e.blue == i && e.flags == i) << i;  // the gray ramp
    }
    SetUsage(tables.usage, 255, 0);  // inverted, through a red-only file LUT
    // The usage table is applied first and its result indexes the file colours: entry 100 maps to
    // 155 and so becomes red 155.
    for (int i = 0; i < 256; ++i) tables.fileLUT[i] = RGBENTRY{(uint8_t)i, 0, 0};
    WritePaletteBar(im, tables, 1, 10, 240, RGB(0, 0, 255), RGB(255, 0, 0));
    for (int i = 0; i < 256; ++i) {
        const PALENTRY e = ImageRecord(im)->lut[i];
        // The limits include the levels themselves and are compared with the entry's own index,
        // not its inverted value: entry 10 is blue although it maps to 245.
        const PALENTRY want = i <= 10    ? PALENTRY{0, 0, 255, (uint8_t)i}
                              : i >= 240 ? PALENTRY{255, 0, 0, (uint8_t)i}
                                         : PALENTRY{(uint8_t)(255 - i), 0, 0, (uint8_t)i};
        ASSERT_TRUE(e.red == want.red && e.green == want.green && e.blue == want.blue && e.flags == want.flags) << i;
    }
    WritePaletteBar(0, tables, 1, 10, 240, 0, 0);  // no image: nothing to write, no crash
    DestroyImage(im);
}
