// The host's dealings with its user: alerts, the open dialog, the cursor,
// notifications and printing text, all through the front end's responder.

#include "host/application.h"
#include "host/internal.h"
#include "host/zelminfo.h"

#include "platform/user/cursor.h"
#include "platform/user/window.h"

#include <cstdio>
#include <cstring>

namespace {

// Requests to the user go through one process-wide responder pointer, null until setResponder and
// never deleted here. Without a responder the open dialog answers as if cancelled and alerts go to
// stderr, while printing still reaches the print dialog. A chosen path is also kept in
// lastChosenMovie, where the window code finds the movie a plug-in asked for itself. Notifications
// are only logged, until cleared.
host::Responder* currentResponder = nullptr;

std::vector<host::Notification>& notificationLog()
{
    static std::vector<host::Notification> log;
    return log;
}

// `size` counts the terminating NUL and must be at least 1, or size - 1 wraps round. With size
// 260, a 300-byte text keeps its first 259 bytes.
void copyBounded(char* out, std::size_t size, const std::string& text)
{
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace

namespace host {

void setResponder(Responder* responder)
{
    currentResponder = responder;
}

Responder* responder()
{
    return currentResponder;
}

// This is the live log, not a copy: a later HostNotify may move its elements.
const std::vector<Notification>& notifications()
{
    return notificationLog();
}

void clearNotifications()
{
    notificationLog().clear();
}

} // namespace host

namespace host::detail {

std::string& lastChosenMovie()
{
    static std::string path;
    return path;
}

} // namespace host::detail

std::int16_t HostOpenFileDialog(std::int16_t, const std::uint32_t*, void*, char* name, const char* prompt,
                                std::int16_t)
{
    name[0] = '\0';
    if (!currentResponder)
        return 0;
    std::optional<std::string> chosen = currentResponder->chooseMovie(prompt ? prompt : "");
    if (!chosen)
        return 0;
    copyBounded(name, 260, *chosen);
    // Taken from `name`, after any cut, so the host remembers exactly the path the plug-in got.
    host::detail::lastChosenMovie() = name;
    return 1;
}

void HostNameToPath(const char* name, char* path)
{
    copyBounded(path, 260, name ? name : "");
}

std::int16_t HostAlert(std::int16_t, std::int16_t, std::int16_t list, std::int16_t index, std::int32_t, std::int32_t,
                       const char* text)
{
    // As large as the limit HostGetIndexedString passes to LoadString.
    char message[256];
    HostGetIndexedString(message, list, index);
    std::string subject = text ? text : "";
    if (currentResponder)
        currentResponder->alert(message, subject);
    else
        std::fprintf(stderr, "%s: %s\n", subject.c_str(), message);
    return 1;
}

void HostSetCursor(std::int16_t cursor)
{
    SetCursor(LoadCursor(0, cursor == HOST_CURSOR_BUSY ? IDC_WAIT : IDC_ARROW));
}

void HostNotify(std::uint32_t code, std::int16_t what, const char* text, std::int32_t, std::int32_t, std::int32_t)
{
    notificationLog().push_back({ code, what, text ? text : "" });
}

void HostPrintText(HWND control, const char* title)
{
    int length = GetWindowTextLength(control);
    // One byte more than the text, for the NUL that GetWindowText writes; the resize below drops
    // it again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    int got = GetWindowText(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got));
    if (currentResponder)
        currentResponder->printText(title ? title : "", text);
    host::detail::printTextDocument(title ? title : "", text);
}
