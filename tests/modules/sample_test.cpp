// The sample modules' report lines.
#include "modules/samp_dlg.h"
#include "tests/test_image.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SampleReport, FromAnImageWindowAndFromItsOwnClientArea)
{
    HIMAGE im = TestImage(512, 480);
    // The report shows the name with its full path, as stored in the image record.
    std::strcpy(ImageRecord(im)->name, "/home/user/images/Lena.pcx");
    static SAMPLEREPORT r;
    FormatSampleReport(true, im, 100, &r);
    ASSERT_EQ(r.count, 3);
    EXPECT_STREQ(r.line[0], "Message from image window");
    EXPECT_STREQ(r.line[1], "File: /home/user/images/Lena.pcx");
    EXPECT_STREQ(r.line[2], "Scale: 100  Width: 512  Height: 480");
    // The same record is filled again, so a count of 1 also shows that the earlier three lines no
    // longer count.
    FormatSampleReport(false, im, 100, &r);
    ASSERT_EQ(r.count, 1);
    EXPECT_STREQ(r.line[0], "Message from user window");
    // Without an image the scale still comes from the argument, while both dimensions read 0.
    FormatSampleReport(true, 0, 50, &r);  // a window without an image yet
    EXPECT_STREQ(r.line[2], "Scale: 50  Width: 0  Height: 0");
    DestroyImage(im);
}
