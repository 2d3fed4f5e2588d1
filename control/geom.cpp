// Scale and Transform: the runs, the hand-over to the undo slot, the two
// dialog procedures and their templates.
#include "control/geom.h"

#include <cstring>

#include "control/image.h"
#include "control/showstatus.h"
#include "control/desktop_state.h"
#include "control/statbar.h"
#include "control/winext.h"
#include "kernel/geo.h"

int16_t g_keepAspect = 1;
int16_t g_transform = TRANSFORM_ROTATE_LEFT;
SCALERUN scaleRun{};
TRANSFORMRUN transformRun{};

namespace {
// The strip of the dialog that is open; one Image-menu dialog runs at a time.
HWND hWndGeomBar = 0;

void BarText(const char* text)
{
    if (IsWindow(hWndGeomBar)) SendMessage(hWndGeomBar, SBM_SETTEXT, (WPARAM)text, 0);
}
void BarPercent(int16_t percent)
{
    if (IsWindow(hWndGeomBar)) SendMessage(hWndGeomBar, SBM_SETPERCENT, (WPARAM)percent, 0);
}
// Typed sizes above 32767 would become negative as 16-bit values; saturated,
// image creation cuts them to 1024 and says so.
int16_t Saturate(uint16_t v) { return v > INT16_MAX ? INT16_MAX : (int16_t)v; }
}  // namespace

// ---- Scale run

SCALESIZE ScaleRequestSize(HIMAGE source, uint16_t typedWidth, uint16_t typedHeight, int16_t keepAspect)
{
    SCALESIZE size{Saturate(typedWidth), Saturate(typedHeight)};
    const IMAGE* s = ImageRecord(source);
    if (keepAspect && s) size.height = KeepAspectHeight(s->width, s->height, typedWidth);
    return size;
}

HIMAGE ScaleBegin(SCALERUN& run, HIMAGE source, int16_t width, int16_t height)
{
    // A second OK while rows are still being made starts over; the first
    // target must not be left behind.
    ScaleCancel(run);
    run.source = source;
    run.width = width;
    run.height = height;
    run.row = 0;
    const IMAGE* s = ImageRecord(source);
    if (!s) return 0;
    Status status;
    run.target = CreateImage(width, height, status);
    // The result carries its source's header cards, as every other one does.
    if (run.target && !CopyImageCards(source, run.target, status)) run.target = DestroyImage(run.target, &status);
    ShowStatus(status);
    IMAGE* t = ImageRecord(run.target);
    if (!t) return run.target = 0;
    t->color = s->color;
    std::memcpy(t->name, s->name, sizeof t->name);
    return run.target;
}

int16_t ScalePercent(uint16_t row, int16_t height)
{
    if (height < 1) return 0;
    return (int16_t)((int32_t)row * 100 / height);
}

int ScaleStep(SCALERUN& run)
{
    const IMAGE* t = ImageRecord(run.target);
    if (!t) return 0;
    ScaleImageRow(run.source, run.target, (int16_t)run.row);
    ++run.row;
    return run.row < (uint16_t)t->height;
}

void ScaleCancel(SCALERUN& run)
{
    if (run.target) DestroyImageShown(run.target);
    run.target = 0;
}

// ---- Transform run

namespace {

HIMAGE Transformed(HIMAGE source, int16_t choice, Status& status)
{
    switch (choice) {
    case TRANSFORM_ROTATE_LEFT:
        return RotateImage(source, ROTATE_LEFT, status);
    case TRANSFORM_ROTATE_RIGHT:
        return RotateImage(source, ROTATE_RIGHT, status);
    case TRANSFORM_MIRROR:
        return MirrorImage(source, status);
    case TRANSFORM_FLIP:
        return FlipImage(source, status);
    default:
        return 0;
    }
}

}  // namespace

HIMAGE TransformImage(HIMAGE source, int16_t choice)
{
    Status status;
    const HIMAGE result = Transformed(source, choice, status);
    ShowStatus(status);
    return result;
}

void TransformCancel(TRANSFORMRUN& run)
{
    if (run.result) DestroyImageShown(run.result);
    run.result = 0;
}

// ---- Hand-over

