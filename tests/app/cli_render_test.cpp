// The render operation's failure: it comes back in the call's Status, the
// one notice the command line prints and Python raises.
#include "app/cli_render.h"
#include "kernel/report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

TEST(RenderStatus, ADrawingThatCannotBeMadeFailsWithTheErrorNotice)
{
    Status status;
    int width = -1, height = -1;
    std::vector<uint32_t> pixels{1, 2, 3};
    EXPECT_FALSE(RenderImagePixels(0, 10, width, height, pixels, status));  // no image to draw
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(pixels.empty());
    ASSERT_EQ(status.notices.size(), 1u);
    const Notice& n = status.notices[0];
    EXPECT_EQ(n.caption, "ERROR");
    EXPECT_EQ(n.text, "Unable to draw the rendering!");
    EXPECT_EQ(n.style, KB_OK | KB_ICONEXCLAMATION);
    EXPECT_EQ(n.beep, KB_ICONEXCLAMATION);
    EXPECT_FALSE(n.warning);

    char* text = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    ASSERT_NE(stream, nullptr);
    PrintStatus(status, stream);
    std::fclose(stream);
    EXPECT_EQ(std::string(text, size), "ordwell: ERROR: Unable to draw the rendering!\n");
    std::free(text);
}
