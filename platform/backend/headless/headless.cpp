// headless.cpp: the back end without a display. It draws nowhere, keeps a
// virtual clock that advances a fixed step per script line, and takes its
// input from the script: the next line is read only when the queue is empty
// and every paint is done, so a modal loop is answered by the lines after
// the one that opened it. The script's platform lines live here; the dialogs
// and the desktop add theirs through RegisterScriptCommand.
//
// Sections:
//   The back end
//   Script lines
//   The windows listing
//   The calls
#include "platform/core/state.h"
#include "platform/backend/backend.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// ---- The back end
// A script line is one step of the clock: more than the double-click time,
// so two `click` lines are never a double-click and a `dblclick` always is.
constexpr DWORD kLineStep = 1000;

// Orders names without regard to case, so a registered command is found however the script writes
// it. The built-in commands are compared with == in Headless::Run and match in lower case only.
struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

std::map<std::string, SCRIPTCOMMANDPROC, NoCase>& Commands()
{
    // A function-local static is made on the first call, so a handler can be registered even while
    // other files' globals are still being set up.
    static std::map<std::string, SCRIPTCOMMANDPROC, NoCase> table;
    return table;
}

struct Headless;
// The live headless back end, through which the free functions at the end reach the script; null
// when there is none. CreateHeadlessBackend sets it and the destructor clears it.
Headless* current = nullptr;
// Kept outside Headless so that the status can still be asked for after the back end is deleted.
int scriptStatus = 0;

struct Headless : Backend {
    const BackendHost* host;
    std::vector<std::string> lines;
    size_t next = 0;
    DWORD clock = 0;
    // Set when the lines run out or by PlatformEndScript, and not cleared again; from then on Pump
    // returns false.
    bool ended = false;
    bool quiet = false;
    // Filled by `answer` lines and emptied, oldest first, by ScriptTakeAnswer.
    std::deque<int> answers;
    POINT pointer{0, 0};

    ~Headless() override
    {
        // Deleting an older back end must not disconnect a newer one that has taken its place.
        if (current == this) current = nullptr;
    }
    void Present(const RECT&) override {}
    // Time moves only when Pump takes a line. Code that waits for Now to advance without calling
    // Pump(true) would wait for ever.
    DWORD Now() override { return clock; }
    void Beep(UINT) override
    {
        if (!quiet) {
            std::fputs("beep\n", stdout);
            std::fflush(stdout);
        }
    }
    bool SetClipboardText(const char*) override { return false; }
    const char* GetClipboardText() override { return nullptr; }

    bool Pump(bool wait) override
    {
        // A call that does not wait reads no line; it only tells whether the script is still
        // going.
        if (!wait) return !ended;
        if (ended) return false;
        // Takes one line per call. Blank lines and comments count too, so the third line of a
        // script runs at clock 3000 whatever the first two hold.
        while (next < lines.size()) {
            size_t number = next + 1;
            // The line is copied and `next` moved on before Run, so a Pump called from within Run
            // goes on with the following line instead of repeating this one.
            std::string line = lines[next++];
            clock += kLineStep;
            if (!Run(line, number)) return !ended;
            return true;
        }
        ended = true;
        return false;
    }

