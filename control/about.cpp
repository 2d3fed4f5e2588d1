// About and Image Info.
#include "control/about.h"
#include <cstdio>
#include <cstring>
#include <vector>
#include "control/ids.h"
#include "control/image.h"
#include "control/desktop_state.h"
#include "control/winext.h"

// Draws a panel of labelled facts about an image and runs the two dialogs, About and Image Info.
// DP_INFO takes the image handle from the source window when it opens, keeps it in infoImage and
// hands it to DrawImageInfo when the panel has to be drawn. DrawImageInfo pairs each label with
// the text FormatInfoValue makes for the same row number, so the order of these labels and of the
// cases there must change together.
const char* const InfoLabels[INFO_ROWS] = {
    "    File:", "    Text:", "   Width:", "  Height:", "   Color:", "    Bits:", "    Rect:",
};

// Text that does not fit is cut and still terminated, as snprintf does for a non-zero size. For an
// image 512 wide, row 2 gives " 512".
void FormatInfoValue(const IMAGE& im, int row, char* out, size_t size)
{
    switch (row) {
    case 0:
        std::snprintf(out, size, " %s", im.name);
        break;
    case 1:
        std::snprintf(out, size, " %s", im.text);
        break;
    case 2:
        std::snprintf(out, size, " %d", im.width);
        break;
    case 3:
        std::snprintf(out, size, " %d", im.height);
        break;
    case 4:
        std::snprintf(out, size, " %s", im.color ? "Yes" : "No");
        break;
    case 5:
        std::snprintf(out, size, " %d", im.bits);
        break;
    case 6:
        std::snprintf(out, size, " %d,%d,%d,%d", im.rect.left, im.rect.top, im.rect.right, im.rect.bottom);
        break;
    default:
        // A row outside 0 to 6 gives an empty string; with a size of 0 there is no byte to write
        // it to.
        if (size) out[0] = 0;
        break;
    }
}

// ---- The dialogs

namespace {
// Set at WM_INITDIALOG and read at each WM_DRAWITEM. It is a handle, not a record pointer, so
// every draw looks the record up afresh.
HIMAGE infoImage;
}  // namespace

void DrawImageInfo(const DRAWITEMSTRUCT* item, HIMAGE image)
{
    HDC hDC = item->hDC;
    FillRect(hDC, &item->rcItem, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    SetBkColor(hDC, GetSysColor(COLOR_BTNFACE));
    int x0 = item->rcItem.left, y0 = item->rcItem.top;
    UINT old = SetTextAlign(hDC, TA_RIGHT | TA_TOP);
    for (int row = 0; row < INFO_ROWS; ++row) {
        // With right alignment x0 + 60 is where the labels end; the values start at x0 + 70,
        // leaving a gap of 10. Row 2 of both columns lies at y0 + 3 + 36 = y0 + 39.
        MoveTo(hDC, x0 + 60, y0 + 3 + 18 * row);
        wprintf(hDC, "%s", InfoLabels[row]);
    }
    SetTextAlign(hDC, TA_LEFT | TA_TOP);
    IMAGE* im = ImageRecord(image);
    // Without a record the panel shows its labels alone.
    if (im) {
        for (int row = 0; row < INFO_ROWS; ++row) {
            // A whole path may be longer than wprintf's line: draw it directly.
            std::vector<char> value(INFO_VALUE_LEN);
            FormatInfoValue(*im, row, value.data(), value.size());
            TextOut(hDC, x0 + 70, y0 + 3 + 18 * row, value.data(), (int)strlen(value.data()));
        }
    }
    // The device context is the caller's, so its text alignment is put back.
    SetTextAlign(hDC, old);
}

INT_PTR CALLBACK DP_ABOUT(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_PAINT:
        PaintGray(hDlg);
        return FALSE;
    case WM_CTLCOLOR:
        return StaticColor(wParam, lParam);
    case WM_COMMAND:
        // The command's id is not looked at, so OK and Escape both close the box.
        EndDialog(hDlg, 1);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK DP_INFO(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        // The source window may have been closed since it was recorded, so it is tested before its
        // word is read.
        if (IsWindow(Desk().hWndSrc))
            infoImage = (HIMAGE)GetWindowWord(Desk().hWndSrc, IW_IMAGE);
        else
            EndDialog(hDlg, 1);
        return TRUE;
    case WM_PAINT:
        PaintGray(hDlg);
        return FALSE;
    case WM_CTLCOLOR:
        return StaticColor(wParam, lParam);
    case WM_DRAWITEM:
        // For WM_DRAWITEM wParam is the id of the control to draw, and lParam points to the
        // drawing details.
        if (wParam == ID_INFO_PANEL) DrawImageInfo((const DRAWITEMSTRUCT*)lParam, infoImage);
        return FALSE;
    case WM_COMMAND:
        EndDialog(hDlg, 1);
        return TRUE;
    }
    return FALSE;
}
