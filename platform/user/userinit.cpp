// userinit.cpp: starting and stopping platform/user/, the clipboard calls,
// and the script lines `command`, `item` and `setitem` of the headless
// driver. The script's actions are posted, so they run from the message loop
// like the input they stand for (a dialog they open reads the lines after).
#include "platform/user/user.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

std::map<WPARAM, std::string>& PendingTexts()
{
    static std::map<WPARAM, std::string> texts;
    return texts;
}

WPARAM nextText = 1;

// "ID" or "ID rest": the number and where the rest starts; FALSE when the
// line does not start with a number.
BOOL ParseId(LPCSTR arguments, int* id, LPCSTR* rest)
{
    if (!arguments) return FALSE;
    while (*arguments == ' ' || *arguments == '\t') arguments++;
    char* end = nullptr;
    long v = std::strtol(arguments, &end, 10);
    if (end == arguments || (*end && *end != ' ' && *end != '\t')) return FALSE;
    *id = (int)v;
    if (rest) {
        if (*end) end++;  // one separating blank; the text keeps any others
        *rest = end;
    }
    return TRUE;
}

BOOL ScriptCommand(LPCSTR arguments)
{
    int id;
    LPCSTR rest;
    if (!ParseId(arguments, &id, &rest) || *rest) return FALSE;
    HWND target = GetActiveWindow();
    while (target && (GetWindowLong(target, GWL_STYLE) & WS_CHILD)) target = GetParent(target);
    if (!target) {
        std::fprintf(stderr, "ordwell: script: command %d: no active window\n", id);
        return TRUE;
    }
    PostMessage(target, WM_COMMAND, (WPARAM)id, 0);
    return TRUE;
}

HWND ScriptControl(LPCSTR line, int id)
{
    HWND dlg = ActiveDialog();
    if (!dlg) {
        std::fprintf(stderr, "ordwell: script: %s %d: no dialog is open\n", line, id);
        return 0;
    }
    HWND c = GetDlgItem(dlg, id);
    if (!c) std::fprintf(stderr, "ordwell: script: %s %d: the dialog has no such control\n", line, id);
    return c;
}

BOOL ScriptItem(LPCSTR arguments)
{
    int id;
    LPCSTR rest;
    if (!ParseId(arguments, &id, &rest) || *rest) return FALSE;
    HWND c = ScriptControl("item", id);
    if (!c) return TRUE;
    // Where a group frame and a button share the id, the click is the button's,
    // as a person's click could only land on it.
    HWND controls[512];
    int n = DialogControls(GetParent(c), controls, 512);
    for (int i = 0; i < n; i++) {
        CONTROLKIND kind = ControlKind(controls[i]);
        if (GetDlgCtrlID(controls[i]) == id && kind != CK_FRAME && kind != CK_GROUPBOX && kind != CK_STATIC &&
            kind != CK_PANEL) {
            c = controls[i];
            break;
        }
    }
    PostMessage(c, UM_CLICK, 1, 0);
    return TRUE;
}

BOOL ScriptSetItem(LPCSTR arguments)
{
    int id;
    LPCSTR rest;
    if (!ParseId(arguments, &id, &rest)) return FALSE;
    if (HWND c = ScriptControl("setitem", id)) {
        WPARAM token = nextText++;
        PendingTexts()[token] = rest;
        PostMessage(GetParent(c), UM_SCRIPTTEXT, token, (LPARAM)id);
    }
    return TRUE;
}

}  // namespace

// The text a `setitem` line left for a control, taken once.
BOOL TakeScriptText(WPARAM token, std::string* text)
{
    auto it = PendingTexts().find(token);
    if (it == PendingTexts().end()) return FALSE;
    *text = it->second;
    PendingTexts().erase(it);
    return TRUE;
}

void RegisterUserScriptCommands(void)
{
    RegisterScriptCommand("command", ScriptCommand);
    RegisterScriptCommand("item", ScriptItem);
    RegisterScriptCommand("setitem", ScriptSetItem);
}

void UserInitialize(void)
{
    RegisterButtonClasses();
    RegisterStaticClasses();
    RegisterEditClass();
    RegisterListBoxClass();
    RegisterDialogClasses();
    RegisterMenuClasses();
    RegisterUserScriptCommands();
}

void UserShutdown(void)
{
    ShutdownMenus();
    ShutdownDialogs();
    ShutdownControlFonts();
    PendingTexts().clear();
    nextText = 1;
}

// ---- Clipboard
// Text only, held by the back end (the user's desktop clipboard under SDL, a
// private store headless).

static HGLOBAL clipboardBlock;

BOOL OpenClipboard(HWND) { return TRUE; }

BOOL CloseClipboard(void) { return TRUE; }

BOOL EmptyClipboard(void) { return PlatformClipboardSetText(""); }

HGLOBAL SetClipboardData(UINT format, HGLOBAL data)
{
    if (format != CF_TEXT || !data) return 0;
    const char* text = (const char*)GlobalLock(data);
    PlatformClipboardSetText(text ? text : "");
    GlobalUnlock(data);
    GlobalFree(data);
    return data;
}

HGLOBAL GetClipboardData(UINT format)
{
    if (format != CF_TEXT) return 0;
    LPCSTR text = PlatformClipboardGetText();
    if (!text) text = "";
    if (clipboardBlock) GlobalFree(clipboardBlock);
    clipboardBlock = GlobalAlloc(GHND, (DWORD)std::strlen(text) + 1);
    if (char* p = (char*)GlobalLock(clipboardBlock)) std::strcpy(p, text);
    GlobalUnlock(clipboardBlock);
    return clipboardBlock;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    LPCSTR text = PlatformClipboardGetText();
    return format == CF_TEXT && text && text[0] != 0;
}
