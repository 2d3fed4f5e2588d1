// The convolution tool: its kernel table, the row-by-row run, and the
// "CONVOLVE" dialog that drives them.
//
// Sections:
//   User kernel
//   The run
//   Resources
//   The dialog
#include "modules/convolve.h"
#include "control/showstatus.h"

#include "control/image.h"
#include "control/desktop_state.h"
#include "control/statbar.h"
#include "control/winext.h"
#include "modules/module.h"
#include "modules/tools.h"
#include "kernel/area.h"

// Filters an image with convolution, gradient or median operators, either in one call or a row at
// a time under a dialog. ConvolveBegin clips the area and copies the source into a target,
// ConvolveStep fills one target row per call, and ConvolveDiscard drops a run. The dialog keeps
// its run in convRun and posts itself CM_ROW after each row, then CM_FINISH, so Stop and Close are
// handled between rows. A nonzero convRun.target marks a run in progress. The kernels are copied
// from kernelTable because the user kernel's record is rewritten from the dialog's boxes.
CONVKERNEL convKernel[KERNEL_COUNT] = {
    kernelTable[0],  kernelTable[1],  kernelTable[2],  kernelTable[3],  kernelTable[4],  kernelTable[5],
    kernelTable[6],  kernelTable[7],  kernelTable[8],  kernelTable[9],  kernelTable[10], kernelTable[11],
    kernelTable[12], kernelTable[13], kernelTable[14], kernelTable[15], kernelTable[16], kernelTable[17],
    kernelTable[18], kernelTable[19], kernelTable[20], kernelTable[21], kernelTable[22],
};
// Index into convKernel of the chosen kernel; it is read again for each row, so a choice made
// during a run applies from the next row on, as does convType.
int16_t convKernelIndex = 0;
int16_t convType = CT_STANDARD;
CONVRUN convRun = {};

// ---- User kernel

void SetUserCoefficient(int i, int16_t value)
{
    // An index outside 0 to 8 is ignored, so nothing beyond the nine coefficients is written.
    if (i >= 0 && i < 9) convKernel[KERNEL_USER].coef[i] = value;
}

// A divisor of 0 is stored as 1. An emptied divisor box reads as 0, so this happens while the user
// is still typing.
void SetUserDivisor(int16_t value) { convKernel[KERNEL_USER].divisor = value ? value : (int16_t)1; }

// ---- The run

IRECT ConvolveArea(const IRECT& rect, int16_t width, int16_t height)
{
    // Keeps one pixel clear on each side of the image, so that every pixel processed has all eight
    // neighbours. For a 512 x 480 image with rect 0, 0, 512, 480 the result is 1, 1, 511, 479,
    // with right and bottom exclusive. An image under 3 pixels wide or high leaves nothing, and
    // every empty result is returned as all zeros.
    IRECT a;
    a.left = rect.left > 1 ? rect.left : (int16_t)1;
    a.top = rect.top > 1 ? rect.top : (int16_t)1;
    a.right = rect.right < width - 1 ? rect.right : (int16_t)(width - 1);
    a.bottom = rect.bottom < height - 1 ? rect.bottom : (int16_t)(height - 1);
    if (AreaIsEmpty(a)) return IRECT{0, 0, 0, 0};
    return a;
}

ConvolveStart ConvolveBegin(CONVRUN& run, HIMAGE source)
{
    run = CONVRUN{};
    IMAGE* s = ImageRecord(source);
    if (!s) return CS_FAILED;
    const IRECT area = ConvolveArea(s->rect, s->width, s->height);
    // Nothing to process: the source keeps its rect and no copy is made (the
    // progress would divide by the empty rectangle's height).
    if (AreaIsEmpty(area)) return CS_NOTHING;
    Status status;
    const HIMAGE target = DuplicateImage(source, status);
    ShowStatus(status);
    if (!target) return CS_FAILED;
    CopyImageData(source, target);
    CopyImagePal(source, target);
    s = ImageRecord(source);
    run.before = s->rect;
    s->rect = area;
    run.source = source;
    run.target = target;
    run.area = area;
    run.left = area.left;
    run.row = area.top;
    run.count = (int16_t)(area.right - area.left);
    return CS_STARTED;
}

