// The About box ("ABOUT") and the image-information box ("INFO") with the
// panel DrawImageInfo draws.
#pragma once
#include <cstddef>
#include "kernel/imageio.h"
#include "platform/win16.h"

constexpr int INFO_ROWS = 7;
constexpr size_t INFO_VALUE_LEN = 4200;  // a whole path fits
extern const char* const InfoLabels[INFO_ROWS];
// The seven values of the panel, each with its leading blank.
void FormatInfoValue(const IMAGE& image, int row, char* out, size_t size);

void DrawImageInfo(const DRAWITEMSTRUCT* item, HIMAGE image);
INT_PTR CALLBACK DP_ABOUT(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DP_INFO(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
