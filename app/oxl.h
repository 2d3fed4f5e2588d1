// Start-up and the main window: WINMAIN, WP_MAIN and the message loop's
// modeless-dialog filters.
#pragma once
#include "platform/win16.h"
#include "control/desktop_state.h"

// The desktop's record (control/desktop_state.h) is made here: RunDesktop
// holds one for its run; a desktop created without it (tests, benchmarks)
// takes a standing one that lasts the process, unless one was handed down.

// WINMAIN's first part: registration, placement, creation, show. The
// desktop, or 0 after its message.
HWND CreateDesktop(HINSTANCE instance, HINSTANCE previous, int show);
int WINMAIN(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
LRESULT CALLBACK WP_MAIN(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Offers the message to the tool dialogs that take keys, in the tool
// table's order; non-zero when one took it.
BOOL ToolDlgMessage(MSG* msg);
// A window of the desktop's: the main window with its children and the
// windows it owns, or a tool dialog that takes keys, with its controls.
bool DesktopOwns(HWND w);
// The shortcuts the menus print (Ctrl+Z, + and -), while an image window or
// the desktop has the focus. Non-zero when the message became a command.
BOOL DesktopShortcut(const MSG* msg);
// A path to open as File, Open does with its dialog answered by it: queued
// before the desktop exists (files named at start), or posted to it.
void QueueOpen(const char* path);
