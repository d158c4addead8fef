// The platform's windows as text, for the display tests to look at while the
// desktop runs: one line a window, children indented under their parent, top
// of the Z order first.
#pragma once

#include <string>

namespace desktop {

// Lines of `class "text" id=N rect=left,top,right,bottom` on the screen, with
// "hidden" and "disabled" where they apply, and "active" and "focus" for the
// active window and the window with the focus.
std::string describeWindowTree();

// Writes `text` to a new file beside `path` and renames it over `path`, so a
// reader never sees half of it. False when it could not.
bool replaceFile(const std::string& path, const std::string& text);

} // namespace desktop
