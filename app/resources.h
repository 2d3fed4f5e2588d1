// The program's resources as data: the menu "OXL", the dialog templates,
// the icons, the crosshair cursor and the About box's bitmap.
#pragma once
#include "platform/win16.h"

extern const MENUITEMTEMPLATE OxlMenu[];
extern const int OxlMenuCount;
// Registers every resource with the program's instance (hInst).
void RegisterResources();
