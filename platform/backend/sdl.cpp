// sdl.cpp: the back end on the user's display, a module of its own that only
// the desktop loads. One SDL window shows the virtual screen scaled by a
// whole factor (sharp pixels); pointer and keys are translated to the window
// system's input; the close button asks the desktop to close; dropped files
// are handed on; the beep is a short tone through SDL audio. SDL appears in
// this file only.
#include "platform/backend/backend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct SdlBackend : Backend {
    const BackendHost* host = nullptr;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_AudioDeviceID audio = 0;
    int width = 0, height = 0, scale = 1;
    std::map<HCURSOR, SDL_Cursor*> cursors;
    std::string clipboard;
    bool haveClipboard = false;

    ~SdlBackend() override
    {
        for (auto& kv : cursors) SDL_FreeCursor(kv.second);
        if (audio) SDL_CloseAudioDevice(audio);
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    void Present(const RECT& dirty) override
    {
        int w, h;
        const uint32_t* fb = host->framebuffer(&w, &h);
        SDL_Rect r{dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top};
        if (r.w <= 0 || r.h <= 0) return;
        SDL_UpdateTexture(texture, &r, fb + (size_t)r.y * w + r.x, w * 4);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }

    void PresentAll()
    {
        RECT all{0, 0, width, height};
        Present(all);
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

    // Virtual key and the character it types (US layout).
    static bool Translate(const SDL_Keysym& ks, UINT* vk, UINT* ch)
    {
        SDL_Keycode k = ks.sym;
        bool shift = (ks.mod & KMOD_SHIFT) != 0, ctrl = (ks.mod & KMOD_CTRL) != 0, caps = (ks.mod & KMOD_CAPS) != 0;
        *ch = 0;
        if (k >= SDLK_a && k <= SDLK_z) {
            *vk = (UINT)('A' + (k - SDLK_a));
            if (ctrl) *ch = (UINT)(k - SDLK_a + 1);
            else *ch = (UINT)((shift != caps) ? 'A' + (k - SDLK_a) : k);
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
            {SDLK_RETURN, VK_RETURN, '\r', '\r'}, {SDLK_KP_ENTER, VK_RETURN, '\r', '\r'},
            {SDLK_ESCAPE, VK_ESCAPE, 27, 27},     {SDLK_TAB, VK_TAB, '\t', '\t'},
            {SDLK_BACKSPACE, VK_BACK, 8, 8},      {SDLK_DELETE, VK_DELETE, 0, 0},
            {SDLK_INSERT, VK_INSERT, 0, 0},       {SDLK_HOME, VK_HOME, 0, 0},
            {SDLK_END, VK_END, 0, 0},             {SDLK_PAGEUP, VK_PRIOR, 0, 0},
            {SDLK_PAGEDOWN, VK_NEXT, 0, 0},       {SDLK_LEFT, VK_LEFT, 0, 0},
            {SDLK_RIGHT, VK_RIGHT, 0, 0},         {SDLK_UP, VK_UP, 0, 0},
            {SDLK_DOWN, VK_DOWN, 0, 0},           {SDLK_SPACE, VK_SPACE, ' ', ' '},
            {SDLK_LSHIFT, VK_SHIFT, 0, 0},        {SDLK_RSHIFT, VK_SHIFT, 0, 0},
            {SDLK_LCTRL, VK_CONTROL, 0, 0},       {SDLK_RCTRL, VK_CONTROL, 0, 0},
            {SDLK_LALT, VK_MENU, 0, 0},           {SDLK_RALT, VK_MENU, 0, 0},
            {SDLK_KP_PLUS, VK_ADD, '+', '+'},     {SDLK_KP_MINUS, VK_SUBTRACT, '-', '-'},
            {SDLK_KP_MULTIPLY, VK_MULTIPLY, '*', '*'}, {SDLK_KP_DIVIDE, VK_DIVIDE, '/', '/'},
            {SDLK_KP_PERIOD, VK_DECIMAL, '.', '.'}, {SDLK_MINUS, VK_OEM_MINUS, '-', '_'},
            {SDLK_EQUALS, VK_OEM_PLUS, '=', '+'}, {SDLK_LEFTBRACKET, 0xDB, '[', '{'},
            {SDLK_RIGHTBRACKET, 0xDD, ']', '}'},  {SDLK_BACKSLASH, 0xDC, '\\', '|'},
            {SDLK_SEMICOLON, 0xBA, ';', ':'},     {SDLK_QUOTE, 0xDE, '\'', '"'},
            {SDLK_COMMA, 0xBC, ',', '<'},         {SDLK_PERIOD, 0xBE, '.', '>'},
            {SDLK_SLASH, 0xBF, '/', '?'},         {SDLK_BACKQUOTE, 0xC0, '`', '~'},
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

    // A captured pointer outside the window reports positions off the
    // screen; the desktop gets the nearest edge.
    static int OnScreen(int v, int size) { return std::clamp(v, 0, std::max(size - 1, 0)); }

    void Handle(const SDL_Event& e)
    {
        switch (e.type) {
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) host->close();
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                PresentAll();
            break;
        case SDL_MOUSEMOTION:
            host->mouse(WM_MOUSEMOVE, OnScreen(e.motion.x / scale, width), OnScreen(e.motion.y / scale, height), Keys());
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            UINT m = e.button.button == SDL_BUTTON_LEFT    ? WM_LBUTTONDOWN
                     : e.button.button == SDL_BUTTON_RIGHT ? WM_RBUTTONDOWN
                     : e.button.button == SDL_BUTTON_MIDDLE ? WM_MBUTTONDOWN
                                                            : 0;
            if (m)
                host->mouse(down ? m : m + 1, OnScreen(e.button.x / scale, width), OnScreen(e.button.y / scale, height),
                            Keys());
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            UINT vk, ch;
            if (Translate(e.key.keysym, &vk, &ch))
                host->key(e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk, e.type == SDL_KEYDOWN ? ch : 0);
            break;
        }
        case SDL_DROPFILE:
            if (e.drop.file) {
                host->drop(e.drop.file);
                SDL_free(e.drop.file);
            }
            break;
        }
    }

    bool Pump(bool wait) override
    {
        SDL_Event e;
        if (wait) {
            // Wake up now and then so timers are served.
            if (SDL_WaitEventTimeout(&e, 50)) Handle(e);
        }
        while (SDL_PollEvent(&e)) Handle(e);
        return true;
    }

    void Beep(UINT kind) override
    {
        if (!audio) return;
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

    void SetCursorShape(HCURSOR cursor) override
    {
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

    bool SetClipboardText(const char* text) override { return SDL_SetClipboardText(text ? text : "") == 0; }
    const char* GetClipboardText() override
    {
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
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::snprintf(error, errorSize, "%s", SDL_GetError());
        SDL_Quit();
        return nullptr;
    }
    // With no display SDL falls back to its off-screen driver and would run a
    // desktop nobody can see; only a driver asked for by name may be one.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) && !(asked && *asked)) {
        std::snprintf(error, errorSize, "no display found (set DISPLAY, or use --headless)");
        SDL_Quit();
        return nullptr;
    }
    auto* b = new SdlBackend;
    b->host = host;
    host->framebuffer(&b->width, &b->height);
    int scale = options && options->scale > 0 ? options->scale : 0;
    if (!scale) {
        // The largest whole factor that fits the display.
        SDL_Rect usable;
        scale = 1;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
            scale = std::max(1, std::min(usable.w / b->width, usable.h / b->height));
    }
    b->scale = std::clamp(scale, 1, 16);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    b->window = SDL_CreateWindow("Ordwell", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                 b->width * b->scale, b->height * b->scale, SDL_WINDOW_ALLOW_HIGHDPI);
    if (b->window) {
        b->renderer = SDL_CreateRenderer(b->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!b->renderer) b->renderer = SDL_CreateRenderer(b->window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (b->renderer)
        b->texture = SDL_CreateTexture(b->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, b->width,
                                       b->height);
    if (!b->texture) {
        std::snprintf(error, errorSize, "%s", SDL_GetError());
        delete b;
        return nullptr;
    }
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_StopTextInput();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{}, have{};
        want.freq = 22050;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        b->audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    b->PresentAll();
    return b;
}
