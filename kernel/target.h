// Making an operation's result image, with the outcome in the caller's
// Status. CreateImage and DuplicateImage add their own notices ("KERNEL
// ERROR (FBIO)"); these make sure the code says what kind of failure it was.
#pragma once
#include "kernel/imageio.h"
#include "kernel/status.h"

#include <string>

// A new width x height image, or 0: BAD_ARGUMENT for a side below 1,
// NO_MEMORY when it does not fit. Sides above maxSide are cut with
// CreateImage's warnings; an operation's result is never larger than its
// sources unless the operation says so (scale), so the default keeps it whole.
// TARGET_WRITTEN: the caller writes every pixel itself, so the block is not
// cleared first (CreateImageUncleared).
enum TargetPixels { TARGET_CLEARED, TARGET_WRITTEN };
inline HIMAGE CreateTarget(int16_t width, int16_t height, Status& status, int16_t maxSide = IMAGE_SIDE_MAX,
                           TargetPixels pixels = TARGET_CLEARED)
{
    if (width < 1 || height < 1) {
        // CreateImage's own notice, with the code of an operation's bad size.
        const std::string text = "Invalid image size " + std::to_string(width) + " x " + std::to_string(height);
        ImageMessage(status, text.c_str(), StatusCode::BAD_ARGUMENT);
        return 0;
    }
    const HIMAGE result = pixels == TARGET_WRITTEN ? CreateImageUncleared(width, height, status, maxSide)
                                                   : CreateImage(width, height, status, maxSide);
    if (!result) status.Fail(StatusCode::NO_MEMORY);
    return result;
}

// A duplicate of source's record with a block of its own (pixels not copied),
// or 0: BAD_ARGUMENT for no source, NO_MEMORY when it does not fit.
inline HIMAGE DuplicateTarget(HIMAGE source, Status& status)
{
    if (!ImageRecord(source)) return status.Fail(StatusCode::BAD_ARGUMENT), 0;
    const HIMAGE result = DuplicateImage(source, status);
    if (!result) status.Fail(StatusCode::NO_MEMORY);
    return result;
}
