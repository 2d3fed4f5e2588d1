/*
 * Presents a vector of doubles as a single row of samples and has MapSamples stretch it from
 * minimum to maximum.
 */
#include "kernel/maplinear.h"

#include "kernel/limits.h"

void MapLinear(const std::vector<double>& values, uint8_t* out)
{
    SampleRows rows;
    rows.data = (const uint8_t*)values.data();
    rows.width = (int64_t)values.size();
    rows.height = values.empty() ? 0 : 1;
    rows.rowBytes = values.size() * sizeof(double);
    rows.kind = SampleKind::F64;
    MapSamples(DisplayLimits{LimitsMode::MINMAX}, rows, out, 0);
}
