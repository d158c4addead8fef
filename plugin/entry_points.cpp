// The exports through which the host creates, drives and ends analysis
// instances.

#include "movie/read_movie.h"
#include "platform/controls/edit.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/lstring.h"
#include "platform/user/window.h"
#include "plugin/instance.h"
#include "plugin/module.h"
#include "report/compose_report.h"

#include <cstring>

namespace {

// Opens a movie for analysis, builds its window and report, and later takes both apart. XNEW
// settles on a movie, links a window record to a new instance block, then reads the movie into a
// record and composes the report from it. XDISPOSE finds that instance again through the window
// record and releases what it holds; XNEW also calls it when the movie record cannot be allocated.
// XMESSAGE routes host messages for an existing window to closing, saving or printing.
inline constexpr std::uint32_t kCreatorCode = 0x516F7276;  // 'Qorv'
inline constexpr std::uint32_t kWindowKind = 0x414C595A;   // 'ALYZ'
inline constexpr std::uint32_t kNotifyCode = 0x48494445;   // 'HIDE'
inline constexpr std::int16_t kNotifyWindowNew = 10;
inline constexpr std::int16_t kNotifyWindowGone = 11;
inline constexpr std::int16_t kBusyCursor = 42;
inline constexpr std::int16_t kSelectionMovies = 17;
inline constexpr std::int16_t kOpenDialogResource = 1205;
inline constexpr std::int16_t kPluginStringList = 1000;
inline constexpr std::int16_t kStrOpenPrompt = 1;
inline constexpr std::int16_t kStrTitlePrefix = 2;
inline constexpr std::int16_t kMovieIsCorrupt = 3;
inline constexpr std::int16_t kMaxStatusString = 6;
// One byte less than the field, so that a path of exactly this length still fits with its
// terminator.
inline constexpr std::size_t kMaxPathLength = sizeof MovieFileSpec::path - 1;
// WS_VISIBLE is left out on purpose of the flow in XNEW: the window stays hidden while its control
// and title are made, until HostShowWindow.
inline constexpr DWORD kAnalysisWindowStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
inline constexpr DWORD kTextControlStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY;

// The movie behind a movie object, or 0 when the object yields none.
MovieRef ExamineMovieObject(std::int16_t object)
{
    if (!HostLookupObject(object))
        return 0;
    MovieRef movie = HostGetObjectMovie(object);
    if (movie == 0 || HostGetMovieFileType(movie) != kMovieFileTypeAvi)
        return 0;
    char checkInfo[22];
    // Any non-zero result refuses the object here, kMovieCheckWarning included, whereas stage 2 of
    // XNEW lets a warning pass.
    if (HostCheckMovie(movie, checkInfo, 1) != 0)
        return 0;
    return movie;
}

// The movie's name as the host shows it.
void GetMovieName(MovieRef movie, char (&name)[126])
{
    MovieFileSpec spec {};
    HostGetMovieFileSpec(movie, &spec);
    // Makes the name a valid empty string before the host is asked to fill it.
    name[0] = '\0';
    HostCopyNameText(HostPrepareNameText(spec.path), name, sizeof name);
}

// Undoes what stage 3 made before the instance existed, for a window whose
// instance could not be completed.
void AbandonWindow(HWND window, Handle windowRecord, MovieRef movie)
{
    // The record is null when registering the window was what failed; then only the window and the
    // movie are left to undo.
    if (windowRecord) {
        HostUnregisterWindow(window);
        HostDisposeHandle(windowRecord);
    }
    DestroyWindow(window);
    HostCloseMovie(movie);
}

} // namespace

