// File commands: filters, extension dispatch, the user type's dialog.
#include "control/file.h"
#include <strings.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>
#include "control/ids.h"
#include "control/image.h"
#include "control/desktop_state.h"
#include "control/showstatus.h"
#include "control/winext.h"
#include "kernel/imageio.h"
#include "kernel/formats.h"
#include "kernel/mtx.h"
#include "kernel/usr.h"

// ---- Pure rules

int16_t OpenZoom(int16_t screenWidth, int16_t imageWidth) { return screenWidth / 2 < imageWidth ? 50 : 100; }

void SetUserExtension(char* ext, size_t size, const char* typed)
{
    if (size < 2) return;
    size_t n = std::strlen(typed);
    if (n > 3) n = 3;
    if (n > size - 2) n = size - 2;
    ext[0] = '.';
    std::memcpy(ext + 1, typed, n);
    ext[1 + n] = 0;
}

// ---- Dispatch

int ReadByExtension(const char* path, HIMAGE* image, int16_t* filterIndex)
{
    *image = 0;
    const ReaderRow* r = FindReader(path, Desk().readSettings);
    if (!r) return 0;
    if (r->filterIndex) *filterIndex = r->filterIndex;
    Status status;
    *image = r->read(path, Desk().readSettings, status);
    ShowStatus(status);
    return 1;
}

int SaveByExtension(HIMAGE image, const char* path)
{
    const WriterRow* w = FindWriter(path);
    if (!w) return -2;
    Status status;
    const int16_t written = w->write(image, path, status);
    ShowStatus(status);
    return written;
}

// ---- Commands

namespace {
// A fixed type matched by its extension remembers its Open filter row.

std::string FilterString(const FileFilterRow* rows, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += rows[i].description;
        s += '\0';
        s += rows[i].pattern;
        s += '\0';
    }
    s += '\0';
    return s;
}

// The process's directory before a file dialog, restored after it.
struct DIRKEEP {
    std::string before;
    DIRKEEP()
    {
        char buf[4096];
        if (getcwd(buf, sizeof buf)) before = buf;
    }
    void Restore()
    {
        char buf[4096];
        if (getcwd(buf, sizeof buf)) std::snprintf(Desk().cwdImage, CWD_IMAGE_LEN, "%s", buf);
        if (!before.empty() && chdir(before.c_str()) != 0) { /* gone: stay */
        }
    }
};

// The extensions a writer takes, as the refusal lists them.
std::string WriterExtensions()
{
    std::string known;
    for (size_t i = 0; i < writerCount; ++i) known += std::string(i ? " " : "") + g_writers[i].ext;
    return known;
}

