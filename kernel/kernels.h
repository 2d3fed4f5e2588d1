// The convolution tool's 23 named kernels, as constant data: record 0 is the
// user kernel (initially the identity), the others the named filters with
// their dialog command numbers. The tool copies the table into its own
// writable storage; the command line looks kernels up by name.
#pragma once
#include <array>
#include <cstdint>
#include "kernel/area.h"

constexpr int KERNEL_COUNT = 23;
constexpr int KERNEL_USER = 0;  // "User Type", edited in the dialog

namespace kernels_detail {
constexpr CONVKERNEL K(const char* name, int16_t divisor, int16_t c0, int16_t c1, int16_t c2, int16_t c3, int16_t c4,
                       int16_t c5, int16_t c6, int16_t c7, int16_t c8)
{
    CONVKERNEL k{};
    for (int i = 0; i < KERNEL_NAME_LEN - 1 && name[i]; ++i) k.name[i] = name[i];
    k.width = 3;
    k.height = 3;
    k.divisor = divisor;
    const int16_t c[9] = {c0, c1, c2, c3, c4, c5, c6, c7, c8};
    for (int i = 0; i < 9; ++i) k.coef[i] = c[i];
    return k;
}
}  // namespace kernels_detail

// Names exactly as the dialog shows them, trailing and inner blanks included.
constexpr std::array<CONVKERNEL, KERNEL_COUNT> kernelTable = {{
    kernels_detail::K("User Type", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0),
    kernels_detail::K("High Pass 1", 1, 0, -1, 0, -1, 5, -1, 0, -1, 0),
    kernels_detail::K("High Pass 2", 1, 1, -2, 1, -2, 5, -2, 1, -2, 1),
    kernels_detail::K("High Pass 3", 16, 0, -1, 0, -1, 20, -1, 0, -1, 0),
    kernels_detail::K("Mean Removal", 1, -1, -1, -1, -1, 9, -1, -1, -1, -1),
    kernels_detail::K("Averaging  ", 9, 1, 1, 1, 1, 1, 1, 1, 1, 1),
    kernels_detail::K("Low Pass 1 ", 10, 1, 1, 1, 1, 2, 1, 1, 1, 1),
    kernels_detail::K("Low Pass 2 ", 12, 1, 1, 1, 1, 4, 1, 1, 1, 1),
    kernels_detail::K("Low Pass 3 ", 20, 1, 1, 1, 1, 12, 1, 1, 1, 1),
    kernels_detail::K("Gaussian   ", 16, 1, 2, 1, 2, 4, 2, 1, 2, 1),
    kernels_detail::K("Horizontal Edge", 1, -1, -1, -1, 0, 0, 0, 1, 1, 1),
    kernels_detail::K("Vertical Edge  ", 1, -1, 0, 1, -1, 0, 1, -1, 0, 1),
    kernels_detail::K("Laplacian 1", 1, 0, 1, 0, 1, -4, 1, 0, 1, 0),
    kernels_detail::K("Laplacian 2 ", 1, -1, -1, -1, -1, 8, -1, -1, -1, -1),
    kernels_detail::K("Laplacian 3 ", 1, 1, -2, 1, -2, 4, -2, 1, -2, 1),
    kernels_detail::K("Gradient East", 1, -1, 1, 1, -1, -2, 1, -1, 1, 1),
    kernels_detail::K("Gradient West", 1, 1, 1, -1, 1, -2, -1, 1, 1, -1),
    kernels_detail::K("Gradient North", 1, 1, 1, 1, 1, -2, 1, -1, -1, -1),
    kernels_detail::K("Gradient South", 1, -1, -1, -1, 1, -2, 1, 1, 1, 1),
    kernels_detail::K("Emboss   East", 1, -1, 0, 1, -1, 1, 1, -1, 0, 1),
    kernels_detail::K("Emboss   West", 1, 1, 0, -1, 1, 1, -1, 1, 0, -1),
    kernels_detail::K("Emboss   North", 1, 1, 1, 1, 0, 1, 0, -1, -1, -1),
    kernels_detail::K("Emboss   South", 1, -1, -1, -1, 0, 1, 0, 1, 1, 1),
}};

// The dialog command that selects each record. Command 125 ("Gaussian   ")
// is sent by no menu item: the menu's "Gaussian" sends 124, "Low Pass 3 ".
constexpr std::array<int16_t, KERNEL_COUNT> kernelCommand = {
    170, 111, 112, 113, 114, 121, 122, 123, 124, 125, 141, 142, 131, 132, 133, 151, 152, 153, 154, 161, 162, 163, 164,
};

// Index of the record selected by a dialog command, or -1.
constexpr int KernelFromCommand(int command)
{
    for (int i = 0; i < KERNEL_COUNT; ++i)
        if (kernelCommand[i] == command) return i;
    return -1;
}

// Index of the record named by text, or -1: case ignored, blanks at the
// ends dropped and inner runs of blanks taken as one, on both sides
// ("high pass 3", "gaussian", "emboss north").
int FindNamedKernel(const char* text);