int ReplaceWindowImage(HWND window, HIMAGE old, HIMAGE result)
{
    if (!ImageRecord(result)) return 0;
    // The window may have been closed or given another image while the run
    // went on; the result then has no place and the window keeps what it has.
    if (!IsWindow(window) || (HIMAGE)GetWindowWord(window, IW_IMAGE) != old || !ImageRecord(old)) {
        DestroyImageShown(result);
        return 0;
    }
    CopyImagePal(old, result);
    // When the undo slot refuses the old image, the window keeps it and the
    // result is dropped, so no image is lost.
    if (!SetUndoImage(old)) {
        DestroyImageShown(result);
        return 0;
    }
    SetWindowWord(window, IW_IMAGE, result);
    MarkImageWindow(window, IS_MODIFIED);
    PostMessage(window, WM_USER, 0, 0);
    return 1;
}

// ---- Dialogs

namespace {
// Both dialogs open only on a live source window; the box has no owner.
bool NoSource(HWND hDlg)
{
    if (IsWindow(Desk().hWndSrc)) return false;
    MessageBox(0, "No source image selected!", nullptr, MB_OK);
    EndDialog(hDlg, 0);
    return true;
}
}  // namespace

INT_PTR CALLBACK DP_SCALE(HWND hDlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        if (NoSource(hDlg)) return 1;
        ScaleCancel(scaleRun);
        scaleRun.source = (HIMAGE)GetWindowWord(Desk().hWndSrc, IW_IMAGE);
        const IMAGE* s = ImageRecord(scaleRun.source);
        SetDlgItemInt(hDlg, ID_SCALE_WIDTH, s ? (uint16_t)s->width : 0, FALSE);
        SetDlgItemInt(hDlg, ID_SCALE_HEIGHT, s ? (uint16_t)s->height : 0, FALSE);
        CheckDlgButton(hDlg, ID_KEEP_ASPECT, g_keepAspect ? 1 : 0);
        hWndGeomBar = CreateStatBar(hDlg);
        BarText("Ready.");
        return 0;
    }
    case WM_COMMAND:
        switch (GET_WM_COMMAND_ID(wParam, 0)) {
        case IDOK: {
            const uint16_t w = (uint16_t)GetDlgItemInt(hDlg, ID_SCALE_WIDTH, nullptr, FALSE);
            const uint16_t h = (uint16_t)GetDlgItemInt(hDlg, ID_SCALE_HEIGHT, nullptr, FALSE);
            g_keepAspect = IsDlgButtonChecked(hDlg, ID_KEEP_ASPECT) ? 1 : 0;
            const SCALESIZE size = ScaleRequestSize(scaleRun.source, w, h, g_keepAspect);
            scaleRun.width = size.width;
            scaleRun.height = size.height;
            PostMessage(hDlg, WM_COMMAND, CM_STEP_START, 0);
            return 1;
        }
        case IDCANCEL:
            ScaleCancel(scaleRun);
            EndDialog(hDlg, 0);
            return 1;
        case CM_STEP_START: {
            // A second OK during the rows starts over at the new size on the
            // chain already running; a second chain would scale rows twice.
            const bool running = scaleRun.target != 0;
            BarText("Initializing, making target image...");
            ScaleBegin(scaleRun, scaleRun.source, scaleRun.width, scaleRun.height);
            if (!running) PostMessage(hDlg, WM_COMMAND, CM_STEP_WORK, 0);
            return 1;
        }
        case CM_STEP_WORK: {
            const IMAGE* t = ImageRecord(scaleRun.target);
            if (!t) return 1;
            BarPercent(ScalePercent(scaleRun.row, t->height));
            PostMessage(hDlg, WM_COMMAND, ScaleStep(scaleRun) ? CM_STEP_WORK : CM_STEP_FINISH, 0);
            return 1;
        }
        case CM_STEP_FINISH:
            if (!scaleRun.target) return 1;
            BarText("Scaling complete.");
            ReplaceWindowImage(Desk().hWndSrc, scaleRun.source, scaleRun.target);
            scaleRun.target = 0;
            EndDialog(hDlg, 0);
            return 1;
        }
        return 0;
    case WM_DESTROY:
        // However the dialog goes, a target it did not hand over goes with it.
        ScaleCancel(scaleRun);
        hWndGeomBar = 0;
        return 0;
    }
    return 0;
}

