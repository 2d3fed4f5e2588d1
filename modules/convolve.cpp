// The convolution tool: its kernel table, the row-by-row run, and the
// "CONVOLVE" dialog that drives them.
#include "modules/convolve.h"

#include "kernel/area.h"

CONVKERNEL _convKernel[KERNEL_COUNT] = {
    _kernelTable[0],  _kernelTable[1],  _kernelTable[2],  _kernelTable[3],  _kernelTable[4],
    _kernelTable[5],  _kernelTable[6],  _kernelTable[7],  _kernelTable[8],  _kernelTable[9],
    _kernelTable[10], _kernelTable[11], _kernelTable[12], _kernelTable[13], _kernelTable[14],
    _kernelTable[15], _kernelTable[16], _kernelTable[17], _kernelTable[18], _kernelTable[19],
    _kernelTable[20], _kernelTable[21], _kernelTable[22],
};
int16_t _convKernelIndex = 0;
int16_t _convType = CT_STANDARD;
CONVRUN _convRun = {};

// ============================================================ user kernel

void SetUserCoefficient(int i, int16_t value)
{
    if (i >= 0 && i < 9) _convKernel[KERNEL_USER].coef[i] = value;
}

void SetUserDivisor(int16_t value)
{
    _convKernel[KERNEL_USER].divisor = value ? value : (int16_t)1;
}

// ============================================================ the run

IRECT ConvolveArea(const IRECT& rect, int16_t width, int16_t height)
{
    IRECT a;
    a.left = rect.left > 1 ? rect.left : (int16_t)1;
    a.top = rect.top > 1 ? rect.top : (int16_t)1;
    a.right = rect.right < width - 1 ? rect.right : (int16_t)(width - 1);
    a.bottom = rect.bottom < height - 1 ? rect.bottom : (int16_t)(height - 1);
    if (AreaIsEmpty(a)) return IRECT{0, 0, 0, 0};
    return a;
}

ConvolveStart ConvolveBegin(CONVRUN& run, HIMAGE source)
{
    run = CONVRUN{};
    IMAGE* s = ImageRecord(source);
    if (!s) return CS_FAILED;
    const IRECT area = ConvolveArea(s->rect, s->width, s->height);
    // Nothing to process: the source keeps its rect and no copy is made (the
    // original divided by the empty rectangle's height here).
    if (AreaIsEmpty(area)) return CS_NOTHING;
    const HIMAGE target = DuplicateImage(source);
    if (!target) return CS_FAILED;
    CopyImageData(source, target);
    CopyImagePal(source, target);
    s = ImageRecord(source);
    s->rect = area;
    run.source = source;
    run.target = target;
    run.area = area;
    run.left = area.left;
    run.row = area.top;
    run.count = (int16_t)(area.right - area.left);
    return CS_STARTED;
}

int16_t ConvolvePercent(const CONVRUN& run)
{
    const int32_t rows = run.area.bottom - run.area.top;
    if (rows <= 0) return 100;
    return (int16_t)((int32_t)(run.row - run.area.top) * 100 / rows);
}

int ConvolveStep(CONVRUN& run, int16_t type, const CONVKERNEL* kernel)
{
    if (!run.target || run.row >= run.area.bottom) return 0;
    switch (type) {
    case CT_STANDARD:
        ConvolveImageRow(run.source, run.target, run.left, run.row, run.count, kernel);
        break;
    case CT_PREWITT: PrewittImageRow(run.source, run.target, run.left, run.row, run.count); break;
    case CT_SOBEL: SobelImageRow(run.source, run.target, run.left, run.row, run.count); break;
    case CT_MEDIAN: MedianImageRow(run.source, run.target, run.left, run.row, run.count); break;
    default: break;   // no operator: the row keeps its source values
    }
    ++run.row;
    return run.row < run.area.bottom;
}

void ConvolveDiscard(CONVRUN& run)
{
    if (run.target) DestroyImage(run.target);
    run = CONVRUN{};
}

HIMAGE ConvolveImage(HIMAGE source, int16_t type, const CONVKERNEL* kernel)
{
    CONVRUN run;
    switch (ConvolveBegin(run, source)) {
    case CS_FAILED: return 0;
    case CS_NOTHING: {
        const HIMAGE copy = DuplicateImage(source);
        if (copy) {
            CopyImageData(source, copy);
            CopyImagePal(source, copy);
        }
        return copy;
    }
    case CS_STARTED: break;
    }
    while (ConvolveStep(run, type, kernel)) {}
    return run.target;
}
