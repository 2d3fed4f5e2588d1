// The convolution tool ("CONVOLVE"): a modeless dialog that filters the
// source window's area of interest with one of the 23 named kernels, the
// Prewitt or Sobel gradient or the median, one row per posted command, and
// puts the result into that window through the undo slot.
//
// The run and the kernel table are plain routines and records (CONVRUN,
// ConvolveBegin, ConvolveStep ...) so the tests, and any caller that wants a
// whole run at once (ConvolveImage), drive the same steps the dialog does.
#pragma once
#include <cstdint>
#include "kernel/kernels.h"
#include "platform/win16.h"

// ---- Process types (radio buttons 71..74 are 70 + type)
enum ConvolveType : int16_t { CT_STANDARD = 1, CT_PREWITT = 2, CT_SOBEL = 3, CT_MEDIAN = 4 };

// ---- Dialog command numbers
constexpr int CM_PROCESS = 10;
constexpr int CM_ABORT = 11;  // beeps, says so in the strip, drops the target
constexpr int CM_ROW = 100;   // one row of the run
constexpr int CM_FINISH = 110;
constexpr int CM_CONVABOUT = 999;
constexpr int ID_KERNELNAME = 50;  // the owner-drawn name panel
constexpr int ID_COEF0 = 51;       // 51..59: the nine coefficient boxes
constexpr int ID_DIVISOR = 60;
constexpr int ID_TYPE0 = 70;  // 71..74: the process type radio buttons
constexpr int ID_TYPE_FIRST = ID_TYPE0 + CT_STANDARD;
constexpr int ID_TYPE_LAST = ID_TYPE0 + CT_MEDIAN;
// Commands taken by range: any of 71..79 sets the process type to id - 70;
// any of 101..199 (the kernel menu's items) refreshes the boxes and the name.
constexpr int CM_TYPE_FIRST = 71;
constexpr int CM_TYPE_LAST = 79;
constexpr int CM_KERNEL_FIRST = 101;
constexpr int CM_KERNEL_LAST = 199;

// The named kernel table in writable storage for the whole run: record 0 is
// the user kernel, changed by the dialog's boxes.
extern CONVKERNEL convKernel[KERNEL_COUNT];
extern int16_t convKernelIndex;  // selected record; 0 on every opening
extern int16_t convType;         // ConvolveType; CT_STANDARD on every opening

// What a box of the dialog stores into the user kernel: coefficient i from
// box 51 + i, and the divisor, where 0 (or no number) is stored as 1.
void SetUserCoefficient(int i, int16_t value);
void SetUserDivisor(int16_t value);

// The processing rectangle: the image's rect cut to (1, 1, width - 1,
// height - 1), right and bottom exclusive, so the one-pixel border is never
// processed. An empty result (no rows or no columns) is (0, 0, 0, 0).
IRECT ConvolveArea(const IRECT& rect, int16_t width, int16_t height);
inline bool AreaIsEmpty(const IRECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// A run in progress. `target` is 0 when no run is in progress. The
// rectangle is fixed when the run starts, so a new area of interest dragged
// on the source during the run changes neither the rows nor the percentage.
struct CONVRUN {
    HIMAGE source;
    HIMAGE target;
    IRECT area;
    IRECT before;  // the source's rect before the clipping
    int16_t left, row, count;
};
extern CONVRUN convRun;

enum ConvolveStart { CS_FAILED = 0, CS_STARTED = 1, CS_NOTHING = 2 };
// Starts a run on `source`: computes the processing rectangle, stores it
// back into the source's rect, and makes the target as a full copy of the
// source (pixels and both colour tables) made before that store, so the
// result keeps the rect from before the clipping. CS_NOTHING for a
// rectangle with no rows or columns: nothing is made and nothing changes.
// CS_FAILED when the copy cannot be made (the kernel has said why).
ConvolveStart ConvolveBegin(CONVRUN& run, HIMAGE source);
// The percentage shown before the current row: (row - top) x 100 / (bottom -
// top), in 32 bits, truncated.
int16_t ConvolvePercent(const CONVRUN& run);
// Computes the current row into the target with the operator of `type` and
// moves on; non-zero while rows remain. The operators' results are not
// looked at: a row they cannot compute keeps its source values.
int ConvolveStep(CONVRUN& run, int16_t type, const CONVKERNEL* kernel);
// Ends a run without a result: frees the target and gives the source (when
// it still exists) back the rect it had before the run, so a stopped run
// leaves the image as it was.
void ConvolveDiscard(CONVRUN& run);

// A whole run at once, as the command line's filter does: a new image with
// the processed area, or 0 (the kernel has said why). `source` gets the
// clipped rect, the result keeps the one from before.
HIMAGE ConvolveImage(HIMAGE source, int16_t type, const CONVKERNEL* kernel);

// ---- The dialog (its handle is ToolWindow(IDM_CONVOLUTION))
constexpr int16_t IDM_CONVOLUTION = 630;  // Tools > Convolution...
// Opens the dialog, or gives it the focus; placed by the tool-module rule.
void Convolver(HWND main);
INT_PTR CALLBACK DP_CONVOLVER(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DP_CONVOLVEABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The "CONVOLVE" and "CONVOLVE_ABOUT" templates, the "CONVOLVE" menu and
// icon, registered with the program's other resources.
void RegisterConvolveResources(HINSTANCE instance);
