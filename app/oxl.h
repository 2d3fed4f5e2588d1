// Start-up and the main window: WINMAIN, WP_MAIN and the message loop's
// modeless-dialog filters.
#pragma once
#include "platform/win16.h"
#include "control/desktop_state.h"

extern HINSTANCE hInst;
extern char _name[MODULE_BUTTONS][MODULE_NAME_LEN];
extern HWND _hWndTool[MODULE_BUTTONS];
extern HWND hWndMain;  // the desktop, for the script driver and dropped files

// WINMAIN's first part: registration, placement, creation, show. The
// desktop, or 0 after its message.
HWND CreateDesktop(HINSTANCE instance, HINSTANCE previous, int show);
int WINMAIN(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
LRESULT CALLBACK WP_MAIN(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL ToolDlgMessage(MSG* msg);
BOOL UserDlgMessage(MSG* msg);
// The shortcuts the menus print (Ctrl+Z, + and -), while an image window or
// the desktop has the focus. Non-zero when the message became a command.
BOOL DesktopShortcut(const MSG* msg);
// A path to open as File, Open does with its dialog answered by it: queued
// before the desktop exists (files named at start), or posted to it.
void QueueOpen(const char* path);
