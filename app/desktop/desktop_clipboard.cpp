/*
 * Fetches text for a paste by one of two ways. Under SDL's x11 driver a separate X connection asks
 * the clipboard's owner to convert its content to UTF-8 and polls for the answer; otherwise, or
 * when that connection cannot be opened, SDL reads the clipboard. The X resources live only for
 * the one request.
 */
#include "app/desktop/desktop_clipboard.h"

#include <SDL.h>

#ifdef MA_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include <cstring>

namespace desktop {

namespace {

std::optional<std::string> sdlClipboardText()
{
    // SDL allocates the text, so it is copied and then released with SDL_free.
    char* text = SDL_GetClipboardText();
    if (!text)
        return std::nullopt;
    std::string utf8 = text;
    SDL_free(text);
    if (utf8.empty())
        return std::nullopt;
    return utf8;
}

#ifdef MA_HAVE_X11
constexpr Uint32 kOwnerAnswerMs = 10000;
constexpr long kMostText = 1L << 22; // bytes read from the owner's answer

// The answer to a conversion already asked for on `window`.
std::optional<std::string> awaitAnswer(Display* x, Window window, Atom property)
{
    // The unsigned difference stays right when the tick counter wraps: from 4294967290 to 4 is 10
    // ms.
    Uint32 start = SDL_GetTicks();
    XEvent event {};
    while (!XCheckTypedWindowEvent(x, window, SelectionNotify, &event)) {
        if (SDL_GetTicks() - start > kOwnerAnswerMs)
            return std::nullopt;
        // The check above does not block, so the loop can keep pumping SDL's events and sleep
        // briefly between tries.
        SDL_PumpEvents();
        SDL_Delay(2);
    }
    // The owner refused, or had nothing as text.
    if (event.xselection.property == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, hence the division by four: 4194304 bytes are 1048576
    // units.
    if (XGetWindowProperty(x, window, property, 0, kMostText / 4, True, AnyPropertyType, &type, &format, &items, &after,
                           &data)
            != Success
        || !data)
        return std::nullopt;
    std::optional<std::string> text;
    // An incremental answer (INCR) is not taken, as SDL does not either.
    if (format == 8 && type != XInternAtom(x, "INCR", False) && items > 0) {
        const char* bytes = reinterpret_cast<const char*>(data);
        // The text ends at the first zero byte, if the owner sent one, and never runs past the
        // items received.
        text = std::string(bytes, strnlen(bytes, items));
    }
    XFree(data);
    return text;
}

std::optional<std::string> x11ClipboardText(Display* x)
{
    Atom clipboard = XInternAtom(x, "CLIPBOARD", False);
    if (XGetSelectionOwner(x, clipboard) == None)
        return std::nullopt;
    // The request needs a window to receive the answer; this one is never mapped and so never
    // appears.
    Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    Atom property = XInternAtom(x, "MA_PASTE", False);
    XConvertSelection(x, clipboard, XInternAtom(x, "UTF8_STRING", False), property, window, CurrentTime);
    XFlush(x);
    std::optional<std::string> text = awaitAnswer(x, window, property);
    XDestroyWindow(x, window);
    return text;
}
#endif

} // namespace

std::optional<std::string> desktopClipboardText()
{
#ifdef MA_HAVE_X11
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) {
        if (Display* x = XOpenDisplay(nullptr)) {
            std::optional<std::string> text = x11ClipboardText(x);
            XCloseDisplay(x);
            // An unanswered request returns nothing here and does not fall through to SDL's
            // reading.
            return text;
        }
    }
#endif
    return sdlClipboardText();
}

} // namespace desktop
