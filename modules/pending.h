// PENDING: names the desktop branch supplies (control/oxl.h, control/winext.h,
// control/statbar.h), declared here with the same signatures until that work
// is merged; then this file goes and the modules include those headers.
#pragma once
#include "platform/win16.h"

extern HWND hWndSrc;
extern HWND hWndMod;
extern HPALETTE hPalMain;
extern HWND hDlgProfiler, hDlgSampDlg;

int CallDialogBox(HWND hWnd, DLGPROC proc, const char* templateName);
BOOL PickColor(HWND hWnd, COLORREF* color);
HWND CreateStatBar(HWND hWnd);
