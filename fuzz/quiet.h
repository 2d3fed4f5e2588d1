// What every fuzz target does first: the kernel's boxes and beeps silenced,
// once a process.
#pragma once
#include "kernel/report.h"

inline void SilenceReports()
{
    static const bool quiet =
        (SetReportHooks(ReportHooks{[](unsigned) {}, [](const char*, const char*, unsigned) { return KB_IDOK; }}),
         true);
    (void)quiet;
}
