/*
 * Builds dialogs in memory and runs them without a resource file. A caller takes a frame from
 * systemDialogTemplate, adds controls made by dialogItem and hands the result to runSystemDialog,
 * which serialises it and blocks until the dialog ends. While it runs, the dialog's procedure can
 * use centreDialog to place it and dialogItemText to read its controls.
 */
#include "platform/dialogs/system_dialog.h"

#include "platform/controls/button.h"
#include "platform/controls/edit.h"

#include <algorithm>
#include <vector>

namespace platform::detail {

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
    // An owner that is null or no longer a window becomes 0, so the dialog runs unowned.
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
    // A 300-pixel dialog on a 640-pixel screen starts at 170. One of 700 would start at -30, so
    // the limit of 0 keeps its caption's left end visible.
    int x = std::max(0, (screen.right - screen.left - width) / 2);
    int y = std::max(0, (screen.bottom - screen.top - height) / 2);
    SetWindowPos(dialog, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string dialogItemText(HWND dialog, int id)
{
    char text[kMaxSystemDialogText] = {};
    int length = GetDlgItemText(dialog, id, text, kMaxSystemDialogText);
    // The clamp turns a negative length into an empty string and keeps the count within the
    // buffer, short of its last byte.
    return std::string(text, static_cast<std::size_t>(std::clamp(length, 0, kMaxSystemDialogText - 1)));
}

} // namespace platform::detail
