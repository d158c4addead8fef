// The host application as its front ends drive it: who answers the host's
// questions, the plug-ins it has loaded, its frame window and movie items.
#pragma once

#include "host/zelminfo.h"
#include "platform/types.h"
#include "platform/user/message.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host {

// What the user answers when the host asks. The front end installs one; without
// it, every question is cancelled and alerts go to standard error.
class Responder {
public:
    virtual ~Responder() = default;
    // `message` is the alert's text, `subject` what it is about (a file, a movie).
    virtual void alert(const std::string& message, const std::string& subject) = 0;
    // The host's open dialog; nothing for a cancel.
    virtual std::optional<std::string> chooseMovie(const std::string& prompt) = 0;
    // The host prints a text control's contents under a title.
    virtual void printText(const std::string& title, const std::string& text) = 0;
    // The movie the person chose is not one the plug-in could open.
    virtual void movieNotOpened(const std::string& path) { alert("Not a movie the analysis can read", path); }
};
void setResponder(Responder* responder);
Responder* responder();

// Why the host's last file call failed, as an errno value, and forgotten;
// 0 when it did not fail. Front ends add it to the plug-in's alerts.
int takeFileError();

// Everything HostNotify was told, for front ends and tests.
struct Notification {
    std::uint32_t code;
    std::int16_t what;
    std::string text;
};
const std::vector<Notification>& notifications();
void clearNotifications();

// Movie items: a movie the host has open as an item of its own, and whether it
// is selected.
std::int16_t addMovieObject(MovieRef movie);
void removeMovieObject(std::int16_t object);
void selectMovieObject(std::int16_t object); // 0 selects nothing

// The movies open now, lowest reference first.
std::vector<MovieRef> openMovies();

// The host's instance handle and its frame window, which plug-in windows are
// children of. createFrameWindow registers the frame's class on first use.
HINSTANCE hostInstance();
HWND createFrameWindow(int width, int height);
void destroyFrameWindow();

// The frame's menu bar: File (Open Movie..., the plug-in's own entry, Save
// Analysis..., Print..., Close, Exit) and Window (Cascade, Tile and the
// analysis windows, made each time it opens). The frame carries out its commands itself: opening
// goes through the plug-in given to addPluginMenuEntry, saving and printing
// are host commands to the active analysis window, Exit closes the frame.
inline constexpr WORD kMenuOpenMovie = 100;
inline constexpr WORD kMenuPluginEntry = 101;
inline constexpr WORD kMenuSave = 102;
inline constexpr WORD kMenuPrint = 103;
inline constexpr WORD kMenuClose = 104;
inline constexpr WORD kMenuExit = 105;
inline constexpr WORD kMenuCascade = 106;
inline constexpr WORD kMenuTile = 107;
inline constexpr WORD kMenuFirstWindow = 200; // and one more for each window in the list
inline constexpr int kMaxWindowMenuItems = 9;
// The active window's push buttons (its button row) follow Print... in the
// File menu; choosing one presses it.
inline constexpr WORD kMenuFirstButton = 300;
inline constexpr std::size_t kMaxButtonMenuItems = 4;
// The movies opened last, latest first, before Exit; choosing one opens it.
inline constexpr WORD kMenuFirstRecent = 400;
inline constexpr std::size_t kMaxRecentMovies = 4;
struct Plugin;
// Adds the plug-in's entry (its menu text) to the File menu; the frame opens
// movies with this plug-in from then on.
void addPluginMenuEntry(const Plugin& plugin);
// The recent movies of the File menu, latest first: each movie opened by a
// path goes to the top. A front end that remembers them between sessions
// gives them back with setRecentMovies (duplicates and past the most dropped).
std::vector<std::string> recentMovies();
void setRecentMovies(const std::vector<std::string>& movies);
// The frame's shortcuts, Ctrl+O, Ctrl+S, Ctrl+P, Ctrl+W and Ctrl+Q; the
// caller gives the table back with DestroyAcceleratorTable.
HANDLE createFrameAccelerators();
// The analysis window the person works in: the plug-in window holding the
// focus, else the top one in the frame; 0 for none.
HWND activePluginWindow();

// One loaded plug-in module with its entry points.
struct Plugin {
    HINSTANCE module = 0;
    std::string menuText; // from its TEXT resource, "&" marks kept
    BYTE (*xnew)(LPCSTR path, WORD movieObject, DWORD unused, HWND* outWindow) = nullptr;
    BYTE (*xdispose)(HWND window) = nullptr;
    WORD (*xmessage)(HWND window, HostMessage* message) = nullptr;
};
// Loads the module with LoadLibrary and finds its exports; nothing when it is not
// a plug-in, with the reason in `error`.
std::optional<Plugin> loadPlugin(const std::string& path, std::string* error);
void unloadPlugin(Plugin& plugin);
// A plug-in window shown for the first time (HostShowWindow) is placed by the
// host: the first where its plug-in made it, each next one a caption's height
// right of and below the last placed, back at its plug-in's place where it
// would leave the frame's client area; it comes to the top and its first text
// control takes the keyboard. A window the host activates again gets the
// keyboard back where it last had it.
// A movie chosen in the host's open dialog, or in the plug-in's own through
// the host, that XNEW then refuses is told to the responder (movieNotOpened).
// Calls the plug-in's XNEW as the user's menu choice does, with the plug-in's
// module as the current resource module; windows it makes are the plug-in's. A
// movie that the plug-in opens during the call is the call's: the host gives
// back the reference it was opened with when XNEW returns, so the movie stays
// open only if the plug-in retained it.
BYTE newPluginWindow(const Plugin& plugin, LPCSTR path, WORD movieObject, HWND* window);
// The keys of a plug-in window that its controls leave to the host, for the
// front end's message loop: Tab and Shift+Tab move the keyboard from control
// to control, Enter presses a push button. True when the key was used.
bool translatePluginKey(const MSG& message);
// Plug-in windows open now, in the order they were made.
std::vector<HWND> pluginWindows();
// The path of the movie the window was opened with, as it was given or
// chosen; empty when none was named.
std::string pluginWindowMovie(HWND window);
// Asks the plug-in that owns a window to close it (host message code 2).
void closePluginWindow(HWND window);

} // namespace host
