// Whole-image geometric operations: mirror, flip, quarter turns, nearest-
// neighbour scaling (whole image or one target row), power-of-two reduction,
// and the Scale dialog's keep-aspect height. Each operation reads one image
// and makes a new one; the source is never changed. Each reports through
// the caller's Status: BAD_ARGUMENT for no source, a direction or level it
// does not take, or a side below 1; NO_MEMORY when the result does not fit
// (CreateImage's own box says so too). Those that take `threads` split their
// rows across threads (kernel/parallel.h; 0: the default count) and give the
// same pixels for every count.
#pragma once
#include <cstdint>
#include "kernel/imageio.h"
#include "kernel/status.h"

constexpr int16_t ROTATE_LEFT = -1;  // counter-clockwise
constexpr int16_t ROTATE_RIGHT = 1;  // clockwise
constexpr int16_t REDUCE_MAX_LEVEL = 4;

// Result pixel (x, y) = source (width - 1 - x, y); a duplicate of the record.
HIMAGE MirrorImage(HIMAGE source, Status& status, int threads = 0);
// Result pixel (x, y) = source (x, height - 1 - y); a duplicate of the record.
HIMAGE FlipImage(HIMAGE source, Status& status, int threads = 0);
// ROTATE_LEFT: result (X, Y) = source (W - 1 - Y, X); ROTATE_RIGHT: result
// (X, Y) = source (Y, H - 1 - X). The result is H x W. Any other direction
// makes nothing and returns 0.
HIMAGE RotateImage(HIMAGE source, int16_t direction, Status& status, int threads = 0);
// Nearest neighbour anchored at the top-left: result (j, i) = source
// (Ws * j / Wt, Hs * i / Ht), sides above maxSide cut by CreateImage with its
// warnings (the desktop's 1024 unless said).
HIMAGE ScaleImage(HIMAGE source, int16_t width, int16_t height, Status& status, int16_t maxSide = IMAGE_MAX_SIZE,
                  int threads = 0);
// The same rule for row y of an existing target; a row outside the target
// is ignored.
void ScaleImageRow(HIMAGE source, HIMAGE target, int16_t y);
// Keeps the top-left pixel of each 2^level square; 0 for a level outside
// 0 ... 4 or a source without pixels.
HIMAGE ReduceImage(HIMAGE source, int16_t level, Status& status);

// The Scale dialog's height when "Keep Aspect Ratio" is checked: source
// height x new width / source width in 32 bits, truncated. A quotient past
// 16 bits would wrap to a small or negative height, so it saturates at
// INT16_MAX and CreateImage then cuts it to 1024 with its message. A source width below 1 gives 0.
int16_t KeepAspectHeight(int16_t sourceWidth, int16_t sourceHeight, uint16_t newWidth);