int16_t ConvolvePercent(const CONVRUN& run)
{
    // The share of rows already done, rounded down. With an area from 1 to 479 there are 478 rows,
    // and at row 240 the result is 239 * 100 / 478 = 50. An area without rows, as in an idle run,
    // counts as 100 and avoids dividing by zero.
    const int32_t rows = run.area.bottom - run.area.top;
    if (rows <= 0) return 100;
    return (int16_t)((int32_t)(run.row - run.area.top) * 100 / rows);
}

int ConvolveStep(CONVRUN& run, int16_t type, const CONVKERNEL* kernel)
{
    // Returns nonzero while rows remain, and 0 both after the last row and for an idle run.
    // Results go to the target and the source is left to be read, so a row never takes already
    // filtered values as its neighbours.
    if (!run.target || run.row >= run.area.bottom) return 0;
    switch (type) {
    case CT_STANDARD:
        ConvolveImageRow(run.source, run.target, run.left, run.row, run.count, kernel);
        break;
    case CT_PREWITT:
        PrewittImageRow(run.source, run.target, run.left, run.row, run.count);
        break;
    case CT_SOBEL:
        SobelImageRow(run.source, run.target, run.left, run.row, run.count);
        break;
    case CT_MEDIAN:
        MedianImageRow(run.source, run.target, run.left, run.row, run.count);
        break;
    default:
        break;  // no operator: the row keeps its source values
    }
    // Advances for an unknown type too, so that the loop in ConvolveImage and the dialog's chain
    // of messages still come to an end.
    ++run.row;
    return run.row < run.area.bottom;
}

void ConvolveDiscard(CONVRUN& run)
{
    if (run.target) {
        DestroyImageShown(run.target);
        if (IMAGE* s = ImageRecord(run.source)) s->rect = run.before;
    }
    run = CONVRUN{};
}

HIMAGE ConvolveImage(HIMAGE source, int16_t type, const CONVKERNEL* kernel)
{
    CONVRUN run;
    switch (ConvolveBegin(run, source)) {
    case CS_FAILED:
        return 0;
    case CS_NOTHING: {
        Status status;
        const HIMAGE copy = DuplicateImage(source, status);
        ShowStatus(status);
        if (copy) {
            CopyImageData(source, copy);
            CopyImagePal(source, copy);
        }
        return copy;
    }
    case CS_STARTED:
        break;
    }
    while (ConvolveStep(run, type, kernel)) {}
    return run.target;
}

// ---- Resources

namespace {

// ES_AUTOHSCROLL lets a box take a number longer than its narrow width shows.
constexpr DWORD BOX = WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
// Auto radio buttons move the check mark themselves, so Command only has to record the chosen
// type.
constexpr DWORD RADIO = BS_AUTORADIOBUTTON | WS_TABSTOP;

// Process is the standard button class: a "BorBtn" would show the program's
// bitmap 1000 + id in place of its text.
const DLGITEMTEMPLATE ConvolveItems[] = {
    {100, "BorShade", "", 8, 14, 122, 69, BSS_GROUP},
    {CM_PROCESS, "button", "Process", 134, 68, 50, 15, BS_PUSHBUTTON | WS_TABSTOP},
    {ID_KERNELNAME, "BorBtn", "", 58, 18, 68, 60, BBS_OWNERDRAW},
    {ID_COEF0 + 0, "edit", "", 12, 18, 12, 12, BOX | WS_GROUP},
    {ID_COEF0 + 1, "edit", "", 27, 18, 12, 12, BOX},
    {ID_COEF0 + 2, "edit", "", 42, 18, 12, 12, BOX},
    {ID_COEF0 + 3, "edit", "", 12, 33, 12, 12, BOX},
    {ID_COEF0 + 4, "edit", "", 27, 33, 12, 12, BOX},
    {ID_COEF0 + 5, "edit", "", 42, 33, 12, 12, BOX},
    {ID_COEF0 + 6, "edit", "", 12, 48, 12, 12, BOX},
    {ID_COEF0 + 7, "edit", "", 27, 48, 12, 12, BOX},
    {ID_COEF0 + 8, "edit", "", 42, 48, 12, 12, BOX},
    {ID_DIVISOR, "edit", "", 25, 65, 16, 12, BOX},
    {ID_TYPE0 + CT_STANDARD, "BorRadio", "Standard", 138, 17, 42, 10, RADIO | WS_GROUP},
    {ID_TYPE0 + CT_PREWITT, "BorRadio", "Prewitt", 138, 28, 42, 10, RADIO},
    {ID_TYPE0 + CT_SOBEL, "BorRadio", "Sobel", 138, 39, 42, 10, RADIO},
    {ID_TYPE0 + CT_MEDIAN, "BorRadio", "Median", 138, 50, 42, 10, RADIO},
    {-1, "BorShade", "", 134, 14, 50, 50, BSS_GROUP},
    {-1, "static", "Process Type", 134, 4, 50, 10, SS_LEFT},
    {-1, "static", "Kernel Coefficients", 8, 4, 122, 10, SS_LEFT},
};
const DLGTEMPLATE ConvolveDialog = DialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU, 131, 72, 188, 100, "CONVOLVE",
                                                  BORDLGCLASS, "Convolution", ConvolveItems);

