// The file dialog as the system draws it: the file name field, the folder's
// files that match the chosen type, the folders to move through (with ".."
// and the home folder), the list of types, OK and Cancel. Typing a folder or a
// path with wildcards in the name field and pressing Enter moves there or
// filters by it; Enter or a double click on a folder opens it; a double click
// on a file chooses it.
#pragma once

#include "platform/dialogs/common_dialogs.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class FileDialogKind {
    Open, // the file must exist
    Save,
};

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string title;
    std::vector<FileFilter> filters; // none: every file
    std::string folder; // empty: the current folder
    std::string name; // what the name field starts with
};

// The control ids, for tests and front ends that look at the dialog.
inline constexpr int kFileNameField = 1152;
inline constexpr int kFileList = 1120;
inline constexpr int kFolderList = 1121;
inline constexpr int kFolderLabel = 1088;
inline constexpr int kFileTypeList = 1136;

// The absolute path of the file chosen; nullopt for Cancel.
std::optional<std::string> runFileDialog(HWND owner, const FileDialogRequest& request);

// The question before an existing file is replaced; true for Yes.
bool confirmReplace(HWND owner, const std::string& path, const std::string& caption);

} // namespace platform
