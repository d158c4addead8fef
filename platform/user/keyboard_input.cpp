#include "platform/user/keyboard_input.h"

#include "platform/user/window_input.h"
#include "platform/user/window_internal.h"

#include <array>
#include <utility>

using namespace platform::detail;

namespace {

// Windows-1252 from 0x80 to 0x9F; 0 where the code page leaves a byte
// undefined.
constexpr std::array<char16_t, 32> kHighCharacters = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E,
    0x0178,
};

using platform::CharacterSource;

struct KeyboardState {
    std::array<bool, 256> down {};
    std::array<bool, 256> toggled {};
    CharacterSource characters = CharacterSource::Keys;
};

KeyboardState& keyboard()
{
    static KeyboardState state;
    return state;
}

HWND keyTarget()
{
    WindowSystem& ws = windowSystem();
    return ws.focus != 0 ? ws.focus : ws.active;
}

// 0 when the character has no byte in the code page.
unsigned char toWindows1252(char32_t code)
{
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<unsigned char>(code);
    for (std::size_t i = 0; i < kHighCharacters.size(); ++i) {
        if (kHighCharacters[i] != 0 && kHighCharacters[i] == code)
            return static_cast<unsigned char>(0x80 + i);
    }
    return 0;
}

} // namespace

std::int16_t GetKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    const KeyboardState& k = keyboard();
    auto index = static_cast<std::size_t>(virtualKey);
    return static_cast<std::int16_t>((k.down[index] ? 0x8000 : 0) | (k.toggled[index] ? 1 : 0));
}

namespace platform {

std::string utf8ToWindows1252(std::string_view utf8)
{
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || utf8.size() - i < length) {
            ++i; // a stray or cut byte stands for nothing
            continue;
        }
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid) {
            ++i;
            continue;
        }
        i += length;
        if (unsigned char byte = toWindows1252(code))
            out.push_back(static_cast<char>(byte));
    }
    return out;
}

bool keyboardKey(WPARAM virtualKey, KeyAction action)
{
    KeyboardState& k = keyboard();
    std::size_t index = virtualKey & 0xFF;
    bool wasDown = k.down[index];
    bool press = action != KeyAction::Release;
    if (press && !wasDown)
        k.toggled[index] = !k.toggled[index];
    k.down[index] = press;
    HWND target = keyTarget();
    if (!acceptsInput(target))
        return false;
    // The key data: a repeat count of 1, bit 29 while Alt is held, bit 30 when
    // the key was down before, bit 31 for a release.
    bool alt = k.down[VK_MENU & 0xFF];
    DWORD data = 1;
    if (alt)
        data |= 1u << 29;
    if (wasDown)
        data |= 1u << 30;
    if (!press)
        data |= 1u << 31;
    bool system = (alt && virtualKey != VK_MENU) || virtualKey == VK_F10 || (virtualKey == VK_MENU);
    // Alt on its own goes as a system key too, as the real system sent it.
    UINT message = press ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    return postInput(MSG { target, message, virtualKey, static_cast<LPARAM>(data), 0, {} });
}

bool keyboardText(std::string_view utf8)
{
    KeyboardState& k = keyboard();
    // Alt and a letter is a mnemonic, which TranslateMessage makes from the key.
    if (k.down[VK_MENU & 0xFF])
        return false;
    HWND target = keyTarget();
    if (!acceptsInput(target))
        return false;
    bool posted = false;
    for (char byte : utf8ToWindows1252(utf8)) {
        if (static_cast<unsigned char>(byte) < 0x20)
            continue;
        posted = postInput(MSG { target, WM_CHAR, static_cast<unsigned char>(byte), 1, 0, {} }) || posted;
    }
    return posted;
}

void releaseAllKeys()
{
    keyboard().down.fill(false);
}

CharacterSource setCharacterSource(CharacterSource source)
{
    return std::exchange(keyboard().characters, source);
}

bool detail::typedTextGivesCharacters()
{
    return keyboard().characters == CharacterSource::TypedText;
}

} // namespace platform
