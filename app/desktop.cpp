// Starting the desktop from the command line: options, the window system
// and its back end, the kernel's reports routed to message boxes, and the
// script lines the desktop adds (`open`, `quit`).
#include "app/desktop.h"
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "app/oxl.h"
#include "kernel/report.h"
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

// The kernel's beep and boxes become the window system's.
void Beep(unsigned kind) { MessageBeep(kind == KB_BEEP_SIMPLE ? 0xFFFF : kind); }
int Box(const char* caption, const char* text, unsigned style)
{
    return MessageBox(0, text, caption, style);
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
    if (IsWindow(hWndMain)) DestroyWindow(hWndMain);
    PlatformEndScript(0);
    return TRUE;
}

void WindowWords(HWND hwnd, LPSTR buffer, int size)
{
    std::string w;
    if (hwnd && hwnd == hWndSrc) w += " src";
    if (hwnd && hwnd == hWndDst) w += " dst";
    if (hwnd && hwnd == hWndMod) w += " mod";
    std::snprintf(buffer, (size_t)size, "%s", w.c_str());
}
}  // namespace

bool IsDesktopCommandLine(int argc, char** argv)
{
    if (argc < 2) return true;
    const char* a = argv[1];
    static const char* const options[] = {"--screen", "--scale", "--headless", "--script"};
    for (const char* o : options)
        if (std::strcmp(a, o) == 0) return true;
    if (a[0] == '-') return false;
    // A file to open: one that exists, or a name that looks like a path.
    struct stat st;
    return stat(a, &st) == 0 || std::strchr(a, '.') || std::strchr(a, '/');
}

int RunDesktop(int argc, char** argv)
{
    PLATFORMOPTIONS options;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--headless") == 0) {
            options.headless = TRUE;
        } else if (std::strcmp(a, "--screen") == 0 && i + 1 < argc &&
                   ParseSize(argv[i + 1], &options.screenWidth, &options.screenHeight)) {
            ++i;
        } else if (std::strcmp(a, "--scale") == 0 && i + 1 < argc) {
            char* end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            if (*end || n < 1 || n > 16) break;
            options.scale = (int)n;
        } else if (std::strcmp(a, "--script") == 0 && i + 1 < argc) {
            options.script = argv[++i];
        } else if (std::strcmp(a, "--") == 0) {
            ++i;
            break;
        } else {
            std::fprintf(stderr, "ordwell: unknown option %s\n%s", a, USAGE);
            return 2;
        }
    }
    if (i < argc && argv[i][0] == '-' && argv[i][1] == '-' && argv[i][2]) {
        std::fprintf(stderr, "ordwell: bad value for %s\n%s", argv[i - 1], USAGE);
        return 2;
    }
    if (options.headless != (options.script != nullptr)) {
        std::fprintf(stderr, "%s", USAGE);
        return 2;
    }
    for (; i < argc; ++i) QueueOpen(argv[i]);
    if (!PlatformStart(&options)) return 1;
    RegisterScriptCommand("open", ScriptOpen);
    RegisterScriptCommand("quit", ScriptQuit);
    SetScriptWindowWords(WindowWords);
    ReportHooks old = SetReportHooks(ReportHooks{Beep, Box});
    int rc = WINMAIN(PlatformInstance(), 0, "", SW_SHOWNORMAL);
    SetReportHooks(old);
    if (options.headless) rc = PlatformScriptStatus();
    PlatformStop();
    return rc;
}
