// The common save dialog. The platform applies the dialog's own rules — the
// filter list, the default extension, the checks its flags ask for, the
// length of the caller's buffer — and asks a responder for what the user
// answers: the front end installs one that asks the user, tests install their
// own. Without a responder the dialog fails (CDERR_DIALOGFAILURE).
#pragma once

#include "platform/user/message.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

using LPOFNHOOKPROC = UINT (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_SHOWHELP = 0x00000010;
inline constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
inline constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
inline constexpr DWORD OFN_ENABLETEMPLATEHANDLE = 0x00000080;
inline constexpr DWORD OFN_NOVALIDATE = 0x00000100;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
inline constexpr DWORD OFN_SHAREAWARE = 0x00004000;
inline constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
inline constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;

// CommDlgExtendedError codes.
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD CDERR_NOTEMPLATE = 0x0003;
inline constexpr DWORD CDERR_NOHOOK = 0x000B;
inline constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
inline constexpr DWORD FNERR_SUBCLASSFAILURE = 0x3001;
inline constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    UINT nFileOffset;
    UINT nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};

// lStructSize is the structure's size on the 16-bit system, which this is.
inline constexpr DWORD kOpenFileNameSize16 = 72;

// Asks for a name to save under, and TRUE with the full path in lpstrFile, its
// name's offset in nFileOffset and its extension's in nFileExtension (that of
// the terminator when it has none, 0 when it ends in a dot). A name given
// without an extension gets lpstrDefExt (its first three characters) after a
// dot. With OFN_PATHMUSTEXIST a name whose folder does not exist, and with
// OFN_OVERWRITEPROMPT an existing file the responder does not want replaced,
// send the dialog back to the question of the name. FALSE when the responder
// cancels (CommDlgExtendedError 0), or for an error: a path that does not fit
// nMaxFile (FNERR_BUFFERTOOSMALL, the size needed in the first two bytes of
// lpstrFile), lStructSize not kOpenFileNameSize16 (CDERR_STRUCTSIZE), no file
// buffer (CDERR_INITIALIZATION), a hook or template flag without one
// (CDERR_NOHOOK, CDERR_NOTEMPLATE), no responder (CDERR_DIALOGFAILURE).
// FIXME: hooks and custom templates are accepted but not run.
BOOL GetSaveFileName(OPENFILENAME* parameters);
DWORD CommDlgExtendedError();

namespace platform {

struct FileFilter {
    std::string description;
    std::string pattern;
    bool operator==(const FileFilter&) const = default;
};

enum class FileNameProblem {
    FolderMissing, // OFN_PATHMUSTEXIST and the folder is not there
    InvalidName,
};

class FileDialogResponder {
public:
    virtual ~FileDialogResponder() = default;
    // The name the user typed, relative to the initial folder (or the current
    // one) or absolute; nullopt for Cancel.
    virtual std::optional<std::string> chooseSaveName(
        const std::string& title, const std::vector<FileFilter>& filters, const std::string& defaultExtension)
        = 0;
    // The file exists; true to replace it.
    virtual bool confirmOverwrite(const std::string& path) = 0;
    // What the dialog told the user before asking for the name again.
    virtual void nameRejected(const std::string& /*path*/, FileNameProblem /*problem*/) { }
};

// Returns the responder installed before.
std::shared_ptr<FileDialogResponder> setFileDialogResponder(std::shared_ptr<FileDialogResponder> responder);

// A responder that keeps giving rejected names is treated, after this many
// questions, as a user who gave up with Cancel.
inline constexpr int kMaxFileNameQuestions = 32;

// The description and pattern pairs of a filter list: strings separated by
// NULs, ending with an empty one. At most kMaxFileFilters pairs are read.
inline constexpr std::size_t kMaxFileFilters = 64;
std::vector<FileFilter> parseFileFilters(LPCSTR filterList);

// For the other common dialogs' own errors.
void setCommDlgExtendedError(DWORD error);

} // namespace platform
