// The exports through which the host creates, drives and ends analysis
// instances.

#include "plugin/window/entry_points.h"

#include "plugin/movie/read_movie.h"
#include "platform/controls/edit.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/lstring.h"
#include "platform/user/window.h"
#include "plugin/window/analysis_window.h"
#include "plugin/module/instance.h"
#include "plugin/module/module.h"
#include "plugin/module/resource_ids.h"
#include "plugin/module/string_ids.h"
#include "plugin/window/save_analysis.h"
#include "plugin/report/compose_report.h"
#include "plugin/report/movie_facts.h"

#include <cstring>

namespace {

inline constexpr std::uint32_t kCreatorCode = 0x516F7276;  // 'Qorv'
inline constexpr std::uint32_t kWindowKind = 0x414C595A;   // 'ALYZ'
inline constexpr std::uint32_t kNotifyCode = 0x48494445;   // 'HIDE'
inline constexpr std::int16_t kNotifyWindowNew = 10;
inline constexpr std::int16_t kNotifyWindowGone = 11;
inline constexpr std::int16_t kSelectionMovies = 17;
inline constexpr std::int16_t kOpenDialogResource = 1205;
inline constexpr std::size_t kMaxPathLength = sizeof MovieFileSpec::path - 1;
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
    if (HostCheckMovie(movie, checkInfo, 1) != 0)
        return 0;
    return movie;
}

// The movie's name as the host shows it.
void GetMovieName(MovieRef movie, char (&name)[126])
{
    MovieFileSpec spec {};
    HostGetMovieFileSpec(movie, &spec);
    name[0] = '\0';
    HostCopyNameText(HostPrepareNameText(spec.path), name, sizeof name);
}

// Undoes what was made for a window whose instance could not be completed.
void AbandonWindow(HWND window, Handle windowRecord, MovieRef movie)
{
    if (windowRecord) {
        HostUnregisterWindow(window);
        HostDisposeHandle(windowRecord);
    }
    DestroyWindow(window);
    HostCloseMovie(movie);
}

// Stage 1 when neither a path nor a movie object is given: the movie of the
// host's selection, or the file the user picks. False when the user cancelled.
bool MovieFromSelectionOrUser(MovieFileSpec* spec, MovieRef* movie)
{
    std::int32_t context = HostGetCurrentContext();
    if (HostSelectionAvailable(kSelectionMovies)) {
        SelectionRecord selection {};
        selection.size = 16;
        HostGetSelection(context, &selection);
        if (selection.object != 0) {
            *movie = ExamineMovieObject(static_cast<std::int16_t>(selection.object & 0xFFFF));
            if (*movie != 0) {
                HostGetMovieFileSpec(*movie, spec);
                return true;
            }
        }
    }
    std::uint32_t types[1] = { kMovieFileTypeAvi };
    char reply[76] = {};
    char name[260] = "";
    char prompt[256];
    HostGetIndexedString(prompt, PLUGIN_STRING_LIST, IDS_OPEN_PROMPT);
    bool chosen = HostOpenFileDialog(1, types, reply, name, prompt, kOpenDialogResource) != 0;
    // The name is turned into a path even after a cancel; it is not used then.
    HostNameToPath(name, spec->path);
    spec->volume = 0;
    spec->directory = 0;
    return chosen;
}

// Stage 1: the movie, from a path, a movie object or the user. Fills `spec`,
// and `movie` when the movie is open already. False when there is none.
bool ObtainMovie(LPCSTR path, WORD movieObject, MovieFileSpec* spec, MovieRef* movie)
{
    if (path) {
        if (std::strlen(path) > kMaxPathLength)
            return false;
        std::strcpy(spec->path, path);
        return true;
    }
    if (movieObject != 0) {
        *movie = ExamineMovieObject(static_cast<std::int16_t>(movieObject));
        if (*movie == 0) {
            // No movie and no file to open: the same answer as a failed check.
            MessageBeep(0);
            return false;
        }
        HostGetMovieFileSpec(*movie, spec);
        return true;
    }
    return MovieFromSelectionOrUser(spec, movie);
}

