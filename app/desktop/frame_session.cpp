#include "app/desktop/frame_session.h"

#include "app/desktop/desktop_clipboard.h"
#include "app/desktop/desktop_responder.h"
#include "app/desktop/remembered_places.h"
#include "app/desktop/sdl_input.h"
#include "app/desktop/window_tree.h"
#include "app/startup.h"
#include "host/zelminfo.h"
#include "platform/dialogs/dialog.h"
#include "platform/gdi/screen.h"
#include "platform/user/app_activation.h"
#include "platform/user/clipboard.h"
#include "platform/user/hit_test.h"
#include "platform/user/keyboard_input.h"
#include "platform/user/menu.h"
#include "platform/user/mouse_input.h"
#include "platform/user/screen_frame.h"
#include "platform/user/window.h"
#include "platform/user/window_input.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

void complain(const std::string& subject, const std::string& message)
{
    if (subject.empty())
        std::fprintf(stderr, "movie-analysis-desktop: %s\n", message.c_str());
    else
        std::fprintf(stderr, "movie-analysis-desktop: %s: %s\n", subject.c_str(), message.c_str());
}

namespace {

// The real window's title, followed by the active movie's name.
constexpr const char* kTitle = "Movie Analysis";
// Asks the frame to analyse the movies waiting in the desktop's list.
constexpr UINT kOpenWaitingMovies = WM_USER + 1;
// How often the frame's closing waits for dialogs asked to close before it
// ends the program regardless.
constexpr int kMaxCloseRounds = 8;
constexpr std::uint32_t kPollPresentMs = 15;

class Desktop {
public:
    Desktop(SdlDisplay& display, const host::Plugin& plugin)
        : display_(display)
        , plugin_(plugin)
    {
        if (const char* state = std::getenv("MA_DESKTOP_STATE"))
            statePath_ = state;
        if (const char* delay = std::getenv("MA_POLL_DELAY_MS"))
            pollDelayMs_ = static_cast<std::uint32_t>(std::clamp(std::atoi(delay), 0, 1000));
    }

    // The frame's own procedure is the host's; the desktop sees its messages
    // first to end the program when it closes and to open dropped movies.
    void adoptFrame(HWND frame)
    {
        frame_ = frame;
        host::addPluginMenuEntry(plugin_);
        accelerators_ = host::createFrameAccelerators();
        self() = this;
        frameProc_ = platform::setWindowProc(frame, &Desktop::frameProc);
    }

    void openMovie(const std::string& path)
    {
        HWND window = 0;
        BYTE result = host::newPluginWindow(plugin_, path.c_str(), 0, &window);
        if (result == 2 && host::responder())
            host::responder()->movieNotOpened(path);
        else if (result != 0)
            complain(path, "the analysis window could not be made");
    }

    // Waits for the person: shows what changed, then takes the desktop's events
    // until one of them gives the platform something to do.
    bool waitForInput()
    {
        for (;;) {
            platform::paintAll();
            showActiveMovieInTitle();
            display_.present();
            display_.followCursor();
            writeState();
            std::size_t before = platform::pendingMessageCount();
            SDL_Event event;
            if (!SDL_WaitEvent(&event))
                return false;
            handle(event);
            while (!changesKeys(event) && SDL_PollEvent(&event))
                handle(event);
            if (platform::pendingMessageCount() != before)
                return true;
        }
    }

    // Takes the events waiting now without waiting for more, for loops that
    // only peek (the printing abort procedure); what changed is shown at most
    // every kPollPresentMs so that the peeking loop keeps its pace.
    void pollInput()
    {
        if (pollDelayMs_ > 0)
            SDL_Delay(pollDelayMs_);
        std::uint32_t now = SDL_GetTicks();
        if (now - lastPollPresent_ >= kPollPresentMs) {
            lastPollPresent_ = now;
            platform::paintAll();
            display_.present();
            writeState();
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            handle(event);
            if (changesKeys(event))
                break;
        }
    }

