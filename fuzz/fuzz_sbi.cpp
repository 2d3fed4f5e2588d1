// libFuzzer target: any bytes through the SBI reader, with the shift taken
// from the last byte, messages silenced.
#include "kernel/sbi.h"
#include "kernel/report.h"

#include <cstddef>
#include <cstdint>

namespace {
void NoBeep(unsigned) {}
int NoBox(const char*, const char*, unsigned) { return KB_IDOK; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (SetReportHooks(ReportHooks{NoBeep, NoBox}), true);
    (void)quiet;
    int16_t shift = size ? (int16_t)(int8_t)data[size - 1] : 8;
    DestroyImage(DecodeSBI(data, size, shift));
    return 0;
}