constexpr ModuleAboutItemList ConvolveAboutItems =
    ModuleAboutItems("CONVOLVE", "Image Convolution Tool", "3 x 3 kernels, gradients, median");
const DLGTEMPLATE ConvolveAboutDialog = ModuleAboutDialog("About Convolve", ConvolveAboutItems);

// The menu items send the kernel commands; "Gaussian" sends 124 (Low Pass 3),
// so record 9 is reached by command 125 alone. "&Stop" sends the abort.
const MENUITEMTEMPLATE ConvolveMenu[] = {
    {MF_POPUP, 0, "&Spatial"},
    {MF_POPUP, 0, "High Pass"},
    {MF_STRING, 111, "Type 1"},
    {MF_STRING, 112, "Type 2"},
    {MF_STRING, 113, "Type 3"},
    {MF_STRING | MF_END, 114, "&Mean Removal"},
    {MF_POPUP, 0, "Low Pass"},
    {MF_STRING, 121, "Averaging"},
    {MF_STRING, 122, "Type 1"},
    {MF_STRING, 123, "Type 2"},
    {MF_STRING | MF_END, 124, "Gaussian"},
    {MF_STRING | MF_END, 170, "&User Type"},
    {MF_POPUP, 0, "&Edge"},
    {MF_POPUP, 0, "&Difference"},
    {MF_STRING, 141, "&Horizontal"},
    {MF_STRING | MF_END, 142, "&Vertical"},
    {MF_POPUP, 0, "Laplace"},
    {MF_STRING, 131, "Type 1"},
    {MF_STRING, 132, "Type 2"},
    {MF_STRING | MF_END, 133, "Type 3"},
    {MF_POPUP, 0, "Gradient"},
    {MF_STRING, 151, "&East"},
    {MF_STRING, 152, "&West"},
    {MF_STRING, 153, "&North"},
    {MF_STRING | MF_END, 154, "&South"},
    {MF_POPUP | MF_END, 0, "&Embossing"},
    {MF_STRING, 161, "&East"},
    {MF_STRING, 162, "&West"},
    {MF_STRING, 163, "&North"},
    {MF_STRING | MF_END, 164, "&South"},
    {MF_STRING | MF_GRAYED, CM_ABORT, "S&top"},
    {MF_STRING | MF_END, CM_CONVABOUT, "&About..."},
};

