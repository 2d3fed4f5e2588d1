// The tool table's rows, in the order of the Tools menu and then of the
// module buttons; the message loop offers keys to the dialogs in this order.
#include "modules/tools.h"

#include <cassert>

#include "control/desktop_state.h"
#include "control/ids.h"
#include "modules/convolve.h"
#include "modules/histo.h"
#include "modules/profiler.h"
#include "modules/render.h"
#include "modules/samp_dlg.h"

constexpr TOOL Tools[] = {
    // command, Tools menu item, module button, opener, takes keys, resources
    {IDM_HISTOGRAM, "&Histogram...", nullptr, Histogram, true, RegisterPalMgrResources},
    {IDM_PROFILE, "P&rofile...", nullptr, Profiler, true, RegisterProfilerResources},
    {IDM_CONVOLUTION, "&Convolution...", nullptr, Convolver, true, RegisterConvolveResources},
    {IDM_RENDER, "&Render...", nullptr, Render, false, RegisterRenderResources},
    {IDM_SAMPWIN, nullptr, "Window", SampWin, false, RegisterSampWinResources},
    {IDM_SAMPDLG, nullptr, "Dialog", SampDlg, true, RegisterSampDlgResources},
};
const size_t ToolCount = sizeof Tools / sizeof Tools[0];

namespace {

// Every row's command runs as its kind of command does (a menu item with a
// source image, a button without), each button's number is its place in
// the row of buttons, and the rows fit the record's slots and the buttons.
constexpr bool RowsAgree()
{
    int buttons = 0;
    for (const TOOL& t : Tools) {
        bool menuItem = t.menuText && !t.button && t.id >= IDM_TOOLS_FIRST && t.id <= IDM_TOOLS_LAST;
        bool button = t.button && !t.menuText && t.id == IDM_TOOLBUTTON0 + buttons;
        if (!menuItem && !button) return false;
        if (button) ++buttons;
        for (const TOOL& u : Tools)
            if (&u != &t && u.id == t.id) return false;
    }
    return buttons <= MODULE_BUTTONS_MADE;
}
static_assert(RowsAgree(), "a tool row's number, menu item or button does not fit its kind");
static_assert(sizeof Tools / sizeof Tools[0] <= TOOL_SLOTS, "more tools than the desktop record has slots");

}  // namespace

const TOOL* FindTool(int16_t id)
{
    for (const TOOL& t : Tools)
        if (t.id == id) return &t;
    return nullptr;
}

HWND& ToolWindow(int16_t id)
{
    const TOOL* t = FindTool(id);
    assert(t && "not a tool's command");
    return Desk().toolWindow[t ? t - Tools : 0];
}
