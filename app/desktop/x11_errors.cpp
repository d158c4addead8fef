/*
 * Installs an Xlib error handler that ignores one kind of error, and for others prints the error's
 * text and exits with status 1.
 */
#include "app/desktop/x11_errors.h"

#ifdef MA_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace desktop {

#ifdef MA_HAVE_X11
namespace {

int onXError(Display* display, XErrorEvent* error)
{
    // Both conditions must hold: BadWindow in answer to another request still ends the program.
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    char text[256] {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "movie-analysis-desktop: X error: %s (request %d)\n", text, error->request_code);
    std::exit(1);
}

} // namespace

void tolerateWakeupRace()
{
    XSetErrorHandler(onXError);
}
#else
void tolerateWakeupRace()
{
}
#endif

} // namespace desktop
