// Frame to Frame: two images combined pixel by pixel into a new one, over
// the common top-left part (the smaller width and the smaller height).
#pragma once
#include <cstdint>
#include "kernel/imageio.h"
#include "kernel/status.h"

enum FrameOperation : int16_t {
    FRAME_ADD = 1,  // (A + B) mod 256
    FRAME_SUB = 2,  // (A - B) mod 256
    FRAME_MIN = 3,
    FRAME_MAX = 4,
    FRAME_AND = 5,
    FRAME_OR = 6,
    FRAME_XOR = 7,
};
constexpr int16_t FRAME_OP_COUNT = 7;

// "add.pcx" ... "xor.pcx", or nullptr for a number outside 1 ... 7.
const char* FrameOpName(int16_t operation);

// Operation number for "add" ... "xor" (the command line's words, case
// ignored), or 0.
int16_t FrameOpFromWord(const char* word);

// A from the source, B from the destination; neither changes. The result
// keeps what CreateImage gives (gray tables, color 0) and is named after the
// operation. When the result cannot be made, 0 with NO_MEMORY and the notice
// "Unable to create target image" (empty caption, after CreateImage's own
// message); an operation outside 1 ... 7 or a missing image gives 0 with
// BAD_ARGUMENT. The rows are split across threads (kernel/parallel.h; 0: the
// default count), which gives the same pixels for every count.
HIMAGE FrameOpImage(HIMAGE source, HIMAGE destination, int16_t operation, Status& status, int threads = 0);

// One row of n pixels, out[x] = operation(a[x], b[x]), out apart from a and b.
// avx2 allows the AVX2 loop where the processor has it (FrameOpImage allows
// it); tests also run the SSE2 loop that machines without it take. Nothing
// for an operation outside 1 ... 7.
void FrameOpRow(int16_t operation, bool avx2, const uint8_t* a, const uint8_t* b, uint8_t* out, int n);
// Whether the processor has AVX2.
bool FrameOpHasAvx2();
