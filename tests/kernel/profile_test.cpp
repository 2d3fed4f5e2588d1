// Profile sampling: the axis rule, the samples a line takes, brightness as displayed.
#include "kernel/profile.h"
#include "tests/test_image.h"

#include <gtest/gtest.h>

TEST(Profile, HoldsTheEndPointToOneAxis)
{
    struct Case {
        int16_t x1, y1, hx, hy;
    } cases[] = {{40, 20, 40, 10}, {20, 40, 10, 40}, {30, 30, 30, 10}, {0, 5, 10, 5}, {5, -30, 5, 10}, {-30, 5, 10, 5}};
    for (const Case& c : cases) {
        int16_t x = c.x1, y = c.y1;
        HoldProfileAxis(10, 10, &x, &y);
        EXPECT_EQ(x, c.hx) << c.x1 << "," << c.y1;
        EXPECT_EQ(y, c.hy) << c.x1 << "," << c.y1;
    }
}

TEST(Profile, SamplesRightwardsAndDownwardsWithDisplayedBrightness)
{
    HIMAGE h = TestImage(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) SetImagePixel(h, (int16_t)x, (int16_t)y, (int16_t)(x * 10 + y));
    IMAGE* im = ImageRecord(h);
    im->lut[23] = PALENTRY{255, 0, 0, 0};  // shown red: brightness 85
    PROFILE p;
    EXPECT_EQ(GetProfile(h, 2, 3, 6, 3, &p), 4);
    EXPECT_EQ(p.vertical, 0);
    EXPECT_EQ(p.values[0], 23);
    EXPECT_EQ(p.brightness[0], 85);
    EXPECT_EQ(p.values[3], 53);
    EXPECT_EQ(p.brightness[3], 53);
    EXPECT_EQ(ProfileGradient(p, 0), 33 - 85);
    EXPECT_EQ(GetProfile(h, 4, 2, 4, 7, &p), 5);
    EXPECT_EQ(p.vertical, 1);
    EXPECT_EQ(p.values[0], 42);
    EXPECT_EQ(p.values[4], 46);
    // Left, upwards, zero length: nothing.
    EXPECT_EQ(GetProfile(h, 6, 3, 2, 3, &p), 0);
    EXPECT_EQ(GetProfile(h, 4, 7, 4, 2, &p), 0);
    EXPECT_EQ(GetProfile(h, 4, 7, 4, 7, &p), 0);
    // A line of length 1 takes one sample; one reaching past the edge stops there.
    EXPECT_EQ(GetProfile(h, 4, 7, 5, 7, &p), 1);
    EXPECT_EQ(GetProfile(h, 15, 0, 900, 0, &p), 5);
    EXPECT_EQ(p.values[4], 190);
    EXPECT_EQ(GetProfile(h, 0, 8, 0, 30, &p), 2);
    EXPECT_EQ(GetProfile(h, -1, 3, 5, 3, &p), 0);
    EXPECT_EQ(GetProfile(h, 3, 10, 5, 10, &p), 0);
    DestroyImage(h);
}
