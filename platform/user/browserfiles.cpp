// browserfiles.cpp: files when the desktop runs in a browser. The Open
// pickers are the browser's own file picker (the chosen file is written into
// the program's file system and opened from there), a file dropped on the
// page (or given to the page's file input while no picker waits) opens as a
// file dropped on the desktop, a file the desktop writes is handed to the
// browser as a download, and the home directory (the settings file, the
// directory the pickers start in, the files opened and saved) is kept in the
// browser's storage. The browser's side is platform/user/browserfiles.js,
// which the web build links as its pre-js (a dropped file reaches the
// desktop through the canvas back end's queue); outside a browser every
// call here does nothing and the desktop's own picker serves.
#include "platform/user/user.h"

#include <cstring>
#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <unistd.h>

namespace {

// The page's side (browserfiles.js). `OrdwellFiles` is absent when the
// page was built without it: every stub then answers "no browser picker".
// The bodies are JavaScript, kept out of the C++ formatter's hands (it would
// space `!==` apart), and use only == and != besides.
// clang-format off
EM_JS(int, BrowserPickBegin, (const char* directory), {
    if (typeof OrdwellFiles == 'undefined') return 0;
    return OrdwellFiles.pickBegin(UTF8ToString(directory)) ? 1 : 0;
});
// 0 while the picker is open, 1 with the chosen file's path written into
// `path`, 2 when the user closed it without choosing (or the path does not
// fit `size`).
EM_JS(int, BrowserPickState, (char* path, int size), {
    const state = OrdwellFiles.pickState();
    if (state != 1) return state;
    const bytes = new TextEncoder().encode(OrdwellFiles.pickedPath());
    if (bytes.length + 1 > size) return 2;
    HEAPU8.set(bytes, path);
    HEAPU8[path + bytes.length] = 0;
    return 1;
});
EM_JS(void, BrowserDownload, (const char* path), {
    if (typeof OrdwellFiles != 'undefined') OrdwellFiles.download(UTF8ToString(path));
});
EM_JS(void, BrowserRemember, (const char* directory), {
    if (typeof OrdwellFiles != 'undefined') OrdwellFiles.remember(UTF8ToString(directory));
});
// clang-format on

}  // namespace

int BrowserPickFile(const char* directory, std::string* path)
{
    char here[4096];
    const char* start = directory && *directory ? directory : getcwd(here, sizeof here) ? here : "/";
    if (!BrowserPickBegin(start)) return -1;
    std::string chosen(4096, '\0');
    int state;
    // The browser's picker does not block: the program waits for its answer,
    // giving the browser its turn, as a modal dialog waits for its input.
    while ((state = BrowserPickState(chosen.data(), (int)chosen.size())) == 0) emscripten_sleep(20);
    if (state != 1) return 0;
    chosen.resize(std::strlen(chosen.c_str()));
    *path = chosen;
    return 1;
}

void BrowserRememberDirectory(const char* directory)
{
    if (directory && *directory) BrowserRemember(directory);
}

void PlatformFileSaved(LPCSTR path)
{
    if (path && *path) BrowserDownload(path);
}

#else

int BrowserPickFile(const char*, std::string*) { return -1; }

void BrowserRememberDirectory(const char*) {}

void PlatformFileSaved(LPCSTR) {}

#endif
