// The host's frame on the display while a person uses it: the desktop's
// events become the platform's input whenever a message loop waits, what
// changed on the screen is shown before each wait, the frame's shortcuts are
// taken in its own loop, dropped files are analysed, and the frame's closing
// first closes a dialog that is up, then every analysis window through the
// plug-in.
#pragma once

#include "app/desktop/sdl_display.h"
#include "host/application.h"

#include <string>
#include <vector>

namespace desktop {

// Tells the person on standard error, naming the program and the subject.
void complain(const std::string& subject, const std::string& message);

// Analyses each movie in its own analysis window inside `frame`, then takes
// the person's input until the frame closes; every analysis window is closed
// through the plug-in before it returns.
void runFrame(SdlDisplay& display, const host::Plugin& plugin, HWND frame, const std::vector<std::string>& movies);

} // namespace desktop
