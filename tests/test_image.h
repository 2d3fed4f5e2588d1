// New images for the tests' fixtures: CreateImage and DuplicateImage with the
// desktop's side limit, their notices raised through the report hooks where a
// test's capture of the boxes sees them.
#pragma once
#include "kernel/imageio.h"

inline HIMAGE TestImage(int width, int height)
{
    Status status;
    return ReportedImage(CreateImage((int16_t)width, (int16_t)height, status), status);
}

inline HIMAGE TestDuplicate(HIMAGE source)
{
    Status status;
    return ReportedImage(DuplicateImage(source, status), status);
}
