// The named kernel table: names byte-exact with their blanks and padding,
// the record invariants, the dialog's command numbers, and lookup by name.
#include "kernel/kernels.h"

#include <gtest/gtest.h>

#include <cstring>

// Checks the built-in kernel table and its two lookups, by dialog command and by typed name.
// Expected names and divisors are listed in table order, so an entry's position is the index it is
// checked against. Both lookups must return those same indices, or -1 for no match, so reordering
// the table means updating all four tests.
TEST(KernelTable, NamesAreByteExactAndZeroPadded)
{
    const char* names[KERNEL_COUNT] = {
        "User Type",      "High Pass 1",   "High Pass 2",   "High Pass 3",    "Mean Removal",    "Averaging  ",
        "Low Pass 1 ",    "Low Pass 2 ",   "Low Pass 3 ",   "Gaussian   ",    "Horizontal Edge", "Vertical Edge  ",
        "Laplacian 1",    "Laplacian 2 ",  "Laplacian 3 ",  "Gradient East",  "Gradient West",   "Gradient North",
        "Gradient South", "Emboss   East", "Emboss   West", "Emboss   North", "Emboss   South",
    };
    for (int i = 0; i < KERNEL_COUNT; ++i) {
        // Zero-filled, so comparing the full field also catches stray bytes after the name. Names
        // must fit in KERNEL_NAME_LEN, since the copy has no bounds check.
        char want[KERNEL_NAME_LEN] = {};
        memcpy(want, names[i], strlen(names[i]));
        EXPECT_EQ(memcmp(kernelTable[i].name, want, KERNEL_NAME_LEN), 0) << i << " \"" << names[i] << "\"";
    }
}

TEST(KernelTable, RecordsAreThreeByThreeWithTheirDivisors)
{
    const int16_t divisors[KERNEL_COUNT] = {1, 1, 1, 16, 1, 9, 10, 12, 20, 16, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int i = 0; i < KERNEL_COUNT; ++i) {
        const CONVKERNEL& k = kernelTable[i];
        EXPECT_EQ(k.width, 3);
        EXPECT_EQ(k.height, 3);
        EXPECT_EQ(k.reserved1, 0);
        EXPECT_EQ(k.reserved2, 0);
        EXPECT_EQ(k.divisor, divisors[i]) << k.name;
    }
    // Spot checks, one per row of the table's layout: top row, centre, bottom row.
    const int16_t highPass3[9] = {0, -1, 0, -1, 20, -1, 0, -1, 0};
    const int16_t gradientEast[9] = {-1, 1, 1, -1, -2, 1, -1, 1, 1};
    const int16_t embossSouth[9] = {-1, -1, -1, 0, 1, 0, 1, 1, 1};
    const int16_t identity[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(kernelTable[3].coef, highPass3, sizeof highPass3), 0);
    EXPECT_EQ(memcmp(kernelTable[15].coef, gradientEast, sizeof gradientEast), 0);
    EXPECT_EQ(memcmp(kernelTable[22].coef, embossSouth, sizeof embossSouth), 0);
    EXPECT_EQ(memcmp(kernelTable[KERNEL_USER].coef, identity, sizeof identity), 0);
}

TEST(KernelTable, DialogCommandsSelectTheirRecords)
{
    // Each run of commands has its own offset: 121 to 125 give 5 to 9, but 131 gives 12 while 141
    // gives 10. 115, just past the first run, must give -1.
    const struct {
        int command, index;
    } cases[] = {{170, 0},  {111, 1},  {114, 4},  {121, 5},  {124, 8},  {125, 9},  {141, 10}, {142, 11}, {131, 12},
                 {133, 14}, {151, 15}, {154, 18}, {161, 19}, {164, 22}, {115, -1}, {999, -1}, {0, -1}};
    for (const auto& c : cases) EXPECT_EQ(KernelFromCommand(c.command), c.index) << c.command;
    // Compiles only while KernelFromCommand stays constexpr. The record named Gaussian is index 9,
    // reached by 125.
    static_assert(KernelFromCommand(124) == 8, "the menu's Gaussian item selects Low Pass 3");
}

TEST(KernelTable, LookupIgnoresCaseAndBlankRuns)
{
    // A tab counts as a blank, and outer blanks are ignored. The whole name must match: "high
    // pass" is only a prefix and "gaussian x" has an extra word, so both give -1.
    const struct {
        const char* text;
        int index;
    } cases[] = {
        {"high pass 3", 3}, {"gaussian", 9},    {"emboss north", 21},   {"  Emboss   North ", 21}, {"AVERAGING", 5},
        {"low pass 1", 6},  {"user type", 0},   {"vertical\tedge", 11}, {"prewitt", -1},           {"high pass", -1},
        {"", -1},           {"gaussian x", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(FindNamedKernel(c.text), c.index) << '"' << c.text << '"';
    // Kept out of the table because the failure message there streams the text, which is undefined
    // for a null pointer.
    EXPECT_EQ(FindNamedKernel(nullptr), -1);
}
