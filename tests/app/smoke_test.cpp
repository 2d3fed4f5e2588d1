// The build itself: the executable exists where the README says it is.
#include <gtest/gtest.h>
#include <filesystem>

TEST(Build, ExecutableIsInBuildTree)
{
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(ORDWELL_BINARY_DIR) / "ordwell"));
}
