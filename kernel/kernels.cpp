// Looking up the named kernels by the words a user types.
#include "kernel/kernels.h"

#include <cctype>
#include <string>

namespace {

// Lower case, blanks at the ends dropped, inner runs of blanks as one.
std::string Canonical(const char* text)
{
    std::string out;
    bool blank = false;
    for (const char* p = text; *p; ++p) {
        const unsigned char ch = (unsigned char)*p;
        if (isspace(ch)) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += (char)tolower(ch);
    }
    return out;
}

}  // namespace

int FindNamedKernel(const char* text)
{
    if (!text) return -1;
    const std::string wanted = Canonical(text);
    for (int i = 0; i < KERNEL_COUNT; ++i)
        if (Canonical(kernelTable[i].name) == wanted) return i;
    return -1;
}
