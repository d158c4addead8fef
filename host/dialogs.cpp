// The host's side of plug-in dialogs: the data plug-ins attach to their
// windows, the hooks a dialog calls as it opens and closes, check-box values,
// and running a modal dialog from a plug-in's template.

#include "host/zelminfo.h"

#include "platform/controls/button.h"
#include "platform/dialogs/dialog.h"
#include "platform/kernel/handle_table.h"
#include "platform/user/window.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

struct OpenDialog {
    HWND window = 0;
    std::int16_t context = 0; // the help context the dialog gave
    bool ready = false;
};

struct PreparedDialog {
    HostDialogProc procedure = nullptr;
    LPARAM param = 0;
    HINSTANCE module = 0;
};

struct DialogTable {
    std::map<HWND, Handle> windowData;
    // Innermost last: the dialog whose help context applies now.
    std::vector<OpenDialog> open;
    std::map<HostDialogToken, PreparedDialog> prepared;
    platform::HandleNumbering<HostDialogToken> tokens { { 1, INT32_MAX } };
    std::vector<std::string> hookCalls;
};

DialogTable& table()
{
    static DialogTable instance;
    return instance;
}

void logHook(const char* what, UINT message, std::int16_t context = -1)
{
    char line[48];
    if (context >= 0)
        std::snprintf(line, sizeof line, "%s 0x%04X %d", what, static_cast<unsigned>(message), context);
    else
        std::snprintf(line, sizeof line, "%s 0x%04X", what, static_cast<unsigned>(message));
    table().hookCalls.emplace_back(line);
}

} // namespace

void HostSetWindowData(HWND window, Handle data)
{
    table().windowData[window] = data;
}

Handle HostGetWindowData(HWND window)
{
    auto& data = table().windowData;
    auto it = data.find(window);
    if (it == data.end())
        return nullptr;
    // Data left on a window that is gone must not turn up on a new window that
    // gets the same handle.
    if (!IsWindow(window)) {
        data.erase(it);
        return nullptr;
    }
    return it->second;
}

void HostRemoveWindowData(HWND window)
{
    table().windowData.erase(window);
}

void HostDialogOpening(HWND dialog, UINT message, WPARAM, LPARAM, std::int16_t context)
{
    logHook("opening", message, context);
    table().open.push_back({ dialog, context, false });
}

void HostDialogReady(HWND dialog)
{
    table().hookCalls.emplace_back("ready");
    for (OpenDialog& open : table().open) {
        if (open.window == dialog)
            open.ready = true;
    }
}

void HostDialogClosing(HWND dialog, UINT message, WPARAM, LPARAM)
{
    logHook("closing", message);
    // A dialog closes twice, at WM_CLOSE and at WM_DESTROY; the second finds
    // nothing left to forget.
    std::erase_if(table().open, [dialog](const OpenDialog& open) { return open.window == dialog; });
}

std::int16_t HostGetControlValue(HWND dialog, std::int16_t id)
{
    return static_cast<std::int16_t>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

void HostSetControlValue(HWND dialog, std::int16_t id, std::int16_t value)
{
    SendDlgItemMessage(dialog, id, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

HostDialogToken HostPrepareDialog(HostDialogProc procedure, LPARAM param, HINSTANCE module)
{
    auto& t = table();
    // A token still prepared is not handed out again.
    HostDialogToken token = t.tokens.pick([&t](HostDialogToken candidate) { return t.prepared.contains(candidate); });
    if (token != 0)
        t.prepared[token] = { procedure, param, module };
    return token;
}

std::int16_t HostRunDialog(std::int16_t resource, HostDialogToken token)
{
    auto& prepared = table().prepared;
    auto it = prepared.find(token);
    if (it == prepared.end())
        return -1;
    PreparedDialog dialog = it->second;
    prepared.erase(it);
    int result = DialogBoxParam(dialog.module, MAKEINTRESOURCE(static_cast<WORD>(resource)),
                                HostGlobals()->frameWindow, dialog.procedure, dialog.param);
    return static_cast<std::int16_t>(result);
}

namespace host::testing {

// The dialog hooks called since the last call, oldest first: "opening" with
// the message and the context, "ready", "closing" with the message.
std::vector<std::string> takeDialogHookCalls()
{
    return std::exchange(table().hookCalls, {});
}

// The plug-in dialogs the host counts as open (between their opening and
// closing hooks), innermost last.
std::vector<HWND> openDialogs()
{
    std::vector<HWND> windows;
    for (const OpenDialog& open : table().open)
        windows.push_back(open.window);
    return windows;
}

} // namespace host::testing