// Returns 0 when the window stands, 1 when the window or a needed block could not be made, and 2
// when there is no usable movie or the user cancelled. outWindow is written only on the way to 0,
// so a caller must not read it after 1 or 2.
extern "C" BYTE XNEW(LPCSTR path, WORD movieObject, DWORD, HWND* outWindow)
{
    MovieRef movie = 0;
    bool cancelled = false;
    MovieFileSpec spec {};

    // Stage 1: the movie, from a path, a movie object or the user.
    if (path) {
        // Checked before the copy because strcpy has no bound of its own.
        if (std::strlen(path) > kMaxPathLength)
            return 2;
        std::strcpy(spec.path, path);
    } else if (movieObject != 0) {
        movie = ExamineMovieObject(static_cast<std::int16_t>(movieObject));
        if (movie == 0) {
            // No movie and no file to open: the same answer as a failed check.
            MessageBeep(0);
            return 2;
        }
        HostGetMovieFileSpec(movie, &spec);
    } else {
        std::int32_t context = HostGetCurrentContext();
        if (HostSelectionAvailable(kSelectionMovies)) {
            SelectionRecord selection {};
            selection.size = 16;
            HostGetSelection(context, &selection);
            if (selection.object != 0) {
                movie = ExamineMovieObject(static_cast<std::int16_t>(selection.object & 0xFFFF));
                if (movie != 0)
                    HostGetMovieFileSpec(movie, &spec);
            }
        }
        // Reached with 0 when nothing was selected or the selected object was refused; either way
        // the user is asked for a file instead of getting an error.
        if (movie == 0) {
            std::uint32_t types[1] = { kMovieFileTypeAvi };
            char reply[76] = {};
            char name[260] = "";
            char prompt[256];
            HostGetIndexedString(prompt, kPluginStringList, kStrOpenPrompt);
            if (HostOpenFileDialog(1, types, reply, name, prompt, kOpenDialogResource) == 0)
                cancelled = true;
            HostNameToPath(name, spec.path);
            spec.volume = 0;
            spec.directory = 0;
        }
    }

    // Stage 2: open and check.
    if (!cancelled) {
        // A movie found through an object or the selection is already open, so only a path or a
        // dialog choice is opened here.
        if (movie == 0)
            movie = HostOpenMovie(spec.path, spec.directory, spec.volume, kMovieFileTypeAvi);
        char checkInfo[22];
        std::int16_t status = HostCheckMovie(movie, checkInfo, 1);
        // A warning is not a reason to refuse the movie; other non-zero results close it and end
        // in 2.
        if (status == kMovieCheckWarning)
            status = 0;
        if (status != 0) {
            HostCloseMovie(movie);
            MessageBeep(0);
            cancelled = true;
        }
    }
    // No window or instance exists yet, so there is nothing more to undo.
    if (cancelled)
        return 2;

    // Stage 3: the window and the instance.
    HostRetainMovie(movie);
    HostSetCursor(kBusyCursor);
    HWND frame = HostGlobals()->frameWindow;
    auto hostInstance = static_cast<HINSTANCE>(GetWindowWord(frame, GWW_HINSTANCE));

    WNDCLASS windowClass {};
    windowClass.style = CS_DBLCLKS | CS_BYTEALIGNCLIENT;
    windowClass.lpfnWndProc = ALYZWNDPROC;
    windowClass.hInstance = hostInstance;
    windowClass.hCursor = LoadCursor(0, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = "ZLAnalyze";
    // The result is not looked at: for a second analysis window the class is already registered,
    // the call fails, and CreateWindow uses the existing class.
    RegisterClass(&windowClass);

    HWND window = CreateWindow("ZLAnalyze", nullptr, kAnalysisWindowStyle, 7, 20, 400, 340, frame, 1, hostInstance,
                               nullptr);
    if (!window) {
        HostCloseMovie(movie);
        return 1;
    }
    Handle windowRecord = HostRegisterWindow(window);
    Handle instance = HostNewClearHandle(sizeof(InstanceRecord));
    if (!windowRecord || !instance) {
        // The instance is not yet linked to the window record, so it has to be disposed of
        // separately from what AbandonWindow undoes.
        HostDisposeHandle(instance);
        AbandonWindow(window, windowRecord, movie);
        return 1;
    }
    auto* record = reinterpret_cast<WindowRecord*>(*windowRecord);
    record->creator = kCreatorCode;
    record->kind = kWindowKind;
    // This link is how XDISPOSE gets from a window to its instance. Once it is set, later failures
    // can be undone by XDISPOSE.
    record->pluginData = instance;

    // The instance is reached through its handle at each use instead of through a kept pointer,
    // since a handle's block may be moved by the host between calls.
    InstanceOf(instance)->movie = movie;
    InstanceOf(instance)->resourceModule = HostGetResourceModule();
    UINT menuHelp = RegisterWindowMessage("ZELMMENUHELP");
    InstanceOf(instance)->menuHelpMessage = menuHelp;
    HostAttachButtonBar(window, moduleInstance, 1000, HostGetFont(1));

    // This segment is passed as the edit control's instance so that the control keeps its text
    // there. If it cannot be had, the host's default instance serves instead, and textSegment
    // stays 0 from the cleared block, so XDISPOSE frees nothing.
    HGLOBAL segment = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, 256);
    HINSTANCE textInstance = segment;
    if (segment)
        InstanceOf(instance)->textSegment = segment;
    else
        textInstance = HostGetDefaultInstance();

    RECT client;
    GetClientRect(window, &client);
    HWND text = CreateWindow("edit", nullptr, kTextControlStyle, 0, 0, client.right, client.bottom, window,
                             kAnalysisTextId, textInstance, nullptr);
    SendMessage(text, WM_SETFONT, HostGetFont(0), 0);

    char title[256];
    char name[126];
    HostGetIndexedString(title, kPluginStringList, kStrTitlePrefix);
    GetMovieName(movie, name);
    lstrcatn(title, name, sizeof title);
    SetWindowText(window, title);
    HostNotify(kNotifyCode, kNotifyWindowNew, title, 0, 0, 0);
    HostShowWindow(window);
    LayoutAnalysisWindow(window);

    auto* movieRecord = reinterpret_cast<MovieRecord*>(HostNewPtr(sizeof(MovieRecord)));
    if (!movieRecord) {
        // The instance is linked and its movieRecord is still null, so XDISPOSE closes the movie
        // and removes the window but skips the record.
        XDISPOSE(window);
        return 1;
    }
    InstanceOf(instance)->movieRecord = movieRecord;
    // The status does not stop the report; it is kept for the alert at the end, where it doubles
    // as a string number. A status of 4 shows string 4 of the list. Values below 3 are kept out
    // because strings 1 and 2 are the open prompt and the title prefix, and values above 6 give no
    // alert.
    std::int16_t status = ReadMovie(movie, movieRecord);

    Handle chunkTable = nullptr;
    std::int32_t chunkCount = HostGetChunkTable(movie, &chunkTable);
    HostSetResourceModule(moduleInstance);
    ComposeReport(window, movieRecord, movie, chunkTable, chunkCount);
    HostDisposeHandle(chunkTable);

    // A damaged movie still gets its window and its report, and the user is
    // told what was wrong with it.
    if (status >= kMovieIsCorrupt && status <= kMaxStatusString)
        HostAlert(0, 0, kPluginStringList, status, 0, 0, name);

    *outWindow = window;
    // Without video the data rate button is disabled.
    if (movieRecord->hasVideo == 0)
        EnableWindow(GetDlgItem(window, kDataRateButtonId), FALSE);
    return 0;
}

