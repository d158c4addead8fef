#include "platform/dialogs/common_dialogs.h"

#include "platform/user/window.h"
#include "platform/user/window_focus.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

DWORD& lastError()
{
    static DWORD error = 0;
    return error;
}

std::shared_ptr<platform::FileDialogResponder>& responder()
{
    static std::shared_ptr<platform::FileDialogResponder> current;
    return current;
}

// The real dialog read no more of a string than its own buffers held.
constexpr std::size_t kMaxFilterString = 260;

std::string boundedString(const char* text, std::size_t limit)
{
    return text ? std::string(text, strnlen(text, limit)) : std::string();
}

BOOL fail(DWORD error)
{
    lastError() = error;
    return FALSE;
}

std::size_t nameOffset(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Where the extension begins, after the last dot of the name (a dot that
// starts the name does not count); npos for none.
std::size_t extensionDot(const std::string& path)
{
    std::size_t start = nameOffset(path);
    std::size_t dot = path.find_last_of('.');
    return dot == std::string::npos || dot <= start ? std::string::npos : dot;
}

std::string fullPath(const std::string& name, const OPENFILENAME& parameters)
{
    std::filesystem::path path(name);
    if (path.is_relative()) {
        std::error_code error;
        std::filesystem::path base = parameters.lpstrInitialDir && *parameters.lpstrInitialDir
            ? std::filesystem::path(boundedString(parameters.lpstrInitialDir, 4096))
            : std::filesystem::current_path(error);
        path = base / path;
    }
    // "." components and doubled slashes go; ".." stays, because "link/.."
    // is where the link's target's parent is, not where the link stands, and
    // the file must be the one the system opens.
    std::filesystem::path tidy;
    for (const std::filesystem::path& part : path) {
        if (part == ".")
            continue;
        tidy /= part;
    }
    std::string tidied = tidy.string();
    if (!name.empty() && name.back() == '/' && (tidied.empty() || tidied.back() != '/'))
        tidied += '/';
    return tidied;
}

// The owner is disabled while the dialog is up, as the real modal dialog
// disabled it.
class OwnerDisabled {
public:
    explicit OwnerDisabled(HWND owner)
        : owner_(owner && IsWindowEnabled(owner) ? owner : 0)
    {
        if (owner_)
            EnableWindow(owner_, FALSE);
    }
    ~OwnerDisabled()
    {
        if (!owner_ || !IsWindow(owner_))
            return;
        EnableWindow(owner_, TRUE);
        // A dialog that went while the owner was disabled could activate no
        // window; the owner's top-level window is the one to come back.
        if (GetActiveWindow() == 0) {
            HWND top = owner_;
            while ((GetWindowLong(top, GWL_STYLE) & WS_CHILD) && GetParent(top))
                top = GetParent(top);
            SetActiveWindow(top);
        }
    }
    OwnerDisabled(const OwnerDisabled&) = delete;
    OwnerDisabled& operator=(const OwnerDisabled&) = delete;

private:
    HWND owner_;
};

std::optional<std::string> askForName(OPENFILENAME& parameters, platform::FileDialogResponder& answer)
{
    std::string title = parameters.lpstrTitle ? boundedString(parameters.lpstrTitle, kMaxFilterString) : "Save As";
    std::vector<platform::FileFilter> filters = platform::parseFileFilters(parameters.lpstrFilter);
    std::string defaultExtension = boundedString(parameters.lpstrDefExt, 3);
    for (int question = 0; question < platform::kMaxFileNameQuestions; ++question) {
        std::optional<std::string> typed = answer.chooseSaveName(title, filters, defaultExtension);
        if (!typed)
            return std::nullopt;
        if (typed->empty() || typed->find('\0') != std::string::npos) {
            answer.nameRejected(*typed, platform::FileNameProblem::InvalidName);
            continue;
        }
        std::string path = fullPath(*typed, parameters);
        if (path.empty() || path.back() == '/') {
            answer.nameRejected(path, platform::FileNameProblem::InvalidName);
            continue;
        }
        if (!defaultExtension.empty() && extensionDot(path) == std::string::npos && path.back() != '.')
            path += "." + defaultExtension;
        std::error_code error;
        if (parameters.Flags & OFN_PATHMUSTEXIST) {
            std::filesystem::path folder = std::filesystem::path(path).parent_path();
            if (!std::filesystem::is_directory(folder, error)) {
                answer.nameRejected(path, platform::FileNameProblem::FolderMissing);
                continue;
            }
        }
        if ((parameters.Flags & OFN_OVERWRITEPROMPT) && std::filesystem::exists(path, error)
            && !answer.confirmOverwrite(path))
            continue;
        return path;
    }
    return std::nullopt;
}

} // namespace

BOOL GetSaveFileName(OPENFILENAME* parameters)
{
    lastError() = 0;
    if (!parameters || parameters->lStructSize != kOpenFileNameSize16)
        return fail(CDERR_STRUCTSIZE);
    if (!parameters->lpstrFile || parameters->nMaxFile == 0)
        return fail(CDERR_INITIALIZATION);
    if ((parameters->Flags & OFN_ENABLEHOOK) && !parameters->lpfnHook)
        return fail(CDERR_NOHOOK);
    if ((parameters->Flags & OFN_ENABLETEMPLATE) && !parameters->lpTemplateName)
        return fail(CDERR_NOTEMPLATE);
    if (parameters->hwndOwner && !IsWindow(parameters->hwndOwner))
        return fail(CDERR_DIALOGFAILURE);
    std::shared_ptr<platform::FileDialogResponder> answer = responder();
    if (!answer)
        return fail(CDERR_DIALOGFAILURE);

    std::optional<std::string> path;
    {
        OwnerDisabled disabled(parameters->hwndOwner);
        path = askForName(*parameters, *answer);
    }
    if (!path)
        return FALSE;

    std::size_t needed = path->size() + 1;
    if (needed > parameters->nMaxFile) {
        if (parameters->nMaxFile >= 2) {
            WORD size = static_cast<WORD>(std::min<std::size_t>(needed, 0xFFFF));
            std::memcpy(parameters->lpstrFile, &size, sizeof size);
        }
        return fail(FNERR_BUFFERTOOSMALL);
    }
    std::memcpy(parameters->lpstrFile, path->c_str(), needed);
    std::size_t offset = nameOffset(*path);
    std::size_t dot = extensionDot(*path);
    parameters->nFileOffset = static_cast<UINT>(offset);
    if (!path->empty() && path->back() == '.')
        parameters->nFileExtension = 0;
    else
        parameters->nFileExtension = static_cast<UINT>(dot == std::string::npos ? path->size() : dot + 1);
    if (parameters->lpstrFileTitle && parameters->nMaxFileTitle > 0) {
        std::string name = path->substr(offset);
        std::size_t length = std::min<std::size_t>(name.size(), parameters->nMaxFileTitle - 1);
        std::memcpy(parameters->lpstrFileTitle, name.data(), length);
        parameters->lpstrFileTitle[length] = '\0';
    }
    // The responder has no read-only check box; OFN_READONLY comes back as it
    // went in. FIXME: the current folder is not changed to the chosen one
    // (OFN_NOCHANGEDIR unset), which would move the whole process.
    return TRUE;
}

DWORD CommDlgExtendedError()
{
    return lastError();
}

namespace platform {

std::shared_ptr<FileDialogResponder> setFileDialogResponder(std::shared_ptr<FileDialogResponder> next)
{
    return std::exchange(responder(), std::move(next));
}

std::vector<FileFilter> parseFileFilters(LPCSTR filterList)
{
    std::vector<FileFilter> filters;
    if (!filterList)
        return filters;
    const char* p = filterList;
    while (*p && filters.size() < kMaxFileFilters) {
        std::string description = boundedString(p, kMaxFilterString);
        p += strnlen(p, kMaxFilterString);
        if (*p)
            break; // a string longer than the dialog's buffer: the list is not read on
        ++p;
        std::string pattern = boundedString(p, kMaxFilterString);
        p += strnlen(p, kMaxFilterString);
        if (*p)
            break;
        bool lastPair = pattern.empty();
        filters.push_back({ std::move(description), std::move(pattern) });
        if (lastPair)
            break;
        ++p;
    }
    return filters;
}

void setCommDlgExtendedError(DWORD error)
{
    lastError() = error;
}

} // namespace platform
