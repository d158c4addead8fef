// A drag-and-drop source over Xlib for the display tests, since xdotool
// cannot drop files: it speaks the XDND protocol to one window, offering the
// files as text/uri-list, and answers the target's request for the list.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace xsession {

// Drops `files` on the centre of the X window `target` on `display` and waits
// for the target to say it is finished with them. Empty when the target took
// the drop; otherwise what went wrong (no XDND on the window, the drop
// refused, or no answer within `timeout`).
std::string dropFiles(const std::string& display, unsigned long target, const std::vector<std::filesystem::path>& files,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The files as a text/uri-list: file:// URIs with their bytes outside the
// unreserved set and '/' percent-encoded, each ended by CR LF.
std::string uriList(const std::vector<std::filesystem::path>& files);

} // namespace xsession