    // ---- input synthesis
    WPARAM Keys(bool ctrl) const
    {
        WPARAM k = 0;
        if (ctrl) k |= MK_CONTROL;
        // The high bit of a key's entry marks it as held down. Control comes from the caller
        // instead.
        if (g.keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
        return k;
    }
    void Move(int x, int y, WPARAM keys)
    {
        pointer = POINT{x, y};
        host->mouse(WM_MOUSEMOVE, x, y, keys);
    }
    void Button(UINT down, int x, int y, int times, WPARAM keys)
    {
        Move(x, y, keys);
        // Windows numbers a button's up message right after its down message (0x201 and 0x202 for
        // the left), hence down + 1. With times 2 both pairs are sent at the same clock value,
        // which makes them a double-click.
        for (int i = 0; i < times; ++i) {
            host->mouse(down, x, y, keys);
            host->mouse(down + 1, x, y, keys);
        }
    }

    bool Run(const std::string& raw, size_t number);
    void ListWindows();
};

// ---- Script lines
// Pairs of x, y, held to the virtual screen as a pointer is: no later
// arithmetic on them can overflow.
bool ParseInts(std::istringstream& in, int* v, int n)
{
    // Even positions are held to the width, odd ones to the height: on a 640 by 480 screen `900
    // -5` becomes 639,0. A word that is no number fails, perhaps with v partly filled, so callers
    // test the result before they use v.
    for (int i = 0; i < n; ++i) {
        long long value;
        if (!(in >> value)) return false;
        const long long limit = (i % 2 ? g.screenH : g.screenW) - 1;
        v[i] = (int)std::clamp<long long>(value, 0, limit);
    }
    return true;
}

bool AtEnd(std::istringstream& in)
{
    // Reads the next word away, so it has to be the last test on a line. It is what makes `click
    // 10 20 30` an error.
    std::string rest;
    return !(in >> rest);
}

// Key names of the script: Enter, Escape, Tab, Delete, Backspace, arrows,
// Plus, Minus, one character; with optional Ctrl+, Shift+, Alt+ prefixes.
struct KeyName {
    const char* name;
    UINT vk;
    UINT ch;
};
// SendKey searches this table before it tries CharKey. `Plus` and `Minus` are the keypad keys,
// while a bare `+` or `-` goes to CharKey and becomes 0xBB with Shift or 0xBD.
const KeyName keyNames[] = {
    {"Enter", VK_RETURN, '\r'},
    {"Return", VK_RETURN, '\r'},
    {"Escape", VK_ESCAPE, 27},
    {"Esc", VK_ESCAPE, 27},
    {"Tab", VK_TAB, '\t'},
    {"Delete", VK_DELETE, 0},
    {"Backspace", VK_BACK, 8},
    {"Left", VK_LEFT, 0},
    {"Right", VK_RIGHT, 0},
    {"Up", VK_UP, 0},
    {"Down", VK_DOWN, 0},
    {"Plus", VK_ADD, '+'},
    {"Minus", VK_SUBTRACT, '-'},
    {"Home", VK_HOME, 0},
    {"End", VK_END, 0},
    {"PageUp", VK_PRIOR, 0},
    {"PageDown", VK_NEXT, 0},
    {"Insert", VK_INSERT, 0},
    {"Space", VK_SPACE, ' '},
    {"F1", VK_F1, 0},
    {"F2", VK_F2, 0},
    {"F3", VK_F3, 0},
    {"F4", VK_F4, 0},
    {"F5", VK_F5, 0},
    {"F6", VK_F6, 0},
    {"F7", VK_F7, 0},
    {"F8", VK_F8, 0},
    {"F9", VK_F9, 0},
    {"F10", VK_F10, 0},
    {"Alt", VK_MENU, 0},
};

// Finds the key, and whether Shift goes with it, for one character on a US keyboard: 'a' is key
// 'A' without Shift, '%' is key '5' with it. Returns false for control characters and others
// without an entry.
bool CharKey(unsigned char c, UINT* vk, UINT* ch, bool* shift)
{
    *ch = c;
    *shift = false;
    if (std::isalpha(c)) {
        *vk = (UINT)std::toupper(c);
        *shift = std::isupper(c) != 0;
        return true;
    }
    if (std::isdigit(c)) {
        *vk = c;
        return true;
    }
    // Each string runs in step with the key array after it, position by position; a character
    // added to one needs its key at the same place in the other.
    static const char plain[] = " -=[]\\;',./`";
    static const UINT plainVk[] = {VK_SPACE, 0xBD, 0xBB, 0xDB, 0xDD, 0xDC, 0xBA, 0xDE, 0xBC, 0xBE, 0xBF, 0xC0};
    static const char shifted[] = ")!@#$%^&*(_+{}|:\"<>?~";
    static const UINT shiftedVk[] = {'0',  '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9', 0xBD,
                                     0xBB, 0xDB, 0xDD, 0xDC, 0xBA, 0xDE, 0xBC, 0xBE, 0xBF, 0xC0};
    // The test of c matters because strchr also finds the terminating zero, whose position lies
    // past the end of plainVk.
    if (const char* p = std::strchr(plain, c); p && c) {
        *vk = plainVk[p - plain];
        return true;
    }
    if (const char* p = std::strchr(shifted, c); p && c) {
        *vk = shiftedVk[p - shifted];
        *shift = true;
        return true;
    }
    // Upper Latin-1 characters have no key here. SendKey sends 0xFF in place of the 0, and the
    // character tells what was typed.
    if (c >= 0xA0) {
        *vk = 0;
        return true;
    }
    return false;
}

bool SendKey(const BackendHost* host, std::string name)
{
    bool ctrl = false, shift = false, alt = false;
    for (;;) {
        size_t plus = name.find('+');
        // A plus sign at the start or end is no separator, so `Ctrl++` is Ctrl with the plus key.
        // An unknown prefix stays in the name, which then matches nothing and fails the line.
        if (plus == std::string::npos || plus == 0 || plus + 1 >= name.size()) break;
        std::string mod = name.substr(0, plus);
        if (strcasecmp(mod.c_str(), "ctrl") == 0)
            ctrl = true;
        else if (strcasecmp(mod.c_str(), "shift") == 0)
            shift = true;
        else if (strcasecmp(mod.c_str(), "alt") == 0)
            alt = true;
        else
            break;
        name = name.substr(plus + 1);
    }
    UINT vk = 0, ch = 0;
    bool found = false;
    for (const KeyName& k : keyNames)
        if (strcasecmp(k.name, name.c_str()) == 0) {
            vk = k.vk;
            ch = k.ch;
            found = true;
            break;
        }
    if (!found && name.size() == 1) {
        bool s;
        found = CharKey((unsigned char)name[0], &vk, &ch, &s);
        shift = shift || s;
    }
    if (!found) return false;
    // Ctrl with a letter gives the control character, 1 to 26: Ctrl+C is 'C' - 'A' + 1 = 3. Other
    // keys carry no character with Ctrl.
    if (ctrl && std::isalpha((int)ch))
        ch = (UINT)(std::toupper((int)ch) - 'A' + 1);
    else if (ctrl)
        ch = 0;
    if (alt && ch && !ctrl) ch = (UINT)std::tolower((int)ch);
    // Modifiers go down before the key and up after it in reverse order, so none is left held for
    // the next script line.
    if (ctrl) host->key(WM_KEYDOWN, VK_CONTROL, 0);
    if (shift) host->key(WM_KEYDOWN, VK_SHIFT, 0);
    if (alt) host->key(WM_KEYDOWN, VK_MENU, 0);
    host->key(WM_KEYDOWN, vk ? vk : 0xFF, ch);
    host->key(WM_KEYUP, vk ? vk : 0xFF, 0);
    if (alt) host->key(WM_KEYUP, VK_MENU, 0);
    if (shift) host->key(WM_KEYUP, VK_SHIFT, 0);
    if (ctrl) host->key(WM_KEYUP, VK_CONTROL, 0);
    return true;
}

std::string Trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Returns false only for a line that cannot be parsed, after ending the script with status 2.
// Built-in commands are tried first, so a registered one of the same name is not reached.
bool Headless::Run(const std::string& rawLine, size_t number)
{
    std::string line = rawLine;
    // The carriage return of a CRLF script would otherwise be typed by `type`, which uses the
    // untrimmed line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') return true;
    std::istringstream in(trimmed);
    std::string cmd;
    in >> cmd;
    // What follows the command, less one separating blank. Further blanks are kept, so `type` with
    // two spaces before a word types one of them.
    std::string rest;
    size_t at = line.find(cmd);
    rest = line.substr(at + cmd.size());
    if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest = rest.substr(1);
    bool ok = true;
    int v[4];
    if (cmd == "move") {
        ok = ParseInts(in, v, 2) && AtEnd(in);
        if (ok) Move(v[0], v[1], Keys(false));
    } else if (cmd == "click" || cmd == "dblclick" || cmd == "rclick" || cmd == "rdblclick") {
        ok = ParseInts(in, v, 2) && AtEnd(in);
        if (ok)
            Button(cmd[0] == 'r' ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, v[0], v[1],
                   cmd.find("dbl") != std::string::npos ? 2 : 1, Keys(false));
    } else if (cmd == "press" || cmd == "release") {
        ok = ParseInts(in, v, 2) && AtEnd(in);
        if (ok) {
            // The button is still down on the way to a release, so that move carries MK_LBUTTON.
            Move(v[0], v[1], Keys(false) | (cmd == "release" ? MK_LBUTTON : 0));
            host->mouse(cmd == "press" ? WM_LBUTTONDOWN : WM_LBUTTONUP, v[0], v[1], Keys(false));
        }
    } else if (cmd == "drag") {
        ok = ParseInts(in, v, 4);
        std::string opt;
        bool ctrl = false;
        // The one word allowed after the four numbers is `ctrl`; anything else fails the line.
        if (ok && (in >> opt)) {
            ctrl = opt == "ctrl";
            ok = ctrl && AtEnd(in);
        }
        if (ok) {
            // Ctrl is pressed before the button and released after it, as a person does.
            if (ctrl) host->key(WM_KEYDOWN, VK_CONTROL, 0);
            WPARAM k = Keys(ctrl);
            Move(v[0], v[1], k);
            host->mouse(WM_LBUTTONDOWN, v[0], v[1], k);
            // Multiplying before dividing spreads the rounding: a drag of 10 pixels passes 1, 2,
            // 3, 5, 6, 7, 8 and 10. The last step lands exactly on the end point.
            const int steps = 8;
            for (int i = 1; i <= steps; ++i)
                Move((int)(v[0] + (int64_t)(v[2] - v[0]) * i / steps), (int)(v[1] + (int64_t)(v[3] - v[1]) * i / steps),
                     k | MK_LBUTTON);
            host->mouse(WM_LBUTTONUP, v[2], v[3], k);
            if (ctrl) host->key(WM_KEYUP, VK_CONTROL, 0);
        }
    } else if (cmd == "key") {
        std::string name;
        ok = (in >> name) && AtEnd(in) && SendKey(host, name);
    } else if (cmd == "type") {
        // Goes byte by byte, so a UTF-8 letter of two bytes arrives as two characters. No key
        // messages are sent.
        for (unsigned char c : rest) host->text(c);
    } else if (cmd == "answer") {
        std::string a;
        ok = (in >> a) && AtEnd(in);
        // An unknown word gives 0 and fails the line. 0 must not be queued, since ScriptTakeAnswer
        // returns it for "no answer".
        int id = a == "ok" ? IDOK : a == "cancel" ? IDCANCEL : a == "yes" ? IDYES : a == "no" ? IDNO : 0;
        ok = ok && id;
        if (ok) answers.push_back(id);
    } else if (cmd == "screenshot") {
        std::string path = Trim(rest);
        ok = !path.empty();
        // A screenshot that cannot be written is reported, but the script goes on.
        if (ok && !PlatformScreenshot(path.c_str()))
            std::fprintf(stderr, "ordwell: script line %zu: cannot write the screenshot %s\n", number, path.c_str());
    } else if (cmd == "windows") {
        ok = AtEnd(in);
        if (ok) ListWindows();
    } else {
        auto it = Commands().find(cmd);
        if (it == Commands().end())
            ok = false;
        else
            ok = it->second(rest.c_str()) != FALSE;
    }
    if (!ok) {
        // Standard output is flushed first so that the error appears after the output of earlier
        // lines.
        std::fflush(stdout);
        std::fprintf(stderr, "ordwell: script line %zu: cannot parse: %s\n", number, Trim(line).c_str());
        PlatformEndScript(2);
        return false;
    }
    return true;
}

// ---- The windows listing
void ListOne(Window* w, std::string& out)
{
    // A hidden window is left out together with everything inside it.
    if (!(w->style & WS_VISIBLE)) return;
    char buf[600];
    std::string caption;
    // Double quotes become single ones, so the quotes around the caption stay unambiguous for
    // whoever parses the listing.
    for (char c : w->text) caption += (c == '"' ? '\'' : c);
    std::snprintf(buf, sizeof buf, "window %s \"%s\" %d,%d,%d,%d", w->cls->name.c_str(), caption.c_str(), w->rect.left,
                  w->rect.top, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
    out += buf;
    if (g.focus == w) out += " focus";
    if (g.windowWords) {
        char words[200] = "";
        // The buffer starts empty, so a hook that writes nothing adds nothing.
        g.windowWords(H(w), words, sizeof words);
        out += words;
    }
    out += "\n";
    // A minimized window is listed itself, but its children are not.
    if (w->style & WS_MINIMIZE) return;
    for (Window* c : w->children) ListOne(c, out);
}

void Headless::ListWindows()
{
    std::string out;
    for (Window* t : g.root->children) ListOne(t, out);
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

// ---- The calls
Backend* CreateHeadlessBackend(const BackendHost* host, const PLATFORMOPTIONS* options, char* error, int errorSize)
{
    auto* h = new Headless;
    h->host = host;
    h->quiet = options->quiet != 0;
    std::string text;
    // Script text given directly wins over a script name. With neither, the script is empty and
    // the first waiting Pump ends it.
    if (options->scriptText) {
        text = options->scriptText;
    } else if (options->script && std::strcmp(options->script, "-") == 0) {
        // Standard input is read to its end before the first line runs.
        std::ostringstream ss;
        ss << std::cin.rdbuf();
        text = ss.str();
    } else if (options->script) {
        // Only a regular file, opened without waiting: a FIFO or a device
        // named as the script is refused, never read for ever.
        int fd = open(options->script, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0) close(fd);
            std::snprintf(error, errorSize, "cannot open the script %s", options->script);
            delete h;
            return nullptr;
        }
        char chunk[65536];
        ssize_t n;
        while ((n = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, (size_t)n);
        close(fd);
    }
    // Empty lines are kept so that the numbers in messages match the script. A last line without a
    // newline counts, but a final newline adds no line: "a\nb" and "a\nb\n" both give two.
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            h->lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) h->lines.push_back(cur);
    // Set only once the script has been read, so a failed creation leaves the previous state
    // alone.
    current = h;
    scriptStatus = 0;
    return h;
}

BOOL PlatformIsHeadless(void) { return current != nullptr; }

void ScriptReportBox(LPCSTR caption, LPCSTR text)
{
    if (!current || current->quiet) return;
    std::printf("box: %s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stdout);
}

int ScriptTakeAnswer(void)
{
    // 0 means that no answer is queued or that no headless back end is running.
    if (!current || current->answers.empty()) return 0;
    int a = current->answers.front();
    current->answers.pop_front();
    return a;
}

void RegisterScriptCommand(LPCSTR name, SCRIPTCOMMANDPROC handler)
{
    if (!name) return;
    // Registering a name again replaces its handler; a null handler removes it.
    if (handler)
        Commands()[name] = handler;
    else
        Commands().erase(name);
}

int PlatformScriptStatus(void) { return scriptStatus; }

void PlatformEndScript(int status)
{
    // Works without a headless back end too: the status is kept and the quit message posted either
    // way.
    scriptStatus = status;
    if (current) current->ended = true;
    PostQuitMessage(status);
}
