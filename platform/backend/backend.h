// backend.h: what a back end does for the window system (present the virtual
// screen, deliver input, keep the clock, sound the beep) and what the window
// system offers it in return. The SDL back end is a module loaded with
// dlopen, so the window system hands it a table of entry points instead of
// letting it link against the library.
#pragma once
#include "platform/win16.h"

#include <cstdint>

// Entry points of the window system for a back end.
struct BackendHost {
    int version;                                                 // BACKEND_VERSION
    const uint32_t* (*framebuffer)(int* width, int* height);     // 0x00RRGGBB, rows top first
    void (*mouse)(UINT message, int x, int y, WPARAM keys);      // WM_MOUSEMOVE, WM_[LRM]BUTTON{DOWN,UP}
    void (*key)(UINT message, UINT virtualKey, UINT character);  // WM_KEYDOWN/UP (character 0 if none)
    void (*text)(UINT character);                                // a typed character (Latin-1)
    void (*drop)(const char* path);                              // a file dropped on the window
    void (*close)(void);                                         // the window's close button
    // The picture of a cursor (0xAARRGGBB, rows top first), or null.
    const uint32_t* (*cursorImage)(HCURSOR cursor, int* width, int* height, int* xHot, int* yHot);
};
#define BACKEND_VERSION 1

// A back end as the window system sees it.
struct Backend {
    virtual ~Backend() = default;
    // Shows the dirty part of the framebuffer.
    virtual void Present(const RECT& dirty) = 0;
    // Milliseconds since start.
    virtual DWORD Now() = 0;
    // Delivers pending input through the host. With `wait`, blocks until
    // something arrives. Returns false when no more input will ever come
    // (headless: the script has ended).
    virtual bool Pump(bool wait) = 0;
    virtual void Beep(UINT kind) = 0;
    virtual void SetCursorShape(HCURSOR) {}
    virtual bool SetClipboardText(const char*) { return false; }
    virtual const char* GetClipboardText() { return nullptr; }
};

// The SDL module's one exported symbol.
typedef Backend* (*CreateSDLBackendProc)(const BackendHost* host, const PLATFORMOPTIONS* options, char* error,
                                         int errorSize);
#define SDL_BACKEND_ENTRY "OrdwellCreateSDLBackend"

// The headless back end (platform/backend/headless/).
Backend* CreateHeadlessBackend(const BackendHost* host, const PLATFORMOPTIONS* options, char* error, int errorSize);
// The browser edition's back end on the page's canvas (platform/backend/canvas/).
Backend* CreateCanvasBackend(const BackendHost* host, const PLATFORMOPTIONS* options, char* error, int errorSize);
