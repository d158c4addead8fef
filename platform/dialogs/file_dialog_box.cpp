/*
 * Runs the file dialog modally and returns the path the user settles on. runFileDialog builds a
 * Session on its stack and pushes a pointer to it on a shared list, and fileDialogProc claims the
 * newest one at WM_INITDIALOG, then finds it again by window handle for later commands. Moves and
 * filter changes alter the session's folder or patterns and refill the lists through showFolder. A
 * file reaches the caller only through chooseFile, which stores it before ending the dialog with
 * IDOK.
 */
#include "platform/dialogs/file_dialog_box.h"

#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/controls/static_control.h"
#include "platform/dialogs/file_browser.h"
#include "platform/dialogs/message_box.h"
#include "platform/dialogs/system_dialog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {

namespace {

using detail::dialogItem;

// The state of one dialog. It lives on runFileDialog's stack and borrows the request, so neither
// may be used once that call returns.
struct Session {
    // Zero until WM_INITDIALOG claims the session; a session with a window is not claimed again.
    HWND dialog = 0;
    const FileDialogRequest* request = nullptr;
    // May start as a relative path; showFolder replaces it with the listing's absolute one.
    std::string folder;
    std::string patterns;
    // Index i here is row i of the type list, so both must be filled in the same order.
    std::vector<FileFilter> filters; // those with a pattern
    std::optional<std::string> chosen;
};

// The dialogs up now, the newest last; the one being made is claimed by its
// WM_INITDIALOG.
std::vector<Session*>& sessions()
{
    static std::vector<Session*> list;
    return list;
}

// Null for a window that has not claimed a session, such as one getting messages before
// WM_INITDIALOG; the dialog procedure then leaves the message alone.
Session* sessionOf(HWND dialog)
{
    for (Session* s : sessions()) {
        if (s->dialog == dialog)
            return s;
    }
    return nullptr;
}

std::string listText(HWND list, int index)
{
    LRESULT length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // LB_GETTEXTLEN answers a negative number for a bad index, which must not reach the cast to
    // size_t below.
    if (length < 0 || length > detail::kMaxSystemDialogText)
        return {};
    // LB_GETTEXT also writes a closing null, hence the extra byte: "src/" has length 4, gets a
    // buffer of 5 and is cut back to 4.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), pointerToLParam(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void fillList(HWND list, const std::vector<std::string>& lines)
{
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& line : lines)
        SendMessage(list, LB_ADDSTRING, 0, pointerToLParam(line.c_str()));
}

// Needs s.dialog set. It leaves the name field alone, since callers differ in what they put there.
void showFolder(Session& s)
{
    FolderListing listing = listFolder(s.folder, s.patterns);
    s.folder = listing.folder;
    fillList(GetDlgItem(s.dialog, kFileList), listing.files);
    fillList(GetDlgItem(s.dialog, kFolderList), listing.folders);
    SetDlgItemText(s.dialog, kFolderLabel, s.folder.c_str());
}

// The name field shows the filter again, selected, so that what is typed next
// replaces it.
void showPatterns(Session& s)
{
    HWND edit = GetDlgItem(s.dialog, kFileNameField);
    SetWindowText(edit, s.patterns.c_str());
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
    SetFocus(edit);
}

void moveTo(Session& s, const std::string& folder)
{
    s.folder = folder;
    showFolder(s);
    showPatterns(s);
}

// Open takes only an existing regular file, so a folder is refused as well; Save takes the path as
// it is, without asking about replacement. With the error_code form a path that can't be examined
// counts as not found instead of throwing. After a refusal the dialog stays up.
void chooseFile(Session& s, const std::string& path)
{
    std::error_code error;
    if (s.request->kind == FileDialogKind::Open && !std::filesystem::is_regular_file(path, error)) {
        std::string text = path + "\nFile not found.\nPlease verify the correct path and file name are given.";
        MessageBox(s.dialog, text.c_str(), s.request->title.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    s.chosen = path;
    EndDialog(s.dialog, IDOK);
}

// OK, Enter, or a double click: what the name field holds, or the folder
// chosen in the folder list when it has the focus.
void accept(Session& s)
{
    HWND folders = GetDlgItem(s.dialog, kFolderList);
    if (GetFocus() == folders) {
        LRESULT selected = SendMessage(folders, LB_GETCURSEL, 0, 0);
        // With no folder selected the index is negative, and the name field decides instead.
        if (selected >= 0) {
            moveTo(s, enterFolder(s.folder, listText(folders, static_cast<int>(selected))));
            return;
        }
    }
    TypedName typed = interpretTypedName(s.folder, detail::dialogItemText(s.dialog, kFileNameField));
    switch (typed.kind) {
    case TypedNameKind::Folder:
        moveTo(s, typed.text);
        break;
    case TypedNameKind::Filter:
        // The typed patterns stay in force for later folder moves, because showFolder reads them
        // from the session.
        s.patterns = typed.text;
        showFolder(s);
        showPatterns(s);
        break;
    case TypedNameKind::File:
        chooseFile(s, typed.text);
        break;
    case TypedNameKind::Nothing:
        break;
    }
}

BOOL fileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        Session* s = sessions().empty() ? nullptr : sessions().back();
        // Without an unclaimed session there is nothing to fill in.
        if (!s || s->dialog)
            return TRUE;
        // Must come before showFolder, which finds the controls through this handle.
        s->dialog = dialog;
        detail::centreDialog(dialog);
        HWND types = GetDlgItem(dialog, kFileTypeList);
        for (const FileFilter& filter : s->filters)
            SendMessage(types, LB_ADDSTRING, 0, pointerToLParam(filter.description.c_str()));
        // The first row matches the patterns runFileDialog started with, those of the first
        // filter.
        SendMessage(types, LB_SETCURSEL, 0, 0);
        showFolder(*s);
        HWND edit = GetDlgItem(dialog, kFileNameField);
        // A suggested name takes the field's place only; the file list is still filtered by the
        // patterns.
        SetWindowText(edit, s->request->name.empty() ? s->patterns.c_str() : s->request->name.c_str());
        SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
        return TRUE;
    }
    Session* s = sessionOf(dialog);
    if (!s)
        return FALSE;
    if (message != WM_COMMAND)
        return FALSE;
    // In the 16-bit form of WM_COMMAND, wParam is the control's id and the notification code is
    // the high word of lParam.
    WORD code = HIWORD(lParam);
    switch (wParam) {
    case IDOK:
        accept(*s);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case kFileList: {
        HWND files = GetDlgItem(dialog, kFileList);
        LRESULT selected = SendMessage(files, LB_GETCURSEL, 0, 0);
        if (selected < 0)
            return TRUE;
        // A single click copies the name to the field. A double click goes straight to chooseFile,
        // so a file name holding '*' or '?' is taken as a file and not read as a filter.
        std::string name = listText(files, static_cast<int>(selected));
        if (code == LBN_SELCHANGE)
            SetDlgItemText(dialog, kFileNameField, name.c_str());
        else if (code == LBN_DBLCLK)
            chooseFile(*s, (std::filesystem::path(s->folder) / name).string());
        return TRUE;
    }
    case kFolderList:
        if (code == LBN_DBLCLK)
            accept(*s);
        return TRUE;
    case kFileTypeList:
        if (code == LBN_SELCHANGE) {
            LRESULT selected = SendMessage(GetDlgItem(dialog, kFileTypeList), LB_GETCURSEL, 0, 0);
            // The sign is tested first, because -1 cast to size_t would be a huge index.
            if (selected >= 0 && static_cast<std::size_t>(selected) < s->filters.size()) {
                s->patterns = s->filters[static_cast<std::size_t>(selected)].pattern;
                showFolder(*s);
                // Unlike showPatterns this doesn't move the focus, so the arrow keys can go on
                // through the types.
                SetDlgItemText(dialog, kFileNameField, s->patterns.c_str());
                SendMessage(GetDlgItem(dialog, kFileNameField), EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
            }
        }
        return TRUE;
    default:
        return FALSE;
    }
}

DialogTemplate fileDialogTemplate(const FileDialogRequest& request)
{
    DialogTemplate t = detail::systemDialogTemplate(request.title, 276, 150);
    // LBS_NOTIFY makes the lists report clicks and selection changes. LBS_SORT is left out, so
    // rows keep the order they are added in.
    constexpr DWORD kList = LBS_NOTIFY | WS_TABSTOP;
    // The order here is the tab order, and each label stands just before the control its mnemonic
    // leads to. SS_NOPREFIX lets the folder label show an '&' in a path as it is.
    t.items = {
        dialogItem(6, 6, 120, 9, 0xFFFF, SS_LEFT, "static", "File &name:"),
        dialogItem(6, 16, 120, 12, kFileNameField, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, "edit"),
        dialogItem(6, 32, 120, 76, kFileList, kList | WS_VSCROLL, "listbox"),
        dialogItem(134, 6, 80, 9, 0xFFFF, SS_LEFT, "static", "&Folders:"),
        dialogItem(134, 16, 136, 9, kFolderLabel, SS_LEFTNOWORDWRAP | SS_NOPREFIX, "static"),
        dialogItem(134, 32, 84, 76, kFolderList, kList | WS_VSCROLL | WS_GROUP, "listbox"),
        dialogItem(6, 112, 120, 9, 0xFFFF, SS_LEFT, "static", "List files of &type:"),
        dialogItem(6, 122, 120, 22, kFileTypeList, kList | WS_GROUP, "listbox"),
        dialogItem(226, 32, 44, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, "button", "OK"),
        dialogItem(226, 50, 44, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, "button", "Cancel"),
    };
    return t;
}

} // namespace

std::optional<std::string> runFileDialog(HWND owner, const FileDialogRequest& request)
{
    Session session;
    session.request = &request;
    std::error_code error;
    // If the current folder can't be read, the path comes back empty and the home folder is used.
    session.folder = !request.folder.empty() ? request.folder : std::filesystem::current_path(error).string();
    if (session.folder.empty())
        session.folder = homeFolder();
    for (const FileFilter& filter : request.filters) {
        // Dropping filters here keeps rows and indexes equal: if the second of three has no
        // pattern, rows 0 and 1 are the first and third.
        if (!filter.pattern.empty())
            session.filters.push_back(filter);
    }
    session.patterns = session.filters.empty() ? "*" : session.filters.front().pattern;
    // Must precede the run, since WM_INITDIALOG claims the newest session while the dialog is
    // being made.
    sessions().push_back(&session);
    int result = detail::runSystemDialog(owner, fileDialogTemplate(request), fileDialogProc);
    std::erase(sessions(), &session);
    // Cancel and a dialog that could not be run both end here.
    if (result != IDOK)
        return std::nullopt;
    return session.chosen;
}

// Doesn't look at the disk; the caller decides whether there is something to replace. No, Esc and
// a box that could not be made all give false.
bool confirmReplace(HWND owner, const std::string& path, const std::string& caption)
{
    std::string question = path + " already exists.\nDo you want to replace it?";
    return MessageBox(owner, question.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

} // namespace platform
