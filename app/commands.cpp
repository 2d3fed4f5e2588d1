// The command table. A tool adds its row here; WP_MAIN's dispatch by ranges
// stays as it is.
#include "app/commands.h"
#include "app/oxl.h"
#include "control/about.h"
#include "control/file.h"
#include "control/frame.h"
#include "control/geom.h"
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
    if (!a || !b || a->width != b->width || a->height != b->height)
        PostMessage(hWndSrc, WM_USER, 0, 0);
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
    {101, CmdNew},
    {102, CmdOpen},
    {103, CmdSave},
    {104, CmdSaveAs},
    {108, CmdExit},
    {109, CmdUserType},
    // Edit
    {210, CmdUndo},
    {250, CmdDuplicate},
    {260, CmdSelectAll},
    // View
    {310, CmdOneToOne},
    {320, CmdZoomIn},
    {330, CmdZoomOut},
    {340, CmdInfo},
    // Image
    {410, CmdScale},
    {420, CmdTransform},
    {430, CmdFrame},
    // Tools
    {610, CmdHistogram},
    {620, CmdProfile},
    {630, CmdConvolver},
    {640, CmdRender},
    // Desktop
    {998, CmdNotYet},
    {999, CmdAbout},
    // Module buttons
    {1000, CmdSampWin},
    {1001, CmdSampDlg},
};
const size_t CommandCount = sizeof Commands / sizeof Commands[0];

const COMMAND* FindCommand(int16_t id)
{
    for (const COMMAND& c : Commands)
        if (c.id == id) return &c;
    return nullptr;
}
