// The browser's key events as the canvas back end hands them to the window
// system: the same virtual keys, key characters and typed text the SDL back
// end gives for the same keys, whatever the layout.
#include "platform/backend/canvas/keys.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    const char* code;  // KeyboardEvent.code
    const char* key;   // KeyboardEvent.key
    UINT c;            // its Latin-1 character, 0 for none
    int mods;
    UINT vk, ch;
    bool types;
};

const Case CASES[] = {
    // Letters: typed as text; a shortcut carries its character with the key.
    {"a", "KeyA", "a", 'a', 0, 'A', 0, true},
    {"Shift+A", "KeyA", "A", 'A', MOD_SHIFT, 'A', 0, true},
    {"Ctrl+A: its control character", "KeyA", "a", 'a', MOD_CTRL, 'A', 1, false},
    {"Ctrl+Shift+Z", "KeyZ", "Z", 'Z', MOD_CTRL | MOD_SHIFT, 'Z', 26, false},
    {"Alt+F: the menu's letter", "KeyF", "f", 'f', MOD_ALT, 'F', 'f', false},
    {"AZERTY: the layout's letter, not the place", "KeyQ", "a", 'a', 0, 'A', 0, true},
    {"Cyrillic: the place's letter, nothing typed", "KeyF", "\xD0\xB0", 0, 0, 'F', 0, false},
    {"Meta+C: no text", "KeyC", "c", 'c', MOD_META, 'C', 0, false},
    // Digits and punctuation: the place; the layout's character as text.
    {"Shift+1", "Digit1", "!", '!', MOD_SHIFT, '1', 0, true},
    {"Ctrl+1", "Digit1", "1", '1', MOD_CTRL, '1', 0, false},
    {"AZERTY e acute on the 2", "Digit2", "\xC3\xA9", 0xE9, 0, '2', 0, true},
    {"AltGr (Ctrl+Alt on some systems) is no shortcut", "Digit2", "\xC2\xB2", 0xB2, MOD_CTRL | MOD_ALT | MOD_ALTGR, '2',
     0, true},
    {"minus", "Minus", "-", '-', 0, VK_OEM_MINUS, 0, true},
    {"Shift+= is +", "Equal", "+", '+', MOD_SHIFT, VK_OEM_PLUS, 0, true},
    {"space", "Space", " ", ' ', 0, VK_SPACE, 0, true},
    {"a dead key types nothing yet", "Quote", "Dead", 0, 0, 0xDE, 0, false},
    // Control keys carry their character and type nothing.
    {"Enter", "Enter", "Enter", 0, 0, VK_RETURN, '\r', false},
    {"keypad Enter", "NumpadEnter", "Enter", 0, 0, VK_RETURN, '\r', false},
    {"Escape", "Escape", "Escape", 0, 0, VK_ESCAPE, 27, false},
    {"Tab", "Tab", "Tab", 0, 0, VK_TAB, '\t', false},
    {"Backspace", "Backspace", "Backspace", 0, 0, VK_BACK, 8, false},
    // The keypad: its character with the key, never as text; without Num
    // Lock its navigation keys.
    {"keypad 7", "Numpad7", "7", '7', 0, VK_NUMPAD0 + 7, '7', false},
    {"keypad 7 without Num Lock", "Numpad7", "Home", 0, 0, VK_HOME, 0, false},
    {"keypad +", "NumpadAdd", "+", '+', 0, VK_ADD, '+', false},
    {"keypad -", "NumpadSubtract", "-", '-', 0, VK_SUBTRACT, '-', false},
    // Keys without characters.
    {"Left", "ArrowLeft", "ArrowLeft", 0, 0, VK_LEFT, 0, false},
    {"Delete", "Delete", "Delete", 0, 0, VK_DELETE, 0, false},
    {"Shift alone", "ShiftLeft", "Shift", 0, MOD_SHIFT, VK_SHIFT, 0, false},
    {"F1", "F1", "F1", 0, 0, VK_F1, 0, false},
    {"F12", "F12", "F12", 0, 0, VK_F1 + 11, 0, false},
    {"F13: none the window system knows", "F13", "F13", 0, 0, 0, 0, false},
    {"Caps Lock: none", "CapsLock", "CapsLock", 0, 0, 0, 0, false},
};

TEST(CanvasKeys, AsTheDisplaysBackEndGivesThem)
{
    for (const Case& k : CASES) {
        SCOPED_TRACE(k.what);
        CanvasKey t = TranslateCanvasKey(k.code, k.key, k.c, k.mods);
        EXPECT_EQ(t.vk, k.vk);
        EXPECT_EQ(t.ch, k.ch);
        EXPECT_EQ(t.types, k.types);
    }
}

}  // namespace