// A 3 x 3 kernel laid over a gray image.
const char* const ConvolveIconRows[] = {
    "################################", "#wwwwwwwwwwwwwwwwwwwwwwwwwwwwww#", "#w............................w#",
    "#w.gggggggg.gggggggg.gggggggg.w#", "#w.gddddddg.gddddddg.gddddddg.w#", "#w.gd....dg.gd....dg.gd....dg.w#",
    "#w.gd.11.dg.gd.22.dg.gd.11.dg.w#", "#w.gd....dg.gd....dg.gd....dg.w#", "#w.gddddddg.gddddddg.gddddddg.w#",
    "#w.gggggggg.gggggggg.gggggggg.w#", "#w............................w#", "#w.gggggggg.rrrrrrrr.gggggggg.w#",
    "#w.gddddddg.rddddddr.gddddddg.w#", "#w.gd....dg.rd....dr.gd....dg.w#", "#w.gd.22.dg.rd.44.dr.gd.22.dg.w#",
    "#w.gd....dg.rd....dr.gd....dg.w#", "#w.gddddddg.rddddddr.gddddddg.w#", "#w.gggggggg.rrrrrrrr.gggggggg.w#",
    "#w............................w#", "#w.gggggggg.gggggggg.gggggggg.w#", "#w.gddddddg.gddddddg.gddddddg.w#",
    "#w.gd....dg.gd....dg.gd....dg.w#", "#w.gd.11.dg.gd.22.dg.gd.11.dg.w#", "#w.gd....dg.gd....dg.gd....dg.w#",
    "#w.gddddddg.gddddddg.gddddddg.w#", "#w.gggggggg.gggggggg.gggggggg.w#", "#w............................w#",
    "#wwwwwwwwwwwwwwwwwwwwwwwwwwwwww#", "#w############################w#", "#w#bbbbbbbbbbbbbbbbbbbbbbbbbb#w#",
    "#wwwwwwwwwwwwwwwwwwwwwwwwwwwwww#", "################################",
};
// Entries pair by position with the characters of the key string in ConvolveIcon: 'r' is at index
// 5 and gets the red 0xFFE00000. Keep the two in the same order and of the same length.
const uint32_t ConvolveIconColors[] = {0xFF000000, 0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF404040,
                                       0xFFE00000, 0xFF000080, 0xFF000000, 0xFF000000, 0xFF000000};
const ICONART ConvolveIcon = {32, 32, 0, 0, ConvolveIconRows, "#w.gdrb124", ConvolveIconColors};

}  // namespace

void RegisterConvolveResources(HINSTANCE instance)
{
    // Names must match those used to open the dialogs, "CONVOLVE" in Convolver and
    // "CONVOLVE_ABOUT" in Command. The tables are passed by address and have static lifetime.
    AddDialogResource(instance, "CONVOLVE", &ConvolveDialog);
    AddDialogResource(instance, "CONVOLVE_ABOUT", &ConvolveAboutDialog);
    AddMenuResource(instance, "CONVOLVE", ConvolveMenu, (int)(sizeof ConvolveMenu / sizeof ConvolveMenu[0]));
    AddIconArt(instance, "CONVOLVE", &ConvolveIcon);
}

// ---- The dialog

