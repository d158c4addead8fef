/*
 * Finds the control whose text marks the typed letter and acts on it. pressMnemonic filters the
 * message, folds the letter to lower case and walks the dialog's children in order until one
 * answers. Buttons are clicked, while another control passes the focus on through WM_NEXTDLGCTL.
 */
#include "platform/dialogs/dialog_mnemonics.h"

#include "platform/dialogs/dialog_navigation.h"
#include "platform/user/window.h"
#include "platform/user/window_input.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kButtonTypeMask = 0x0F;
constexpr DWORD kGroupBox = 7;

// The letter the text marks with "&", lower case; 0 for none. "&&" is a
// plain ampersand.
char markedLetter(const std::string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        // Both ampersands are passed over, so "Save && E&xit" gives 'x'.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

std::string textOf(HWND window)
{
    std::string text(static_cast<std::size_t>(GetWindowTextLength(window)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowText(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

bool isButton(HWND window)
{
    char name[16] {};
    GetClassName(window, name, sizeof name);
    return std::strcmp(name, "Button") == 0 || std::strcmp(name, "button") == 0;
}

} // namespace

namespace platform::detail {

bool pressMnemonic(HWND dialog, const MSG& message)
{
    if (message.message != WM_SYSCHAR && message.message != WM_CHAR)
        return false;
    if (message.message == WM_CHAR) {
        HWND focus = GetFocus();
        if (focus && (SendMessage(focus, WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS))
            return false;
    }
    char wanted = static_cast<char>(std::tolower(static_cast<int>(message.wParam & 0xFF)));
    // markedLetter gives 0 for unmarked text, so a zero here would match controls without a
    // mnemonic.
    if (wanted == 0)
        return false;
    for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
        if (!IsWindowVisible(control) || !IsWindowEnabled(control) || markedLetter(textOf(control)) != wanted)
            continue;
        if (isButton(control)) {
            // A group box cannot be pressed; the search goes on, so a later control marking the
            // same letter can answer.
            if ((static_cast<DWORD>(GetWindowLong(control, GWL_STYLE)) & kButtonTypeMask) == kGroupBox)
                continue;
            return platform::clickButton(control);
        }
        if (HWND next = GetNextDlgTabItem(dialog, control, FALSE))
            SendMessage(dialog, WM_NEXTDLGCTL, next, TRUE);
        // The key counts as handled even when no tab stop follows the label.
        return true;
    }
    return false;
}

} // namespace platform::detail
