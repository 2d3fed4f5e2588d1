// The profiler's dialog ("PROFILER"), its about box, and the drawing on the
// source image window: the rubber band while a line is drawn, then the scan
// line and the curves.
#include "modules/profiler.h"

#include "control/desktop_state.h"
#include "control/statbar.h"
#include "control/winext.h"
#include "modules/module.h"
#include "modules/tools.h"

namespace {

// Runs the profile dialog and draws directly on the image window being measured. Image windows
// forward their pointer messages to DP_PROFILER with their own handle in wParam: one release
// starts a line, moves drag an inverted band along, and the next release ends it and plots the
// curves. The line's flag, its end points and the display choices are globals declared in
// profiler.h, so they outlast the dialog. RegisterProfilerResources supplies the menu, dialogs and
// icon under the names the opener and the dialog procedure use, so it has to run before them.
HWND hStatBar = 0;  // the dialog's progress strip

// A one-line status: text and style to the progress strip.
void ProfileStatus(const char* text, int16_t style)
{
    // The handle is 0 when no strip was made and goes stale once the dialog is destroyed, so it is
    // tested on each use. SendMessage returns only after the text is handled, which lets
    // ShowCoordinates pass a buffer on its stack.
    if (IsWindow(hStatBar)) SendMessage(hStatBar, SBM_SETTEXT, (WPARAM)text, MAKELPARAM(style, 0));
}

void ShowCoordinates(POINT point)
{
    char text[80];
    ProfileCoordinates(text, sizeof text, point);
    ProfileStatus(text, 0);
}

// A device context of the image window in image pixel coordinates.
HDC ImageDC(HWND hWndImage, const IMAGE& image)
{
    // The caller must release this context with the same window handle.
    HDC hdc = GetDC(hWndImage);
    RECT client;
    GetClientRect(hWndImage, &client);
    SetMapMode(hdc, MM_ISOTROPIC);
    // In MM_ISOTROPIC the window extent has to be set before the viewport extent, because the
    // latter is then adjusted to keep units square. With a 512 x 512 image in a 256 x 256 client
    // area, image point (100, 40) lands on client pixel (50, 20).
    SetWindowExt(hdc, image.width, image.height);
    SetViewportExt(hdc, client.right, client.bottom);
    return hdc;
}

// R2_NOT inverts whatever is on the screen, so drawing the same line a second time restores it.
// Erasing therefore needs exactly the end points used for drawing.
void InvertLine(HWND hWndImage, const IMAGE& image, POINT from, POINT to)
{
    HDC hdc = ImageDC(hWndImage, image);
    int oldMode = SetROP2(hdc, R2_NOT);
    MoveTo(hdc, from.x, from.y);
    LineTo(hdc, to.x, to.y);
    SetROP2(hdc, oldMode);
    ReleaseDC(hWndImage, hdc);
}

// An empty list draws nothing, and a single point only moves the pen without leaving a mark.
void DrawCurve(HDC hdc, const POINT* points, int count)
{
    if (count < 1) return;
    MoveTo(hdc, points[0].x, points[0].y);
    for (int i = 1; i < count; ++i) LineTo(hdc, points[i].x, points[i].y);
}

void PlotProfile(HWND hWndImage, HIMAGE image, POINT start, POINT end)
{
    IMAGE* im = ImageRecord(image);
    if (!im) return;
    static PROFILE profile;  // the sample buffers: 3 KB, not for the stack
    static PROFILEPLOT plot;
    GetProfile(image, (int16_t)start.x, (int16_t)start.y, (int16_t)end.x, (int16_t)end.y, &profile);
    ProfilePlot(profile, (int16_t)end.x, (int16_t)end.y, im->width, im->height, &plot);
    // Leaves before a device context or pen is taken, so there is nothing to give back here.
    if (!plot.plotted) return;
    HDC hdc = ImageDC(hWndImage, *im);
    HPEN brightnessPen = CreatePen(PS_SOLID, 1, brightnessColour);
    HPEN gradientPen = CreatePen(PS_SOLID, 1, gradientColour);
    HPEN scanPen = CreatePen(PS_SOLID, 1, scanColour);
    // The scan line goes first, so the curves lie over it where they cross.
    SelectObject(hdc, scanPen);
    MoveTo(hdc, plot.scan[0].x, plot.scan[0].y);
    LineTo(hdc, plot.scan[1].x, plot.scan[1].y);
    if (profileBrightness) {
        SelectObject(hdc, brightnessPen);
        DrawCurve(hdc, plot.brightness, plot.brightnessCount);
    }
    if (profileGradient) {
        SelectObject(hdc, gradientPen);
        DrawCurve(hdc, plot.gradient, plot.gradientCount);
    }
    // A pen must not be deleted while it is selected, so a stock pen replaces whichever of the
    // three was used last.
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    DeleteObject(brightnessPen);
    DeleteObject(gradientPen);
    DeleteObject(scanPen);
    ReleaseDC(hWndImage, hdc);
}

POINT HeldPoint(LPARAM lParam)
{
    // Going through int16_t keeps the sign: while the mouse is captured a point can lie left of or
    // above the window, and a low word of 0xFFFB must read as -5, not 65531.
    int16_t x = (int16_t)LOWORD(lParam), y = (int16_t)HIWORD(lParam);
    HoldProfileAxis((int16_t)profileStart.x, (int16_t)profileStart.y, &x, &y);
    return POINT{x, y};
}

// A button release forwarded by an image window: the first click starts a
// line, the second ends and plots it.
void ForwardedClick(HWND hWndImage, LPARAM lParam)
{
    HIMAGE image = (HIMAGE)GetWindowWord(hWndImage, 2);
    IMAGE* im = ImageRecord(image);
    if (!profileLine) {
        // Capture keeps moves and the second release coming to the image window even when the
        // pointer leaves it. It is held between the two clicks, not just while the button is down.
        SetCapture(hWndImage);
        profileLine = 1;
        // Both ends start equal, so the first ForwardedMove "erases" a line of no length, which
        // touches no pixel. The coordinates are used as image pixels without conversion.
        profileStart = profileEnd = POINT{(int16_t)LOWORD(lParam), (int16_t)HIWORD(lParam)};
        ShowCoordinates(profileStart);
        if (profileRefresh) {
            InvalidateRect(hWndImage, 0, FALSE);
            // Repaints at once, which removes an earlier plot. Left pending, the repaint could
            // wipe the band after it was drawn, and the next erasing pass would then draw a line
            // instead of removing one.
            UpdateWindow(hWndImage);
        }
        return;
    }
    profileEnd = HeldPoint(lParam);
    if (im) InvertLine(hWndImage, *im, profileStart, profileEnd);
    ShowCoordinates(profileEnd);
    ReleaseCapture();
    profileLine = 0;
    PlotProfile(hWndImage, image, profileStart, profileEnd);
}

void ForwardedMove(HWND hWndImage, LPARAM lParam)
{
    if (!profileLine) return;
    IMAGE* im = ImageRecord((HIMAGE)GetWindowWord(hWndImage, 2));
    if (!im) return;
    // Takes the old band away before profileEnd changes, since its end point is needed for that.
    // With a start of (10, 20), a move from x = 50 to x = 60 inverts 10 to 50 again, then 10 to
    // 60.
    InvertLine(hWndImage, *im, profileStart, profileEnd);
    profileEnd = HeldPoint(lParam);
    InvertLine(hWndImage, *im, profileStart, profileEnd);
}

void PickLineColour(HWND hDlg, COLORREF* colour)
{
    // The picker works on a copy, so cancelling leaves the colour as it was. A new colour shows
    // from the next plot on.
    COLORREF chosen = *colour;
    if (PickColor(hDlg, &chosen)) *colour = chosen;
}

}  // namespace

