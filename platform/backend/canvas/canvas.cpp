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
//   The back end
#include "platform/backend/backend.h"
#include "platform/backend/canvas/keys.h"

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
            CanvasKey t = TranslateCanvasKey(code, key, (UINT)v[2], v[3]);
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
