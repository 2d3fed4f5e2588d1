// The reader and writer tables: dispatch by extension and the dialogs' rows.
#include "kernel/formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// True when "*" + ext is one of the ';'-separated patterns of a dialog row.
bool ListsExtension(const char* patterns, const char* ext)
{
    // Both the list and the extension are wrapped in semicolons so that only a whole pattern
    // matches: ".tif" is found in ";*.tif;*.tiff;" as ";*.tif;", while ".ti" is not found at all.
    // The comparison is exact in case and blanks.
    std::string list = std::string(";") + patterns + ";";
    return list.find(std::string(";*") + ext + ";") != std::string::npos;
}

}  // namespace

TEST(Formats, ReadersAndWritersByExtension)
{
    ReadSettings s;
    // Reader and writer are stated apart because the tables differ: .pbm and .tiff can be read but
    // have no writer. The expected extensions are lower case even for paths such as PIC1.PCX,
    // since the lookup ignores case and the row holds its own spelling.
    struct Case {
        const char* path;
        const char* reader;  // nullptr: none
        int16_t filterIndex;
        const char* writer;
    } cases[] = {
        {"/data/PIC1.PCX", ".pcx", 3, ".pcx"},
        {"a.Mtx", ".mtx", 2, ".mtx"},
        {"x.pgm", ".pgm", 9, ".pgm"},
        {"x.ppm", ".ppm", 9, ".ppm"},
        {"x.pbm", ".pbm", 9, nullptr},
        {"x.tif", ".tif", 10, ".tif"},
        {"x.TIFF", ".tiff", 10, nullptr},
        {"m31.FITS", ".fits", 11, ".fits"},
        {"m31.fit", ".fit", 11, ".fit"},
        {"m31.fts", ".fts", 5, ".fts"},
        {"Untitled", nullptr, 0, nullptr},
        {"dir.pcx/file", nullptr, 0, nullptr},  // a dot in a directory is no extension
        {"archive.pcx.bak", nullptr, 0, nullptr},
        {"/a.b/c.PGM", ".pgm", 9, ".pgm"},
    };
    for (const Case& c : cases) {
        const ReaderRow* r = FindReader(c.path, s);
        const WriterRow* w = FindWriter(c.path);
        if (c.reader) {
            // ASSERT rather than EXPECT, because the next lines read through the pointer.
            ASSERT_NE(r, nullptr) << c.path;
            EXPECT_STREQ(r->ext, c.reader) << c.path;
            EXPECT_EQ(r->filterIndex, c.filterIndex) << c.path;
        } else {
            EXPECT_EQ(r, nullptr) << c.path;
        }
        if (c.writer) {
            ASSERT_NE(w, nullptr) << c.path;
            EXPECT_STREQ(w->ext, c.writer) << c.path;
        } else {
            EXPECT_EQ(w, nullptr) << c.path;
        }
    }
    // Only a dot after the last slash counts, and of several the last one. The extension keeps the
    // case of the path, so ignoring case is left to the table lookup.
    EXPECT_STREQ(FileExtension("/x.y/z"), "");
    EXPECT_STREQ(FileExtension("a.b.C"), ".C");
}

TEST(Formats, DialogRowsAndIndices)
{
    ASSERT_GE(openFilterCount, 9u);
    EXPECT_STREQ(openFilter[2].description, "PC Paint     ");
    EXPECT_STREQ(openFilter[0].pattern, "*.*  ");
    EXPECT_STREQ(openFilter[7].description, "PNG Image    ");
    EXPECT_STREQ(openFilter[8].description, "Portable Map");
    // The first seven descriptions are padded with blanks to one width: "PC Paint" has 8
    // characters and 5 blanks follow.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(std::strlen(openFilter[i].description), 13u) << i;
    // Every row's index names the dialog row of its own pattern.
    for (size_t i = 0; i < readerCount; ++i) {
        // filterIndex counts from 1, and 0 means no dialog row, hence the skip here and the
        // subtraction below: .pcx has index 3 and belongs to openFilter[2]. Without the skip, an
        // index of 0 would reach before the start of the array.
        if (g_readers[i].ext && g_readers[i].filterIndex) {
            EXPECT_TRUE(ListsExtension(openFilter[g_readers[i].filterIndex - 1].pattern, g_readers[i].ext))
                << g_readers[i].ext;
        }
    }
    // Writers get no such skip, so each must have an extension and an index of at least 1.
    for (size_t i = 0; i < writerCount; ++i)
        EXPECT_TRUE(ListsExtension(saveFilter[g_writers[i].filterIndex - 1].pattern, g_writers[i].ext))
            << g_writers[i].ext;
    EXPECT_STREQ(saveFilter[0].description, "Matrox Format");
    EXPECT_STREQ(saveFilter[1].description, "PC Paint Format");
    // The types beyond the classic ones, after their rows.
    EXPECT_STREQ(openFilter[9].description, "TIFF Image");
    EXPECT_STREQ(openFilter[9].pattern, "*.tif;*.tiff");
    // This row lists .fts too, although the .fts reader names row 5; the loop above therefore
    // needs the pattern in that row as well.
    EXPECT_STREQ(openFilter[10].pattern, "*.fts;*.fits;*.fit");
}
