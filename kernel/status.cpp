// Statuses printed as the command line prints them.
#include "kernel/status.h"

#include <cstdio>

void PrintStatus(const Status& status, std::FILE* stream)
{
    for (const Notice& notice : status.notices)
        std::fprintf(stream, "ordwell: %s: %s\n", notice.caption.c_str(), notice.text.c_str());
}
