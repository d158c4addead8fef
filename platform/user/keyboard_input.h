// The keyboard as a front end feeds it: keys going down and up, by virtual
// key, and the text the user typed. Key messages go through the queue to the
// window with the focus (the active window when none has it); while Alt is
// held, or for F10, they are WM_SYSKEYDOWN and WM_SYSKEYUP. The keys' states
// are kept for GetKeyState. Typed text, in UTF-8, becomes WM_CHAR messages in
// the platform's 8-bit text (Windows-1252); characters it cannot hold are
// dropped. A front end that gives typed text says so (CharacterSource); then
// TranslateMessage leaves the printable characters to the text and makes
// WM_CHAR only for Enter, Esc, Tab and Backspace (and WM_SYSCHAR for Alt and a
// key, the mnemonics).
#pragma once

#include "platform/types.h"

#include <string>
#include <string_view>

inline constexpr WPARAM VK_PRIOR = 0x21; // Page Up
inline constexpr WPARAM VK_NEXT = 0x22; // Page Down
inline constexpr WPARAM VK_END = 0x23;
inline constexpr WPARAM VK_HOME = 0x24;
inline constexpr WPARAM VK_INSERT = 0x2D;
inline constexpr WPARAM VK_CAPITAL = 0x14;
inline constexpr WPARAM VK_F4 = 0x73;
inline constexpr WPARAM VK_F12 = 0x7B;

// Negative (the high bit set) while the key is down; bit 0 toggles at every
// press, as for Caps Lock.
std::int16_t GetKeyState(int virtualKey);

namespace platform {

enum class KeyAction { Press, Repeat, Release };

// False when no window can take the key (nothing is posted then).
bool keyboardKey(WPARAM virtualKey, KeyAction action);
// False when nothing of it could be posted.
bool keyboardText(std::string_view utf8);
enum class CharacterSource {
    Keys, // TranslateMessage makes every character from the keys (the default)
    TypedText, // the front end's typed text brings the printable ones
};
// Returns the source set before.
CharacterSource setCharacterSource(CharacterSource source);

// Forgets which keys are down, as when the desktop's window loses the
// keyboard.
void releaseAllKeys();

// UTF-8 as Windows-1252; what that code page cannot hold is left out.
std::string utf8ToWindows1252(std::string_view utf8);

namespace detail {
// Whether TranslateMessage should leave a key's printable character to the
// typed text.
bool typedTextGivesCharacters();
} // namespace detail

} // namespace platform
