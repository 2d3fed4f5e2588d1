// Text rules of the dialog manager and its controls that need no window.
#include "platform/user/usertext.h"

#include <cctype>
#include <cstring>

// Holds the string logic behind dialog controls: reading numbers, matching wildcard lists, editing
// one line of text, handling '&' mnemonics and wrapping paragraphs. Positions are byte offsets
// into UTF-8 text, and NextCharAt and PrevCharAt turn them into whole-character steps for the edit
// buffer and for '?' in patterns. EDITBUFFER keeps an anchor and a caret, and typing, pasting or
// deleting over a selection goes through Replace, which also applies the length limit. Drawing
// stays outside: WrapText gets its widths from a callback.
bool ParseDlgInt(const char* text, bool isSigned, uint16_t* value)
{
    *value = 0;
    if (!text) return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t') p++;
    bool negative = false;
    // For an unsigned read the minus is left in place and fails the digit test below.
    if (*p == '-' && isSigned) {
        negative = true;
        p++;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    uint32_t v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        // Values wrap to 16 bits instead of failing: "70000" gives 4464, and a signed "-1" gives
        // 65535.
        v = (v * 10 + static_cast<uint32_t>(*p - '0')) & 0xFFFFu;
        p++;
    }
    while (*p == ' ' || *p == '\t') p++;
    if (*p) return false;
    *value = static_cast<uint16_t>(negative ? (0x10000u - v) & 0xFFFFu : v);
    return true;
}

// Walks both strings together, ignoring case, and recurses only after a star. The whole name must
// be used up, so "a" does not match "ab".
static bool MatchOne(const char* p, const char* s)
{
    for (;;) {
        if (*p == '*') {
            while (*p == '*') p++;
            // "x.*" also matches "x": the dot and star together may match nothing.
            if (!*p) return true;
            // Tries the rest of the pattern at each position, the empty end included. That lets
            // "*.*" match "readme", since the remaining ".*" accepts an empty rest.
            for (const char* t = s;; t++) {
                if (MatchOne(p, t)) return true;
                if (!*t) return false;
            }
        }
        if (*p == '.' && p[1] == '*' && p[2] == 0 && *s == 0) return true;
        if (!*p) return !*s;
        if (!*s) return false;
        if (*p == '?') {  // one character, however many bytes it takes
            p++;
            // Four bytes are enough for the longest UTF-8 sequence, so the whole remaining name
            // need not be copied.
            s += NextCharAt(std::string(s, strnlen(s, 4)), 0);
            continue;
        }
        if (std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*s))) return false;
        p++;
        s++;
    }
}

// Patterns are separated by ';' and trimmed, and one match suffices: "*.txt; *.doc" accepts
// "a.doc". Blank entries are skipped.
bool MatchPatternList(const std::string& patterns, const std::string& name)
{
    size_t start = 0;
    bool any = false;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        std::string one = patterns.substr(start, end - start);
        size_t a = one.find_first_not_of(" \t");
        size_t b = one.find_last_not_of(" \t");
        if (a != std::string::npos) {
            any = true;
            if (MatchOne(one.substr(a, b - a + 1).c_str(), name.c_str())) return true;
        }
        start = end + 1;
    }
    return !any;  // no pattern at all shows everything
}

bool HasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// A negative or too large position means the end of the text, so SetSel(0, -1) selects everything
// with the caret last.
void EDITBUFFER::SetSel(int a, int c)
{
    int n = static_cast<int>(text.size());
    if (a < 0 || a > n) a = n;
    if (c < 0 || c > n) c = n;
    anchor = a;
    caret = c;
}

// Returns the offset after the character at `at`, which must not be negative. A malformed or
// cut-off sequence counts as single bytes, so each step before the end moves forward: C3 A9
// advances by 2, C3 followed by 'a' by 1.
int NextCharAt(const std::string& text, int at)
{
    int n = static_cast<int>(text.size());
    if (at >= n) return n;
    auto b = [&](int k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = b(at);
    int len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
    if (len == 1 || at + len > n) return at + 1;
    for (int k = 1; k < len; k++)
        if ((b(at + k) & 0xC0) != 0x80) return at + 1;
    // Overlong forms, surrogates and values past U+10FFFF are bytes too.
    unsigned char d = b(at + 1);
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90))
        return at + 1;
    return at + len;
}

// Checks candidates with NextCharAt, so both directions agree on where characters begin, even
// among malformed bytes.
int PrevCharAt(const std::string& text, int at)
{
    if (at <= 0) return 0;
    // The longest sequence that ends exactly here, else the one byte.
    for (int back = 4; back > 1; back--)
        if (at - back >= 0 && NextCharAt(text, at - back) == at) return at - back;
    return at - 1;
}