// The last component of a path, as the save question names the image.
const char* LastComponent(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Saves image to path by its extension; the writers report their own
// failures. True when the file was written.
bool SaveToPath(HWND hWnd, HIMAGE image, const char* path)
{
    if (!ImageRecord(image)) return false;
    if (!FindWriter(path)) {
        const char* slash = std::strrchr(path, '/');
        std::string text = std::string("Unable to save as ") + (slash ? slash + 1 : path) +
                           ": no format writes this extension (" + WriterExtensions() + ").";
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(hWnd, text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // An MTX file holds a 512 x 480 frame only: another size is saved only when the user says so.
    if (FindWriter(path)->write == SaveMTX) {
        const std::string cost = MtxFrameWarning(*ImageRecord(image), LastComponent(path));
        if (!cost.empty() &&
            MessageBox(hWnd, (cost + " Save anyway?").c_str(), "Image Ordwell", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        // The question ran a message loop: the image may have gone meanwhile.
        if (!ImageRecord(image)) return false;
    }
    SetCursor(LoadCursor(0, IDC_WAIT));
    const bool written = SaveByExtension(image, path) == 0;
    SetCursor(LoadCursor(0, IDC_ARROW));
    // In a browser the file written is also handed over as a download.
    if (written) PlatformFileSaved(path);
    return written;
}

// Saves under the image's own name.
bool SaveByName(HWND hWnd, HIMAGE image)
{
    IMAGE* im = ImageRecord(image);
    return im && SaveToPath(hWnd, image, im->name);
}

// The image of w after a write: its file is now its own and holds it.
void Saved(HWND w) { SetWindowWord(w, IW_STATE, 0); }

// Save As for window w: the picker proposes the image's name, its type row
// the one of the name's extension; the name chosen becomes the image's once
// the file is written (a failed save leaves name and modified flag as they
// were). True when the file was written.
bool SaveAsWindow(HWND hWnd, HWND w)
{
    HIMAGE image = (HIMAGE)GetWindowWord(w, IW_IMAGE);
    IMAGE* im = ImageRecord(image);
    if (!im) return false;
    std::vector<char> file(IMAGE_NAME_MAX, 0);
    std::snprintf(file.data(), file.size(), "%s", im->name);
    std::string filter = FilterString(saveFilter, saveFilterCount);
    DIRKEEP keep;
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hWnd;
    ofn.lpstrFilter = filter.c_str();
    const WriterRow* row = FindWriter(im->name);
    ofn.nFilterIndex = row && row->filterIndex ? (DWORD)row->filterIndex : 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = (DWORD)file.size();
    ofn.lpstrInitialDir = Desk().cwdImage[0] ? Desk().cwdImage : nullptr;
    ofn.lpstrTitle = "Save As";
    ofn.Flags = OFN_CREATEPROMPT | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    BOOL ok = GetSaveFileName(&ofn);
    keep.Restore();
    if (!ok) {
        DWORD code = CommDlgExtendedError();
        if (code) {
            char text[80];
            std::snprintf(text, sizeof text, "GetOpenFileName() Error # %ld", (long)code);
            MessageBeep(MB_ICONEXCLAMATION);
            MessageBox(hWnd, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
        }
        return false;
    }
    // The picker ran a message loop: the window may have closed and its image
    // been freed or exchanged meanwhile, so both are looked up again.
    if (!IsWindow(w)) return false;
    image = (HIMAGE)GetWindowWord(w, IW_IMAGE);
    im = ImageRecord(image);
    if (!im) return false;
    const bool written = SaveToPath(hWnd, image, file.data());
    im = written && IsWindow(w) ? ImageRecord((HIMAGE)GetWindowWord(w, IW_IMAGE)) : nullptr;
    if (im) {
        std::snprintf(im->name, sizeof im->name, "%s", file.data());
        Saved(w);
    }
    if (IsWindow(w)) SendMessage(w, WM_USER, 0, 0);
    return written;
}

}  // namespace

int FileNew(HWND hWnd)
{
    HWND w = CreateImageWindow(hWnd);
    if (!IsWindow(w)) return -1;
    Status status;
    HIMAGE image = CreateImage(512, 480, status);
    ShowStatus(status);
    if (!image) {
        DestroyWindow(w);  // the kernel has said why; no empty window stays behind
        return -1;
    }
    SetWindowWord(w, IW_IMAGE, image);
    MarkImageWindow(w, IS_MODIFIED | IS_NOFILE);
    SendMessage(w, WM_USER, 0, 0);
    return 0;
}

int FreeImageSlot()
{
    for (int i = 0; i < IMAGE_SLOTS; ++i)
        if (!IsWindow(Desk().hWndImage[i])) return i;
    return -1;
}

int OpenImageFile(HWND hWnd, const char* path, int slot)
{
    SetCursor(LoadCursor(0, IDC_WAIT));
    HIMAGE image = 0;
    if (!ReadByExtension(path, &image, &Desk().filterIndex)) {
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(0, "Unsupported file type.", nullptr, MB_OK | MB_ICONEXCLAMATION);
        SetCursor(LoadCursor(0, IDC_ARROW));
        return 0;
    }
    if (image) {
        IMAGE* im = ImageRecord(image);
        std::snprintf(im->name, sizeof im->name, "%s", path);
        HWND w = CreateImageWindow(hWnd);
        if (!w) {
            DestroyImageShown(image);  // no window to own it: nothing is lost but the read
        } else {
            SetWindowWord(w, IW_ZOOM, OpenZoom((int16_t)GetSystemMetrics(SM_CXSCREEN), im->width));
            SetWindowWord(w, IW_IMAGE, image);
            SendMessage(w, WM_USER, (WPARAM)slot, 0);
        }
    }
    SetCursor(LoadCursor(0, IDC_ARROW));
    return 0;
}

int FileOpen(HWND hWnd)
{
    int slot = FreeImageSlot();
    if (slot < 0) {
        MessageBeep(MB_ICONINFORMATION);
        MessageBox(0, "The Ordwell desktop is limited to 10 images.", "Information", MB_OK | MB_ICONINFORMATION);
        return -1;
    }
    std::vector<char> file(IMAGE_NAME_MAX, 0);
    DIRKEEP keep;
    BOOL ok;
    if (Desk().openAnswer) {
        // An answer given for the dialog (a file named at start, dropped, or
        // scripted) becomes the whole path the dialog would return, and the
        // directory it would end in is the file's.
        std::string answer = Desk().openAnswer;
        Desk().openAnswer = nullptr;
        std::error_code ec;
        std::filesystem::path path = std::filesystem::absolute(answer, ec);
        if (ec) path = answer;
        std::snprintf(file.data(), file.size(), "%s", path.c_str());
        if (chdir(path.parent_path().c_str()) != 0) { /* no such directory: the reader says so */
        }
        ok = TRUE;
    } else {
        std::string filter = FilterString(openFilter, openFilterCount);
        OPENFILENAME ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = hWnd;
        ofn.lpstrFilter = filter.c_str();
        ofn.nFilterIndex = (DWORD)Desk().filterIndex;
        ofn.lpstrFile = file.data();
        ofn.nMaxFile = (DWORD)file.size();
        ofn.lpstrInitialDir = Desk().cwdImage[0] ? Desk().cwdImage : nullptr;
        ofn.lpstrTitle = "Open Image File";
        ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
        ok = GetOpenFileName(&ofn);
    }
    keep.Restore();
    if (!ok) {
        DWORD code = CommDlgExtendedError();
        if (code) {
            char text[80];
            std::snprintf(text, sizeof text, "Unable to open file. Message Code. #%ld", (long)code);
            MessageBeep(MB_ICONEXCLAMATION);
            MessageBox(0, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
        }
        return -1;
    }
    // The slot chosen before the picker may have been taken while it ran.
    if (IsWindow(Desk().hWndImage[slot])) slot = FreeImageSlot();
    if (slot < 0 || !IsWindow(hWnd)) return -1;
    return OpenImageFile(hWnd, file.data(), slot);
}

bool SaveImageWindow(HWND hWnd, HWND w)
{
    if (!IsWindow(w)) return false;
    // A name the program made ("Untitled", "add.pcx", a duplicate's) is no
    // file of the image's own: saving under it could overwrite a file of
    // that name unasked, so the user confirms or changes it first.
    if (ImageWindowState(w) & IS_NOFILE) return SaveAsWindow(hWnd, w);
    if (!SaveByName(hWnd, (HIMAGE)GetWindowWord(w, IW_IMAGE))) return false;
    Saved(w);
    return true;
}

bool OfferToSave(HWND w)
{
    if (!(ImageWindowState(w) & IS_MODIFIED)) return true;
    const IMAGE* im = ImageRecord((HIMAGE)GetWindowWord(w, IW_IMAGE));
    if (!im) return true;
    std::string text = std::string("Save changes to ") + LastComponent(im->name) + "?";
    switch (MessageBox(GetParent(w), text.c_str(), "Image Ordwell", MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return SaveImageWindow(GetParent(w), w);
    case IDNO:
        return true;
    default:
        return false;
    }
}

bool OfferToSaveAll()
{
    for (HWND w : Desk().hWndImage)
        if (IsWindow(w) && !OfferToSave(w)) return false;
    return true;
}

int FileSave(HWND hWnd)
{
    SaveImageWindow(hWnd, Desk().hWndSrc);
    return 0;
}

int FileSaveAs(HWND hWnd)
{
    if (!IsWindow(Desk().hWndSrc)) {
        MessageBox(hWnd, "No image selected.", "Error", MB_OK);
        return 0;
    }
    return SaveAsWindow(hWnd, Desk().hWndSrc) ? 0 : -1;
}

// ---- User File Type

INT_PTR CALLBACK DP_USERFILE(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        CheckRadioButton(hDlg, ID_USER_BITS8, ID_USER_BITS16, ID_USER_BITS8);
        {
            const ReadSettings& s = Desk().readSettings;
            SetDlgItemText(hDlg, ID_USER_EXT, s.ext[0] ? s.ext + 1 : s.ext);
            SetDlgItemInt(hDlg, ID_USER_HEADER, (uint16_t)s.hsize, FALSE);
            SetDlgItemInt(hDlg, ID_USER_WIDTH, (uint16_t)s.width, FALSE);
            SetDlgItemInt(hDlg, ID_USER_HEIGHT, (uint16_t)s.height, FALSE);
            SetDlgItemInt(hDlg, ID_USER_SHIFT, (uint16_t)s.pshift, FALSE);
        }
        return FALSE;
    case WM_PAINT:
        PaintGray(hDlg);
        return TRUE;
    case WM_CTLCOLOR:
        return StaticColor(wParam, lParam);
    case WM_COMMAND:
        switch (wParam) {
        case IDOK: {
            ReadSettings& s = Desk().readSettings;
            if (IsDlgButtonChecked(hDlg, ID_USER_BITS8)) s.psize = 8;
            if (IsDlgButtonChecked(hDlg, ID_USER_BITS16)) s.psize = 16;
            char typed[16];
            GetDlgItemText(hDlg, ID_USER_EXT, typed, sizeof typed);
            SetUserExtension(s.ext, sizeof s.ext, typed);
            BOOL ok;
            s.hsize = (int16_t)GetDlgItemInt(hDlg, ID_USER_HEADER, &ok, FALSE);
            s.width = (int16_t)GetDlgItemInt(hDlg, ID_USER_WIDTH, &ok, FALSE);
            s.height = (int16_t)GetDlgItemInt(hDlg, ID_USER_HEIGHT, &ok, FALSE);
            s.pshift = (int16_t)GetDlgItemInt(hDlg, ID_USER_SHIFT, &ok, FALSE);
            EndDialog(hDlg, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(hDlg, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
