#include "kernel/maplinear.h"

#include <algorithm>
#include <cmath>
#include <limits>

void MapLinear(const std::vector<double>& values, uint8_t* out)
{
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (double v : values)
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    double range = hi - lo;
    // A range wider than a double holds is mapped at half scale.
    const double half = std::isfinite(range) ? 1.0 : 0.5;
    if (!std::isfinite(range)) range = hi * 0.5 - lo * 0.5;
    const double scale = range > 0 ? 255.0 / range : 0.0;
    for (size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        double q = 0;
        if (std::isfinite(v) && scale > 0) q = std::floor((half == 1.0 ? v - lo : v * 0.5 - lo * 0.5) * scale + 0.5);
        if (!(q >= 0)) q = 0;
        if (q > 255) q = 255;
        out[i] = (uint8_t)q;
    }
}