    void run()
    {
        MSG message;
        while (GetMessage(&message, 0, 0, 0)) {
            // The frame's shortcuts work in its own loop only, not while a
            // modal dialog runs its own.
            if (accelerators_ && TranslateAccelerator(frame_, accelerators_, &message))
                continue;
            if (host::translatePluginKey(message))
                continue;
            TranslateMessage(&message);
            DispatchMessage(&message);
        }
    }

    // Every analysis window goes through the plug-in, as the host's own
    // closing does.
    void closeAll()
    {
        for (HWND window : host::pluginWindows())
            host::closePluginWindow(window);
        pumpMessages();
        if (IsWindow(frame_) && frameProc_)
            platform::setWindowProc(frame_, frameProc_);
        if (accelerators_)
            DestroyAcceleratorTable(accelerators_);
        accelerators_ = 0;
        self() = nullptr;
    }

private:
    static Desktop*& self()
    {
        static Desktop* desktop = nullptr;
        return desktop;
    }

    static LRESULT frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        Desktop* desktop = self();
        if (!desktop)
            return DefWindowProc(window, message, wParam, lParam);
        switch (message) {
        case WM_CLOSE:
            // A dialog that is up is closed first as its system menu's Close
            // would, so that it gives back what it holds; the frame's closing
            // comes again after it.
            if (desktop->closeDialogs() && desktop->closeRounds_++ < kMaxCloseRounds) {
                PostMessage(window, WM_CLOSE, 0, 0);
                return 0;
            }
            PostQuitMessage(0);
            return 0;
        case WM_NCHITTEST: {
            // The frame's borders only show where the real window is. Its
            // boxes and a double click on its caption act on the real window
            // (WM_SYSCOMMAND below), and a drag of its caption moves it
            // (WM_WINDOWPOSCHANGING).
            LRESULT hit = CallWindowProc(desktop->frameProc_, window, message, wParam, lParam);
            return hit == HTCLIENT || hit == HTSYSMENU || hit == HTMENU || hit == HTCAPTION || hit == HTMINBUTTON
                    || hit == HTMAXBUTTON
                ? hit
                : HTNOWHERE;
        }
        case WM_WINDOWPOSCHANGING:
            if (auto* pos = platform::lParamTo<WINDOWPOS>(lParam); pos && !desktop->trackingKeys_) {
                if (!(pos->flags & SWP_NOMOVE))
                    desktop->followCaptionDrag(*pos);
                pos->flags |= SWP_NOMOVE;
            }
            return CallWindowProc(desktop->frameProc_, window, message, wParam, lParam);
        case WM_GETMINMAXINFO: {
            // The system menu's Size makes the real window larger than the
            // screen is now, up to the display's size.
            LRESULT answer = CallWindowProc(desktop->frameProc_, window, message, wParam, lParam);
            if (auto* info = platform::lParamTo<MINMAXINFO>(lParam); info && desktop->trackingKeys_) {
                SDL_Rect bounds {};
                if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(desktop->display_.window())), &bounds) == 0) {
                    int width = 0, height = 0;
                    desktop->display_.screenSizeFor(bounds.w, bounds.h, &width, &height);
                    info->ptMaxTrackSize = POINT { static_cast<std::int16_t>(std::min(width, 32767)),
                                                   static_cast<std::int16_t>(std::min(height, 32767)) };
                }
            }
            return answer;
        }
        case WM_SYSCOMMAND:
            // The frame is the real window: its system menu minimises,
            // maximises, restores, moves and sizes that.
            switch (wParam & 0xFFF0) {
            case SC_MINIMIZE:
                SDL_MinimizeWindow(desktop->display_.window());
                return 0;
            case SC_MAXIMIZE:
                // The frame's box and caption ask again to give the size back.
                if (SDL_GetWindowFlags(desktop->display_.window()) & SDL_WINDOW_MAXIMIZED)
                    SDL_RestoreWindow(desktop->display_.window());
                else
                    SDL_MaximizeWindow(desktop->display_.window());
                return 0;
            case SC_RESTORE:
                SDL_RestoreWindow(desktop->display_.window());
                return 0;
            case SC_MOVE:
            case SC_SIZE:
                desktop->trackRealWindow(wParam, lParam);
                return 0;
            default:
                return CallWindowProc(desktop->frameProc_, window, message, wParam, lParam);
            }
        case kOpenWaitingMovies:
            while (!desktop->waiting_.empty()) {
                std::string path = desktop->waiting_.front();
                desktop->waiting_.pop_front();
                desktop->openMovie(path);
            }
            return 0;
        default:
            return CallWindowProc(desktop->frameProc_, window, message, wParam, lParam);
        }
    }

    // The keys move or size the frame on the screen as they would any window;
    // then the real window takes the place and size the frame was given, and
    // the frame goes back to filling it.
    void trackRealWindow(WPARAM command, LPARAM lParam)
    {
        RECT before {};
        GetWindowRect(frame_, &before);
        trackingKeys_ = true;
        CallWindowProc(frameProc_, frame_, WM_SYSCOMMAND, command, lParam);
        RECT after {};
        GetWindowRect(frame_, &after);
        SetWindowPos(frame_, 0, before.left, before.top, before.right - before.left, before.bottom - before.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        trackingKeys_ = false;
        display_.moveAndSize(after.left - before.left, after.top - before.top, after.right - after.left,
                             after.bottom - after.top);
    }

    // A drag of the frame's caption moves the real window as far as the
    // platform asks the frame at `pos` to go from where it is: the frame stays
    // at the window's corner, so the next ask is from there again.
    void followCaptionDrag(const WINDOWPOS& pos)
    {
        if (!(SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK))
            return;
        RECT now {};
        GetWindowRect(frame_, &now);
        int x = 0, y = 0;
        SDL_GetWindowPosition(display_.window(), &x, &y);
        SDL_SetWindowPosition(display_.window(), x + display_.toPoints(pos.x - now.left),
                              y + display_.toPoints(pos.y - now.top));
    }

    // Asks every dialog on the screen to close; false when there is none.
    bool closeDialogs()
    {
        std::vector<HWND> dialogs;
        for (HWND top = GetWindow(GetDesktopWindow(), GW_CHILD); top; top = GetWindow(top, GW_HWNDNEXT)) {
            if (top != frame_ && IsWindowVisible(top) && GetWindow(top, GW_OWNER) != 0)
                dialogs.push_back(top);
        }
        for (HWND dialog : dialogs)
            PostMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        return !dialogs.empty();
    }

    // GetKeyState tells how the keys are as they are fed, so a key's message
    // is to be handled before the next key is fed: Ctrl pressed and released
    // with an O in one batch of events, as a loaded machine delivers them,
    // came out as a plain O. The events after a key wait for the next round.
    static bool changesKeys(const SDL_Event& event)
    {
        return event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
    }

    void handle(const SDL_Event& event)
    {
        handleOne(event);
        // The text a key types comes from the same press and goes with it, to
        // the window that has the keyboard before the key is handled.
        SDL_Event next;
        if (event.type == SDL_KEYDOWN && SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1
            && next.type == SDL_TEXTINPUT && SDL_PollEvent(&next))
            handleOne(next);
    }

    void handleOne(const SDL_Event& event)
    {
        if (event.type == SDL_MOUSEMOTION)
            pointer_ = display_.toScreen(event.motion.x, event.motion.y);
        if (desktop::feedInput(event, display_))
            return;
        switch (event.type) {
        case SDL_QUIT:
            PostMessage(frame_, WM_CLOSE, 0, 0);
            break;
        case SDL_DROPFILE:
            if (event.drop.file) {
                waiting_.emplace_back(event.drop.file);
                SDL_free(event.drop.file);
                PostMessage(frame_, kOpenWaitingMovies, 0, 0);
            }
            break;
        case SDL_WINDOWEVENT:
            handleWindowEvent(event.window);
            break;
        default:
            break;
        }
    }

    void handleWindowEvent(const SDL_WindowEvent& event)
    {
        switch (event.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            int width = 0, height = 0;
            display_.screenSizeFor(event.data1, event.data2, &width, &height);
            platform::DeviceRect now = platform::screenBounds();
            if (width == now.right && height == now.bottom)
                break;
            if (platform::createScreen(width, height)) {
                SetWindowPos(frame_, 0, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                InvalidateRect(0, nullptr, TRUE);
            }
            break;
        }
        case SDL_WINDOWEVENT_EXPOSED:
            display_.showAllNext();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            PostMessage(frame_, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            platform::releaseAllKeys();
            platform::cancelMouse();
            platform::setAppActivation(platform::AppActivation::Deactivated);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            platform::setAppActivation(platform::AppActivation::Activated);
            break;
        default:
            break;
        }
    }

    // The real window's title names the movie of the active analysis window.
    void showActiveMovieInTitle()
    {
        std::string movie = std::filesystem::path(host::pluginWindowMovie(host::activePluginWindow())).filename().string();
        std::string title = movie.empty() ? std::string(kTitle) : std::string(kTitle) + " \u2013 " + movie;
        if (title != title_) {
            SDL_SetWindowTitle(display_.window(), title.c_str());
            title_ = title;
        }
    }

    void writeState()
    {
        if (statePath_.empty())
            return;
        const desktop::PresentStats& stats = display_.stats();
        platform::DeviceRect screen = platform::screenBounds();
        std::string text = "screen " + std::to_string(screen.right) + "x" + std::to_string(screen.bottom) + " scale "
            + std::to_string(display_.scale()) + " presents " + std::to_string(stats.presents) + " pixels "
            + std::to_string(stats.pixels) + " cursor " + std::to_string(platform::cursorId(GetCursor())) + " dialog result "
            + std::to_string(platform::lastModalResult()) + " pointer "
            + std::to_string(pointer_.x) + "," + std::to_string(pointer_.y) + "\n"
            + desktop::describeWindowTree();
        if (text != lastState_ && desktop::replaceFile(statePath_, text))
            lastState_ = text;
    }

    SdlDisplay& display_;
    const host::Plugin& plugin_;
    bool trackingKeys_ = false; // the system menu's Move or Size runs
    HWND frame_ = 0;
    WNDPROC frameProc_ = nullptr;
    HACCEL accelerators_ = 0;
    std::deque<std::string> waiting_;
    int closeRounds_ = 0;
    POINT pointer_ { -1, -1 }; // where the pointer was last seen, for the state file
    std::string statePath_;
    std::string lastState_;
    std::string title_;
    std::uint32_t lastPollPresent_ = 0;
    std::uint32_t pollDelayMs_ = 0; // a testing aid: see main.cpp
};

} // namespace

