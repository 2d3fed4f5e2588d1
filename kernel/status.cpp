// Statuses printed as the command line prints them.
#include "kernel/status.h"

#include <cstdio>

void PrintStatus(const Status& status, std::FILE* stream)
{
    for (const Notice& notice : status.notices)
        std::fprintf(stream, "ordwell: %s: %s\n", notice.caption.c_str(), notice.text.c_str());
}

void ReportThroughHooks(const Status& status)
{
    for (const Notice& notice : status.notices) {
        if (notice.beep != KB_NO_BEEP) KernelBeep(notice.beep);
        KernelBox(notice.caption.c_str(), notice.text.c_str(), notice.style);
    }
}
