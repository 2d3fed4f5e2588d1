// STAND-IN (Image menu, until the desktop's windows are committed): the
// desktop pieces the Image menu's dialogs call, declared exactly as the
// desktop declares them, so this header and the desktop's headers agree
// when both are seen. desktop_bridge.cpp gives each a weak definition that
// the desktop's own definition replaces at link time. Remove both files
// once control/winext.h, CreateStatBar, CreateImageWindow and the selection
// globals are in the tree.
#pragma once
#include "control/oxl.h"
#include "platform/win16.h"

extern HWND hWndSrc;
extern HWND hWndDst;
extern HWND _hWndImage[IMAGE_SLOTS];
HWND CreateStatBar(HWND hWnd);
HWND CreateImageWindow(HWND hWndParent);
int CallDialogBox(HWND hWnd, DLGPROC proc, const char* templateName);
