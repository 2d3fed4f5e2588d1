// canvas.cpp: the browser edition's back end. The virtual screen is drawn
// into the page's canvas (canvas.js keeps the page's side: the canvas at the
// largest whole factor that fits, crisp; the browser's events queued as they
// arrive; the beep through Web Audio). Input is taken only here, in Pump,
// and translated as the SDL back end does: keys to virtual keys with the
// character a shortcut carries, typed text as Latin-1 characters, pointer
// buttons and moves in screen pixels (the window system makes double-clicks
// from their timing). A wait for input returns to the browser and resumes
// when an event arrives or after a short time, so the desktop's own message
// loops, modal ones included, run as they are.
//
// Sections:
//   The page's side
//   Keys
//   The back end
#include "platform/backend/backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

// ---- The page's side (canvas.js)
extern "C" {
// Sets the canvas up for a screen of this size; 0 when the page has none.
int ordwell_canvas_start(int width, int height);
// Copies the rectangle of the framebuffer (0x00RRGGBB, `stride` pixels a row) to the canvas.
void ordwell_canvas_present(const uint32_t* framebuffer, int stride, int x, int y, int width, int height);
// Milliseconds since the page started.
double ordwell_canvas_now(void);
// The oldest queued event: its kind (0 when none is queued) and numbers in
// `values`, its text (a key's code and name, a dropped file's path) in `text`.
int ordwell_canvas_next(int* values, char* text, int textSize);
// Returns to the browser; back when an event is queued or after `ms`
// milliseconds (at once when one is already queued and ms > 0).
void ordwell_canvas_wait(int ms);
void ordwell_canvas_beep(int frequency, int ms);
// The pointer's picture (0xAARRGGBB), cached by `id`; null pixels hide it.
void ordwell_canvas_cursor(int id, const uint32_t* pixels, int width, int height, int xHot, int yHot);
void ordwell_canvas_clipboard(const char* text);
}

