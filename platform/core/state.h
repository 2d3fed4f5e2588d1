// state.h: the records behind the handles (windows, classes, device
// contexts, GDI objects) and the one global state of the window system,
// shared by core/, gdi/, screen/ and the back ends. Nothing outside
// platform/ sees these.
#pragma once
#include "platform/core/internal.h"
#include "platform/core/region.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct Backend;

// ---- Classes and windows
struct WindowClass {
    std::string name;
    WNDCLASS wc{};
    bool global = false;
};

struct Window {
    WORD id = 0;
    WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0, exStyle = 0;
    std::string text;
    Window* parent = nullptr;       // the parent's client area holds this window (root for top-level)
    Window* owner = nullptr;        // popups and overlapped windows: the owner
    std::vector<Window*> children;  // front first
    RECT rect{};                    // outer rectangle, screen coordinates
    RECT normal{};                  // the rectangle before minimizing or maximizing (parent coordinates)
    std::vector<uint8_t> extra;
    HINSTANCE instance = nullptr;
    WORD ctrlId = 0;
    HMENU menu = nullptr;
    Region update;         // screen coordinates, clipped to the client area
    bool erase = false;    // the update asks for WM_ERASEBKGND
    bool flashed = false;  // FlashWindow toggled the caption highlight
    bool destroying = false;
    bool acceptFiles = false;
    bool hiddenWithOwner = false;  // hidden because its owner was minimized
    int iconSlot = -1;
    void* systemData = nullptr;
    void (*releaseSystemData)(void*) = nullptr;
};

// ---- GDI objects
enum class GdiType : uint8_t { Pen, Brush, Font, Palette, Bitmap };

struct GdiObject {
    GdiType type;
    bool stock = false;
    int selected = 0;  // DCs holding it selected
    explicit GdiObject(GdiType t) : type(t) {}
    virtual ~GdiObject() = default;
};
struct Pen : GdiObject {
    LOGPEN log{};
    Pen() : GdiObject(GdiType::Pen) {}
};
struct Brush : GdiObject {
    LOGBRUSH log{};
    int sysColor = -1;  // a system-colour brush follows GetSysColor
    Brush() : GdiObject(GdiType::Brush) {}
};
struct FontFace;
struct Font : GdiObject {
    LOGFONT log{};
    FontFace* face = nullptr;  // resolved by the text system on first use
    Font() : GdiObject(GdiType::Font) {}
};
struct Palette : GdiObject {
    std::vector<PALETTEENTRY> entries;
    Palette() : GdiObject(GdiType::Palette) {}
};
struct Bitmap : GdiObject {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top first
    Bitmap() : GdiObject(GdiType::Bitmap) {}
};

// A drawing surface: the screen or a bitmap.
struct Surface {
    uint32_t* bits = nullptr;
    int width = 0, height = 0, stride = 0;
};

struct DC {
    enum Kind : uint8_t { WindowDC, ClientDC, PaintDC, MemoryDC } kind = ClientDC;
    Window* window = nullptr;
    Bitmap* bitmap = nullptr;      // memory DCs: the selected bitmap (1x1 monochrome default)
    int originX = 0, originY = 0;  // device (0, 0) on the surface
    Region clip;                   // surface coordinates
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    Palette* palette = nullptr;
    int rop2 = R2_COPYPEN;
    int bkMode = OPAQUE;
    int mapMode = MM_TEXT;
    int stretchMode = BLACKONWHITE;
    int polyFill = ALTERNATE;
    bool paletteBackground = false;  // SelectPalette's forceBackground
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    UINT textAlign = 0;
    POINT pos{0, 0};  // current position, logical
    POINT winOrg{0, 0}, winExt{1, 1}, vpOrg{0, 0}, vpExt{1, 1};
    std::vector<DC*> saved;  // SaveDC stack
    Surface surface() const;
};

// ---- The window system's state
// Input as a back end reports it, waiting in the queue for its turn.
struct RawInput {
    UINT message;  // WM_MOUSEMOVE, WM_[LRM]BUTTON{DOWN,UP}, WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_DROPFILES, WM_CLOSE
    POINT pt;
    WPARAM keys;
    UINT vk, ch;
    std::string path;
};

struct Timer {
    HWND hwnd;
    UINT id;
    UINT elapse;
    DWORD due;
};

// The pixels under a CS_SAVEBITS window, kept while nothing beneath changes.
struct SaveUnder {
    Window* w = nullptr;
    RECT r{};
    std::vector<uint32_t> pixels;
    bool valid = true;
};

// Window handles (the screen's first) start above every combination of the
// mouse key-state flags (MK_*), so a wParam holding such flags never names a
// window, and a program's "is wParam a window" test cannot misfire.
constexpr WORD kFirstWindowId = 0x100;

struct Platform {
    bool started = false;
    int screenW = 1024, screenH = 768;
    std::vector<uint32_t> framebuffer;  // 0x00RRGGBB
    Backend* backend = nullptr;
    HINSTANCE instance = (HINSTANCE)(UINT_PTR)0x0100;

    std::vector<WindowClass*> classes;
    std::vector<Window*> byId;  // 65536 slots; index is the handle value
    WORD nextId = kFirstWindowId;
    Window* root = nullptr;  // the screen: top-level windows are its children
    WindowClass rootClass;
    int cascade = 0;  // CW_USEDEFAULT windows placed so far

