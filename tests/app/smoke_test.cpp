// The build itself: the executable exists where the README says it is.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>

TEST(Build, ExecutableIsInBuildTree)
{
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(ORDWELL_BINARY_DIR) / "ordwell"));
}

// The command line must start without the display libraries: SDL alone costs
// more start-up time than most commands take.
TEST(Build, CommandLineDoesNotLinkSdl)
{
    std::string cmd = "ldd '" + (std::filesystem::path(ORDWELL_BINARY_DIR) / "ordwell").string() + "' | grep -qi sdl";
    EXPECT_NE(std::system(cmd.c_str()), 0);
}
