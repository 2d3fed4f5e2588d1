// libFuzzer target: any bytes through the PCX reader, messages silenced.
#include "kernel/pcx.h"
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
    // Both decoders, turn about.
    static unsigned calls;
    PCXUseBaseDecoder(++calls & 1);
    DestroyImage(DecodePCX(data, size));
    return 0;
}
