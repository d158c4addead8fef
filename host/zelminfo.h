// The host application's services library as plug-ins see it. Every plug-in and
// the host application itself link this one shared library, so there is exactly
// one host state in a process.
#pragma once

#include "host/host_codes.h"
#include "platform/types.h"

#include <cstdint>

// Memory. A Handle names a relocatable block: *handle is the block's current
// address and must be read again after any call that may move memory. A Ptr is a
// fixed block. Sizes are 32-bit and blocks may be far larger than 64 KB.
using Ptr = char*;
using Handle = char**;

Handle HostNewHandle(std::uint32_t size); // content unspecified
Handle HostNewClearHandle(std::uint32_t size); // zero-filled
void HostDisposeHandle(Handle handle);
std::uint32_t HostGetHandleSize(Handle handle);
// Keeps the content up to the smaller size; new bytes are zero. Returns 0 on
// success, or kHostMemFull with the block left exactly as it was.
std::int16_t HostSetHandleSize(Handle handle, std::uint32_t newSize);
Ptr HostNewPtr(std::uint32_t size); // zero-filled
// `variable` holds a fixed block's address and is updated when the block moves.
std::int16_t HostSetPtrSize(Ptr* variable, std::uint32_t newSize);
void HostDisposePtr(Ptr block);
void HostMoveBytes(const void* source, void* destination, std::uint32_t count);

inline constexpr std::int16_t kHostMemFull = -108;

// Resources and strings. String n of list L is string-table entry L * 10 + n of
// the current resource module, so list 1000 starts at entry 10000. The buffer
// receives at most 255 characters and a terminating zero.
HINSTANCE HostGetResourceModule();
void HostSetResourceModule(HINSTANCE module);
void HostGetIndexedString(char* buffer, std::int16_t list, std::int16_t index);

// The host's global state.
struct HostGlobalRecord {
    char decimalSeparator;
    HWND frameWindow;
    HGLOBAL printerDevMode;
    HGLOBAL printerDevNames;
};
HostGlobalRecord* HostGlobals();

// Movies. A movie reference is a small nonzero number naming one open movie; 0
// names none. The host keeps its path, a retain count and, while the movie's file
// is open, a file handle.
using MovieRef = std::int16_t;

inline constexpr std::uint32_t kMovieFileTypeAvi = 0x41564956; // 'AVIV'

MovieRef HostOpenMovie(const char* path, std::int32_t directory, std::int16_t volume, std::uint32_t fileType);
void HostRetainMovie(MovieRef movie);
// Gives back one reference; the movie is forgotten when none is left.
void HostCloseMovie(MovieRef movie);
// Opens the movie's file for reading. Negative on failure. Nested opens share one
// file handle; each needs its own HostCloseMovieFile.
HFILE HostOpenMovieFile(MovieRef movie, std::int16_t mode);
void HostCloseMovieFile(MovieRef movie);
std::uint32_t HostGetMovieFileType(MovieRef movie);

// Results of HostCheckMovie. 8 is a warning the host may give for a usable movie.
inline constexpr std::int16_t kMovieCheckOk = 0;
inline constexpr std::int16_t kMovieCheckNoSuchFile = 1;
inline constexpr std::int16_t kMovieCheckUnreadable = 2;
inline constexpr std::int16_t kMovieCheckNotAvi = 3;
inline constexpr std::int16_t kMovieCheckBadReference = 4;
inline constexpr std::int16_t kMovieCheckWarning = 8;
// `info` is a 22-byte record the host fills.
std::int16_t HostCheckMovie(MovieRef movie, void* info, std::int16_t flags);

// What XMESSAGE receives from the host: a HOST_MSG_* code and, for
// HOST_MSG_COMMAND, a HOST_CMD_* command (host/host_codes.h).
struct HostMessage {
    std::uint32_t code;
    std::uint32_t command;
};

// What the host knows of a movie's file, for the report. The host owns the
// record; it lives as long as the movie reference.
struct HostMovieFileInfo {
    std::uint32_t fileType;
    char name[256]; // the last component of the movie's path
};
// A handle to the movie's HostMovieFileInfo, or null for an unknown reference.
Handle HostGetMovieFileInfo(MovieRef movie);

