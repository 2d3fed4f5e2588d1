// keys.cpp: the browser's keys as the window system takes them, for the
// canvas back end (canvas.cpp). Plain C++, so the native tests check the
// translation too.
#include "platform/backend/canvas/keys.h"

#include <cstdlib>
#include <string>

namespace {

// The browser's key codes (KeyboardEvent.code, the key's place) and names
// (KeyboardEvent.key, what the layout makes of it), with the control
// character a key carries.
struct KeyRow {
    const char* name;
    UINT vk;
    UINT ch;
};
const KeyRow KEY_ROWS[] = {
    {"Enter", VK_RETURN, '\r'},
    {"NumpadEnter", VK_RETURN, '\r'},
    {"Escape", VK_ESCAPE, 27},
    {"Tab", VK_TAB, '\t'},
    {"Backspace", VK_BACK, 8},
    {"Delete", VK_DELETE, 0},
    {"Insert", VK_INSERT, 0},
    {"Home", VK_HOME, 0},
    {"End", VK_END, 0},
    {"PageUp", VK_PRIOR, 0},
    {"PageDown", VK_NEXT, 0},
    {"ArrowLeft", VK_LEFT, 0},
    {"ArrowRight", VK_RIGHT, 0},
    {"ArrowUp", VK_UP, 0},
    {"ArrowDown", VK_DOWN, 0},
    {"Space", VK_SPACE, 0},
    {"ShiftLeft", VK_SHIFT, 0},
    {"ShiftRight", VK_SHIFT, 0},
    {"ControlLeft", VK_CONTROL, 0},
    {"ControlRight", VK_CONTROL, 0},
    {"AltLeft", VK_MENU, 0},
    {"AltRight", VK_MENU, 0},
    {"NumpadAdd", VK_ADD, 0},
    {"NumpadSubtract", VK_SUBTRACT, 0},
    {"NumpadMultiply", VK_MULTIPLY, 0},
    {"NumpadDivide", VK_DIVIDE, 0},
    {"NumpadDecimal", VK_DECIMAL, 0},
    {"Minus", VK_OEM_MINUS, 0},
    {"Equal", VK_OEM_PLUS, 0},
    {"BracketLeft", 0xDB, 0},
    {"BracketRight", 0xDD, 0},
    {"Backslash", 0xDC, 0},
    {"Semicolon", 0xBA, 0},
    {"Quote", 0xDE, 0},
    {"Comma", 0xBC, 0},
    {"Period", 0xBE, 0},
    {"Slash", 0xBF, 0},
    {"Backquote", 0xC0, 0},
};

const KeyRow* FindKey(const std::string& name)
{
    for (const KeyRow& r : KEY_ROWS)
        if (name == r.name) return &r;
    return nullptr;
}

}  // namespace

CanvasKey TranslateCanvasKey(const std::string& code, const std::string& key, UINT c, int mods)
{
    CanvasKey t;
    bool altGr = (mods & MOD_ALTGR) != 0;
    bool ctrl = (mods & MOD_CTRL) && !altGr, alt = (mods & MOD_ALT) && !altGr;
    bool numpad = code.compare(0, 6, "Numpad") == 0;
    UINT upper = c >= 'a' && c <= 'z' ? c - 32 : c;
    if (upper >= 'A' && upper <= 'Z') {
        t.vk = upper;
    } else if (code.size() == 4 && code.compare(0, 3, "Key") == 0) {
        t.vk = (UINT)code[3];  // a letter key of another script: its place
    } else if (code.size() == 6 && code.compare(0, 5, "Digit") == 0) {
        t.vk = (UINT)code[5];
    } else if (numpad && code.size() == 7 && code[6] >= '0' && code[6] <= '9' && c >= '0' && c <= '9') {
        t.vk = VK_NUMPAD0 + (c - '0');
    } else if (code.size() >= 2 && code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
        int n = std::atoi(code.c_str() + 1);
        if (n < 1 || n > 12) return t;
        t.vk = VK_F1 + (n - 1);
    } else if (const KeyRow* r = FindKey(code)) {
        t.vk = r->vk;
        t.ch = r->ch;
    } else if (const KeyRow* byName = FindKey(key)) {
        t.vk = byName->vk;  // the keypad without Num Lock: Home, End, arrows...
        t.ch = byName->ch;
        numpad = false;
    }
    if (t.ch) return t;  // control keys: no text
    if (numpad && c >= 32) {
        t.ch = c;  // the keypad's characters go with the key, never as text
        return t;
    }
    if (ctrl && t.vk >= 'A' && t.vk <= 'Z' && upper >= 'A' && upper <= 'Z') {
        t.ch = upper - 'A' + 1;
    } else if (alt && !ctrl && c >= 32) {
        t.ch = c;
    } else if (!ctrl && !alt && !(mods & MOD_META) && c >= 32 && c != 127) {
        t.types = true;
    }
    return t;
}
