// Saving the report: the user picks a file in the save dialog and the text
// control's contents go into it, with their terminating zero byte.

#include "plugin/window/save_analysis.h"

#include "host/zelminfo.h"
#include "platform/dialogs/common_dialogs.h"
#include "platform/kernel/lstring.h"
#include "platform/user/window.h"
#include "plugin/module/resource_ids.h"
#include "plugin/module/string_ids.h"

#include <cstring>

namespace {
inline constexpr std::uint32_t kTextBufferSize = 32767;

} // namespace

void FilterSeparatorsToNul(char* text)
{
    for (char* p = text; *p; ++p) {
        if (*p == '#')
            *p = '\0';
    }
}

void SaveAnalysis(HWND window)
{
    char title[256];
    // A filter list ends in two NULs. The zeroed buffer and its last two bytes
    // kept zero give one even when a changed module's string 43 lacks "##",
    // so the dialog never reads past the buffer.
    char filter[256] = {};
    char extensionString[256];
    char extension[10];
    HostGetIndexedString(title, PLUGIN_STRING_LIST, IDS_SAVE_TITLE);
    HostGetIndexedString(filter, PLUGIN_STRING_LIST, IDS_SAVE_FILTER);
    HostGetIndexedString(extensionString, PLUGIN_STRING_LIST, IDS_SAVE_EXTENSION);
    // The extension has a buffer of its own, shorter than a fetched string.
    lstrcpyn(extension, extensionString, sizeof extension);
    filter[sizeof filter - 2] = '\0';
    FilterSeparatorsToNul(filter);

    char path[260] = "";
    HWND frame = HostGlobals()->frameWindow;
    OPENFILENAME dialog {};
    dialog.lStructSize = kOpenFileNameSize16;
    dialog.hwndOwner = frame;
    dialog.hInstance = static_cast<HINSTANCE>(GetWindowWord(frame, GWW_HINSTANCE));
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path;
    dialog.lpstrTitle = title;
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    dialog.lpstrDefExt = extension;
    if (!GetSaveFileName(&dialog))
        return;

    HostDeleteFile(0, 0, path);
    std::int16_t fileRef = 0;
    std::int16_t result = HostCreateFile(0, 0, path, 0, 0);
    if (result == 0)
        result = HostOpenFile(0, 0, path, kHostPermissionWrite, &fileRef);
    if (result != 0) {
        HostAlert(0, 0, PLUGIN_STRING_LIST, IDS_SAVE_ERROR, 0, 0, path);
        return;
    }

    Ptr text = HostNewPtr(kTextBufferSize);
    if (!text) {
        HostCloseFile(fileRef);
        return;
    }
    GetDlgItemText(window, IDC_ANALYSIS_TEXT, text, kTextBufferSize);
    auto length = static_cast<std::int32_t>(std::strlen(text) + 1);
    std::int32_t count = length;
    std::int16_t written = HostWriteFile(fileRef, &count, text);
    std::int16_t closed = HostCloseFile(fileRef);
    HostDisposePtr(text);
    // A full disk must not pass silently: the user would take the cut-off file
    // for the whole report. The close is checked too, since it may be the
    // first to hear that the data did not reach the disk.
    if (written != 0 || count != length || closed != 0)
        HostAlert(0, 0, PLUGIN_STRING_LIST, IDS_SAVE_ERROR, 0, 0, path);
}