// Four zero-terminated texts: timecode, user timecode, reel name, user reel name.
struct HostTimecodeInfo {
    char timecode[18];
    char userTimecode[18];
    char reelName[40];
    char userReelName[40];
};
static_assert(sizeof(HostTimecodeInfo) == 116);
void HostGetTimecodeInfo(MovieRef movie, HostTimecodeInfo* info);

// Tells the host that a report is complete.
std::int16_t HostEndReport();

// The chunks of a movie's file as the host lists them: each entry names the
// chunk, the type of the list or form that holds it, the file offset of its
// 8-byte header and its data size. Returns the number of entries and stores a
// new handle to the table (the caller disposes of it), or 0 and null.
struct HostChunkEntry {
    FOURCC ckid;
    FOURCC listType;
    std::uint32_t offset;
    std::uint32_t size;
    std::uint32_t textSize; // for INFO items: bytes before the first zero, within the list and the file
};
std::int32_t HostGetChunkTable(MovieRef movie, Handle* table);
// From *cursor on, the next entry whose holding list has type `listType` (as the
// four bytes stand in the file); advances the cursor past it. Nonzero when found.
// The size given for INFO items is their text's: the bytes before the first
// zero byte, within the item's list and the file.
std::int16_t HostFindNextChunk(Handle table, std::int32_t count, std::int32_t selector, FOURCC listType,
    std::int32_t* cursor, std::int32_t* size, std::int32_t* offset);

// Files named by volume, directory and path (volume and directory 0 mean the
// path stands on its own). Results are 0 on success and a negative host error
// otherwise; a short or failed write is an error.
inline constexpr std::int16_t kHostFileNotFound = -43;
inline constexpr std::int16_t kHostFileExists = -48;
inline constexpr std::int16_t kHostIoError = -36;
inline constexpr std::int16_t kHostTooManyFiles = -42;
inline constexpr std::int16_t kHostBadFileRef = -51;
// Permission for HostOpenFile: 1 opens for writing, 2 for reading.
inline constexpr std::int16_t kHostPermissionWrite = 1;
inline constexpr std::int16_t kHostPermissionRead = 2;

// The file goes at the host's next file call; when that call creates the same
// path again, the new file replaces the old one only once it is closed whole,
// and a new file that fails leaves the old one in place.
std::int16_t HostDeleteFile(std::int16_t volume, std::int32_t directory, const char* path);
// Creates a new, empty file; fails when one of that name exists. The file is
// written beside its name and takes it when it is closed (a file that is
// never opened stands, empty, at the host's next file call).
std::int16_t HostCreateFile(std::int16_t volume, std::int32_t directory, const char* path, std::uint32_t creator,
                            std::uint32_t fileType);
std::int16_t HostOpenFile(std::int16_t volume, std::int32_t directory, const char* path, std::int16_t permission,
                          std::int16_t* fileRef);
// *count is the number of bytes to write and, afterwards, the number written.
std::int16_t HostWriteFile(std::int16_t fileRef, std::int32_t* count, const void* bytes);
std::int16_t HostCloseFile(std::int16_t fileRef);

// A movie's file: volume, directory and a path of at most 259 characters.
struct MovieFileSpec {
    std::int16_t volume;
    std::int32_t directory;
    char path[260];
};
void HostGetMovieFileSpec(MovieRef movie, MovieFileSpec* spec);
// The name to show for a path (its last component), in a host buffer that the
// next call replaces; HostCopyNameText copies it into a buffer of `size` bytes.
const char* HostPrepareNameText(const char* path);
void HostCopyNameText(const char* prepared, char* buffer, std::int16_t size);

// Movie items of the host (movie objects) and its current selection.
struct SelectionRecord {
    std::uint32_t size; // 16: the bytes that follow
    std::uint32_t object; // the selected movie object in the low 16 bits, 0 for none
    std::uint8_t reserved[12];
};
static_assert(sizeof(SelectionRecord) == 20);
std::int32_t HostGetCurrentContext();
std::int16_t HostSelectionAvailable(std::int16_t kind);
void HostGetSelection(std::int32_t context, SelectionRecord* selection);
// Null for a value that names no movie object.
void* HostLookupObject(std::int16_t object);
MovieRef HostGetObjectMovie(std::int16_t object);