// Stage 2: opens the movie when only its file is known, and checks it. A movie
// that fails the check is given back; then the result is false.
bool OpenAndCheckMovie(MovieRef* movie, const MovieFileSpec& spec)
{
    if (*movie == 0)
        *movie = HostOpenMovie(spec.path, spec.directory, spec.volume, kMovieFileTypeAvi);
    char checkInfo[22];
    std::int16_t status = HostCheckMovie(*movie, checkInfo, 1);
    if (status == kMovieCheckWarning)
        status = 0;
    if (status != 0) {
        HostCloseMovie(*movie);
        MessageBeep(0);
        return false;
    }
    return true;
}

// Registers the window class (only the first registration takes effect) and
// creates the analysis window, not yet visible; 0 when creation fails.
HWND CreateAnalysisWindow()
{
    HWND frame = HostGlobals()->frameWindow;
    auto hostInstance = static_cast<HINSTANCE>(GetWindowWord(frame, GWW_HINSTANCE));

    WNDCLASS windowClass {};
    windowClass.style = CS_DBLCLKS | CS_BYTEALIGNCLIENT;
    windowClass.lpfnWndProc = ALYZWNDPROC;
    windowClass.hInstance = hostInstance;
    windowClass.hCursor = LoadCursor(0, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = "ZLAnalyze";
    RegisterClass(&windowClass);

    return CreateWindow("ZLAnalyze", nullptr, kAnalysisWindowStyle, 7, 20, 400, 340, frame, 1, hostInstance,
                        nullptr);
}

// Gives the window to the host, makes its InstanceRecord and attaches the
// button row. Null, with the window and the movie given back, when the host's
// record or the instance cannot be had.
Handle CreateInstance(HWND window, MovieRef movie)
{
    Handle windowRecord = HostRegisterWindow(window);
    Handle instance = HostNewClearHandle(sizeof(InstanceRecord));
    if (!windowRecord || !instance) {
        HostDisposeHandle(instance);
        AbandonWindow(window, windowRecord, movie);
        return nullptr;
    }
    auto* record = reinterpret_cast<WindowRecord*>(*windowRecord);
    record->creator = kCreatorCode;
    record->kind = kWindowKind;
    record->pluginData = instance;

    InstanceOf(instance)->movie = movie;
    InstanceOf(instance)->resourceModule = HostGetResourceModule();
    UINT menuHelp = RegisterWindowMessage("ZELMMENUHELP");
    InstanceOf(instance)->menuHelpMessage = menuHelp;
    HostAttachButtonBar(window, moduleInstance, IDR_BUTTON_ROW, HostGetFont(1));
    return instance;
}

// The read-only text control over the whole client area, with its own data
// segment when one can be had.
void CreateTextControl(HWND window, Handle instance)
{
    HGLOBAL segment = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, 256);
    HINSTANCE textInstance = segment;
    if (segment)
        InstanceOf(instance)->textSegment = segment;
    else
        textInstance = HostGetDefaultInstance();

    RECT client;
    GetClientRect(window, &client);
    HWND text = CreateWindow("edit", nullptr, kTextControlStyle, 0, 0, client.right, client.bottom, window,
                             IDC_ANALYSIS_TEXT, textInstance, nullptr);
    SendMessage(text, WM_SETFONT, HostGetFont(0), 0);
}

// Titles the window after the movie, announces it to the host, shows it and
// lays it out. `name` receives the movie's name.
void ShowAnalysisWindow(HWND window, MovieRef movie, char (&name)[126])
{
    char title[256];
    HostGetIndexedString(title, PLUGIN_STRING_LIST, IDS_TITLE_PREFIX);
    GetMovieName(movie, name);
    lstrcatn(title, name, sizeof title);
    SetWindowText(window, title);
    HostNotify(kNotifyCode, kNotifyWindowNew, title, 0, 0, 0);
    HostShowWindow(window);
    LayoutAnalysisWindow(window);
}

