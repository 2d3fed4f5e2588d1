// Where the tests' helpers (tests/reported.h, tests/test_image.h) hand the
// Status of each call they make: to the running test's capture of boxes and
// beeps (ReportCapture in tests/kernel/capture.h) when one is active, else
// nowhere. Only tests set it; the kernel knows nothing of it.
#pragma once
#include "kernel/status.h"

inline void (*g_testShow)(const Status& status) = nullptr;

inline void TestShow(const Status& status)
{
    if (g_testShow) g_testShow(status);
}