// Asks the user for a file. Nonzero when one was chosen; its name goes into the
// 260-byte `name` buffer, which HostNameToPath turns into a path.
std::int16_t HostOpenFileDialog(std::int16_t typeCount, const std::uint32_t* types, void* reply, char* name,
                                const char* prompt, std::int16_t dialogResource);
void HostNameToPath(const char* name, char* path);
// Tells the user something: string `index` of list `list`, with `text` after it.
std::int16_t HostAlert(std::int16_t icon, std::int16_t buttons, std::int16_t list, std::int16_t index,
                       std::int32_t reserved1, std::int32_t reserved2, const char* text);
void HostSetCursor(std::int16_t cursor);
void HostNotify(std::uint32_t code, std::int16_t what, const char* text, std::int32_t a, std::int32_t b,
                std::int32_t c);

// Plug-in windows. The plug-in writes the signature and its data field; the
// rest of the record is the host's.
struct WindowRecord {
    std::uint32_t creator;
    std::uint32_t kind;
    Handle pluginData;
    HWND window;
};
Handle HostRegisterWindow(HWND window);
// Null while the window has no record (during its creation).
Handle HostGetWindowRecord(HWND window);
void HostUnregisterWindow(HWND window);
void HostWindowClosed();
// The host sees every message of a plug-in window first. Nonzero when it has
// handled it and stored the result.
std::int16_t HostPreDispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
struct RECT;
void HostGetItemRect(HWND window, std::int16_t id, RECT* rect);
void HostSizeWindow(HWND window, std::int16_t width, std::int16_t height);
void HostShowWindow(HWND window);
void HostCloseWindow(HWND window);
void HostActivateWindow(HWND window);
// Builds a window's button row from RCDATA `resource` of `module`.
void HostAttachButtonBar(HWND window, HINSTANCE module, std::int16_t resource, HANDLE font);
// 0: the host's normal font; 1: its alternate font.
HANDLE HostGetFont(std::int16_t which);
HINSTANCE HostGetDefaultInstance();
// Prints the text of a text control under a title.
void HostPrintText(HWND control, const char* title);

// Drawing help for plug-ins. Nonzero when the device context draws on the
// screen (as opposed to a printer).
std::int16_t HostIsScreenDC(HANDLE dc);
// `value` in plain decimal; `out` holds 12 characters.
void HostFormatLong(std::int32_t value, char* out);
// Draws `length` characters of `text` in `rect`, clipped to it. Alignment 1
// centres the text horizontally, 2 puts it against the right edge, anything
// else against the left; the text's top is the rectangle's.
void HostDrawTextBox(HANDLE dc, const char* text, std::int32_t length, const RECT* rect, std::int16_t alignment);

// A handle that a plug-in attaches to one of its windows; null when none is.
void HostSetWindowData(HWND window, Handle data);
Handle HostGetWindowData(HWND window);
void HostRemoveWindowData(HWND window);

// Plug-in dialogs. The dialog procedure tells the host when it opens (with the
// number of its help context), when it is set up and when it closes.
void HostDialogOpening(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, std::int16_t context);
void HostDialogReady(HWND dialog);
void HostDialogClosing(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The check of a check box or radio button of a dialog.
std::int16_t HostGetControlValue(HWND dialog, std::int16_t id);
void HostSetControlValue(HWND dialog, std::int16_t id, std::int16_t value);
// A modal dialog is prepared with its procedure, the 32-bit creation parameter
// its WM_INITDIALOG receives and the module that holds its template, then run
// with the template's resource number; the token names the prepared dialog
// until it is run, and a token is good for one run. HostRunDialog returns when
// the dialog has ended, with what it gave EndDialog, or -1 when it could not be
// made (or the token names nothing). The dialog's owner is the frame window.
using HostDialogProc = BOOL (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
using HostDialogToken = std::int32_t;
HostDialogToken HostPrepareDialog(HostDialogProc procedure, LPARAM param, HINSTANCE module);
std::int16_t HostRunDialog(std::int16_t resource, HostDialogToken token);
