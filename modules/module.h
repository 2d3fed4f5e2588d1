// What the tool modules share: where an opener places its modeless dialog,
// size unchanged, with its right edge 10 pixels left of the desktop's right
// edge and its top 45 pixels below the desktop's top (screen coordinates).
#pragma once
#include <array>

#include "control/winext.h"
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

// A module window's class, registered when the instance lacks it: saves the
// bits under it, light gray, with the named icon, cursor (null: none) and
// menu. A failure is reported with ModuleWindowFailure; false then.
bool RegisterModuleClass(HINSTANCE instance, const char* windowClass, WNDPROC proc, const char* icon,
                         const char* cursor, const char* menu);

// A module window that could not be registered or made: "CALL() failure! ->
// CLASS" after the exclamation beep, in a box without owner.
void ModuleWindowFailure(const char* call, const char* windowClass);

// The about box of a tool module with a dialog of its own: a shaded group
// with the module's icon, its name, the house line and what it does, over
// an OK button. The items must outlive the dialog template made from them.
using ModuleAboutItemList = std::array<DLGITEMTEMPLATE, 6>;
constexpr ModuleAboutItemList ModuleAboutItems(LPCSTR icon, LPCSTR name, LPCSTR purpose)
{
    return {{
        {101, "BorShade", "", 6, 6, 130, 76, BSS_GROUP},
        {-1, "static", icon, 63, 11, 16, 16, SS_ICON},
        {-1, "static", name, 10, 36, 122, 10, SS_CENTER},
        {-1, "static", "Ordwell tool module", 10, 50, 122, 10, SS_CENTER},
        {-1, "static", purpose, 10, 62, 122, 10, SS_CENTER},
        {IDOK, "BorBtn", "OK", 55, 88, 31, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};
}
constexpr DLGTEMPLATE ModuleAboutDialog(LPCSTR caption, const ModuleAboutItemList& items)
{
    return DialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 18, 34, 142, 110, nullptr, BORDLGCLASS,
                          caption, items.data(), (int)items.size());
}
