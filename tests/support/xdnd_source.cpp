/*
 * Plays the source side of a single XDND drop over an X connection of its own. dropFiles reads the
 * version the target announces, takes XdndSelection with an unmapped window, sends enter and
 * position, then lets the target's replies steer one event loop: a status leads to drop or leave,
 * and a finished message ends it. Requests for the file list are served inside that same loop,
 * because the target cannot finish until it has the data. One deadline bounds all the waiting for
 * events.
 */
#include "tests/support/xdnd_source.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace xsession {

namespace {

// The protocol's version this source speaks.
constexpr long kVersion = 5;

// Closes the connection on each return path of dropFiles, early ones included.
struct DisplayCloser {
    void operator()(Display* x) const { XCloseDisplay(x); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct Atoms {
    explicit Atoms(Display* x)
        : aware(XInternAtom(x, "XdndAware", False))
        , selection(XInternAtom(x, "XdndSelection", False))
        , enter(XInternAtom(x, "XdndEnter", False))
        , position(XInternAtom(x, "XdndPosition", False))
        , status(XInternAtom(x, "XdndStatus", False))
        , leave(XInternAtom(x, "XdndLeave", False))
        , drop(XInternAtom(x, "XdndDrop", False))
        , finished(XInternAtom(x, "XdndFinished", False))
        , actionCopy(XInternAtom(x, "XdndActionCopy", False))
        , uriList(XInternAtom(x, "text/uri-list", False))
    {
    }
    Atom aware, selection, enter, position, status, leave, drop, finished, actionCopy, uriList;
};

// The version the target announces in XdndAware; nothing when it has none.
std::optional<long> awareVersion(Display* x, Window target, const Atoms& atoms)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // A missing property still returns Success, with type None, so the data pointer has to be
    // tested as well.
    if (XGetWindowProperty(x, target, atoms.aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data)
            != Success
        || !data)
        return std::nullopt;
    std::optional<long> version;
    // Xlib hands back format 32 items as longs, even where a long has 64 bits, so reading through
    // Atom is the right width. Another type or format leaves the version empty, which dropFiles
    // treats as no XdndAware.
    if (type == XA_ATOM && format == 32 && count == 1)
        version = static_cast<long>(*reinterpret_cast<Atom*>(data));
    XFree(data);
    return version;
}

void sendMessage(Display* x, Window target, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    // With an empty event mask the server delivers the event to the client that created the target
    // window.
    XSendEvent(x, target, False, NoEventMask, &event);
    XFlush(x);
}

// The next event, waiting no later than `deadline`.
std::optional<XEvent> nextEvent(Display* x, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // Checked before polling, since events Xlib has already queued would not make the socket
        // readable. It also comes before the time check, so a waiting event is returned even after
        // the deadline.
        if (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            return event;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd fd { ConnectionNumber(x), POLLIN, 0 };
        // The result is ignored: a timeout or a signal just goes round to XPending again. With 250
        // ms left the waits are at most 100, 100 and 50 ms.
        poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    }
}

// Gives the list to a target that asks for it, as a selection owner does.
void answerRequest(Display* x, const XSelectionRequestEvent& request, const Atoms& atoms, const std::string& list)
{
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // None tells the requestor it was refused; it stays so for any type but text/uri-list.
    reply.xselection.property = None;
    if (request.target == atoms.uriList && request.property != None) {
        // The data must be on the requestor's window before the notification goes out, as that is
        // its cue to read it.
        XChangeProperty(x, request.requestor, request.property, atoms.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
        reply.xselection.property = request.property;
    }
    XSendEvent(x, request.requestor, False, NoEventMask, &reply);
    XFlush(x);
}

} // namespace

std::string uriList(const std::vector<std::filesystem::path>& files)
{
    std::string out;
    for (const std::filesystem::path& file : files) {
        out += "file://";
        for (unsigned char c : std::filesystem::absolute(file).string()) {
            bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                || c == '.' || c == '_' || c == '~' || c == '/';
            if (plain) {
                out += static_cast<char>(c);
            } else {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", c);
                out += escaped;
            }
        }
        out += "\r\n";
    }
    return out;
}

std::string dropFiles(const std::string& display, unsigned long targetId, const std::vector<std::filesystem::path>& files,
                      std::chrono::milliseconds timeout)
{
    DisplayPtr x(XOpenDisplay(display.c_str()));
    if (!x)
        return "cannot open display " + display;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    Atoms atoms(x.get());
    Window target = targetId;
    std::optional<long> theirs = awareVersion(x.get(), target, atoms);
    if (!theirs)
        return "the window does not take drops (no XdndAware)";
    long version = std::min(kVersion, *theirs);

    // The source's own window, never mapped: it owns the selection and gets
    // the target's answers.
    Window source = XCreateSimpleWindow(x.get(), DefaultRootWindow(x.get()), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(x.get(), atoms.selection, source, CurrentTime);
    // XSetSelectionOwner reports no failure, so ownership is read back; without it the target's
    // requests would go elsewhere.
    if (XGetSelectionOwner(x.get(), atoms.selection) != source) {
        XDestroyWindow(x.get(), source);
        return "cannot own XdndSelection";
    }
    XWindowAttributes attributes {};
    XGetWindowAttributes(x.get(), target, &attributes);
    int rootX = 0;
    int rootY = 0;
    Window child = None;
    // XdndPosition carries root coordinates: a 400x300 window at 100,50 gives 300,200.
    XTranslateCoordinates(x.get(), target, DefaultRootWindow(x.get()), attributes.width / 2, attributes.height / 2,
                          &rootX, &rootY, &child);
    long from = static_cast<long>(source);
    // The version sits in the top byte, 5 giving 0x05000000. The clear low bit says the types
    // offered fit in the message itself.
    sendMessage(x.get(), target, atoms.enter, from, version << 24, static_cast<long>(atoms.uriList), 0, 0);
    // Packs x above y, so 300,200 becomes 0x012C00C8; the mask keeps a negative y out of the x
    // half.
    sendMessage(x.get(), target, atoms.position, from, 0, (static_cast<long>(rootX) << 16) | (rootY & 0xFFFF),
                CurrentTime, static_cast<long>(atoms.actionCopy));

    std::string list = uriList(files);
    // Holds what to return if the deadline passes now, and is updated as the exchange advances.
    std::string outcome = "no XdndStatus from the window";
    bool dropped = false;
    for (;;) {
        std::optional<XEvent> event = nextEvent(x.get(), deadline);
        if (!event)
            break;
        if (event->type == SelectionRequest) {
            answerRequest(x.get(), event->xselectionrequest, atoms, list);
            continue;
        }
        // Both replies name the target window in their first item; anything else is ignored.
        if (event->type != ClientMessage || static_cast<Window>(event->xclient.data.l[0]) != target)
            continue;
        // The flag lets only the first accepting status send a drop, however many follow.
        if (event->xclient.message_type == atoms.status && !dropped) {
            if (!(event->xclient.data.l[1] & 1)) {
                sendMessage(x.get(), target, atoms.leave, from, 0, 0, 0, 0);
                outcome = "the window refused the drop";
                break;
            }
            sendMessage(x.get(), target, atoms.drop, from, 0, CurrentTime, 0, 0);
            dropped = true;
            outcome = "no XdndFinished from the window";
        } else if (event->xclient.message_type == atoms.finished && dropped) {
            // Before version 5 XdndFinished says nothing of acceptance.
            bool accepted = version < 5 || (event->xclient.data.l[1] & 1);
            outcome = accepted ? "" : "the window did not accept the dropped files";
            break;
        }
    }
    XDestroyWindow(x.get(), source);
    // Waits until the server has handled everything sent, a leave message included, before the
    // connection closes.
    XSync(x.get(), False);
    return outcome;
}

} // namespace xsession