// ToolWindow yields a reference, so the opener stores the new handle in the slot that WM_DESTROY
// clears.
void Profiler(HWND hWndMain) { OpenModuleDialog(hWndMain, ToolWindow(IDM_PROFILE), "PROFILER", DP_PROFILER); }

INT_PTR CALLBACK DP_PROFILER(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        CheckDlgButton(hDlg, ID_PROFILE_REFRESH, profileRefresh);
        CheckDlgButton(hDlg, ID_PROFILE_BRIGHTNESS, profileBrightness);
        CheckDlgButton(hDlg, ID_PROFILE_GRADIENT, profileGradient);
        hStatBar = CreateStatBar(hDlg);
        // Posted rather than sent, so the WM_USER case shows and activates the dialog only after
        // its creation has finished.
        PostMessage(hDlg, WM_USER, 0, 0);
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ID_PROFILE_REFRESH:
            // An automatic check box has already toggled when its command arrives, so this reads
            // the new state. Nothing is redrawn; the choice counts from the next line.
            profileRefresh = IsDlgButtonChecked(hDlg, ID_PROFILE_REFRESH) ? 1 : 0;
            break;
        case ID_PROFILE_BRIGHTNESS:
            profileBrightness = IsDlgButtonChecked(hDlg, ID_PROFILE_BRIGHTNESS) ? 1 : 0;
            break;
        case ID_PROFILE_GRADIENT:
            profileGradient = IsDlgButtonChecked(hDlg, ID_PROFILE_GRADIENT) ? 1 : 0;
            break;
        case CM_BRIGHTNESS_COLOUR:
            PickLineColour(hDlg, &brightnessColour);
            break;
        case CM_GRADIENT_COLOUR:
            PickLineColour(hDlg, &gradientColour);
            break;
        case CM_SCAN_COLOUR:
            PickLineColour(hDlg, &scanColour);
            break;
        case CM_PROFILER_ABOUT:
            CallDialogBox(hDlg, DP_PROFILERABOUT, "PROFILER_ABOUT");
            break;
        }
        return FALSE;
    case WM_MOUSEMOVE:
        // Forwarded pointer messages carry the image window in wParam; the
        // dialog's own carry key-state flags there.
        if (IsWindow((HWND)wParam)) ForwardedMove((HWND)wParam, lParam);
        return FALSE;
    case WM_LBUTTONUP:
        // Same test as for moves: a forwarded release belongs to the line, the dialog's own makes
        // it the current module window.
        if (IsWindow((HWND)wParam))
            ForwardedClick((HWND)wParam, lParam);
        else
            Desk().hWndMod = hDlg;
        return FALSE;
    case WM_SETFOCUS:
        Desk().hWndMod = hDlg;
        return FALSE;
    case WM_USER:
        ShowWindow(hDlg, SW_SHOW);
        Desk().hWndMod = hDlg;
        return FALSE;
    case WM_PAINT:
        PaintModuleDialog(hDlg, "PROFILER");
        return FALSE;
    case WM_CTLCOLOR:
        return StaticColor(wParam, lParam);
    case WM_CLOSE:
        // A line in progress stays: its flag, start point and the image
        // window's capture; the next forwarded click ends it.
        DestroyWindow(hDlg);
        return FALSE;
    case WM_DESTROY:
        // Without this the slot would keep the handle of a destroyed window.
        ToolWindow(IDM_PROFILE) = 0;
        return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK DP_PROFILERABOUT(HWND hDlg, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        // Any command closes the box, so Enter, Escape and the OK button all work.
        EndDialog(hDlg, 1);
        return TRUE;
    }
    return FALSE;
}

