// The command table: the desktop's own commands. The tool modules' commands
// are the rows of the tool table (modules/tools.cpp); WP_MAIN's dispatch by
// ranges serves both.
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
#include "modules/histo.h"
#include "modules/tools.h"

namespace {
// The handlers share the COMMANDPROC signature so that one table can hold them all; a parameter
// that a handler has no use for stays unnamed.
void CmdNew(HWND hWnd, HIMAGE) { FileNew(hWnd); }
void CmdOpen(HWND hWnd, HIMAGE) { FileOpen(hWnd); }
void CmdSave(HWND hWnd, HIMAGE) { FileSave(hWnd); }
void CmdSaveAs(HWND hWnd, HIMAGE) { FileSaveAs(hWnd); }
// Posting WM_CLOSE lets this handler return before the desktop window deals with the close, along
// the same path as a close from its system menu.
void CmdExit(HWND hWnd, HIMAGE) { PostMessage(hWnd, WM_CLOSE, 0, 0); }
void CmdUserType(HWND hWnd, HIMAGE) { CallDialogBox(hWnd, DP_USERFILE, "USER_FILE"); }

// Undo is an exchange: the current image is handed to ExchangeUndoImage, and the handle that comes
// back becomes the source window's image, marked as modified.
void CmdUndo(HWND, HIMAGE image)
{
    if (!GetUndoImage()) {
        MessageBox(0, "Nothing to undo", "Image Ordwell", MB_OK);
        return;
    }
    HIMAGE saved = ExchangeUndoImage(image);
    SetWindowWord(Desk().hWndSrc, IW_IMAGE, saved);
    MarkImageWindow(Desk().hWndSrc, IS_MODIFIED);
    const IMAGE* a = ImageRecord(saved);
    const IMAGE* b = ImageRecord(image);
    // With equal sizes nothing is posted. A 512 x 512 image replaced by a 256 x 256 one, or a
    // record that cannot be had, posts WM_USER, as Rezoom does after a zoom change.
    if (!a || !b || a->width != b->width || a->height != b->height) PostMessage(Desk().hWndSrc, WM_USER, 0, 0);
    const HWND palMgr = ToolWindow(IDM_HISTOGRAM);
    // Sent, not posted, so the histogram window has handled the exchange before the command
    // returns.
    if (IsWindow(palMgr)) SendMessage(palMgr, PM_IMAGE_EXCHANGED, 0, 0);
}

void CmdSelectAll(HWND, HIMAGE image)
{
    IMAGE* im = ImageRecord(image);
    // Right and bottom lie one past the last pixel: a 640 x 480 image gets {0, 0, 640, 480}.
    if (im) im->rect = IRECT{0, 0, im->width, im->height};
}

// Applies a zoom step to the source window. A step that gives back the same zoom leaves the window
// word alone and posts nothing.
void Rezoom(int16_t (*step)(int16_t))
{
    // The window word is unsigned; the cast restores the sign, so 0xFFFF is read as -1.
    int16_t z = (int16_t)GetWindowWord(Desk().hWndSrc, IW_ZOOM);
    int16_t nz = step(z);
    if (nz != z) {
        SetWindowWord(Desk().hWndSrc, IW_ZOOM, (WORD)nz);
        PostMessage(Desk().hWndSrc, WM_USER, 0, 0);
    }
}
void CmdOneToOne(HWND, HIMAGE) { Rezoom(ZoomOneToOne); }
void CmdZoomIn(HWND, HIMAGE) { Rezoom(ZoomIn); }
void CmdZoomOut(HWND, HIMAGE) { Rezoom(ZoomOut); }
void CmdInfo(HWND hWnd, HIMAGE) { CallDialogBox(hWnd, DP_INFO, "INFO"); }

void CmdDuplicate(HWND, HIMAGE) { DuplicateImageWindow(Desk().hWndSrc); }
void CmdScale(HWND hWnd, HIMAGE) { CallDialogBox(hWnd, DP_SCALE, "SCALE"); }
void CmdTransform(HWND hWnd, HIMAGE) { CallDialogBox(hWnd, DP_TRANSFORM, "TRANSFORM"); }
void CmdFrame(HWND hWnd, HIMAGE) { CallDialogBox(hWnd, DP_FRAME, "FRAME"); }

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
    // Desktop
    {IDM_NOTYET, CmdNotYet},
    {IDM_ABOUT, CmdAbout},
};
// Counted here because the header declares the array without its size, so other files cannot apply
// sizeof to it.
const size_t CommandCount = sizeof Commands / sizeof Commands[0];

const COMMAND* FindCommand(int16_t id)
{
    for (const COMMAND& c : Commands)
        if (c.id == id) return &c;
    return nullptr;
}

bool RunCommand(HWND hWnd, int16_t id, HIMAGE image)
{
    // The desktop's table is searched first, so its row wins if a tool has the same number. True
    // means that a row was found, not that the command succeeded.
    if (const COMMAND* c = FindCommand(id)) {
        c->proc(hWnd, image);
        return true;
    }
    if (const TOOL* t = FindTool(id)) {
        t->open(hWnd);
        return true;
    }
    return false;
}
