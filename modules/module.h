// What the tool modules share: where an opener places its modeless dialog,
// size unchanged, with its right edge 10 pixels left of the desktop's right
// edge and its top 45 pixels below the desktop's top (screen coordinates).
#pragma once
#include "platform/win16.h"

constexpr int MODULE_RIGHT_INSET = 10;
constexpr int MODULE_TOP_OFFSET = 45;

void PlaceModuleDialog(HWND hWndMain, HWND dialog);
// A tool's modeless dialog, made once and owned by the desktop: when it is
// open already it takes the focus; otherwise it is made from `templ`,
// placed, and shown unless `show` is false. True when it was made here.
bool OpenModuleDialog(HWND hWndMain, HWND& dialog, const char* templ, DLGPROC proc, bool show = true);

// A module dialog's WM_PAINT: its icon while minimized, else the light gray
// client area.
void PaintModuleDialog(HWND hDlg, const char* icon);

// A module window that could not be registered or made: "CALL() failure! ->
// CLASS" after the exclamation beep, in a box without owner.
void ModuleWindowFailure(const char* call, const char* windowClass);
