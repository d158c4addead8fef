#include "platform/dialogs/system_dialog.h"

#include "platform/controls/button.h"
#include "platform/controls/edit.h"

#include <algorithm>
#include <vector>

namespace {

std::string windowText(HWND window)
{
    char text[platform::detail::kMaxSystemDialogText] = {};
    int length = GetWindowText(window, text, sizeof text);
    return std::string(text, static_cast<std::size_t>(std::clamp(length, 0, platform::detail::kMaxSystemDialogText - 1)));
}

// The field's own procedure is the edit class's.
LRESULT typingFieldProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    constexpr WNDPROC original = platform::editWindowProc;
    if (message != WM_CHAR)
        return CallWindowProc(original, edit, message, wParam, lParam);
    std::string before = windowText(edit);
    auto selection = static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0));
    LRESULT result = CallWindowProc(original, edit, message, wParam, lParam);
    if (windowText(edit) != before)
        return result;
    std::size_t start = std::min<std::size_t>(LOWORD(selection), before.size());
    std::size_t end = std::clamp<std::size_t>(HIWORD(selection), start, before.size());
    if (wParam == VK_BACK && start == end && start > 0)
        --start;
    std::string typed;
    if (wParam >= 0x20 && wParam != 0x7F && wParam <= 0xFF)
        typed.push_back(static_cast<char>(wParam));
    else if (wParam != VK_BACK)
        return result;
    std::string after = before.substr(0, start) + typed + before.substr(end);
    if (after.size() >= static_cast<std::size_t>(platform::detail::kMaxSystemDialogText))
        return result;
    SetWindowText(edit, after.c_str());
    auto caret = static_cast<WORD>(start + typed.size());
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(caret, caret));
    return result;
}

} // namespace

namespace platform::detail {

void takeTyping(HWND edit)
{
    if (IsWindow(edit))
        platform::setWindowProc(edit, typingFieldProc);
}

DialogTemplate systemDialogTemplate(const std::string& caption, int cx, int cy)
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN;
    t.cx = static_cast<std::int16_t>(cx);
    t.cy = static_cast<std::int16_t>(cy);
    t.caption = caption;
    t.hasFont = true;
    t.pointSize = 8;
    t.faceName = "MS Sans Serif";
    return t;
}

DialogItemTemplate dialogItem(
    int x, int y, int cx, int cy, WORD id, DWORD style, const char* className, const std::string& text)
{
    DialogItemTemplate item;
    item.x = static_cast<std::int16_t>(x);
    item.y = static_cast<std::int16_t>(y);
    item.cx = static_cast<std::int16_t>(cx);
    item.cy = static_cast<std::int16_t>(cy);
    item.id = id;
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.className = className;
    item.text = text;
    return item;
}

int runSystemDialog(HWND owner, const DialogTemplate& dialog, DLGPROC procedure)
{
    std::vector<BYTE> bytes = writeDialogTemplate(dialog);
    return platform::dialogBoxIndirect(0, bytes, owner && IsWindow(owner) ? owner : 0, procedure, 0);
}

void centreDialog(HWND dialog)
{
    RECT screen {};
    RECT box {};
    GetWindowRect(GetDesktopWindow(), &screen);
    GetWindowRect(dialog, &box);
    int width = box.right - box.left;
    int height = box.bottom - box.top;
    int x = std::max(0, (screen.right - screen.left - width) / 2);
    int y = std::max(0, (screen.bottom - screen.top - height) / 2);
    SetWindowPos(dialog, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string dialogItemText(HWND dialog, int id)
{
    char text[kMaxSystemDialogText] = {};
    int length = GetDlgItemText(dialog, id, text, kMaxSystemDialogText);
    return std::string(text, static_cast<std::size_t>(std::clamp(length, 0, kMaxSystemDialogText - 1)));
}

} // namespace platform::detail