void runFrame(SdlDisplay& display, const host::Plugin& plugin, HWND frame, const std::vector<std::string>& movies)
{
    DesktopResponderScope responders;
    RememberedPlaces places = loadRememberedPlaces();
    responders.responder().setFolder(places.folder);
    host::setRecentMovies(places.recentMovies);
    Desktop desktop(display, plugin);
    desktop.adoptFrame(frame);
    auto previous = platform::setInputSource([&desktop] { return desktop.waitForInput(); });
    auto previousPoll = platform::setInputPoll([&desktop] { desktop.pollInput(); });
    SDL_StartTextInput();
    platform::setCharacterSource(platform::CharacterSource::TypedText);
    // What the platform's programs copy goes to the desktop's clipboard.
    auto previousReceiver
        = platform::setClipboardReceiver([](const std::string& utf8) { SDL_SetClipboardText(utf8.c_str()); });
    // What is selected in them is the desktop's primary selection.
    auto previousSelection = platform::setSelectionReceiver(
        [](const std::string& utf8) { SDL_SetPrimarySelectionText(utf8.c_str()); });
    // What the platform's programs paste comes from the desktop's clipboard.
    auto previousSource = platform::setClipboardSource(desktopClipboardText);
    for (const std::string& movie : movies) {
        desktop.openMovie(movie);
        pumpMessages();
    }
    desktop.run();
    desktop.closeAll();
    saveRememberedPlaces({ responders.responder().folder(), host::recentMovies() });
    platform::setClipboardSource(previousSource);
    platform::setSelectionReceiver(previousSelection);
    platform::setClipboardReceiver(previousReceiver);
    platform::setInputPoll(previousPoll);
    platform::setInputSource(previous);
}

} // namespace desktop
