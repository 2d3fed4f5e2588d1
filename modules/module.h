// What the tool modules share: where an opener places its modeless dialog,
// size unchanged, with its right edge 10 pixels left of the desktop's right
// edge and its top 45 pixels below the desktop's top (screen coordinates).
#pragma once
#include "platform/win16.h"

constexpr int MODULE_RIGHT_INSET = 10;
constexpr int MODULE_TOP_OFFSET = 45;

void PlaceModuleDialog(HWND hWndMain, HWND dialog);