    std::deque<MSG> posted;  // posted messages and input, in order
    bool quitPosted = false;
    int quitCode = 0;
    std::deque<RawInput> raw;  // input behind the markers in `posted`
    std::vector<Timer> timers;
    bool altAlone = false;              // Alt went down and no other key since: its release opens the menu bar
    DWORD lastKeepAlive = 0;            // when a busy queue last presented the screen
    bool reportingOutOfMemory = false;  // the box is up: a paint failing again under it is dropped

    Window* focus = nullptr;
    Window* active = nullptr;
    Window* capture = nullptr;
    POINT cursor{0, 0};
    BYTE keys[256] = {};          // bit 7 down, bit 0 toggled
    BYTE pressedSince[256] = {};  // went down since the last GetAsyncKeyState of the key
    DWORD messageTime = 0;
    POINT messagePos{0, 0};
    int sendDepth = 0;

    // double-click detection
    Window* lastClickWindow = nullptr;
    UINT lastClickButton = 0;
    DWORD lastClickTime = 0;
    POINT lastClickPoint{0, 0};
    bool lastWasDouble = false;

    // caption dragging and border sizing, run by DefWindowProc
    Window* tracking = nullptr;
    int trackHit = 0;
    POINT trackStart{0, 0};
    RECT trackRect{};

    HCURSOR cursorShape = nullptr;
    int cursorCount = 0;

    // resources checks
    bool strict = false;
    std::vector<std::string> faults;
    std::vector<DC*> liveDCs;

    RECT dirty{0, 0, 0, 0};  // what the back end has yet to present
    std::vector<SaveUnder> saves;
    std::string clipboard;
    SCRIPTWINDOWWORDSPROC windowWords = nullptr;
};
extern Platform g;

// ---- Shared helpers
Window* W(HWND hwnd);  // the live window of a handle, or null
inline HWND H(const Window* w) { return w ? (HWND)(UINT_PTR)w->id : (HWND)0; }
DC* D(HDC hdc);  // a live DC, or null
inline HDC H(DC* dc) { return (HDC)dc; }
GdiObject* O(HGDIOBJ object);  // a live GDI object (system-colour brushes too), or null
void AddFault(const std::string& fault);

// Geometry of windows (screen coordinates).
RECT ClientRectScreen(const Window* w);
bool IsVisibleNow(const Window* w);  // it and all ancestors visible
bool IsTopLevel(const Window* w);
// The visible region of a window, whole (frame included) or client only,
// screen coordinates. Children are cut when `clipChildren`.
Region VisibleRegion(const Window* w, bool client, bool clipChildren);
// Marks what lies under `area` (screen coordinates) for repainting: frames are
// redrawn at once, client areas get update regions (with erasing), the
// screen's background is painted at once. `skip` and its descendants are left out.
void ExposeArea(const Region& area, const Window* skip);
void InvalidateWindowRegion(Window* w, const Region& screenArea, bool erase, bool children);
void PaintDesktopBackground(const Region& area);
uint32_t ColorToPixel(COLORREF color, const Palette* palette);
inline uint32_t PixelFromRGB(BYTE r, BYTE g, BYTE b) { return (uint32_t)r << 16 | (uint32_t)g << 8 | b; }
void FillScreenRegion(const Region& area, uint32_t pixel);
void MarkDirty(const RECT& screenRect);  // tells the back end what to present

// Save-under of CS_SAVEBITS windows (core/paint.cpp).
void SaveUnderBegin(Window* w);
void SaveUnderSpoil(const RECT& area, const Window* by);
void SaveUnderRestore(Window* w, Region& area);  // restores what it can and cuts it from `area`
void SaveUnderDrop(Window* w);

// Non-client code (screen/frame.cpp).
void NcLayout(const Window* w, NCLAYOUT* layout);
// Draws the frame where it is visible, within `area` (screen) when given: a
// child's frame drawn for an exposed part must not reach past that part,
// where its parent does not paint again.
void NcPaint(Window* w, const Region* area = nullptr);
int NcHitTest(Window* w, POINT screen);
bool CaptionActive(const Window* w);
void DrawIconic(Window* w);  // an iconic window's picture and label

// Where the icon in slot `slot` of a window's parent goes (core/position.cpp).
RECT IconSlotRect(const Window* w, int slot);

// Cursors (screen/cursor.cpp).
void UpdateCursorShape(void);
HCURSOR SystemCursor(LPCSTR name);

// GDI internals shared with the core.
DC* NewDC(DC::Kind kind, Window* w);
void FreeDC(DC* dc);
void ResetDCObjects(DC* dc);
void GdiInitialize(void);
void GdiShutdown(void);
void TextShutdown(void);

// Painting internals.
Window* NextWindowToPaint(void);
void PresentDirty(void);

// Messages (core/queue.cpp), windows going (core/class.cpp), activation
// (core/focus.cpp).
LRESULT SendTo(Window* w, UINT message, WPARAM wParam, LPARAM lParam);
void DestroyAllWindows(void);
void ActivateWindow(Window* w, bool click);

// Input as the back ends report it (core/input.cpp).
void MouseInput(UINT message, POINT screen, WPARAM keys);
void KeyInput(UINT message, UINT vk, UINT ch);
void DropFiles(const std::vector<std::string>& paths);
void CloseRequest(void);  // the display's close button
