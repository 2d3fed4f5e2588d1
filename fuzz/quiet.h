// What every fuzz target checks of a read.
#pragma once
#include "kernel/imageio.h"
#include "kernel/status.h"

// What every reader promises its callers: an image and an OK status, or no
// image and a failure. Anything else traps, and the image is released.
inline void CheckRead(HIMAGE image, const Status& status)
{
    if ((image != 0) != status.ok()) __builtin_trap();
    DestroyImage(image);
}
