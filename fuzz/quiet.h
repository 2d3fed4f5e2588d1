// What every fuzz target does first: the kernel's boxes and beeps silenced,
// once a process.
#pragma once
#include "kernel/imageio.h"
#include "kernel/report.h"
#include "kernel/status.h"

inline void SilenceReports()
{
    static const bool quiet =
        (SetReportHooks(ReportHooks{[](unsigned) {}, [](const char*, const char*, unsigned) { return KB_IDOK; }}),
         true);
    (void)quiet;
}

// What every reader promises its callers: an image and an OK status, or no
// image and a failure. Anything else traps, and the image is released.
inline void CheckRead(HIMAGE image, const Status& status)
{
    if ((image != 0) != status.ok()) __builtin_trap();
    DestroyImage(image);
}
