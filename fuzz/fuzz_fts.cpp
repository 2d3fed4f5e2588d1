// libFuzzer target: any bytes through the FITS reader (cfitsio over memory,
// then the card-position rule), with the shift taken
// from the last byte, messages silenced.
#include "kernel/fts.h"
#include "fuzz/quiet.h"

#include <cstddef>
#include <cstdint>

// cfitsio sizes some tables from header values (a TFIELDS of 10^18) and
// handles a failed allocation as a damaged file; the sanitizer is told to
// return that failure, as the C library does, rather than stop, and to fail
// any single allocation above what a real file of ours could need.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=512"; }

// cfitsio 4.2 drops a tile buffer when a damaged compressed tile fails to
// decompress (a few bytes per such file); that one leak of the library's is
// not ours to report. Any other leak, such as a file never closed, still is.
extern "C" const char* __lsan_default_suppressions() { return "leak:imcomp_decompress_tile\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int16_t shift = size ? (int16_t)(int8_t)data[size - 1] : 8;
    Status status;
    CheckRead(DecodeFTS(data, size, shift, status), status);
    return 0;
}
