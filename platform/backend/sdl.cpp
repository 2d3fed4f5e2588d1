// sdl.cpp: the back end on the user's display, a module of its own that only
// the desktop loads. One SDL window shows the virtual screen scaled by a
// whole factor (sharp pixels), the largest that fits the window as the window
// manager sizes it; pointer and keys are translated to the window system's
// input, typed text comes from the system's text input (UTF-8); the close
// button asks the desktop to close; dropped files are handed on; the beep is
// a short tone through SDL audio, opened at the first beep. SDL appears in
// this file only.
//
// Sections:
//   A window destroyed by another client
//   Sound without noise
#include "platform/backend/backend.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// ---- A window destroyed by another client
// Xlib's default answer to an error is to end the process; once our window is
// gone every request naming it fails, so those errors only record the loss,
// and the desktop ends through its own loop. Errors of anything else go to the
// handler that was there before.
#if defined(SDL_VIDEO_DRIVER_X11)
Window xWindow = 0;
bool xWindowGone = false;
XErrorHandler previousXError = nullptr;
XIOErrorHandler previousXIOError = nullptr;

int OnXError(Display* display, XErrorEvent* e)
{
    if (xWindowGone || (xWindow && e->resourceid == xWindow)) {
        xWindowGone = true;
        return 0;
    }
    return previousXError ? previousXError(display, e) : 0;
}

// The X server gone (it ended, or the connection broke): Xlib cannot go on
// and would print its own fatal message; one line of ours, and status 1.
int OnXIOError(Display*)
{
    std::fputs("ordwell: the connection to the display was lost; the desktop ends\n", stderr);
    std::_Exit(1);
}
#endif

// ---- Sound without noise
// ALSA reports a missing card on standard error, line by line, from the
// opening and again from SDL's device watch every few seconds; a beep that
// cannot sound should say nothing.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa()
{
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // kept: SDL uses the same library
    if (!alsa) return;
    using Setter = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
    if (auto set = (Setter)dlsym(alsa, "snd_lib_error_set_handler")) set(QuietAlsaError);
}

