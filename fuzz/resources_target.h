// One run over a tampered module's resources: the body of the fuzz target and
// of the test that replays its corpus. The bytes are the module's resource
// block (.RES layout); every reader of module resources the program has goes
// over them: the resource loader, the string tables through the host, the
// dialog manager with the plug-in's two dialog templates, the host's button
// row from RCDATA 1000, the menu loader, and the plug-in's save command up to
// its save dialog, which reads the filter list made from string 43.
// Afterwards nothing of the host or the platform may be left allocated or open.
#pragma once

#include "fuzz/census.h"
#include "host/zelminfo.h"
#include "platform/dialogs/common_dialogs.h"
#include "platform/dialogs/dialog.h"
#include "platform/kernel/resource.h"
#include "platform/user/menu.h"
#include "platform/user/window.h"
#include "plugin/module/resource_ids.h"
#include "plugin/window/save_analysis.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fuzz {

// Looks at what the save dialog was given, then cancels.
class CancellingSaveDialog final : public platform::FileDialogResponder {
public:
    std::optional<std::string> chooseSaveName(const std::string& title, const std::vector<platform::FileFilter>& filters,
                                              const std::string& extension) override
    {
        seen += title.size() + extension.size() + filters.size();
        return std::nullopt;
    }
    bool confirmOverwrite(const std::string&) override { return false; }
    std::size_t seen = 0;
};

inline BOOL ResourcesDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

inline LRESULT ResourcesParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

// 0 when the run gave back everything it took; otherwise says what on
// standard error and returns 1.
inline int RunResources(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        WNDCLASS parentClass {};
        parentClass.lpfnWndProc = ResourcesParentProc;
        parentClass.lpszClassName = "FuzzResourcesParent";
        return RegisterClass(&parentClass) != 0;
    }();
    if (!registered)
        return 1;

    const Census before;
    HINSTANCE instance = platform::registerResourceModule(std::vector<std::uint8_t>(data, data + size));
    if (instance == 0)
        return CheckGivenBack(before, "resources");

    HINSTANCE previousModule = HostGetResourceModule();
    HostSetResourceModule(instance);
    char buffer[256];
    for (std::int16_t n = 0; n < 60; ++n)
        HostGetIndexedString(buffer, PLUGIN_STRING_LIST, n);

    HWND parent = CreateWindow("FuzzResourcesParent", "", WS_OVERLAPPED, 0, 0, 400, 300, 0, 0, 0, nullptr);
    for (int id : { IDD_GRAPH, IDD_PRINTING }) {
        if (HWND dialog = CreateDialog(instance, MAKEINTRESOURCE(static_cast<WORD>(id)), parent, ResourcesDialogProc))
            DestroyWindow(dialog);
    }
    HostAttachButtonBar(parent, instance, IDR_BUTTON_ROW, 0);
    // The plug-in has no menu, but a tampered module may: the menu loader reads
    // whatever menu templates the first ids name.
    for (WORD id = 1; id <= 4; ++id) {
        if (HMENU menu = LoadMenu(instance, MAKEINTRESOURCE(id)))
            DestroyMenu(menu);
    }

    auto responder = std::make_shared<CancellingSaveDialog>();
    auto previousResponder = platform::setFileDialogResponder(responder);
    SaveAnalysis(parent);
    platform::setFileDialogResponder(previousResponder);

    DestroyWindow(parent);
    HostSetResourceModule(previousModule);
    platform::unregisterResourceModule(instance);
    return CheckGivenBack(before, "resources");
}

} // namespace fuzz