namespace {

// Set when the dialog is initialised and not cleared when it closes, so its users test it with
// IsWindow.
HWND convStrip = 0;   // the dialog's progress strip
// Taken from hWndSrc when a run starts, so selecting another window meanwhile does not redirect
// the result.
HWND convWindow = 0;  // the window the run's source came from

void StripText(const char* text, int style)
{
    if (IsWindow(convStrip)) SendMessage(convStrip, SBM_SETTEXT, (WPARAM)text, (LPARAM)style);
}

void StripPercent(int16_t percent)
{
    if (IsWindow(convStrip)) SendMessage(convStrip, SBM_SETPERCENT, (WPARAM)percent, 0);
}

// The run may go on only while the window it came from still shows the
// image it is reading: a closed window or an image replaced by another
// command (Undo, Scale, ...) ends it without a result.
bool SourceStillShown()
{
    // IsWindow is tested first, so that the image handle is read only from a live window.
    return IsWindow(convWindow) && (HIMAGE)GetWindowWord(convWindow, IW_IMAGE) == convRun.source;
}

void SetStopItem(HWND dialog, bool running)
{
    HMENU menu = GetMenu(dialog);
    if (!menu) return;
    EnableMenuItem(menu, CM_ABORT, MF_BYCOMMAND | (running ? MF_ENABLED : MF_GRAYED));
    // Stop sits on the menu bar itself, and a bar already drawn does not show a changed state
    // until it is redrawn.
    DrawMenuBar(dialog);
}

// What the strip says when the user stops a run (Stop, Escape).
constexpr const char* STOPPED_TEXT = "Aborting, No changes written";

void EndRun(HWND dialog, const char* text)
{
    // Ends a run without a result: the target is destroyed, the source's rect restored and Stop
    // grayed. The callers check first that a run is in progress.
    MessageBeep(0);
    StripText(text, 1);
    ConvolveDiscard(convRun);
    SetStopItem(dialog, false);
}

void Process(HWND dialog)
{
    if (convRun.target) return;  // a second Process during a run is ignored
    if (!IsWindow(Desk().hWndSrc)) {
        MessageBox(dialog, "No image selected.", "Error", MB_OK);
        return;
    }
    StripText("Initializing, making target image...", 0);
    convWindow = Desk().hWndSrc;
    switch (ConvolveBegin(convRun, (HIMAGE)GetWindowWord(convWindow, IW_IMAGE))) {
    case CS_FAILED:
        return;  // the kernel has said why
    case CS_NOTHING:
        StripText("Convolution complete.", 0);
        return;
    case CS_STARTED:
        break;
    }
    SetStopItem(dialog, true);
    GetAsyncKeyState(VK_ESCAPE);  // an Escape handled before the run does not stop it
    PostMessage(dialog, WM_COMMAND, CM_ROW, 0);
}

void Row(HWND dialog)
{
    if (!convRun.target) return;
    if (!SourceStillShown()) {
        EndRun(dialog, "Source image changed, No changes written");
        return;
    }
    // Escape stops the run as the Stop item does, whichever of the desktop's
    // windows has the focus (in the dialog it also comes as IDCANCEL).
    if (GetAsyncKeyState(VK_ESCAPE) & 1) {
        EndRun(dialog, STOPPED_TEXT);
        return;
    }
    StripPercent(ConvolvePercent(convRun));
    const int more = ConvolveStep(convRun, convType, &convKernel[convKernelIndex]);
    PostMessage(dialog, WM_COMMAND, more ? CM_ROW : CM_FINISH, 0);
}

void Finish(HWND dialog)
{
    // Only a run whose rows are all done finishes; a stray 110 changes nothing.
    if (!convRun.target || convRun.row < convRun.area.bottom) return;
    // Checked again because the window may have been closed or given another image between the
    // last row and this posted message.
    if (!SourceStillShown()) {
        EndRun(dialog, "Source image changed, No changes written");
        return;
    }
    StripText("Convolution complete.", 0);
    // The old image goes to the undo slot before the window is given the new one, so that it is
    // still held somewhere after the switch.
    if (!SetUndoImage(convRun.source)) {
        // The undo slot could not take the old image (it has said so): the
        // window keeps it rather than lose it.
        ConvolveDiscard(convRun);
        SetStopItem(dialog, false);
        return;
    }
    SetWindowWord(convWindow, IW_IMAGE, convRun.target);
    MarkImageWindow(convWindow, IS_MODIFIED);
    convRun.source = convRun.target;
    // The window now holds the result. Clearing target marks the run idle and keeps a later
    // ConvolveDiscard, such as the one on WM_DESTROY, from destroying the image on display.
    convRun.target = 0;
    SetStopItem(dialog, false);
    InvalidateRect(convWindow, nullptr, FALSE);
    StripText("Ready", 0);
}

// True while Refresh writes the boxes: their changes are the program's, not
// typing.
bool refreshing = false;

// The kernel menu's check on the selected record's item.
void CheckKernelItem(HWND dialog)
{
    HMENU menu = GetMenu(dialog);
    if (!menu) return;
    for (int i = 0; i < KERNEL_COUNT; ++i)
        CheckMenuItem(menu, (UINT)kernelCommand[i], MF_BYCOMMAND | (i == convKernelIndex ? MF_CHECKED : MF_UNCHECKED));
}

void Refresh(HWND dialog)
{
    InvalidateRect(GetDlgItem(dialog, ID_KERNELNAME), nullptr, TRUE);
    CheckKernelItem(dialog);
    const CONVKERNEL k = convKernel[convKernelIndex];  // the boxes write record 0 as they change
    refreshing = true;
    for (int i = 0; i < 9; ++i) SetDlgItemInt(dialog, ID_COEF0 + i, (UINT)(int)k.coef[i], TRUE);
    SetDlgItemInt(dialog, ID_DIVISOR, (UINT)(int)k.divisor, TRUE);
    refreshing = false;
}

// Typing into a box makes the boxes the user's kernel: record 0 already
// holds what they show, so Process runs what was typed, and the name panel
// and the menu's check say "User Type".
void TypedIntoBox(HWND dialog)
{
    if (refreshing || convKernelIndex == KERNEL_USER) return;
    convKernelIndex = KERNEL_USER;
    InvalidateRect(GetDlgItem(dialog, ID_KERNELNAME), nullptr, TRUE);
    CheckKernelItem(dialog);
}

void DrawKernelName(const DRAWITEMSTRUCT* item)
{
    FillRect(item->hDC, &item->rcItem, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    HGDIOBJ font = SelectObject(item->hDC, GetStockObject(ANSI_VAR_FONT));
    SetBkColor(item->hDC, GetSysColor(COLOR_BTNFACE));
    MoveTo(item->hDC, 5, 5);
    // One byte longer than the name field and zeroed, so the text is terminated even when a name
    // fills all KERNEL_NAME_LEN characters.
    char name[KERNEL_NAME_LEN + 1] = {};
    for (int i = 0; i < KERNEL_NAME_LEN; ++i) name[i] = convKernel[convKernelIndex].name[i];
    wprintf(item->hDC, "%s", name);
    SelectObject(item->hDC, font);
}

void Command(HWND dialog, int id, UINT code)
{
    switch (id) {
    case CM_PROCESS:
        Process(dialog);
        break;
    case CM_ABORT:
        if (convRun.target) EndRun(dialog, STOPPED_TEXT);
        break;
    case IDCANCEL:  // Escape stops a run; otherwise it does nothing here
        if (convRun.target) EndRun(dialog, STOPPED_TEXT);
        break;
    case CM_ROW:
        Row(dialog);
        break;
    case CM_FINISH:
        Finish(dialog);
        break;
    case CM_CONVABOUT:
        CallDialogBox(dialog, DP_CONVOLVEABOUT, "CONVOLVE_ABOUT");
        break;
    default: {
        const int k = KernelFromCommand(id);
        if (k >= 0) convKernelIndex = (int16_t)k;
        break;
    }
    }
    // Then by ranges, for every command including those above.
    BOOL ok = FALSE;
    if ((id >= ID_COEF0 && id <= ID_COEF0 + 8) || id == ID_DIVISOR) {
        if (code == EN_CHANGE) TypedIntoBox(dialog);
        if (id == ID_DIVISOR)
            SetUserDivisor((int16_t)GetDlgItemInt(dialog, id, &ok, TRUE));
        else
            SetUserCoefficient(id - ID_COEF0, (int16_t)GetDlgItemInt(dialog, id, &ok, TRUE));
    } else if (id >= CM_TYPE_FIRST && id <= CM_TYPE_LAST)
        convType = (int16_t)(id - ID_TYPE0);
    else if (id >= CM_KERNEL_FIRST && id <= CM_KERNEL_LAST)
        PostMessage(dialog, WM_USER, 0, 0);
}

}  // namespace

void Convolver(HWND main)
{
    // Unlike the other tools, an open convolution dialog is shown again as well as focused.
    HWND& hDlgConvolver = ToolWindow(IDM_CONVOLUTION);
    if (!OpenModuleDialog(main, hDlgConvolver, "CONVOLVE", DP_CONVOLVER) && IsWindow(hDlgConvolver))
        ShowWindow(hDlgConvolver, SW_SHOW);
}

INT_PTR CALLBACK DP_CONVOLVER(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        convKernelIndex = 0;
        convType = CT_STANDARD;
        ConvolveDiscard(convRun);
        convStrip = CreateStatBar(dialog);
        CheckRadioButton(dialog, ID_TYPE_FIRST, ID_TYPE_LAST, ID_TYPE0 + convType);
        PostMessage(dialog, WM_USER, 0, 0);
        break;
    case WM_USER:
        Refresh(dialog);
        break;
    case WM_DRAWITEM:
        if (wParam == ID_KERNELNAME) DrawKernelName((const DRAWITEMSTRUCT*)lParam);
        break;
    case WM_CLOSE:
        DestroyWindow(dialog);
        break;
    case WM_DESTROY:
        // Closing the dialog during a run drops the run: the image stays.
        ConvolveDiscard(convRun);
        break;
    case WM_COMMAND:
        Command(dialog, (int)LOWORD(wParam), GET_WM_COMMAND_CMD(wParam, lParam));
        break;
    default:
        break;
    }
    return 0;
}

INT_PTR CALLBACK DP_CONVOLVEABOUT(HWND dialog, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return 1;
    case WM_COMMAND:
        // Any command closes the box, whether from a button or from Escape, which arrives as
        // IDCANCEL.
        EndDialog(dialog, 1);
        return 1;
    default:
        return 0;
    }
}
