// start.cpp: starting and stopping the window system with a back end (the
// headless one in this library, the SDL one as a module loaded from beside
// the executable; in the browser edition the canvas one, linked in), the
// entry table the back ends call, the clipboard store, the framebuffer and
// screenshots.
#include "platform/core/state.h"
#include "platform/backend/backend.h"

#include <cstdio>
#include <cstring>
#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif
#include <png.h>
#include <string>
#include <unistd.h>

// Builds the global record g, opens a back end, creates the root window, and takes it all down
// again. Calls run both ways: the core drives the Backend object, while the back end reports input
// and fetches pixels and cursors through the host table. PlatformStop does nothing unless a start
// succeeded, and a start whose back end fails puts g back to its defaults. Screenshots and the
// back end read the same framebuffer.
void ScreenShutdown(void);
const uint32_t* CursorImage(HCURSOR cursor, int* width, int* height, int* xHot, int* yHot);

// The one state record: starting and stopping reset it whole, so nothing of
// one run reaches the next.
Platform g;

namespace {

#ifndef __EMSCRIPTEN__
// Kept outside g, which is reset whole: the module must stay loaded until the back end it created
// is deleted.
void* sdlModule = nullptr;
#endif

LRESULT CALLBACK RootProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

const uint32_t* HostFramebuffer(int* width, int* height)
{
    *width = g.screenW;
    *height = g.screenH;
    // Rows follow each other without padding. The pointer holds until g is reset.
    return g.framebuffer.data();
}

void HostMouse(UINT message, int x, int y, WPARAM keys) { MouseInput(message, POINT{x, y}, keys); }
void HostKey(UINT message, UINT vk, UINT ch) { KeyInput(message, vk, ch); }
// Text joins the key route as WM_CHAR with virtual key 0.
void HostText(UINT ch) { KeyInput(WM_CHAR, 0, ch); }
// A null path becomes an empty string, since building a std::string from null is undefined.
void HostDrop(const char* path) { DropFiles({path ? path : ""}); }
void HostClose(void) { CloseRequest(); }

// Filled by position, so the order must match the fields of BackendHost. Back ends get its
// address, which stays valid for the whole run.
const BackendHost host = {BACKEND_VERSION, HostFramebuffer, HostMouse, HostKey,
                          HostText,        HostDrop,        HostClose, CursorImage};

#ifdef __EMSCRIPTEN__
// A browser loads no modules: the canvas back end is part of the library.
Backend* OpenDisplay(const PLATFORMOPTIONS* o)
{
    char error[512] = "";
    Backend* b = CreateCanvasBackend(&host, o, error, sizeof error);
    if (!b) std::fprintf(stderr, "ordwell: cannot draw in the page: %s\n", error);
    return b;
}
#else
std::string ExecutableDir()
{
    char buf[4096];
    // readlink adds no terminator; the byte held back leaves room for the one written below.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = 0;
    std::string p(buf);
    size_t slash = p.rfind('/');
    // "/opt/bin/prog" gives "/opt/bin". "/prog" gives an empty string, which still works because
    // callers append a path starting with a slash.
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

Backend* LoadSDL(const PLATFORMOPTIONS* o)
{
    const char* env = getenv("ORDWELL_SDL_MODULE");
    // Beside the executable in the build tree; in lib/ordwell/ once installed.
    std::string path = env && *env ? env : ExecutableDir() + "/libordwell_sdl.so";
    // The installed place is tried only without an override and when no module lies beside the
    // executable; a path from the environment is used as it stands.
    if (!(env && *env) && access(path.c_str(), F_OK) != 0) path = ExecutableDir() + "/../lib/ordwell/libordwell_sdl.so";
    // RTLD_NOW makes a missing symbol fail here rather than in the middle of a run.
    sdlModule = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!sdlModule) {
        std::fprintf(stderr, "ordwell: cannot open a display: the SDL back end did not load (%s)\n", dlerror());
        return nullptr;
    }
    auto create = (CreateSDLBackendProc)dlsym(sdlModule, SDL_BACKEND_ENTRY);
    char error[512] = "";
    Backend* b = create ? create(&host, o, error, sizeof error) : nullptr;
    if (!b) {
        std::fprintf(stderr, "ordwell: cannot open a display: %s\n", create ? error : "the SDL back end is incomplete");
        // No back end came out of the module, so nothing still needs its code.
        dlclose(sdlModule);
        sdlModule = nullptr;
    }
    return b;
}

Backend* OpenDisplay(const PLATFORMOPTIONS* o) { return LoadSDL(o); }
#endif

}  // namespace