bool EDITBUFFER::Replace(const std::string& s)
{
    std::string in;
    for (char ch : s) {
        if (ch == '\r' || ch == '\n') break;  // one line: a pasted text ends at its first line break
        if (static_cast<unsigned char>(ch) >= 0x20 || ch == '\t') in += ch == '\t' ? ' ' : ch;
    }
    int start = SelStart(), end = SelEnd();
    // The selected bytes are about to go, so they count as free: with a limit of 10, 8 bytes of
    // text and 3 selected, 5 fit.
    int room = limit - (static_cast<int>(text.size()) - (end - start));
    if (room < 0) room = 0;
    if (static_cast<int>(in.size()) > room) {
        // Stops before a character that would cross the limit: with room for 4 bytes, "abc" plus a
        // two-byte letter is cut to 3.
        int cut = 0;  // whole characters only
        while (NextCharAt(in, cut) <= room && cut < static_cast<int>(in.size())) cut = NextCharAt(in, cut);
        in.resize(cut);
    }
    // False means nothing changed; an empty insert over a selection still goes on and deletes it.
    if (in.empty() && start == end) return false;
    text.replace(start, end - start, in);
    anchor = caret = start + static_cast<int>(in.size());
    return true;
}

bool EDITBUFFER::Backspace()
{
    if (HasSel()) return Replace("");
    if (caret == 0) return false;
    int from = PrevCharAt(text, caret);
    text.erase(from, caret - from);
    anchor = caret = from;
    return true;
}

bool EDITBUFFER::Delete()
{
    if (HasSel()) return Replace("");
    if (caret >= static_cast<int>(text.size())) return false;
    text.erase(caret, NextCharAt(text, caret) - caret);
    return true;
}

// Clamps to the text but does not snap to a character start, so callers must pass a character
// boundary. Extending leaves the anchor, which makes or resizes the selection.
void EDITBUFFER::Move(int to, bool extend)
{
    int n = static_cast<int>(text.size());
    if (to < 0) to = 0;
    if (to > n) to = n;
    caret = to;
    if (!extend) anchor = to;
}

// Returns the lower-cased byte after the first single '&': "A && &B" gives 'b'. A trailing '&'
// yields 0, the same as none.
char MnemonicOf(const char* text)
{
    if (!text) return 0;
    for (const char* p = text; *p; p++) {
        if (*p == '&') {
            if (p[1] == '&') {
                p++;
                continue;
            }
            return static_cast<char>(std::tolower(static_cast<unsigned char>(p[1])));
        }
    }
    return 0;
}

// "Save && &Exit" becomes "Save & Exit" with underline 7, an offset into the result. Only the
// first mnemonic sets it, later single '&' are just dropped, and -1 means none.
std::string StripMnemonic(const char* text, int* underline)
{
    std::string out;
    if (underline) *underline = -1;
    if (!text) return out;
    for (const char* p = text; *p; p++) {
        if (*p == '&') {
            if (p[1] == '&') {
                out += '&';
                p++;
                continue;
            }
            if (p[1] && underline && *underline < 0) *underline = static_cast<int>(out.size());
            continue;
        }
        out += *p;
    }
    return out;
}

// Fills lines greedily, one paragraph per '\n'. With a width of 5 and one unit per byte, "aa bbb
// cc" gives "aa", "bbb" and "cc". Empty paragraphs, and a final newline, produce empty lines.
std::vector<std::string> WrapText(const std::string& text, int width,
                                  const std::function<int(const std::string&)>& measure)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string para = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        std::string line;
        size_t i = 0;
        while (i < para.size()) {
            size_t ws = para.find(' ', i);
            std::string word = para.substr(i, ws == std::string::npos ? std::string::npos : ws - i);
            std::string trial = line.empty() ? word : line + " " + word;
            // The second test accepts the empty word a leading space makes, whatever its measure,
            // so it never reaches the splitting branch.
            if (measure(trial) <= width || (line.empty() && word.empty())) {
                line = trial;
            } else if (!line.empty()) {
                lines.push_back(line);
                line.clear();
                continue;  // the word starts the next line
            } else {
                // A word wider than the line: break it where it must.
                size_t k = 1;
                while (k < word.size() && measure(word.substr(0, k + 1)) <= width) k++;
                // At least one byte is taken even when it is too wide, so the loop always
                // advances. Erasing the piece while `i` stays put makes the remainder the next
                // word.
                lines.push_back(word.substr(0, k));
                para.erase(i, k);
                continue;
            }
            if (ws == std::string::npos) break;
            i = ws + 1;
        }
        lines.push_back(line);
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return lines;
}
