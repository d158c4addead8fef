/*
 * Sizes a message box to its text, lays out the buttons its type asks for and runs it modally.
 * MessageBox measures in dialog units, builds the template and pushes the answer Esc should give
 * on a stack shared with messageBoxProc, which ends the dialog with a button id. That push and its
 * pop must enclose the run, so that a nested box leaves the outer one's answer on top again.
 */
#include "platform/dialogs/message_box.h"

#include "platform/controls/button.h"
#include "platform/controls/static_control.h"
#include "platform/dialogs/system_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::detail::dialogItem;

// Average characters are four dialog units wide and eight high.
constexpr int kCharWidth = 4;
constexpr int kLineHeight = 8;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 6;
constexpr int kMinTextWidth = 120;
constexpr int kMaxTextWidth = 260;
// Caps the text at 24 * 8 = 192 units high, however long the message is.
constexpr int kMaxTextRows = 24;
constexpr WORD kTextId = 0xFFFF;

// The answer of Esc, for the box on top (message boxes nest).
std::vector<int>& cancelAnswers()
{
    static std::vector<int> answers;
    return answers;
}

BOOL messageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        platform::detail::centreDialog(dialog);
        // The default button has the focus, so that Enter and Space agree.
        LRESULT defaultId = SendMessage(dialog, DM_GETDEFID, 0, 0);
        // The high word tells whether the dialog has a default button; only then is the low word
        // its id.
        HWND button = HIWORD(defaultId) == DC_HASDEFID ? GetDlgItem(dialog, LOWORD(defaultId)) : 0;
        if (!button)
            return TRUE;
        SetFocus(button);
        // FALSE keeps the focus just set. TRUE would let the dialog manager choose, and with
        // MB_DEFBUTTON2 the first button could get it.
        return FALSE;
    }
    case WM_COMMAND: {
        int id = static_cast<int>(wParam);
        // Esc arrives as IDCANCEL even in a box without Cancel: a Yes/No box turns it into IDNO, a
        // box with OK alone into IDOK.
        if (id == IDCANCEL && !cancelAnswers().empty())
            id = cancelAnswers().back();
        if (id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO)
            EndDialog(dialog, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

struct ButtonSpec {
    int id;
    const char* text;
};

// Buttons from left to right. The mask drops the icon and default-button bits: MB_YESNO |
// MB_ICONQUESTION is 0x24, which leaves 4, MB_YESNO.
std::vector<ButtonSpec> buttonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return { { IDOK, "OK" }, { IDCANCEL, "Cancel" } };
    case MB_YESNOCANCEL:
        return { { IDYES, "&Yes" }, { IDNO, "&No" }, { IDCANCEL, "Cancel" } };
    case MB_YESNO:
        return { { IDYES, "&Yes" }, { IDNO, "&No" } };
    default:
        return { { IDOK, "OK" } };
    }
}

} // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // Null text gives an empty body, and strnlen stops reading long text at the limit.
    std::string body = text ? std::string(text, strnlen(text, platform::detail::kMaxSystemDialogText - 1)) : "";
    std::vector<ButtonSpec> buttons = buttonsOf(type);
    int longest = 0;
    // The "<=" lets an empty body, or the empty line after a final '\n', count as a line. On the
    // last line end is body.size(), so start passes it and the loop stops.
    for (std::size_t start = 0; start <= body.size();) {
        std::size_t end = std::min(body.find('\n', start), body.size());
        longest = std::max(longest, static_cast<int>(end - start));
        start = end + 1;
    }
    int buttonsWidth = static_cast<int>(buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    // A longest line of 40 characters gives 40 * 4 + 4 = 164 units. Three buttons need 3 * 46 - 6
    // = 132, which then replaces the minimum of 120; the lower bound must stay below kMaxTextWidth
    // for clamp to be valid.
    int textWidth = std::clamp(longest * kCharWidth + kCharWidth, std::max(kMinTextWidth, buttonsWidth), kMaxTextWidth);
    int rows = 0;
    for (std::size_t start = 0; start <= body.size();) {
        std::size_t end = std::min(body.find('\n', start), body.size());
        int length = static_cast<int>(end - start) * kCharWidth;
        // Rounds up to whole rows: 100 characters are 400 units, which take 2 rows at a width of
        // 260. An empty line still takes one.
        rows += std::max(1, (length + textWidth - 1) / textWidth);
        start = end + 1;
    }
    rows = std::min(rows, kMaxTextRows);
    int width = textWidth + 2 * kMargin;
    int textHeight = rows * kLineHeight;
    int height = kMargin + textHeight + kMargin + kButtonHeight + kMargin;

    platform::DialogTemplate t
        = platform::detail::systemDialogTemplate(caption ? std::string(caption, strnlen(caption, 256)) : "Error", width, height);
    t.items.push_back(dialogItem(kMargin, kMargin, textWidth, textHeight, kTextId, SS_LEFT | SS_NOPREFIX, "static", body));
    int x = (width - buttonsWidth) / 2;
    // MB_DEFBUTTON2 has no effect on a box with a single button.
    int defaultIndex = (type & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        DWORD style = WS_TABSTOP | (static_cast<int>(i) == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        // Only the first button starts a group, so the arrow keys move among all the buttons.
        if (i == 0)
            style |= WS_GROUP;
        t.items.push_back(dialogItem(x, height - kMargin - kButtonHeight, kButtonWidth, kButtonHeight,
            static_cast<WORD>(buttons[i].id), style, "button", buttons[i].text));
        x += kButtonWidth + kButtonGap;
    }
    bool hasCancel = std::any_of(buttons.begin(), buttons.end(), [](const ButtonSpec& b) { return b.id == IDCANCEL; });
    bool onlyOk = buttons.size() == 1;
    cancelAnswers().push_back(hasCancel ? IDCANCEL : onlyOk ? IDOK : IDNO);
    int result = platform::detail::runSystemDialog(owner, t, messageBoxProc);
    cancelAnswers().pop_back();
    // A negative result means the box could not be run; callers get 0, which is no button's id.
    return result < 0 ? 0 : result;
}
