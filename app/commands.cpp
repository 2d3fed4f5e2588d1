// The command table. A tool adds its row here; WP_MAIN's dispatch by ranges
// stays as it is.
#include "app/commands.h"
#include "app/oxl.h"
#include "control/about.h"
#include "control/file.h"
#include "control/frame.h"
#include "control/geom.h"
#include "control/ids.h"
#include "control/image.h"
#include "control/desktop_state.h"
#include "control/winext.h"
#include "modules/convolve.h"
#include "modules/histo.h"
#include "modules/profiler.h"
#include "modules/render.h"
#include "modules/samp_dlg.h"

namespace {
void CmdNew(HWND hWnd, HIMAGE) { FileNew(hWnd); }
void CmdOpen(HWND hWnd, HIMAGE) { FileOpen(hWnd); }
void CmdSave(HWND hWnd, HIMAGE) { FileSave(hWnd); }
void CmdSaveAs(HWND hWnd, HIMAGE) { FileSaveAs(hWnd); }
void CmdExit(HWND hWnd, HIMAGE) { PostMessage(hWnd, WM_CLOSE, 0, 0); }
void CmdUserType(HWND hWnd, HIMAGE) { CallDialogBox(hWnd, DP_USERFILE, "USER_FILE"); }

void CmdUndo(HWND, HIMAGE image)
{
    if (!GetUndoImage()) {
        MessageBox(0, "Nothing to undo", "Image Ordwell", MB_OK);
        return;
    }
    HIMAGE saved = ExchangeUndoImage(image);
    SetWindowWord(hWndSrc, IW_IMAGE, saved);
    MarkImageWindow(hWndSrc, IS_MODIFIED);
    const IMAGE* a = ImageRecord(saved);
    const IMAGE* b = ImageRecord(image);
    if (!a || !b || a->width != b->width || a->height != b->height) PostMessage(hWndSrc, WM_USER, 0, 0);
    if (IsWindow(hDlgPalMgr)) SendMessage(hDlgPalMgr, PM_IMAGE_EXCHANGED, 0, 0);
}

void CmdSelectAll(HWND, HIMAGE image)
{
    IMAGE* im = ImageRecord(image);
    if (im) im->rect = IRECT{0, 0, im->width, im->height};
}

void Rezoom(int16_t (*step)(int16_t))
{
    int16_t z = (int16_t)GetWindowWord(hWndSrc, IW_ZOOM);
    int16_t nz = step(z);
    if (nz != z) {
        SetWindowWord(hWndSrc, IW_ZOOM, (WORD)nz);
        PostMessage(hWndSrc, WM_USER, 0, 0);
    }
}
void CmdOneToOne(HWND, HIMAGE) { Rezoom(ZoomOneToOne); }
void CmdZoomIn(HWND, HIMAGE) { Rezoom(ZoomIn); }
void CmdZoomOut(HWND, HIMAGE) { Rezoom(ZoomOut); }
void CmdInfo(HWND hWnd, HIMAGE) { CallDialogBox(hWnd, DP_INFO, "INFO"); }

void CmdDuplicate(HWND, HIMAGE) { DuplicateImageWindow(hWndSrc); }
void CmdScale(HWND hWnd, HIMAGE) { CallDialogBox(hWnd, DP_SCALE, "SCALE"); }
void CmdTransform(HWND hWnd, HIMAGE) { CallDialogBox(hWnd, DP_TRANSFORM, "TRANSFORM"); }
void CmdFrame(HWND hWnd, HIMAGE) { CallDialogBox(hWnd, DP_FRAME, "FRAME"); }
void CmdHistogram(HWND hWnd, HIMAGE) { Histogram(hWnd); }
void CmdConvolver(HWND hWnd, HIMAGE) { Convolver(hWnd); }
void CmdProfile(HWND hWnd, HIMAGE) { Profiler(hWnd); }
void CmdRender(HWND hWnd, HIMAGE) { Render(hWnd); }
void CmdSampWin(HWND hWnd, HIMAGE) { SampWin(hWnd); }
void CmdSampDlg(HWND hWnd, HIMAGE) { SampDlg(hWnd); }

void CmdNotYet(HWND hWnd, HIMAGE) { MessageBox(hWnd, "Item not yet available", "OXL", MB_OK); }
void CmdAbout(HWND hWnd, HIMAGE) { CallDialogBox(hWnd, DP_ABOUT, "ABOUT"); }
}  // namespace

const COMMAND Commands[] = {
    // File
    {IDM_NEW, CmdNew},
    {IDM_OPEN, CmdOpen},
    {IDM_SAVE, CmdSave},
    {IDM_SAVEAS, CmdSaveAs},
    {IDM_EXIT, CmdExit},
    {IDM_USERTYPE, CmdUserType},
    // Edit
    {IDM_UNDO, CmdUndo},
    {IDM_DUPLICATE, CmdDuplicate},
    {IDM_SELECTALL, CmdSelectAll},
    // View
    {IDM_ONETOONE, CmdOneToOne},
    {IDM_ZOOMIN, CmdZoomIn},
    {IDM_ZOOMOUT, CmdZoomOut},
    {IDM_INFO, CmdInfo},
    // Image
    {IDM_SCALE, CmdScale},
    {IDM_TRANSFORM, CmdTransform},
    {IDM_FRAME, CmdFrame},
    // Tools
    {IDM_HISTOGRAM, CmdHistogram},
    {IDM_PROFILE, CmdProfile},
    {IDM_CONVOLUTION, CmdConvolver},
    {IDM_RENDER, CmdRender},
    // Desktop
    {IDM_NOTYET, CmdNotYet},
    {IDM_ABOUT, CmdAbout},
    // Module buttons
    {IDM_SAMPWIN, CmdSampWin},
    {IDM_SAMPDLG, CmdSampDlg},
};
const size_t CommandCount = sizeof Commands / sizeof Commands[0];

const COMMAND* FindCommand(int16_t id)
{
    for (const COMMAND& c : Commands)
        if (c.id == id) return &c;
    return nullptr;
}
