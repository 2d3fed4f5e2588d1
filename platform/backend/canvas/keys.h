// keys.h: a browser key event as the window system takes it (keys.cpp).
#pragma once
#include "platform/win16.h"

#include <string>

// The modifiers of a key event, as canvas.js sends them.
enum CanvasModifier { MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4, MOD_ALTGR = 8, MOD_META = 16 };

// A key: its virtual key (0 for none the window system knows), the
// character that goes with the key message, and whether the key's
// character comes as typed text (a WM_CHAR of its own).
struct CanvasKey {
    UINT vk = 0;
    UINT ch = 0;
    bool types = false;
};

// `code` is the key's place (KeyboardEvent.code), `key` what the layout
// makes of it (KeyboardEvent.key), `c` the character it gives (0 for none or
// beyond Latin-1), `mods` CanvasModifier bits. As on the desktop's display:
// letters follow the layout; a shortcut (Ctrl or Alt) carries its character
// with the key (Ctrl+letter its control character), as do the keypad's keys
// and the control keys (Enter, Escape, Tab, Backspace); anything else the
// layout types arrives as text. AltGr is no shortcut.
CanvasKey TranslateCanvasKey(const std::string& code, const std::string& key, UINT c, int mods);