// ---- Resources

namespace {

// The order of entries is the menu's structure: MF_END marks the last entry of its level. "Scan
// line" closes Colours, and About then closes Options.
const MENUITEMTEMPLATE ProfilerMenu[] = {
    {MF_POPUP | MF_END, 0, "Options"},
    {MF_POPUP, 0, "&Colours"},
    {MF_STRING, CM_BRIGHTNESS_COLOUR, "&Brightness line"},
    {MF_STRING, CM_GRADIENT_COLOUR, "&Gradient line"},
    {MF_STRING | MF_END, CM_SCAN_COLOUR, "&Scan line"},
    {MF_STRING | MF_END, CM_PROFILER_ABOUT, "&About..."},
};

// The order here is also the Tab order of the check boxes.
const DLGITEMTEMPLATE ProfilerItems[] = {
    {-1, "static", "Display", 7, 13, 38, 8, SS_LEFT},
    {50, "BorShade", "", 7, 23, 56, 41, BSS_GROUP},
    {ID_PROFILE_REFRESH, "BorCheck", "Refresh", 11, 27, 48, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP},
    {ID_PROFILE_BRIGHTNESS, "BorCheck", "Brightness", 11, 38, 48, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {ID_PROFILE_GRADIENT, "BorCheck", "Gradient", 11, 49, 48, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
};
// The template refers to the item array, which must live as long as it does.
const DLGTEMPLATE ProfilerDialog = DialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU, 287, 92, 182, 87, "PROFILER",
                                                  "BorDlg", "Profiler", ProfilerItems);

const DLGITEMTEMPLATE ProfilerAboutItems[] = {
    {-1, "static", "PROFILER", 12, 10, 20, 20, SS_ICON},
    {-1, "static", "Image Profile Tool", 40, 10, 110, 10, SS_LEFT},
    {-1, "static", "Brightness and gradient along a line", 40, 24, 130, 8, SS_LEFT},
    {-1, "static", "Ordwell tool modules", 40, 34, 130, 8, SS_LEFT},
    {IDOK, "BorBtn", "OK", 70, 52, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
const DLGTEMPLATE ProfilerAboutDialog = DialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 40, 40, 180,
                                                       74, 0, "BorDlg", "About Profiler", ProfilerAboutItems);

// A rising curve over a red scan line.
const char* const ProfilerIconRows[] = {
    "................................", "................................",  "................................",
    "................................", "........................##......",  ".......................#y.......",
    "......................#y........", ".....................#y.........",  "...........#.........#y.........",
    "..........#y#.......#y..........", ".........#y.#y.....#y...........",  "........#y...#y...#y............",
    ".......#y.....#y.#y.............", "......#y.......##y..............",  ".....#y.........................",
    "....#y..........................", "...#y...........................",  "................................",
    "..rrrrrrrrrrrrrrrrrrrrrrrrrrrr..", "..rrrrrrrrrrrrrrrrrrrrrrrrrrrr..",  "................................",
    "................................", ".......g..........g.............",  "......g.g........g.g............",
    ".....g...g......g...g...........", "..ggg.....gggggg.....ggggggggg...", "................................",
    "................................", "................................",  "................................",
    "................................", "................................",
};
const uint32_t ProfilerIconColors[] = {0xFF000000, 0xFFFFFF00, 0xFFFF0000, 0xFF00C000};
// Each letter of the key takes the colour at the same position, so the two must stay in step: # is
// black, y yellow, r red, g green.
const ICONART ProfilerIcon = {32, 32, 0, 0, ProfilerIconRows, "#yrg", ProfilerIconColors};

}  // namespace

// Menu, main dialog and icon share one name and are told apart by kind. The dialog template and
// icon are passed by address, so they are kept as namespace-level constants.
void RegisterProfilerResources(HINSTANCE instance)
{
    AddMenuResource(instance, "PROFILER", ProfilerMenu, (int)(sizeof ProfilerMenu / sizeof ProfilerMenu[0]));
    AddDialogResource(instance, "PROFILER", &ProfilerDialog);
    AddDialogResource(instance, "PROFILER_ABOUT", &ProfilerAboutDialog);
    AddIconArt(instance, "PROFILER", &ProfilerIcon);
}
