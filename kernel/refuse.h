// The readers' refusal: the error box (caption "ERROR") with the reason, and
// no image.
#pragma once
#include "kernel/imageio.h"
#include "kernel/report.h"

#include <cerrno>

inline HIMAGE Refuse(const char* text)
{
    KernelError("ERROR", text);
    return 0;
}

// A file that would not open: one that is not there is left to the caller
// (the desktop's picker never offers it); anything else (a device, a FIFO,
// a directory, no permission) says why at once.
inline HIMAGE RefuseUnopened()
{
    if (errno == ENOENT) return 0;
    return Refuse("Unable to open input file!");
}