// SDL, and this module with the handlers SDL may still call, stay loaded
// until the process ends.
void KeepLoaded()
{
    dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    Dl_info self;
    if (dladdr((void*)QuietAlsaError, &self) && self.dli_fname)
        dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

void EndSdl(bool audioUsed)
{
    if (!audioUsed) {
        SDL_Quit();
    } else {
        // SDL's ALSA driver ends its device-watching thread only after one
        // more scan of every card, which takes up to seconds; the process
        // ends it sooner, with SDL loaded for that thread.
        KeepLoaded();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    // SDL has closed its connections: Xlib's own handlers again, before this
    // module is unloaded.
    XSetErrorHandler(previousXError);
    XSetIOErrorHandler(previousXIOError);
    xWindow = 0;
    xWindowGone = false;
#endif
}

struct SdlBackend : Backend {
    const BackendHost* host = nullptr;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_AudioDeviceID audio = 0;
    enum { AudioUnopened, AudioOpen, AudioNone } audioState = AudioUnopened;
    int width = 0, height = 0, scale = 1;
    std::map<HCURSOR, SDL_Cursor*> cursors;
    HCURSOR cursor = nullptr;
    std::string clipboard;
    SDL_Rect usable{0, 0, 0, 0};  // the display's area for windows
    bool known = false;           // ... when it could be found
    bool framed = false;          // the window manager's frame was seen
    bool told = false;            // ... that the window is gone
    bool swallowText = false;     // the next text event repeats the key's character

    ~SdlBackend() override
    {
        if (audio) SDL_CloseAudioDevice(audio);
        if (WindowGone()) {
            // SDL's teardown of a window waits for the server to report it
            // unmapped, which never happens for a window that no longer
            // exists: the process ends without it, and the server frees the
            // rest with the connection.
            KeepLoaded();
            return;
        }
        FreeCursors();
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        EndSdl(audioState != AudioUnopened);
    }

    static bool WindowGone()
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        return xWindowGone;
#else
        return false;
#endif
    }

    void Present(const RECT& dirty) override
    {
        if (WindowGone()) return;
        int w, h;
        const uint32_t* fb = host->framebuffer(&w, &h);
        SDL_Rect r{dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top};
        if (r.w <= 0 || r.h <= 0) return;
        SDL_UpdateTexture(texture, &r, fb + (size_t)r.y * w + r.x, w * 4);
        SDL_RenderClear(renderer);  // the border around the screen, when the window is larger
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }

    void PresentAll()
    {
        RECT all{0, 0, width, height};
        Present(all);
    }

    // After the window manager resized the window: the whole factor that
    // fits it now (SDL centres the screen in the window), cursors to match.
    // A window smaller than the screen shows all of it, smaller (smoothed).
    void Resized()
    {
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        bool whole = ow >= width && oh >= height;
        SDL_RenderSetIntegerScale(renderer, whole ? SDL_TRUE : SDL_FALSE);
        SDL_SetTextureScaleMode(texture, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        float sx = 1, sy = 1;
        SDL_RenderGetScale(renderer, &sx, &sy);
        int s = std::max(1, (int)std::lround(std::min(sx, sy)));
        if (s != scale) {
            scale = s;
            FreeCursors();
            SetCursorShape(cursor);
        }
        PresentAll();
    }

    // The largest factor up to `most` (any when 0) at which the window, and
    // its frame when known (top, left, bottom, right), fits the usable area;
    // at least 1.
    int Fit(int most, const int* frame) const
    {
        if (!known) return most ? most : 1;
        if (!most) most = 16;
        int fw = frame ? frame[1] + frame[3] : 0, fh = frame ? frame[0] + frame[2] : 0;
        return std::clamp(std::min((usable.w - fw) / width, (usable.h - fh) / height), 1, most);
    }

    // Where the window's inside goes: centred in the usable area with its
    // frame, or from its top left corner when even factor 1 is larger.
    void Place(const int* frame, int* x, int* y) const
    {
        if (!known) {
            *x = *y = SDL_WINDOWPOS_CENTERED;
            return;
        }
        int top = frame ? frame[0] : 0, left = frame ? frame[1] : 0;
        int fw = frame ? frame[1] + frame[3] : 0, fh = frame ? frame[0] + frame[2] : 0;
        *x = usable.x + left + std::max(0, (usable.w - fw - width * scale) / 2);
        *y = usable.y + top + std::max(0, (usable.h - fh - height * scale) / 2);
    }

    // The window manager's frame becomes known only once it has taken the
    // window: if the window no longer fits with it, a smaller factor, and a
    // place where the whole frame is on the screen.
    void Framed()
    {
        int f[4] = {0, 0, 0, 0};  // top, left, bottom, right
        if (framed || !known || SDL_GetWindowBordersSize(window, &f[0], &f[1], &f[2], &f[3]) != 0) return;
        if (!f[0] && !f[1] && !f[2] && !f[3]) return;
        framed = true;
        int x, y, w, h;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &w, &h);
        if (x - f[1] >= usable.x && y - f[0] >= usable.y && x + w + f[3] <= usable.x + usable.w &&
            y + h + f[2] <= usable.y + usable.h)
            return;
        int s = Fit(scale, f);
        if (s != scale) SDL_SetWindowSize(window, width * s, height * s);  // Resized() follows
        scale = s;
        Place(f, &x, &y);
        SDL_SetWindowPosition(window, x, y);
    }

    DWORD Now() override { return SDL_GetTicks(); }

    static WPARAM Keys()
    {
        WPARAM k = 0;
        SDL_Keymod mod = SDL_GetModState();
        if (mod & KMOD_CTRL) k |= MK_CONTROL;
        if (mod & KMOD_SHIFT) k |= MK_SHIFT;
        Uint32 b = SDL_GetMouseState(nullptr, nullptr);
        if (b & SDL_BUTTON(SDL_BUTTON_LEFT)) k |= MK_LBUTTON;
        if (b & SDL_BUTTON(SDL_BUTTON_RIGHT)) k |= MK_RBUTTON;
        if (b & SDL_BUTTON(SDL_BUTTON_MIDDLE)) k |= MK_MBUTTON;
        return k;
    }

    void Mouse(UINT message, int x, int y)
    {
        // Outside the screen (the border of a larger window) is its nearest edge.
        host->mouse(message, std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1), Keys());
    }

    // Virtual key and the character it types. Letters follow the layout (SDL's
    // key codes do); the character counts only for control characters, the
    // keypad and shortcuts (KeyCharacter), since typing comes as text events.
    static bool Translate(const SDL_Keysym& ks, UINT* vk, UINT* ch)
    {
        SDL_Keycode k = ks.sym;
        bool shift = (ks.mod & KMOD_SHIFT) != 0, ctrl = (ks.mod & KMOD_CTRL) != 0, caps = (ks.mod & KMOD_CAPS) != 0;
        *ch = 0;
        if (k >= SDLK_a && k <= SDLK_z) {
            *vk = (UINT)('A' + (k - SDLK_a));
            if (ctrl)
                *ch = (UINT)(k - SDLK_a + 1);
            else
                *ch = (UINT)((shift != caps) ? 'A' + (k - SDLK_a) : k);
            return true;
        }
        if (k >= SDLK_0 && k <= SDLK_9) {
            *vk = (UINT)k;
            static const char shifted[] = ")!@#$%^&*(";
            if (!ctrl) *ch = shift ? (UINT)shifted[k - SDLK_0] : (UINT)k;
            return true;
        }
        if (k >= SDLK_KP_1 && k <= SDLK_KP_0) {
            int d = k == SDLK_KP_0 ? 0 : (int)(k - SDLK_KP_1) + 1;
            *vk = VK_NUMPAD0 + d;
            *ch = '0' + d;
            return true;
        }
        if (k >= SDLK_F1 && k <= SDLK_F12) {
            *vk = VK_F1 + (k - SDLK_F1);
            return true;
        }
        struct Row {
            SDL_Keycode key;
            UINT vk;
            char plain, shifted;
        };
        static const Row rows[] = {
            {SDLK_RETURN, VK_RETURN, '\r', '\r'},
            {SDLK_KP_ENTER, VK_RETURN, '\r', '\r'},
            {SDLK_ESCAPE, VK_ESCAPE, 27, 27},
            {SDLK_TAB, VK_TAB, '\t', '\t'},
            {SDLK_BACKSPACE, VK_BACK, 8, 8},
            {SDLK_DELETE, VK_DELETE, 0, 0},
            {SDLK_INSERT, VK_INSERT, 0, 0},
            {SDLK_HOME, VK_HOME, 0, 0},
            {SDLK_END, VK_END, 0, 0},
            {SDLK_PAGEUP, VK_PRIOR, 0, 0},
            {SDLK_PAGEDOWN, VK_NEXT, 0, 0},
            {SDLK_LEFT, VK_LEFT, 0, 0},
            {SDLK_RIGHT, VK_RIGHT, 0, 0},
            {SDLK_UP, VK_UP, 0, 0},
            {SDLK_DOWN, VK_DOWN, 0, 0},
            {SDLK_SPACE, VK_SPACE, ' ', ' '},
            {SDLK_LSHIFT, VK_SHIFT, 0, 0},
            {SDLK_RSHIFT, VK_SHIFT, 0, 0},
            {SDLK_LCTRL, VK_CONTROL, 0, 0},
            {SDLK_RCTRL, VK_CONTROL, 0, 0},
            {SDLK_LALT, VK_MENU, 0, 0},
            {SDLK_RALT, VK_MENU, 0, 0},
            {SDLK_KP_PLUS, VK_ADD, '+', '+'},
            {SDLK_KP_MINUS, VK_SUBTRACT, '-', '-'},
            {SDLK_KP_MULTIPLY, VK_MULTIPLY, '*', '*'},
            {SDLK_KP_DIVIDE, VK_DIVIDE, '/', '/'},
            {SDLK_KP_PERIOD, VK_DECIMAL, '.', '.'},
            {SDLK_MINUS, VK_OEM_MINUS, '-', '_'},
            {SDLK_EQUALS, VK_OEM_PLUS, '=', '+'},
            {SDLK_LEFTBRACKET, 0xDB, '[', '{'},
            {SDLK_RIGHTBRACKET, 0xDD, ']', '}'},
            {SDLK_BACKSLASH, 0xDC, '\\', '|'},
            {SDLK_SEMICOLON, 0xBA, ';', ':'},
            {SDLK_QUOTE, 0xDE, '\'', '"'},
            {SDLK_COMMA, 0xBC, ',', '<'},
            {SDLK_PERIOD, 0xBE, '.', '>'},
            {SDLK_SLASH, 0xBF, '/', '?'},
            {SDLK_BACKQUOTE, 0xC0, '`', '~'},
        };
        for (const Row& r : rows)
            if (r.key == k) {
                *vk = r.vk;
                *ch = (UINT)(unsigned char)(shift ? r.shifted : r.plain);
                if (ctrl && *ch >= 32) *ch = 0;
                return true;
            }
        return false;
    }

    // A printable key's character goes with the key when it is a keypad key
    // (the desktop takes + and - before their character) or a shortcut with
    // Ctrl or Alt; otherwise it comes as the text event SDL puts right after
    // the key, which is what the layout types (AltGr, reported as right Alt,
    // included: its text differs from the key's own character).
    UINT KeyCharacter(const SDL_Keysym& ks, UINT ch)
    {
        SDL_Event next;
        bool text =
            SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT;
        bool same = text && (unsigned char)next.text.text[0] == ch && !next.text.text[1];
        bool keypad = ks.sym >= SDLK_KP_DIVIDE && ks.sym <= SDLK_KP_PERIOD;
        if (keypad || ((ks.mod & (KMOD_CTRL | KMOD_ALT)) && (!text || same))) {
            swallowText = same;
            return ch;
        }
        return 0;
    }

    void Handle(const SDL_Event& e)
    {
        switch (e.type) {
        case SDL_WINDOWEVENT:
            Framed();
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                host->close();
            else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                Resized();
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
                PresentAll();
            break;
        case SDL_MOUSEMOTION:
            Mouse(WM_MOUSEMOVE, e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            UINT m = e.button.button == SDL_BUTTON_LEFT     ? WM_LBUTTONDOWN
                     : e.button.button == SDL_BUTTON_RIGHT  ? WM_RBUTTONDOWN
                     : e.button.button == SDL_BUTTON_MIDDLE ? WM_MBUTTONDOWN
                                                            : 0;
            if (m) Mouse(down ? m : m + 1, e.button.x, e.button.y);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            UINT vk, ch;
            if (!Translate(e.key.keysym, &vk, &ch)) break;
            if (e.type == SDL_KEYDOWN && ch >= 32 && ch != 127) ch = KeyCharacter(e.key.keysym, ch);
            host->key(e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk, e.type == SDL_KEYDOWN ? ch : 0);
            break;
        }
        case SDL_TEXTINPUT:
            // The layout's own characters, UTF-8, one byte per character
            // message, as the desktop has always taken multi-byte text.
            if (swallowText) {
                swallowText = false;
                break;
            }
            for (const char* p = e.text.text; *p; ++p) host->text((unsigned char)*p);
            break;
        case SDL_DROPFILE:
            if (e.drop.file) {
                host->drop(e.drop.file);
                SDL_free(e.drop.file);
            }
            break;
#if defined(SDL_VIDEO_DRIVER_X11)
        case SDL_SYSWMEVENT:
            if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11) {
                const XEvent& x = e.syswm.msg->msg.x11.event;
                if (x.type == DestroyNotify && x.xdestroywindow.window == xWindow) xWindowGone = true;
            }
            break;
#endif
        }
    }

    bool Pump(bool wait) override
    {
        SDL_Event e;
        if (!WindowGone()) {
            // Wake up now and then so timers are served.
            if (wait && SDL_WaitEventTimeout(&e, 50)) Handle(e);
            while (!WindowGone() && SDL_PollEvent(&e)) Handle(e);
        }
        if (!WindowGone()) return true;
        if (!told) {
            // No question can be asked without a window: the desktop ends.
            std::fputs("ordwell: the window was closed from outside; the desktop ends\n", stderr);
            told = true;
        }
        return false;
    }

    // The sound device, opened at the first beep; a machine without one
    // stays silent, also on standard error.
    bool OpenAudio()
    {
        if (audioState != AudioUnopened) return audioState == AudioOpen;
        audioState = AudioNone;
        QuietAlsa();
        std::fflush(stderr);
        int saved = dup(2), null = open("/dev/null", O_WRONLY);
        if (saved >= 0 && null >= 0) dup2(null, 2);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            SDL_AudioSpec want{}, have{};
            want.freq = 22050;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            want.samples = 512;
            audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (audio) audioState = AudioOpen;
        }
        std::fflush(stderr);
        if (saved >= 0 && null >= 0) dup2(saved, 2);
        if (saved >= 0) close(saved);
        if (null >= 0) close(null);
        return audioState == AudioOpen;
    }

    void Beep(UINT kind) override
    {
        if (!OpenAudio()) return;
        // A short tone; the standard beep a little higher than the icon beeps.
        const int rate = 22050, ms = kind == 0xFFFF || kind == 0xFFFFFFFFu ? 90 : 140;
        double freq = kind == 0xFFFF || kind == 0xFFFFFFFFu ? 1200 : kind == 0x10 ? 440 : 880;
        std::vector<int16_t> samples(rate * ms / 1000);
        for (size_t i = 0; i < samples.size(); ++i) {
            double t = (double)i / rate, fade = std::min(1.0, (samples.size() - i) / 300.0);
            samples[i] = (int16_t)(std::sin(2 * M_PI * freq * t) * 6000 * fade);
        }
        SDL_QueueAudio(audio, samples.data(), (Uint32)(samples.size() * sizeof(int16_t)));
        SDL_PauseAudioDevice(audio, 0);
    }

    void FreeCursors()
    {
        for (auto& kv : cursors)
            if (kv.second) SDL_FreeCursor(kv.second);
        cursors.clear();
    }

    void SetCursorShape(HCURSOR shape) override
    {
        cursor = shape;
        if (WindowGone()) return;
        if (!cursor) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        SDL_ShowCursor(SDL_ENABLE);
        auto it = cursors.find(cursor);
        if (it == cursors.end()) {
            int w, h, hx, hy;
            const uint32_t* px = host->cursorImage ? host->cursorImage(cursor, &w, &h, &hx, &hy) : nullptr;
            SDL_Cursor* c = nullptr;
            if (px) {
                SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w * scale, h * scale, 32, SDL_PIXELFORMAT_ARGB8888);
                if (s) {
                    for (int y = 0; y < h * scale; ++y) {
                        uint32_t* row = (uint32_t*)((uint8_t*)s->pixels + (size_t)y * s->pitch);
                        for (int x = 0; x < w * scale; ++x) row[x] = px[(size_t)(y / scale) * w + x / scale];
                    }
                    c = SDL_CreateColorCursor(s, hx * scale, hy * scale);
                    SDL_FreeSurface(s);
                }
            }
            it = cursors.emplace(cursor, c).first;
        }
        if (it->second) SDL_SetCursor(it->second);
    }

    bool SetClipboardText(const char* text) override
    {
        return !WindowGone() && SDL_SetClipboardText(text ? text : "") == 0;
    }
    const char* GetClipboardText() override
    {
        if (WindowGone()) return nullptr;
        char* t = SDL_GetClipboardText();
        clipboard = t ? t : "";
        if (t) SDL_free(t);
        return clipboard.c_str();
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) Backend* OrdwellCreateSDLBackend(const BackendHost* host,
                                                                                   const PLATFORMOPTIONS* options,
                                                                                   char* error, int errorSize)
{
    if (!host || host->version != BACKEND_VERSION) {
        std::snprintf(error, errorSize, "the SDL back end does not match this program");
        return nullptr;
    }
    // A signal ends the program as signals do; only the window's close
    // button asks the desktop to close (SDL would turn both into SDL_QUIT).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
#if defined(SDL_VIDEO_DRIVER_X11)
    // Ours before SDL's: SDL puts back the one it found when it closes its
    // connections, whose last errors must still be ours to take.
    previousXError = XSetErrorHandler(OnXError);
#endif
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::snprintf(error, errorSize, "%s", SDL_GetError());
        EndSdl(false);
        return nullptr;
    }
    // With no display SDL falls back to its off-screen driver and would run a
    // desktop nobody can see; only a driver asked for by name may be one.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) && !(asked && *asked)) {
        std::snprintf(error, errorSize, "no display found (set DISPLAY, or use --headless)");
        EndSdl(false);
        return nullptr;
    }
    auto* b = new SdlBackend;
    b->host = host;
    host->framebuffer(&b->width, &b->height);
    // The largest whole factor that fits the display's usable area, with the
    // window manager's frame once it is known; a factor asked for that does
    // not fit is reduced to it.
    b->known = SDL_GetDisplayUsableBounds(0, &b->usable) == 0 && b->usable.w > 0 && b->usable.h > 0;
    int wanted = options && options->scale > 0 ? std::clamp(options->scale, 1, 16) : 0;
    b->scale = b->Fit(wanted, nullptr);
    int x, y;
    b->Place(nullptr, &x, &y);
    int w = b->width * b->scale, h = b->height * b->scale;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    b->window = SDL_CreateWindow("Ordwell", x, y, w, h, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (b->window) {
        b->renderer = SDL_CreateRenderer(b->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!b->renderer) b->renderer = SDL_CreateRenderer(b->window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (b->renderer) {
        // The window manager may size the window freely; the screen is shown
        // at the largest whole factor that fits, centred on black.
        SDL_RenderSetLogicalSize(b->renderer, b->width, b->height);
        SDL_RenderSetIntegerScale(b->renderer, SDL_TRUE);
        SDL_SetRenderDrawColor(b->renderer, 0, 0, 0, 255);
        b->texture =
            SDL_CreateTexture(b->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, b->width, b->height);
    }
    if (!b->texture) {
        std::snprintf(error, errorSize, "%s", SDL_GetError());
        delete b;
        return nullptr;
    }
    if (options && options->scale > b->scale)
        std::fprintf(stderr, "ordwell: --scale %d does not fit the display (%dx%d); using %d\n", options->scale,
                     b->usable.w, b->usable.h, b->scale);
#if defined(SDL_VIDEO_DRIVER_X11)
    // After SDL's start, which may set a handler of its own.
    previousXIOError = XSetIOErrorHandler(OnXIOError);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(b->window, &info) && info.subsystem == SDL_SYSWM_X11) {
        xWindow = info.info.x11.window;
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
#endif
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_StartTextInput();
    b->PresentAll();
    return b;
}
