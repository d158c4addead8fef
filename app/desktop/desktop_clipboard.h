// Reading the desktop's clipboard for a paste.
#pragma once

#include <optional>
#include <string>

namespace desktop {

// The desktop clipboard's text (UTF-8); nothing when it holds none or its
// owner did not answer in time.
//
// On X the owner is asked on a connection of the program's own and given a
// few seconds: SDL's own reading gives up after one second and then takes the
// clipboard over with empty text, so on a busy machine a paste came out empty
// and what the user had copied elsewhere was gone. SDL's events are pumped
// while waiting, so that a clipboard this program owns answers as well.
std::optional<std::string> desktopClipboardText();

} // namespace desktop