BOOL PlatformStart(const PLATFORMOPTIONS* options)
{
    if (g.started) return FALSE;
    // The back end gets a pointer to this local copy, good only during the creating call.
    PLATFORMOPTIONS o = options ? *options : PLATFORMOPTIONS{};
    // Checked before g is touched, so a refused size changes nothing.
    if (o.screenWidth < 320 || o.screenHeight < 200 || o.screenWidth > 8192 || o.screenHeight > 8192) {
        std::fprintf(stderr, "ordwell: the screen size %dx%d is out of range (320x200 to 8192x8192)\n", o.screenWidth,
                     o.screenHeight);
        return FALSE;
    }
    g = Platform{};
    g.screenW = o.screenWidth;
    g.screenH = o.screenHeight;
    // The cast comes first so the product is computed in size_t. It is filled before the back end
    // opens, which may ask for it through the host table.
    g.framebuffer.assign((size_t)g.screenW * g.screenH, 0);
    // One slot for each value of a 16-bit id, so indexing by a WORD stays in range.
    g.byId.assign(0x10000, nullptr);
    GdiInitialize();
    char error[512] = "";
    g.backend = o.headless ? CreateHeadlessBackend(&host, &o, error, sizeof error) : OpenDisplay(&o);
    if (!g.backend) {
        if (o.headless) std::fprintf(stderr, "ordwell: %s\n", error);
        GdiShutdown();
        g = Platform{};
        return FALSE;
    }
    // The screen itself is the root of the window tree.
    g.rootClass.name = "#32769";
    g.rootClass.wc.lpfnWndProc = RootProc;
    g.root = new Window;
    g.root->id = g.nextId++;
    g.root->cls = &g.rootClass;
    g.root->proc = RootProc;
    g.root->style = WS_VISIBLE | WS_CLIPCHILDREN;
    g.root->rect = RECT{0, 0, g.screenW, g.screenH};
    g.byId[g.root->id] = g.root;
    // Until this is set, FetchPending answers every request with WM_QUIT.
    g.started = true;
    PaintDesktopBackground(Region(g.root->rect));
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    UserInitialize();
    return TRUE;
}

void PlatformStop(void)
{
    if (!g.started) return;
    // Windows go first, while their classes, the back end and GDI still exist; each window points
    // to its class record.
    DestroyAllWindows();
    UserShutdown();
    for (WindowClass* c : g.classes) delete c;
    g.classes.clear();
    delete g.backend;
    g.backend = nullptr;
    GdiShutdown();
    ScreenShutdown();
    delete g.root;
    g = Platform{};
#ifndef __EMSCRIPTEN__
    // Last, because the back end's destructor lives in the module.
    if (sdlModule) {
        dlclose(sdlModule);
        sdlModule = nullptr;
    }
#endif
}

HINSTANCE PlatformInstance(void) { return g.instance; }

const uint32_t* PlatformFramebuffer(int* width, int* height, int* stride)
{
    if (width) *width = g.screenW;
    if (height) *height = g.screenH;
    // The stride counts pixels, not bytes.
    if (stride) *stride = g.screenW;
    return g.framebuffer.empty() ? nullptr : g.framebuffer.data();
}

BOOL PlatformScreenshot(LPCSTR path)
{
    if (!path || g.framebuffer.empty()) return FALSE;
    FILE* f = std::fopen(path, "wb");
    if (!f) return FALSE;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return FALSE;
    }
    // Declared before setjmp, so a jump back from libpng skips no destructor and the row is freed
    // on return.
    std::vector<png_byte> row((size_t)g.screenW * 3);
    // libpng reports errors by jumping back here with a nonzero value; the half-written file is
    // then removed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(path);
        return FALSE;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)g.screenW, (png_uint_32)g.screenH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < g.screenH; ++y) {
        const uint32_t* p = &g.framebuffer[(size_t)y * g.screenW];
        for (int x = 0; x < g.screenW; ++x) {
            // A pixel 0x00336699 becomes the bytes 33, 66, 99; each cast drops the higher bits.
            row[3 * x] = (png_byte)(p[x] >> 16);
            row[3 * x + 1] = (png_byte)(p[x] >> 8);
            row[3 * x + 2] = (png_byte)p[x];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered data may be written only now, so a failed close counts as a failed screenshot.
    return std::fclose(f) == 0;
}

BOOL PlatformClipboardSetText(LPCSTR text)
{
    g.clipboard = text ? text : "";
    if (g.backend) g.backend->SetClipboardText(g.clipboard.c_str());
    return TRUE;
}

LPCSTR PlatformClipboardGetText(void)
{
    // A null from the back end keeps the text stored last. The returned pointer belongs to
    // g.clipboard and may go stale at the next set or get.
    if (g.backend)
        if (const char* t = g.backend->GetClipboardText()) g.clipboard = t;
    return g.clipboard.c_str();
}

// Starting resets g, so this must be called after PlatformStart.
void SetScriptWindowWords(SCRIPTWINDOWWORDSPROC words) { g.windowWords = words; }
