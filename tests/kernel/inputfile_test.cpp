// Whole-file input: the bytes a reader gets stay its own whatever another
// process does to the file meanwhile, and what cannot be read is refused.
#include "kernel/inputfile.h"
#include "kernel/pcx.h"
#include "tests/kernel/capture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

TEST(InputFile, BytesSurviveTheFileBeingTruncated)
{
    // Large enough that a mapped file would be paged in from the disk cache.
    ScratchDir dir;
    std::string path = dir.File("big.bin");
    std::vector<unsigned char> bytes(3 * 1024 * 1024 + 17);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (unsigned char)(i * 131 + (i >> 12));
    WriteBytes(path, bytes);
    InputFile file;
    ASSERT_EQ(file.Open(path.c_str()), FileLoad::Ok);
    ASSERT_EQ(file.Size(), bytes.size());
    // Another process cuts the file short (a mapping would now fault on every page).
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    EXPECT_EQ(std::vector<unsigned char>(file.Data(), file.Data() + file.Size()), bytes);
}

TEST(InputFile, SizesAroundTheBufferLimitsAndWhatCannotBeRead)
{
    ScratchDir dir;
    for (size_t n : {(size_t)0, (size_t)1, (size_t)4095, (size_t)262143, (size_t)262144, (size_t)2 * 1024 * 1024}) {
        std::string path = dir.File("f" + std::to_string(n));
        std::vector<unsigned char> bytes(n);
        for (size_t i = 0; i < n; ++i) bytes[i] = (unsigned char)(i ^ (i >> 8));
        WriteBytes(path, bytes);
        InputFile file;
        ASSERT_EQ(file.Open(path.c_str()), FileLoad::Ok) << n;
        ASSERT_EQ(file.Size(), n);
        if (n) {
            EXPECT_EQ(std::vector<unsigned char>(file.Data(), file.Data() + n), bytes) << n;
        }
    }
    InputFile missing, directory, fifo;
    EXPECT_EQ(missing.Open(dir.File("missing").c_str()), FileLoad::OpenFailed);
    EXPECT_EQ(directory.Open(dir.Path().string().c_str()), FileLoad::OpenFailed);
    std::string pipe = dir.File("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(fifo.Open(pipe.c_str()), FileLoad::OpenFailed);  // refused, never waited on
    EXPECT_EQ(missing.Size(), 0u);
}
