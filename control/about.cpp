// About and Image Info.
#include "control/about.h"
#include <cstdio>

const char* const InfoLabels[INFO_ROWS] = {
    "    File:", "    Text:", "   Width:", "  Height:", "   Color:", "    Bits:", "    Rect:",
};

void FormatInfoValue(const IMAGE& im, int row, char* out, size_t size)
{
    switch (row) {
    case 0: std::snprintf(out, size, " %s", im.name); break;
    case 1: std::snprintf(out, size, " %s", im.text); break;
    case 2: std::snprintf(out, size, " %d", im.width); break;
    case 3: std::snprintf(out, size, " %d", im.height); break;
    case 4: std::snprintf(out, size, " %s", im.color ? "Yes" : "No"); break;
    case 5: std::snprintf(out, size, " %d", im.bits); break;
    case 6:
        std::snprintf(out, size, " %d,%d,%d,%d", im.rect.left, im.rect.top, im.rect.right,
                      im.rect.bottom);
        break;
    default: if (size) out[0] = 0; break;
    }
}