// Composes the report of the read movie from its facts, with the library's
// strings, and hands it to the window's text control.
void ReportMovie(HWND window, const MovieFacts& facts, MovieRef movie)
{
    Handle chunkTable = nullptr;
    std::int32_t chunkCount = HostGetChunkTable(movie, &chunkTable);
    HostSetResourceModule(moduleInstance);
    TextHandle text = ComposeReport(facts, movie, chunkTable, chunkCount);
    if (text.handle) {
        ShowReport(window, &text);
        HostDisposeHandle(text.handle);
    }
    HostDisposeHandle(chunkTable);
}

} // namespace

extern "C" BYTE XNEW(LPCSTR path, WORD movieObject, DWORD, HWND* outWindow)
{
    MovieRef movie = 0;
    MovieFileSpec spec {};
    if (!ObtainMovie(path, movieObject, &spec, &movie) || !OpenAndCheckMovie(&movie, spec))
        return 2;

    // Stage 3: the window and the instance.
    HostRetainMovie(movie);
    HostSetCursor(HOST_CURSOR_BUSY);
    HWND window = CreateAnalysisWindow();
    if (!window) {
        HostCloseMovie(movie);
        return 1;
    }
    Handle instance = CreateInstance(window, movie);
    if (!instance)
        return 1;
    CreateTextControl(window, instance);
    char name[126];
    ShowAnalysisWindow(window, movie, name);

    auto* movieRecord = reinterpret_cast<MovieRecord*>(HostNewPtr(sizeof(MovieRecord)));
    if (!movieRecord) {
        XDISPOSE(window);
        return 1;
    }
    InstanceOf(instance)->movieRecord = movieRecord;
    std::int16_t status = ReadMovie(movie, movieRecord);
    MovieFacts* facts = NewMovieFacts(movieRecord);
    if (!facts) {
        XDISPOSE(window);
        return 1;
    }
    InstanceOf(instance)->facts = facts;
    ReportMovie(window, *facts, movie);

    // A damaged movie still gets its window and its report, and the user is
    // told what was wrong with it.
    if (std::int16_t alert = ReadMovieAlert(status))
        HostAlert(0, 0, PLUGIN_STRING_LIST, alert, 0, 0, name);

    *outWindow = window;
    if (!facts->hasVideo)
        EnableWindow(GetDlgItem(window, IDC_DATA_RATE_BUTTON), FALSE);
    return 0;
}

extern "C" BYTE XDISPOSE(HWND window)
{
    Handle windowRecord = HostGetWindowRecord(window);
    Handle instance = windowRecord ? reinterpret_cast<WindowRecord*>(*windowRecord)->pluginData : nullptr;

    char title[200];
    GetWindowText(window, title, sizeof title);
    HostNotify(kNotifyCode, kNotifyWindowGone, title, 0, 0, 0);

    if (instance) {
        if (InstanceOf(instance)->movie != 0)
            HostCloseMovie(InstanceOf(instance)->movie);
        if (MovieRecord* movieRecord = InstanceOf(instance)->movieRecord) {
            ReleaseMovie(movieRecord);
            HostDisposePtr(reinterpret_cast<Ptr>(movieRecord));
        }
        DisposeMovieFacts(InstanceOf(instance)->facts);
    }
    // The control's text lives in the segment, so the control goes first.
    DestroyWindow(GetDlgItem(window, IDC_ANALYSIS_TEXT));
    if (instance) {
        if (HGLOBAL segment = InstanceOf(instance)->textSegment)
            GlobalFree(segment);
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
    if (!message || (message->code >> 16) != 0 || (message->command >> 16) != 0)
        return 0;
    if (message->code == HOST_MSG_CLOSE) {
        XDISPOSE(window);
    } else if (message->code == HOST_MSG_COMMAND) {
        if (message->command == HOST_CMD_SAVE)
            SaveAnalysis(window);
        else if (message->command == HOST_CMD_PRINT)
            PrintAnalysisText(window);
    }
    return 0;
}