// Takes an instance apart in a fixed order: notify the host, close the movie, free the movie
// record, then the text control, its segment, the instance, and last the window and its record.
// Each instance field is tested first, so a partly built instance from XNEW can be passed too.
// Returns 0 in every case.
extern "C" BYTE XDISPOSE(HWND window)
{
    Handle windowRecord = HostGetWindowRecord(window);
    // Without a window record there is no instance to release, and only the window's own parts are
    // taken down.
    Handle instance = windowRecord ? reinterpret_cast<WindowRecord*>(*windowRecord)->pluginData : nullptr;

    char title[200];
    // Read first, because the title is gone once the window is destroyed.
    GetWindowText(window, title, sizeof title);
    HostNotify(kNotifyCode, kNotifyWindowGone, title, 0, 0, 0);

    if (instance) {
        if (InstanceOf(instance)->movie != 0)
            HostCloseMovie(InstanceOf(instance)->movie);
        if (MovieRecord* movieRecord = InstanceOf(instance)->movieRecord) {
            // What the record holds is released before the block itself, which ReleaseMovie still
            // needs.
            ReleaseMovie(movieRecord);
            HostDisposePtr(reinterpret_cast<Ptr>(movieRecord));
        }
    }
    // The control's text lives in the segment, so the control goes first.
    DestroyWindow(GetDlgItem(window, kAnalysisTextId));
    if (instance) {
        if (HGLOBAL segment = InstanceOf(instance)->textSegment)
            GlobalFree(segment);
        // Comes after the last use of its fields, textSegment being the final one read.
        HostDisposeHandle(instance);
    }
    HostUnregisterWindow(window);
    DestroyWindow(window);
    HostDisposeHandle(windowRecord);
    HostWindowClosed();
    return 0;
}

extern "C" WORD XMESSAGE(HWND window, HostMessage* message)
{
    HostGetWindowRecord(window);
    // Both values must fit in 16 bits. A code of 0x0001000D is dropped here, not taken for 13 by
    // its low half.
    if (!message || (message->code >> 16) != 0 || (message->command >> 16) != 0)
        return 0;
    if (message->code == 2) {
        // The window and its instance no longer exist after this, so nothing below may use them.
        XDISPOSE(window);
    } else if (message->code == 13) {
        if (message->command == 541)
            SaveAnalysis(window);
        else if (message->command == 546)
            PrintAnalysisText(window);
    }
    // The answer is 0 whether or not the message was acted on.
    return 0;
}
