// libFuzzer target: any bytes through the MTX reader, from a memory file.
#include "kernel/mtx.h"
#include "fuzz/quiet.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes a path; a per-process scratch file stands in.
    static char path[64];
    if (!path[0]) std::snprintf(path, sizeof path, "/tmp/fuzz_mtx.%d", (int)getpid());
    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    Status status;
    CheckRead(LoadMTX(path, status), status);
    return 0;
}