INT_PTR CALLBACK DP_TRANSFORM(HWND hDlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        if (NoSource(hDlg)) return 1;
        TransformCancel(transformRun);
        transformRun.source = (HIMAGE)GetWindowWord(Desk().hWndSrc, IW_IMAGE);
        CheckRadioButton(hDlg, ID_ROTATE_LEFT, ID_FLIP, ID_ROTATE_LEFT - 1 + g_transform);
        hWndGeomBar = CreateStatBar(hDlg);
        BarText("Ready.");
        return 0;
    case WM_COMMAND: {
        const int id = (int)GET_WM_COMMAND_ID(wParam, 0);
        if (id >= ID_ROTATE_LEFT && id <= ID_FLIP) {
            g_transform = (int16_t)(id - (ID_ROTATE_LEFT - 1));
            return 1;
        }
        switch (id) {
        case IDOK:
            PostMessage(hDlg, WM_COMMAND, CM_STEP_START, 0);
            return 1;
        case IDCANCEL:
            TransformCancel(transformRun);
            EndDialog(hDlg, 0);
            return 1;
        case CM_STEP_START:
            BarText("Initializing...");
            PostMessage(hDlg, WM_COMMAND, CM_STEP_WORK, 0);
            return 1;
        case CM_STEP_WORK:
            BarText("Processing...");
            TransformCancel(transformRun);
            transformRun.result = TransformImage(transformRun.source, g_transform);
            // No image (the kernel said why): the source keeps its image and
            // the dialog stays open for Cancel or another try.
            if (transformRun.result) PostMessage(hDlg, WM_COMMAND, CM_STEP_FINISH, 0);
            return 1;
        case CM_STEP_FINISH:
            if (!transformRun.result) return 1;
            ReplaceWindowImage(Desk().hWndSrc, transformRun.source, transformRun.result);
            transformRun.result = 0;
            EndDialog(hDlg, 0);
            return 1;
        }
        return 0;
    }
    case WM_DESTROY:
        TransformCancel(transformRun);
        hWndGeomBar = 0;
        return 0;
    }
    return 0;
}

// ---- Templates

namespace {
constexpr DWORD DIALOG_STYLE = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD EDIT_STYLE = ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

const DLGITEMTEMPLATE ScaleItems[] = {
    // Wide enough for five digits in the dialog's font.
    {ID_SCALE_WIDTH, "edit", "640", 61, 10, 28, 12, EDIT_STYLE},
    {ID_SCALE_HEIGHT, "edit", "480", 61, 26, 28, 12, EDIT_STYLE},
    {110, "static", "Horizontal", 19, 12, 38, 8, SS_RIGHT},
    {120, "static", "Vertical", 19, 26, 38, 8, SS_RIGHT},
    {100, "BorShade", "", 6, 6, 96, 36, BSS_GROUP},
    {ID_KEEP_ASPECT, "BorCheck", "Keep Aspect Ratio", 6, 44, 95, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {IDOK, "button", "OK", 112, 6, 34, 16, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, "button", "Cancel", 112, 26, 34, 16, BS_PUSHBUTTON | WS_TABSTOP},
};

const DLGITEMTEMPLATE TransformItems[] = {
    {100, "BorShade", "", 6, 6, 98, 56, BSS_GROUP},
    {IDOK, "button", "OK", 112, 6, 34, 16, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, "button", "Cancel", 112, 26, 34, 16, BS_PUSHBUTTON | WS_TABSTOP},
    {21, "BorRadio", "Rotate Left", 14, 10, 58, 10, BS_AUTORADIOBUTTON | WS_TABSTOP},
    {22, "BorRadio", "Rotate Right", 14, 22, 58, 10, BS_AUTORADIOBUTTON},
    {23, "BorRadio", "Mirror", 14, 34, 58, 10, BS_AUTORADIOBUTTON},
    {24, "BorRadio", "Flip", 14, 46, 58, 10, BS_AUTORADIOBUTTON},
};
}  // namespace

const DLGTEMPLATE ScaleDialog =
    DialogTemplate(DIALOG_STYLE, 188, 57, 153, 77, nullptr, BORDLGCLASS, "Scale Image", ScaleItems);
const DLGTEMPLATE TransformDialog =
    DialogTemplate(DIALOG_STYLE, 189, 56, 153, 81, nullptr, BORDLGCLASS, "Transform Image", TransformItems);

void RegisterGeomResources(HINSTANCE instance)
{
    AddDialogResource(instance, "SCALE", &ScaleDialog);
    AddDialogResource(instance, "TRANSFORM", &TransformDialog);
}