namespace {

// The kinds of event canvas.js queues (values[0]).
enum CanvasEvent {
    EV_NONE = 0,
    EV_POINTER = 1,  // message, x, y, MK_ keys
    EV_KEY = 2,      // down (1) or up (0), character (0 if none), modifiers; text "code\nkey"
    EV_BLUR = 3,     // the page lost the keyboard: held keys are released
    EV_TEXT = 4,     // a character typed without a key of its own (an input method's): Latin-1
    EV_DROP = 5,     // text: the path of a file in the page's file system, to open as a dropped file
};
enum Modifier { MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4, MOD_ALTGR = 8, MOD_META = 16 };

// ---- Keys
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

// A key as the window system takes it: its virtual key, the character that
// goes with the key message, and whether its character comes as typed text.
struct Translated {
    UINT vk = 0;
    UINT ch = 0;
    bool types = false;
};

// `c` is the character the layout gives the key (0 for none or beyond
// Latin-1). As on the desktop's display: letters follow the layout; a
// shortcut (Ctrl or Alt) carries its character with the key (Ctrl+letter its
// control character), as do the keypad's keys and the control keys (Enter,
// Escape, Tab, Backspace); anything else the layout types arrives as text.
Translated TranslateKey(const std::string& code, const std::string& key, UINT c, int mods)
{
    Translated t;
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

// ---- The back end
struct Canvas : Backend {
    const BackendHost* host = nullptr;
    int width = 0, height = 0;
    std::set<UINT> held;  // keys down, released when the page loses the keyboard
    double lastYield = 0;

    void Present(const RECT& dirty) override
    {
        int w, h;
        const uint32_t* fb = host->framebuffer(&w, &h);
        RECT r{std::max<LONG>(dirty.left, 0), std::max<LONG>(dirty.top, 0), std::min<LONG>(dirty.right, w),
               std::min<LONG>(dirty.bottom, h)};
        if (r.right <= r.left || r.bottom <= r.top) return;
        ordwell_canvas_present(fb, w, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }

    DWORD Now() override { return (DWORD)(int64_t)ordwell_canvas_now(); }

    // One queued event to the window system; false when none was queued.
    bool DeliverOne()
    {
        int v[5] = {0, 0, 0, 0, 0};
        char text[4096];
        text[0] = 0;
        int kind = ordwell_canvas_next(v, text, (int)sizeof text);
        switch (kind) {
        case EV_NONE:
            return false;
        case EV_POINTER:
            host->mouse((UINT)v[1], v[2], v[3], (WPARAM)v[4]);
            break;
        case EV_KEY: {
            const char* nl = std::strchr(text, '\n');
            std::string code = nl ? std::string(text, (size_t)(nl - text)) : std::string(text), key = nl ? nl + 1 : "";
            Translated t = TranslateKey(code, key, (UINT)v[2], v[3]);
            if (!t.vk && !t.types) break;
            if (t.vk) {
                if (v[1]) {
                    held.insert(t.vk);
                    host->key(WM_KEYDOWN, t.vk, t.ch);
                } else {
                    held.erase(t.vk);
                    host->key(WM_KEYUP, t.vk, 0);
                }
            }
            if (v[1] && t.types) host->text((UINT)v[2]);
            break;
        }
        case EV_TEXT:
            host->text((UINT)v[1]);
            break;
        case EV_DROP:
            host->drop(text);
            break;
        case EV_BLUR:
            for (UINT vk : held) host->key(WM_KEYUP, vk, 0);
            held.clear();
            break;
        default:
            break;
        }
        return true;
    }

    bool Pump(bool wait) override
    {
        bool any = false;
        while (DeliverOne()) any = true;
        double now = ordwell_canvas_now();
        if (wait && !any) {
            // Back now and then so timers are served, as the SDL back end does.
            ordwell_canvas_wait(50);
            lastYield = ordwell_canvas_now();
            while (DeliverOne()) {}
        } else if (now - lastYield > 30) {
            // A desktop that never waits (a long run of posted steps) still
            // lets the browser show its frames and hand over its events.
            ordwell_canvas_wait(0);
            lastYield = ordwell_canvas_now();
            while (DeliverOne()) {}
        }
        return true;
    }

    void Beep(UINT kind) override
    {
        // The tones of the SDL back end: the standard beep a little higher
        // than the icon beeps.
        bool standard = kind == 0xFFFF || kind == 0xFFFFFFFFu;
        ordwell_canvas_beep(standard ? 1200 : kind == 0x10 ? 440 : 880, standard ? 90 : 140);
    }

    void SetCursorShape(HCURSOR cursor) override
    {
        int w = 0, h = 0, hx = 0, hy = 0;
        const uint32_t* px = cursor && host->cursorImage ? host->cursorImage(cursor, &w, &h, &hx, &hy) : nullptr;
        ordwell_canvas_cursor((int)(intptr_t)cursor, px, w, h, hx, hy);
    }

    bool SetClipboardText(const char* text) override
    {
        ordwell_canvas_clipboard(text ? text : "");
        return true;
    }
};

}  // namespace

Backend* CreateCanvasBackend(const BackendHost* host, const PLATFORMOPTIONS*, char* error, int errorSize)
{
    if (!host || host->version != BACKEND_VERSION) {
        std::snprintf(error, (size_t)errorSize, "the canvas back end does not match this program");
        return nullptr;
    }
    auto* b = new Canvas;
    b->host = host;
    host->framebuffer(&b->width, &b->height);
    if (!ordwell_canvas_start(b->width, b->height)) {
        std::snprintf(error, (size_t)errorSize, "the page has no canvas");
        delete b;
        return nullptr;
    }
    // The canvas stays empty (transparent) until the window system first
    // presents the screen: that is the page's first frame.
    b->lastYield = ordwell_canvas_now();
    return b;
}
