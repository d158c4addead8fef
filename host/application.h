// The host application as its front ends drive it: who answers the host's
// questions, the plug-ins it has loaded, its frame window and movie items.
#pragma once

#include "host/zelminfo.h"
#include "platform/types.h"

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
};
void setResponder(Responder* responder);
Responder* responder();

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
// Calls the plug-in's XNEW as the user's menu choice does, with the plug-in's
// module as the current resource module; windows it makes are the plug-in's. A
// movie that the plug-in opens during the call is the call's: the host gives
// back the reference it was opened with when XNEW returns, so the movie stays
// open only if the plug-in retained it.
BYTE newPluginWindow(const Plugin& plugin, LPCSTR path, WORD movieObject, HWND* window);
// Plug-in windows open now, in the order they were made.
std::vector<HWND> pluginWindows();
// Asks the plug-in that owns a window to close it (host message code 2).
void closePluginWindow(HWND window);

} // namespace host
