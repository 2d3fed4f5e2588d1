// The readers' refusal: the error box (caption "ERROR") with the reason, and
// no image.
#pragma once
#include "kernel/imageio.h"
#include "kernel/report.h"

inline HIMAGE Refuse(const char* text)
{
    KernelError("ERROR", text);
    return 0;
}
