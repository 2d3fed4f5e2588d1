// Starting the desktop from the command line: options, the window system
// and its back end, and the script lines the desktop adds (`open`, `quit`).
#include "app/desktop.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "app/oxl.h"
#include "kernel/inputfile.h"
#include "control/image.h"
#include "platform/win16.h"

namespace {
const char USAGE[] =
    "usage: ordwell [--screen WxH] [--scale N] [FILE...]\n"
    "       ordwell --headless [--screen WxH] --script S [FILE...]\n";

bool ParseSize(const char* s, int* w, int* h)
{
    char* end = nullptr;
    long a = std::strtol(s, &end, 10);
    if (!end || (*end != 'x' && *end != 'X')) return false;
    long b = std::strtol(end + 1, &end, 10);
    if (*end || a < 320 || b < 200 || a > 8192 || b > 8192) return false;
    *w = (int)a;
    *h = (int)b;
    return true;
}

// A script line longer than this is no script of ours (a stray binary file).
constexpr size_t SCRIPT_LINE_LIMIT = 64 * 1024;

// The whole script: a regular file, or standard input for "-". false with
// a message for anything else (a FIFO, a device, a directory) and for a
// line past the limit, before any of it runs.
bool ReadScript(const char* path, std::string& text)
{
    bool stdinput = std::strcmp(path, "-") == 0;
    FILE* f = stdinput ? stdin : OpenRegularStream(path);
    if (!f) {
        std::fprintf(stderr, "ordwell: cannot open the script %s: not a regular file or not readable\n", path);
        return false;
    }
    text.clear();
    char chunk[65536];
    size_t n, line = 1, length = 0;
    bool ok = true;
    while (ok && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        for (size_t i = 0; i < n && ok; ++i) {
            if (chunk[i] == '\n') {
                ++line;
                length = 0;
            } else if (++length > SCRIPT_LINE_LIMIT) {
                std::fprintf(stderr, "ordwell: script line %zu: longer than %zu bytes\n", line, SCRIPT_LINE_LIMIT);
                ok = false;
            }
        }
        if (ok) text.append(chunk, n);
    }
    if (ok && std::ferror(f)) {
        std::fprintf(stderr, "ordwell: cannot read the script %s\n", path);
        ok = false;
    }
    if (!stdinput) std::fclose(f);
    return ok;
}

BOOL ScriptOpen(LPCSTR arguments)
{
    std::string path = arguments ? arguments : "";
    while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) path.pop_back();
    size_t start = path.find_first_not_of(" \t");
    if (start == std::string::npos) return FALSE;
    QueueOpen(path.c_str() + start);
    return TRUE;
}

BOOL ScriptQuit(LPCSTR)
{
    // As if the desktop was closed and Yes answered.
    if (IsWindow(Desk().hWndMain)) DestroyWindow(Desk().hWndMain);
    PlatformEndScript(0);
    return TRUE;
}

void WindowWords(HWND hwnd, LPSTR buffer, int size)
{
    std::string w;
    if (hwnd && hwnd == Desk().hWndSrc) w += " src";
    if (hwnd && hwnd == Desk().hWndDst) w += " dst";
    // "mod": the tool window that hears the pointer, or an image window
    // whose image is modified (no window is both).
    bool modified = false;
    for (HWND image : Desk().hWndImage)
        if (hwnd && hwnd == image && (ImageWindowState(hwnd) & IS_MODIFIED)) modified = true;
    if (hwnd && (hwnd == Desk().hWndMod || modified)) w += " mod";
    std::snprintf(buffer, (size_t)size, "%s", w.c_str());
}

int RunWithDesk(int argc, char** argv)
{
    PLATFORMOPTIONS options;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const char* a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (std::strcmp(a, "--") == 0) {
            ++i;
            break;
        } else if (std::strcmp(a, "--headless") == 0) {
            options.headless = TRUE;
            continue;
        } else if (std::strcmp(a, "--screen") == 0) {
            ok = value && ParseSize(value, &options.screenWidth, &options.screenHeight);
        } else if (std::strcmp(a, "--scale") == 0) {
            char* end = nullptr;
            long n = value ? std::strtol(value, &end, 10) : 0;
            ok = value && *value && !*end && n >= 1 && n <= 16;
            options.scale = (int)n;
        } else if (std::strcmp(a, "--script") == 0) {
            ok = value && *value;
            options.script = value;
        } else {
            std::fprintf(stderr, "ordwell: unknown option %s\n%s", a, USAGE);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "ordwell: bad value for %s%s%s\n%s", a, value ? ": " : "", value ? value : "", USAGE);
            return 2;
        }
        ++i;  // the value
    }
    if (options.headless != (options.script != nullptr)) {
        std::fprintf(stderr, "%s", USAGE);
        return 2;
    }
    std::string script;
    if (options.script) {
        if (!ReadScript(options.script, script)) return 2;
        options.scriptText = script.c_str();
    }
    for (; i < argc; ++i) QueueOpen(argv[i]);
    if (!PlatformStart(&options)) return 1;
    RegisterScriptCommand("open", ScriptOpen);
    RegisterScriptCommand("quit", ScriptQuit);
    SetScriptWindowWords(WindowWords);
    int rc = WINMAIN(PlatformInstance(), 0, "", SW_SHOWNORMAL);
    if (options.headless) rc = PlatformScriptStatus();
    PlatformStop();
    return rc;
}
}  // namespace

int RunDesktop(int argc, char** argv)
{
    // The desktop's record for this run: handed down before the first file
    // is queued and taken back after the window system has destroyed the
    // last window.
    DESKTOP desk{};
    DESKTOP* outer = SetDesk(&desk);
    int rc = RunWithDesk(argc, argv);
    SetDesk(outer);
    return rc;
}
