// Text rules of the dialog manager and its controls that need no window:
// number conversion of the Dlg* calls, file-name patterns, the single-line
// edit buffer, mnemonics and word wrapping.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// GetDlgItemInt's conversion: leading blanks, an optional '-' when signed,
// decimal digits, trailing blanks. The value wraps to 16 bits, as 16-bit
// callers expect, so 40000 read signed arrives negative.
// False (value 0) when the text holds no number or anything else.
bool ParseDlgInt(const char* text, bool isSigned, uint16_t* value);

// A file-name pattern of the file picker: '*' any run, '?' one character,
// case ignored, several patterns separated by ';', blanks at the ends of each
// dropped. "*.*" matches every name, also one without a dot.
bool MatchPatternList(const std::string& patterns, const std::string& name);
bool HasWildcards(const std::string& s);

// Stepping through text by character: a valid UTF-8 sequence is one character,
// any other byte one of its own (read as Latin-1), as text is drawn.
int NextCharAt(const std::string& text, int at);  // the offset after the character at `at`
int PrevCharAt(const std::string& text, int at);  // the offset of the character before `at`

// The text of a single-line edit control and its selection. The caret is one
// end of the selection, the anchor the other; positions are byte offsets, at
// character boundaries.
struct EDITBUFFER {
    std::string text;
    int anchor = 0;
    int caret = 0;
    int limit = 30000;  // most characters the control takes

    int SelStart() const { return anchor < caret ? anchor : caret; }
    int SelEnd() const { return anchor < caret ? caret : anchor; }
    bool HasSel() const { return anchor != caret; }
    void SetSel(int a, int c);
    // Each returns true when the text changed.
    bool Replace(const std::string& s);  // typing or pasting over the selection
    bool Backspace();
    bool Delete();
    void Move(int to, bool extend);
    std::string Selected() const { return text.substr(SelStart(), SelEnd() - SelStart()); }
};

// The character after a single '&' ("&&" is a literal ampersand), lower case,
// or 0; and the text without the marks with the index of the underlined
// character (-1 when none).
char MnemonicOf(const char* text);
std::string StripMnemonic(const char* text, int* underline);

// Breaks text into lines no wider than width by measure; explicit newlines
// break too; a word wider than the line is broken where it must.
std::vector<std::string> WrapText(const std::string& text, int width,
                                  const std::function<int(const std::string&)>& measure);
