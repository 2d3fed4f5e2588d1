// Progress strips: the bar arithmetic.
#include "control/statbar.h"
#include <cstdio>

int16_t PercentBarWidth(int16_t f, int16_t p) { return (int16_t)((int32_t)f * p / 100); }

void FormatPercent(char* out, size_t size, int16_t p) { std::snprintf(out, size, "%d%%", p); }
