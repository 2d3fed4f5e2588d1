// New images for the tests' fixtures: CreateImage and DuplicateImage with the
// desktop's side limit, their notices handed to the test's capture of the
// boxes (tests/shown.h).
#pragma once
#include "kernel/imageio.h"
#include "tests/shown.h"

inline HIMAGE TestImage(int width, int height)
{
    Status status;
    const HIMAGE image = CreateImage((int16_t)width, (int16_t)height, status);
    TestShow(status);
    return image;
}

inline HIMAGE TestDuplicate(HIMAGE source)
{
    Status status;
    const HIMAGE image = DuplicateImage(source, status);
    TestShow(status);
    return image;
}
