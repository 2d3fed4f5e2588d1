// Frame to Frame and Duplicate: the slot check, the new window beside its
// reference, the combining through the kernel, the dialog and its template.
#include "control/frame.h"

#include "control/file.h"
#include "control/image.h"
#include "control/showstatus.h"
#include "control/desktop_state.h"
#include "control/statbar.h"
#include "control/winext.h"
#include "kernel/frameop.h"

int16_t frameOp = FRAME_ADD;

namespace {
HWND hWndFrameBar = 0;

void BarText(const char* text)
{
    if (IsWindow(hWndFrameBar)) SendMessage(hWndFrameBar, SBM_SETTEXT, (WPARAM)text, 0);
}
}  // namespace

// ---- Windows

HWND ShowImageBeside(HWND reference, HIMAGE image)
{
    const HWND parent = GetParent(reference);
    // The position is taken before the new window exists: making it moves
    // the focus, and with it the source, to the new window. It is turned
    // into the parent's client coordinates (taken as a client position as it
    // is, it would be off by the desktop's frame and menu).
    RECT r;
    GetWindowRect(reference, &r);
    POINT at{r.left + FRAME_OFFSET_X, r.top};
    ScreenToClient(parent, &at);
    const HWND w = CreateImageWindow(parent);
    if (!w) {
        DestroyImageShown(image);
        return 0;
    }
    SetWindowWord(w, IW_IMAGE, image);
    // A result or a copy exists in no file yet, whatever name it carries.
    MarkImageWindow(w, IS_MODIFIED | IS_NOFILE);
    SetWindowPos(w, reference, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessage(w, WM_USER, 0, 0);
    return w;
}

void oxl_FrameOp(int16_t operation)
{
    if (!IsWindow(Desk().hWndSrc)) {
        MessageBox(0, "Source image not selected", "", MB_OK);
        return;
    }
    if (!IsWindow(Desk().hWndDst)) {
        MessageBox(0, "Destination image not selected", "", MB_OK);
        return;
    }
    if (FreeImageSlot() < 0) {
        MessageBox(0, "Too many open images", "", MB_OK);
        return;
    }
    // The reference is the source as the user chose it, read before the new
    // window takes the focus (read after, it would be the new window itself).
    const HWND reference = Desk().hWndSrc;
    const HIMAGE a = (HIMAGE)GetWindowWord(Desk().hWndSrc, IW_IMAGE);
    const HIMAGE b = (HIMAGE)GetWindowWord(Desk().hWndDst, IW_IMAGE);
    if (!ImageRecord(a) || !ImageRecord(b)) return;
    Status status;
    const HIMAGE result = FrameOpImage(a, b, operation, status);
    ShowStatus(status);
    if (!result) return;
    ShowImageBeside(reference, result);
}

void DuplicateImageWindow(HWND hWnd)
{
    if (FreeImageSlot() < 0) {
        MessageBox(0, "Too many open images", "", MB_OK);
        return;
    }
    if (!IsWindow(hWnd)) return;
    const HIMAGE source = (HIMAGE)GetWindowWord(hWnd, IW_IMAGE);
    Status status;
    const HIMAGE copy = DuplicateImage(source, status);
    ShowStatus(status);
    if (!copy) return;
    CopyImageData(source, copy);
    CopyImagePal(source, copy);
    ShowImageBeside(hWnd, copy);
}

// ---- Dialog

INT_PTR CALLBACK DP_FRAME(HWND hDlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        if (!IsWindow(Desk().hWndSrc) || !IsWindow(Desk().hWndDst)) {
            MessageBox(hDlg, IsWindow(Desk().hWndSrc) ? "No destination image selected!" : "No source image selected!",
                       nullptr, MB_OK);
            EndDialog(hDlg, 0);
            return 1;
        }
        CheckRadioButton(hDlg, ID_FRAME_ADD, ID_FRAME_XOR, ID_FRAME_ADD - 1 + frameOp);
        hWndFrameBar = CreateStatBar(hDlg);
        BarText("Ready.");
        return 0;
    case WM_COMMAND: {
        const int id = (int)GET_WM_COMMAND_ID(wParam, 0);
        INT_PTR handled = 1;
        switch (id) {
        case IDOK:
            PostMessage(hDlg, WM_COMMAND, CM_STEP_START, 0);
            break;
        case IDCANCEL:
            EndDialog(hDlg, 0);
            break;
        case CM_STEP_START:
            BarText("Initializing...");
            PostMessage(hDlg, WM_COMMAND, CM_STEP_WORK, 0);
            break;
        case CM_STEP_WORK: {
            char text[STATBAR_TEXT_LEN] = "Processing...";
            BarText(text);
            oxl_FrameOp(frameOp);
            PostMessage(hDlg, WM_COMMAND, CM_STEP_FINISH, 0);
            break;
        }
        case CM_STEP_FINISH:
            EndDialog(hDlg, 0);
            break;
        default:
            handled = 0;
        }
        // Only the seven buttons choose: 28 and 29 would be operations
        // without a rule or a name.
        if (id >= ID_FRAME_ADD && id <= ID_FRAME_XOR) {
            frameOp = (int16_t)(id - (ID_FRAME_ADD - 1));
            handled = 1;
        }
        return handled;
    }
    case WM_DESTROY:
        hWndFrameBar = 0;
        return 0;
    }
    return 0;
}

// ---- Template

namespace {
const DLGITEMTEMPLATE FrameItems[] = {
    {100, "BorShade", "", 6, 6, 98, 56, BSS_GROUP},
    {IDOK, "button", "OK", 112, 6, 34, 16, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, "button", "Cancel", 112, 26, 34, 16, BS_PUSHBUTTON | WS_TABSTOP},
    {21, "BorRadio", "Add", 14, 10, 40, 10, BS_AUTORADIOBUTTON | WS_TABSTOP},
    {22, "BorRadio", "Sub", 14, 22, 40, 10, BS_AUTORADIOBUTTON},
    {23, "BorRadio", "Min", 14, 34, 40, 10, BS_AUTORADIOBUTTON},
    {24, "BorRadio", "Max", 14, 46, 40, 10, BS_AUTORADIOBUTTON},
    {25, "BorRadio", "AND", 60, 10, 32, 10, BS_AUTORADIOBUTTON},
    {26, "BorRadio", "OR", 60, 22, 32, 10, BS_AUTORADIOBUTTON},
    {27, "BorRadio", "XOR", 60, 34, 32, 10, BS_AUTORADIOBUTTON},
};
}  // namespace

const DLGTEMPLATE FrameDialog = DialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 189, 56, 153, 81,
                                               nullptr, BORDLGCLASS, "Image to Image", FrameItems);

void RegisterFrameResources(HINSTANCE instance) { AddDialogResource(instance, "FRAME", &FrameDialog); }
