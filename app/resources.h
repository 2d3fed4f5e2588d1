// The program's resources as data: the menu "OXL", the dialog templates,
// the icons, the crosshair cursor and the About box's bitmap.
#pragma once
#include <vector>

#include "platform/win16.h"

// The menu "OXL": the desktop's pull-downs with the tool rows' items in Tools.
std::vector<MENUITEMTEMPLATE> OxlMenu();
// Registers every resource with the program's instance (hInst).
void RegisterResources();
