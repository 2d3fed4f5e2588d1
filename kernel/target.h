// Making an operation's result image, with the outcome in the caller's
// Status. CreateImage and DuplicateImage say why they fail in their own
// boxes; these add the code, so a front end knows what kind of failure it was.
#pragma once
#include "kernel/imageio.h"
#include "kernel/status.h"

// A new width x height image, or 0: BAD_ARGUMENT for a side below 1,
// NO_MEMORY when it does not fit.
inline HIMAGE CreateTarget(int16_t width, int16_t height, Status& status)
{
    const HIMAGE result = CreateImage(width, height);
    if (!result) status.Fail(width < 1 || height < 1 ? StatusCode::BAD_ARGUMENT : StatusCode::NO_MEMORY);
    return result;
}

// A duplicate of source's record with a block of its own (pixels not copied),
// or 0: BAD_ARGUMENT for no source, NO_MEMORY when it does not fit.
inline HIMAGE DuplicateTarget(HIMAGE source, Status& status)
{
    if (!ImageRecord(source)) return status.Fail(StatusCode::BAD_ARGUMENT), 0;
    const HIMAGE result = DuplicateImage(source);
    if (!result) status.Fail(StatusCode::NO_MEMORY);
    return result;
}
