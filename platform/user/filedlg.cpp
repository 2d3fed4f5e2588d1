// filedlg.cpp: the file picker behind GetOpenFileName and GetSaveFileName.
// A name box, the files of the current directory that match the pattern, the
// directory tree from the root down to the current directory and its
// subdirectories, and the list of file types from the caller's filter. The
// picker moves the process's current directory as the user moves, as its
// callers expect (OFN_NOCHANGEDIR puts it back). Typed text may be a name, a
// directory or a pattern, relative or whole. The flags file-must-exist,
// path-must-exist, create-prompt and overwrite-prompt ask their questions;
// the result is never cut: a path longer than the caller's buffer fails with
// FNERR_BUFFERTOOSMALL instead (a cut path would name another file).
//
// Sections:
//   The record
//   Paths
//   The lists
//   Accepting a name
//   The dialog
//   The calls
#include "platform/user/user.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/user/usertext.h"

namespace fs = std::filesystem;

namespace {

// ---- The record
enum {
    // The template rows and the handlers in PickerProc share these ids, so a control is found by
    // its id and not by its place in the template.
    ID_NAMELABEL = 1090,
    ID_NAME = 1152,
    ID_FILES = 1120,
    ID_DIRLABEL = 1091,
    ID_DIR = 1088,
    ID_DIRS = 1121,
    ID_TYPELABEL = 1089,
    ID_TYPES = 1136,
    ID_READONLY = 1040,
};

// Zero after a FALSE return means the user cancelled; a nonzero value names a failure. RunPicker
// clears it on entry, so it describes the latest call.
DWORD lastError = 0;
// One waiting answer for one dialog: AnswerNextFileDialog sets it and WM_INITDIALOG uses it up. A
// call that fails the structure size check leaves it waiting.
std::string pendingAnswer;
BOOL hasPendingAnswer = FALSE;

// Lives on RunPicker's stack for as long as the modal loop runs; Pickers borrows its address until
// WM_NCDESTROY. The index of a filter is also its row in the type list, so neither may be
// reordered alone.
struct PICKER {
    OPENFILENAME* ofn = nullptr;
    BOOL save = FALSE;
    std::vector<std::pair<std::string, std::string>> filters;  // description, pattern
    std::string pattern;                                       // the pattern the file list shows
    // Row i of the directory list opens dirPaths[i]. FillDirs adds to both in step, which holds
    // because that list has no LBS_SORT.
    std::vector<std::string> dirPaths;
    std::string startDir;
};

// PickerProc looks its record up here by window. Messages that come before WM_INITDIALOG find no
// entry and run with a null record.
std::map<HWND, PICKER*>& Pickers()
{
    static std::map<HWND, PICKER*> pickers;
    return pickers;
}

// ---- Paths
std::string Cwd()
{
    // The error_code form keeps a current directory that has been deleted from throwing; the
    // picker then starts at "/".
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    return ec ? std::string("/") : p.string();
}

// Affects the whole process: relative paths used anywhere else resolve against the new directory
// from here on.
BOOL ChangeDir(const std::string& dir) { return chdir(dir.c_str()) == 0; }

// Makes a typed name absolute and tidy by text alone, without asking the disk. With the current
// directory /home/data, "../pics/" becomes "/home/data/../pics/", then "/home/pics/", and returns
// as "/home/pics". Since ".." is folded as text, symbolic links on the way are not followed.
std::string Resolve(const std::string& typed)
{
    std::string t = typed;
    // A tilde counts alone or before a slash; "~x" stays an ordinary file name. For "~/a" the part
    // after the tilde is "/a", so HOME is joined without a second slash.
    if (t == "~" || t.rfind("~/", 0) == 0) {
        const char* home = getenv("HOME");
        t = std::string(home ? home : "/") + t.substr(1);
    }
    fs::path p(t);
    if (!p.is_absolute()) p = fs::path(Cwd()) / p;
    std::string s = p.lexically_normal().string();
    // Normalizing keeps a trailing slash, which would make parent_path return the directory itself
    // instead of its parent. The size test leaves the root "/" whole.
    if (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// stat follows symbolic links, so a link to a directory counts as a directory.
BOOL IsDir(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Any stat failure counts as absence, including a link whose target is gone.
BOOL Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// ---- The lists
// A long directory shown by its end: leading components give way to "...".
std::string FitPath(HWND label, const std::string& path)
{
    // Measures with the label's own font, since a fresh DC holds another one and its widths would
    // not match what the label draws.
    RECT rc;
    GetClientRect(label, &rc);
    HDC hdc = GetDC(label);
    HGDIOBJ old = SelectObject(hdc, (HFONT)SendMessage(label, WM_GETFONT, 0, 0));
    auto width = [&](const std::string& s) {
        SIZE size = {0, 0};
        GetTextExtentPoint(hdc, s.c_str(), (int)s.size(), &size);
        return (int)size.cx;
    };
    std::string shown = path;
    size_t cut = 0;
    // Each pass drops one more leading component: "/home/ann/raw" is tried whole, then as
    // ".../ann/raw", then as ".../raw". When no slash is left to cut at, the last component stays
    // even if it is too wide. The path must contain a slash, as the absolute paths from Cwd do.
    while (width(shown) > rc.right - rc.left) {
        cut = path.find('/', cut + 1);
        if (cut == std::string::npos) {
            shown = "..." + path.substr(path.rfind('/'));
            break;
        }
        shown = "..." + path.substr(cut);
    }
    SelectObject(hdc, old);
    ReleaseDC(label, hdc);
    return shown;
}

// Shows the regular files of the current directory that match p->pattern. The list box sorts them
// itself (LBS_SORT). A directory that cannot be read gives an empty list and no message.
void FillFiles(HWND dlg, PICKER* p)
{
    HWND list = GetDlgItem(dlg, ID_FILES);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(Cwd(), ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code for the entry: a failed test skips this one name, while an error
        // in ec would end the whole loop.
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;
        std::string name = it->path().filename().string();
        // Dot files stay hidden unless the pattern itself starts with a dot, as ".*" does.
        if (name[0] == '.' && (p->pattern.empty() || p->pattern[0] != '.')) continue;
        if (MatchPatternList(p->pattern, name)) names.push_back(name);
    }
    for (const std::string& n : names) SendMessage(list, LB_ADDSTRING, 0, (LPARAM)n.c_str());
}

// The directory list: the root, each directory down to the current one
// (open folders), then the current one's subdirectories (closed folders).
// Item data: depth in the low word, 1 in the high word for a subdirectory.
void FillDirs(HWND dlg, PICKER* p)
{
    HWND list = GetDlgItem(dlg, ID_DIRS);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    // Cleared together with the list box, or old paths would shift every row against its
    // directory.
    p->dirPaths.clear();
    std::string cwd = Cwd();
    std::vector<std::string> chain;
    fs::path cur(cwd);
    chain.push_back("/");
    std::string acc;
    // relative_path drops the root, which is already in the chain. For "/usr/lib" the chain is
    // "/", "/usr", "/usr/lib" at depths 0, 1 and 2, and every subdirectory then gets depth 3.
    for (const fs::path& part : cur.relative_path()) {
        acc += "/" + part.string();
        chain.push_back(acc);
    }
    int depth = 0;
    for (const std::string& c : chain) {
        // The filename of "/" is empty, so the root needs its label written out.
        std::string label = c == "/" ? "/" : fs::path(c).filename().string();
        int i = (int)SendMessage(list, LB_ADDSTRING, 0, (LPARAM)label.c_str());
        SendMessage(list, LB_SETITEMDATA, i, MAKELPARAM(depth, 0));
        p->dirPaths.push_back(c);
        depth++;
    }
    // Taken before the subdirectories are added, so it is the row of the current directory, the
    // last of the chain.
    int current = (int)p->dirPaths.size() - 1;
    std::vector<std::string> subs;
    std::error_code ec;
    for (fs::directory_iterator it(cwd, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        std::string name = it->path().filename().string();
        // Dot directories are left out of the list but can still be opened by typing their name.
        if (name[0] == '.' || !it->is_directory(e2)) continue;
        subs.push_back(name);
    }
    // Sorted here and not by the list box, because LBS_SORT would mix the subdirectories into the
    // chain above them and break the match with dirPaths.
    std::sort(subs.begin(), subs.end(),
              [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    for (const std::string& s : subs) {
        int i = (int)SendMessage(list, LB_ADDSTRING, 0, (LPARAM)s.c_str());
        SendMessage(list, LB_SETITEMDATA, i, MAKELPARAM(depth, 1));
        // At the root a plain join would give "//etc".
        p->dirPaths.push_back(cwd == "/" ? "/" + s : cwd + "/" + s);
    }
    SendMessage(list, LB_SETCURSEL, current, 0);
    SetDlgItemText(dlg, ID_DIR, FitPath(GetDlgItem(dlg, ID_DIR), cwd).c_str());
}

// Call after the current directory has changed or a typed pattern has been stored: both lists are
// built afresh from Cwd and p->pattern. A change of type alone needs just FillFiles.
void Refill(HWND dlg, PICKER* p)
{
    FillDirs(dlg, p);
    FillFiles(dlg, p);
}

// Draws a folder 14 wide and 11 high from its top left corner. The body is filled in the edge
// colour, then a rectangle one pixel smaller on each side is laid over it, which leaves the
// outline.
void PaintFolder(HDC hdc, int x, int y, BOOL open)
{
    COLORREF edge = RGB(128, 96, 0), fill = open ? RGB(255, 255, 160) : RGB(240, 200, 80);
    RECT tab = {x, y, x + 6, y + 2};
    FillColor(hdc, &tab, edge);
    RECT body = {x, y + 2, x + 14, y + 11};
    FillColor(hdc, &body, edge);
    RECT in = {x + 1, y + 3, x + 13, y + 10};
    FillColor(hdc, &in, fill);
}

// Paints a whole row from the item data FillDirs packed. At depth 2 the icon starts 2 + 2 * 8 = 18
// pixels from the left and the text 18 further on, at 36.
void DrawDirItem(HWND dlg, const DRAWITEMSTRUCT* dis)
{
    HDC hdc = dis->hDC;
    RECT r = dis->rcItem;
    char text[512] = "";
    SendMessage(dis->hwndItem, LB_GETTEXT, dis->itemID, (LPARAM)text);
    int depth = LOWORD(dis->itemData);
    BOOL sub = HIWORD(dis->itemData) != 0;
    int x = r.left + 2 + depth * 8;
    FillSys(hdc, &r, COLOR_WINDOW);
    PaintFolder(hdc, x, (r.top + r.bottom) / 2 - 6, !sub);
    RECT t = {x + 18, r.top, r.right, r.bottom};
    HFONT font = (HFONT)SendMessage(dis->hwndItem, WM_GETFONT, 0, 0);
    HGDIOBJ old = SelectObject(hdc, font);
    // Measured first so that the highlight covers the name alone and not the icon or the rest of
    // the row; it is clipped at the row's right edge.
    RECT calc = t;
    DrawText(hdc, text, -1, &calc, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    RECT hi = {t.left - 1, r.top, std::min<int>(calc.right + 2, r.right), r.bottom};
    BOOL selected = (dis->itemState & ODS_SELECTED) != 0;
    if (selected) FillSys(hdc, &hi, COLOR_HIGHLIGHT);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawText(hdc, text, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (selected && (dis->itemState & ODS_FOCUS)) FocusDots(hdc, &hi);
    SelectObject(hdc, old);
    (void)dlg;
}

// ---- Types and extensions (saving)
// The extension a type row writes: its first pattern's ("*.fts;*.fits" gives
// ".fts"), or "" for a row that matches any name.
std::string RowExtension(const std::string& pattern)
{
    std::string first = pattern.substr(0, pattern.find(';'));
    size_t t = first.find_last_not_of(" \t");
    first = t == std::string::npos ? "" : first.substr(0, t + 1);
    // Only a plain "*.ext" yields an extension. "*" is too short, "*.*" has a wildcard after the
    // dot, and "data.*" does not begin with "*.", so each of them gives "".
    if (first.size() < 3 || first.compare(0, 2, "*.") != 0 || HasWildcards(first.substr(2))) return "";
    return first.substr(1);
}

// The extension of a typed name's last component, dot included ("" when none).
std::string TypedExtension(const std::string& name)
{
    // Cutting at the last slash keeps a dot in a directory name from counting: "/a.b/c" has no
    // extension. Neither has ".profile", whose dot comes first. "report." gives ".", which is not
    // empty, so nothing is added to such a name later.
    std::string base = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    size_t dot = base.rfind('.');
    return dot == std::string::npos || dot == 0 ? "" : base.substr(dot);
}

// While a name is typed into a save picker, the type list shows the row
// whose patterns take its extension.
void FollowTypedExtension(HWND dlg, PICKER* p)
{
    char buffer[4096];
    GetDlgItemText(dlg, ID_NAME, buffer, sizeof buffer);
    std::string ext = TypedExtension(buffer);
    // A name without an extension, or a pattern, says nothing about the type, so the chosen row
    // stays.
    if (ext.empty() || HasWildcards(buffer)) return;
    for (size_t i = 0; i < p->filters.size(); ++i) {
        const std::string& pats = p->filters[i].second;
        // Walks the pieces between semicolons. In "*.jpg;*.png" they start at 0 and 6; the last
        // one ends at the size, 11, so at becomes 12 and the loop stops.
        for (size_t at = 0; at <= pats.size();) {
            size_t end = pats.find(';', at);
            if (end == std::string::npos) end = pats.size();
            std::string rowExt = RowExtension(pats.substr(at, end - at));
            // Case is ignored, so "M31.FTS" finds "*.fts". The first row that takes the extension
            // wins.
            if (!rowExt.empty() && strcasecmp(rowExt.c_str(), ext.c_str()) == 0) {
                // LB_SETCURSEL sends no LBN_SELCHANGE, so the ID_TYPES branch does not run and
                // rewrite the name while it is being typed. The file list and p->pattern stay as
                // they were.
                if ((int)SendDlgItemMessage(dlg, ID_TYPES, LB_GETCURSEL, 0, 0) != (int)i)
                    SendDlgItemMessage(dlg, ID_TYPES, LB_SETCURSEL, i, 0);
                return;
            }
            at = end + 1;
        }
    }
}

// The chosen type's extension for a name typed without one (saving).
std::string WithChosenExtension(HWND dlg, PICKER* p, const std::string& path)
{
    // The result always begins with path unchanged, and Accept relies on that to find what was
    // added. Opening, a name that has an extension, and a type without one all return the path as
    // it came.
    if (!p->save || !TypedExtension(path).empty()) return path;
    int type = (int)SendDlgItemMessage(dlg, ID_TYPES, LB_GETCURSEL, 0, 0);
    if (type < 0 || type >= (int)p->filters.size()) return path;
    return path + RowExtension(p->filters[type].second);
}

// ---- Accepting a name
int Ask(HWND dlg, PICKER* p, const std::string& text, UINT type)
{
    // Falls back to the same words as the caption Init sets, so a question carries the title of
    // its picker.
    const char* title = p->ofn->lpstrTitle ? p->ofn->lpstrTitle : (p->save ? "Save As" : "Open");
    return MessageBox(dlg, text.c_str(), title, type);
}

// The chosen path into the caller's record: the whole path or nothing. A
// buffer too small for it gets the size it needs in its first two bytes, as
// callers of the picker read it, and FNERR_BUFFERTOOSMALL.
BOOL StorePath(OPENFILENAME* ofn, const std::string& path)
{
    // The extra one is for the closing null: a path of 12 characters needs nMaxFile of at least
    // 13.
    if (!ofn->lpstrFile || path.size() + 1 > ofn->nMaxFile) {
        lastError = FNERR_BUFFERTOOSMALL;
        if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
            // A path of 300 characters offered to a buffer of 260 leaves 301 in the first two
            // bytes. The buffer then holds a number and not a string. Sizes above 0xFFFF are
            // reported as 0xFFFF.
            WORD need = (WORD)std::min<size_t>(path.size() + 1, 0xFFFF);
            std::memcpy(ofn->lpstrFile, &need, 2);
        }
        return FALSE;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    size_t slash = path.rfind('/');
    // Both offsets count from the start of the path. "/pics/m31.fits" gives file offset 6 and
    // extension offset 10, just past the dot. Without a dot in the last component the extension
    // offset points at the closing null; a dot before the file offset belongs to a directory.
    ofn->nFileOffset = (WORD)std::min<size_t>(slash == std::string::npos ? 0 : slash + 1, 0xFFFF);
    size_t dot = path.rfind('.');
    ofn->nFileExtension =
        (WORD)std::min<size_t>(dot == std::string::npos || dot < ofn->nFileOffset ? path.size() : dot + 1, 0xFFFF);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        std::string title = path.substr(ofn->nFileOffset);
        // Unlike the path, the title may be cut to fit. strncpy writes no null when it fills the
        // space, so the next line sets one.
        std::strncpy(ofn->lpstrFileTitle, title.c_str(), ofn->nMaxFileTitle - 1);
        ofn->lpstrFileTitle[ofn->nMaxFileTitle - 1] = 0;
    }
    return TRUE;
}

// The name box's text after OK or a double-click: a pattern, a directory or
// a file. TRUE when the dialog ends with a file.
BOOL Accept(HWND dlg, PICKER* p)
{
    // The order of the tests decides what the text means: pattern first, then directory, then
    // file. The first two move the picker and leave it open. A refused or declined file also
    // returns FALSE, with the typed text still in the box.
    char buffer[4096];
    GetDlgItemText(dlg, ID_NAME, buffer, sizeof buffer);
    std::string typed = buffer;
    size_t a = typed.find_first_not_of(" \t"), b = typed.find_last_not_of(" \t");
    if (a == std::string::npos) {
        MessageBeep(0);
        return FALSE;
    }
    // Blanks go from the ends only; those inside a name are part of it.
    typed = typed.substr(a, b - a + 1);
    OPENFILENAME* ofn = p->ofn;
    if (HasWildcards(typed)) {
        std::string dir, pat = typed;
        size_t slash = typed.rfind('/');
        if (slash != std::string::npos) {
            dir = Resolve(slash == 0 ? "/" : typed.substr(0, slash));
            pat = typed.substr(slash + 1);
            // The move comes before the pattern is stored, so a bad directory leaves both the
            // lists and the pattern as they were.
            if (!IsDir(dir) || !ChangeDir(dir)) {
                Ask(dlg, p, typed + "\nPath not found.\nPlease verify the correct path was given.",
                    MB_OK | MB_ICONEXCLAMATION);
                return FALSE;
            }
        }
        p->pattern = pat;
        SetDlgItemText(dlg, ID_NAME, pat.c_str());
        Refill(dlg, p);
        return FALSE;
    }
    std::string path = Resolve(typed);
    // Tested before any extension is added, so typing the name of a directory opens it and does
    // not name a new file beside it.
    if (IsDir(path)) {
        if (!ChangeDir(path)) {
            Ask(dlg, p, typed + "\nThe directory cannot be opened.", MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        SetDlgItemText(dlg, ID_NAME, p->pattern.c_str());
        Refill(dlg, p);
        return FALSE;
    }
    // The caller's default extension goes before the chosen type's. With "txt" given, a new name
    // "a" becomes "a.txt", and WithChosenExtension then finds an extension and adds nothing. A
    // file that exists under the name exactly as typed keeps that name.
    if (ofn->lpstrDefExt && ofn->lpstrDefExt[0] && fs::path(path).extension().empty() && !Exists(path))
        path += std::string(".") + ofn->lpstrDefExt;
    // Asked again because the default extension may have changed the path since the last test.
    if (!Exists(path)) {
        // The questions below name the file as it will be written.
        const std::string withType = WithChosenExtension(dlg, p, path);
        // Adds just the new ending, so the questions keep the user's own wording, for example a
        // relative name.
        typed += withType.substr(path.size());
        path = withType;
    }
    std::string dir = fs::path(path).parent_path().string();
    if (dir.empty()) dir = "/";
    BOOL exists = Exists(path);
    DWORD flags = ofn->Flags;
    if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_CREATEPROMPT)) && !IsDir(dir)) {
        Ask(dlg, p, typed + "\nPath not found.\nPlease verify the correct path was given.", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // With OFN_CREATEPROMPT also set, a missing file is not refused here; the question below
    // decides.
    if (!exists && (flags & OFN_FILEMUSTEXIST) && !(flags & OFN_CREATEPROMPT)) {
        Ask(dlg, p, typed + "\nFile not found.\nPlease verify the correct path and file name are given.",
            MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (!exists && (flags & OFN_CREATEPROMPT)) {
        if (Ask(dlg, p, typed + "\nThis file does not exist.\nCreate the file?", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
    }
    if (exists && (flags & OFN_OVERWRITEPROMPT)) {
        if (Ask(dlg, p, typed + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return FALSE;
    }
    // The dialog ends here too, but with FALSE, and lastError keeps FNERR_BUFFERTOOSMALL for the
    // caller. TRUE from Accept thus means that the dialog has ended, not that a path was stored.
    if (!StorePath(ofn, path)) {
        EndDialog(dlg, FALSE);
        return TRUE;
    }
    int type = (int)SendDlgItemMessage(dlg, ID_TYPES, LB_GETCURSEL, 0, 0);
    // The caller's index counts from 1, so row 0 is reported as 1, as is a list with no selection.
    // Without filters the field is left alone.
    if (!p->filters.empty()) ofn->nFilterIndex = type >= 0 ? (DWORD)type + 1 : 1;
    // With the box hidden the user had no say, so the caller's read-only flag stays as it was
    // given.
    if (!(flags & OFN_HIDEREADONLY)) {
        if (IsDlgButtonChecked(dlg, ID_READONLY))
            ofn->Flags |= OFN_READONLY;
        else
            ofn->Flags &= ~OFN_READONLY;
    }
    lastError = 0;
    EndDialog(dlg, TRUE);
    return TRUE;
}

// ---- The dialog
void Init(HWND dlg, PICKER* p)
{
    OPENFILENAME* ofn = p->ofn;
    SetWindowText(dlg, ofn->lpstrTitle ? ofn->lpstrTitle : (p->save ? "Save As" : "Open"));
    if (ofn->lpstrFilter) {
        // The filter is a run of null-terminated pairs, description then pattern, closed by an
        // empty string: "Text", "*.txt", "All", "*", "". Adding size + 1 steps over each string
        // and its null.
        for (const char* f = ofn->lpstrFilter; *f;) {
            std::string desc = f;
            f += desc.size() + 1;
            std::string pat = f;
            f += pat.size() + 1;
            p->filters.push_back({desc, pat});
            if (!*f && pat.empty()) break;
        }
    }
    HWND types = GetDlgItem(dlg, ID_TYPES);
    for (auto& f : p->filters) SendMessage(types, LB_ADDSTRING, 0, (LPARAM)f.first.c_str());
    // Zero or an index past the last filter selects the first row.
    int index = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= p->filters.size() ? (int)ofn->nFilterIndex - 1 : 0;
    if (!p->filters.empty()) {
        SendMessage(types, LB_SETCURSEL, index, 0);
        p->pattern = p->filters[index].second;
    } else {
        p->pattern = "*";
    }
    // The initial directory must come before the file name below: a relative name such as
    // "sub/a.txt" is then resolved from it, and a directory in the name has the last word.
    if (ofn->lpstrInitialDir && ofn->lpstrInitialDir[0]) {
        std::string dir = Resolve(ofn->lpstrInitialDir);
        if (IsDir(dir)) ChangeDir(dir);
    }
    // The length is bounded by nMaxFile, so a buffer without a closing null is not read past its
    // end.
    std::string start = ofn->lpstrFile ? std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile)) : "";
    std::string name = start;
    size_t slash = start.rfind('/');
    if (slash != std::string::npos) {
        std::string dir = Resolve(slash == 0 ? "/" : start.substr(0, slash));
        // If the directory does not exist, name keeps the whole text and the user sees what was
        // passed in.
        if (IsDir(dir)) {
            ChangeDir(dir);
            name = start.substr(slash + 1);
        }
    }
    // A pattern passed as the file name replaces the one of the selected type. With no name at all
    // the box shows the pattern instead.
    if (HasWildcards(name)) p->pattern = name;
    if (name.empty()) name = p->pattern;
    size_t trim = p->pattern.find_last_not_of(" \t");
    p->pattern = trim == std::string::npos ? "*" : p->pattern.substr(0, trim + 1);
    // Trailing blanks are trimmed from a pattern but kept on a real file name, where they may
    // belong to it.
    if (HasWildcards(name)) {
        size_t t = name.find_last_not_of(" \t");
        name = name.substr(0, t + 1);
    }
    // With the closing null, 4095 characters just fill the 4096-byte buffers that read this box.
    SendDlgItemMessage(dlg, ID_NAME, EM_LIMITTEXT, 4095, 0);
    SetDlgItemText(dlg, ID_NAME, name.c_str());
    if (ofn->Flags & OFN_HIDEREADONLY)
        ShowWindow(GetDlgItem(dlg, ID_READONLY), SW_HIDE);
    else
        CheckDlgButton(dlg, ID_READONLY, (ofn->Flags & OFN_READONLY) ? 1 : 0);
    // Needs the directory and pattern settled above, since both lists are built from them.
    Refill(dlg, p);
    HWND edit = GetDlgItem(dlg, ID_NAME);
    SetFocus(edit);
    // Selects the whole text, so the first key typed replaces the suggestion.
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
}

INT_PTR CALLBACK PickerProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    PICKER* p = nullptr;
    auto it = Pickers().find(dlg);
    if (it != Pickers().end()) p = it->second;
    switch (message) {
    case WM_INITDIALOG:
        p = (PICKER*)lParam;
        // Stored before Init, so that notifications sent by the controls while Init fills them
        // already find the record.
        Pickers()[dlg] = p;
        Init(dlg, p);
        // The answer goes through Accept like typed text. A directory or a pattern therefore only
        // moves the picker and leaves it open, and the usual questions are still asked.
        if (hasPendingAnswer) {
            // Typed and OK pressed, from the loop, as a person would.
            hasPendingAnswer = FALSE;
            SetDlgItemText(dlg, ID_NAME, pendingAnswer.c_str());
            PostMessage(dlg, WM_COMMAND, IDOK, 0);
        }
        // FALSE keeps the focus Init put in the name box; TRUE would let the dialog manager choose
        // the control.
        return FALSE;
    case WM_DRAWITEM:
        if (wParam == ID_DIRS) DrawDirItem(dlg, (const DRAWITEMSTRUCT*)lParam);
        return TRUE;
    case WM_COMMAND: {
        if (!p) return FALSE;
        UINT id = GET_WM_COMMAND_ID(wParam, lParam), code = GET_WM_COMMAND_CMD(wParam, lParam);
        switch (id) {
        case IDOK:
            // Enter on the directory list opens the selected directory.
            if (GetFocus() == GetDlgItem(dlg, ID_DIRS)) {
                // Goes through the double-click branch below, so both ways of opening a directory
                // share its range check and error message.
                PickerProc(dlg, WM_COMMAND, ID_DIRS, MAKELPARAM(WORD_FROM_HWND(GetDlgItem(dlg, ID_DIRS)), LBN_DBLCLK));
                return TRUE;
            }
            Accept(dlg, p);
            return TRUE;
        case IDCANCEL:
            lastError = 0;
            EndDialog(dlg, FALSE);
            return TRUE;
        case ID_FILES:
            // One click copies the name into the box; a double-click also accepts it, as if OK had
            // been pressed.
            if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
                int i = (int)SendDlgItemMessage(dlg, ID_FILES, LB_GETCURSEL, 0, 0);
                char name[1024];
                if (i >= 0 && SendDlgItemMessage(dlg, ID_FILES, LB_GETTEXT, i, (LPARAM)name) != LB_ERR) {
                    SetDlgItemText(dlg, ID_NAME, name);
                    if (code == LBN_DBLCLK) Accept(dlg, p);
                }
            }
            return TRUE;
        case ID_DIRS:
            if (code == LBN_DBLCLK) {
                int i = (int)SendDlgItemMessage(dlg, ID_DIRS, LB_GETCURSEL, 0, 0);
                if (i >= 0 && i < (int)p->dirPaths.size()) {
                    std::string dir = p->dirPaths[i];
                    if (ChangeDir(dir)) {
                        Refill(dlg, p);
                        char name[4096];
                        GetDlgItemText(dlg, ID_NAME, name, sizeof name);
                        // A file name already typed survives the move to another directory, so it
                        // can be saved there. An empty box or an old pattern gives way to the
                        // current pattern.
                        if (!name[0] || HasWildcards(name)) SetDlgItemText(dlg, ID_NAME, p->pattern.c_str());
                    } else {
                        Ask(dlg, p, dir + "\nThe directory cannot be opened.", MB_OK | MB_ICONEXCLAMATION);
                    }
                }
            }
            return TRUE;
        case ID_NAME:
            if (code == EN_CHANGE && p->save) FollowTypedExtension(dlg, p);
            return TRUE;
        case ID_TYPES:
            if (code == LBN_SELCHANGE) {
                int i = (int)SendDlgItemMessage(dlg, ID_TYPES, LB_GETCURSEL, 0, 0);
                if (i >= 0 && i < (int)p->filters.size()) {
                    std::string pat = p->filters[i].second;
                    size_t t = pat.find_last_not_of(" \t");
                    p->pattern = t == std::string::npos ? "*" : pat.substr(0, t + 1);
                    // Saving, a typed name stays and takes the chosen type's
                    // extension (a name without one gets it when accepted).
                    char typed[4096];
                    GetDlgItemText(dlg, ID_NAME, typed, sizeof typed);
                    // Choosing "*.png" turns "m31.fits" into "m31.png": 8 characters less the 5 of
                    // ".fits" leaves "m31", and the row's extension follows. A type with no
                    // extension of its own leaves the name alone.
                    std::string name = typed, ext = TypedExtension(name), rowExt = RowExtension(pat);
                    if (!p->save || name.empty() || HasWildcards(name))
                        SetDlgItemText(dlg, ID_NAME, p->pattern.c_str());
                    else if (!ext.empty() && !rowExt.empty())
                        SetDlgItemText(dlg, ID_NAME, (name.substr(0, name.size() - ext.size()) + rowExt).c_str());
                    // The directory has not changed, so the directory list can stay.
                    FillFiles(dlg, p);
                }
            }
            return TRUE;
        }
        return FALSE;
    }
    case WM_NCDESTROY:
        // The record belongs to RunPicker and goes when that returns, so the map must drop its
        // pointer with the window.
        Pickers().erase(dlg);
        return FALSE;
    }
    return FALSE;
}

// Order matters: a label stands before the control it serves, because a mnemonic on a label moves
// the focus to the next control that is not a label. "&Directories:" passes over the static ID_DIR
// and reaches the list. SS_NOPREFIX on ID_DIR shows an '&' in a path as it is.
const DLGITEMTEMPLATE PICKERITEMS[] = {
    {ID_NAMELABEL, "static", "File &Name:", 6, 6, 96, 10, SS_LEFT},
    {ID_NAME, "edit", "", 6, 16, 96, 12, ES_AUTOHSCROLL},
    {ID_FILES, "listbox", "", 6, 32, 96, 84, LBS_NOTIFY | LBS_SORT | LBS_HASSTRINGS},
    {ID_DIRLABEL, "static", "&Directories:", 110, 6, 110, 10, SS_LEFT},
    {ID_DIR, "static", "", 110, 18, 110, 10, SS_LEFTNOWORDWRAP | SS_NOPREFIX},
    {ID_DIRS, "listbox", "", 110, 32, 110, 84, LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS},
    {ID_TYPELABEL, "static", "List Files of &Type:", 6, 120, 96, 10, SS_LEFT},
    {ID_TYPES, "listbox", "", 6, 130, 96, 40, LBS_NOTIFY | LBS_HASSTRINGS},
    {IDOK, "button", "OK", 230, 6, 50, 14, BS_DEFPUSHBUTTON},
    {IDCANCEL, "button", "Cancel", 230, 24, 50, 14, BS_PUSHBUTTON},
    {ID_READONLY, "button", "&Read Only", 110, 130, 70, 12, BS_AUTOCHECKBOX},
};

// The size, 288 by 176 dialog units, must hold the items: the buttons end at 230 + 50 = 280 and
// the type list at 130 + 40 = 170. The item count follows the table by itself.
const DLGTEMPLATE PICKERTEMPLATE = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    36,
    24,
    288,
    176,
    nullptr,
    nullptr,
    "Open",
    8,
    "MS Sans Serif",
    PICKERITEMS,
    (int)(sizeof PICKERITEMS / sizeof PICKERITEMS[0]),
};

BOOL RunPicker(OPENFILENAME* ofn, BOOL save)
{
    lastError = 0;
    // A record up to two pointers shorter than the full structure is accepted. Null or anything
    // smaller fails before another field is read.
    if (!ofn || ofn->lStructSize < sizeof(OPENFILENAME) - sizeof(void*) * 2) {
        lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    PICKER p;
    p.ofn = ofn;
    p.save = save;
    // Taken before Init can change directory; OFN_NOCHANGEDIR returns to it.
    p.startDir = Cwd();
    // In a browser, Open is the browser's own picker: the chosen file is
    // already in the file system, so it exists, and its directory becomes
    // the current one, as after this picker. An answer the script gave still
    // goes to this picker.
    std::string chosen;
    // A negative value goes on to the dialog below, zero ends the call with FALSE and no error
    // code, and a positive one brings a path in chosen. Saving does not ask the browser.
    const int browser = save || hasPendingAnswer ? -1 : BrowserPickFile(ofn->lpstrInitialDir, &chosen);
    if (browser >= 0) {
        // The path is stored first, so a buffer too small for it leaves the current directory
        // unmoved.
        if (!browser || !StorePath(ofn, chosen)) return FALSE;
        const std::string dir = fs::path(chosen).parent_path().string();
        ChangeDir(dir);
        BrowserRememberDirectory(dir.c_str());
        if (ofn->Flags & OFN_NOCHANGEDIR) ChangeDir(p.startDir);
        return TRUE;
    }
    // A child window cannot own a popup, so the search climbs to the first window that is not a
    // child.
    HWND owner = ofn->hwndOwner;
    while (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
    HINSTANCE instance = owner ? GetWindowInstance(owner) : PlatformInstance();
    HWND dlg = BuildDialogIndirect(instance, &PICKERTEMPLATE, owner, PickerProc, (LPARAM)&p, TRUE);
    if (!dlg) {
        lastError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    int result = RunModalDialog(dlg, owner, FALSE);
    // Has to run before startDir is put back, while Cwd still gives the directory the picker ended
    // in.
    if (result == TRUE) BrowserRememberDirectory(Cwd().c_str());
    // Applies after Cancel as well. Without the flag, even a cancelled picker leaves the process
    // in the directory the user had moved to.
    if (ofn->Flags & OFN_NOCHANGEDIR) ChangeDir(p.startDir);
    return result == TRUE;
}

}  // namespace

// ---- The calls
void AnswerNextFileDialog(LPCSTR path)
{
    // Null withdraws an answer that is still waiting. The text is copied, so the caller's string
    // need not outlive the call.
    pendingAnswer = path ? path : "";
    hasPendingAnswer = path != nullptr;
}

BOOL GetOpenFileName(OPENFILENAME* ofn) { return RunPicker(ofn, FALSE); }

BOOL GetSaveFileName(OPENFILENAME* ofn) { return RunPicker(ofn, TRUE); }

DWORD CommDlgExtendedError(void) { return lastError; }
