// The tool table: every tool module of the desktop as one row (its command
// number, its Tools menu item, its module button, its opener, whether its
// modeless dialog takes keys, its resources). The desktop's menu, command
// dispatch, module buttons, message loop and resource registration are all
// made from these rows, so a new tool is its own file(s) and one row here.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/win16.h"

struct TOOL {
    // The command that opens it: a Tools menu item (601-699, run only while
    // there is a source image) or module button i (IDM_TOOLBUTTON0 + i, the
    // buttons in the table's order).
    int16_t id;
    const char* menuText;  // its item in the Tools menu, or nullptr
    const char* button;    // its module button's caption, or nullptr
    // Makes the tool's window once (later calls bring it forward) and stores
    // it in ToolWindow(id).
    void (*open)(HWND hWndMain);
    // Its window is a modeless dialog: the message loop offers it keys
    // (Tab, arrows, Enter, Escape) in table order, and the desktop's
    // shortcuts serve it while it has the focus.
    bool takesKeys;
    // Registers its dialogs, menus and icons with the program's instance,
    // or nullptr.
    void (*registerResources)(HINSTANCE instance);
};

extern const TOOL Tools[];
extern const size_t ToolCount;

// The row for a command number, or nullptr.
const TOOL* FindTool(int16_t id);
// The tool's window or dialog (a handle tested with IsWindow: closing the
// window does not always clear it): the slot of Desk().toolWindow that its
// row owns. `id` must be a row's.
HWND& ToolWindow(int16_t id);
