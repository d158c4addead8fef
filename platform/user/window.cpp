/*
 * Creates, links, looks up and destroys the windows of an emulated 16-bit USER, and answers
 * queries about their family, text and data words. The records live in one table keyed by handle;
 * parents hold their children as a list of handles, topmost first, so the table owns the records
 * and the lists only refer to them. CreateWindowEx settles style, family and place, adds the
 * record, then sends the creation messages; DestroyWindow hides, notifies and frees in the
 * opposite direction. A window procedure can destroy windows during a SendMessage, so a record
 * must be looked up again by handle after a message before it is used.
 */
#include "platform/user/window.h"

#include "platform/user/class_internal.h"
#include "platform/gdi/screen.h"
#include "platform/user/menu.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform::detail {

namespace {

// Where overlapped windows with CW_USEDEFAULT go: one below and right of the
// one before, as the cascading placement did.
constexpr int kCascadeStep = 24;

// The predicate rejects handles still in the table, so a handle can be used again once its window
// is erased. Callers take 0 to mean that none is left.
HWND freeHandle(WindowSystem& ws)
{
    return ws.handles.pick([&ws](HWND candidate) { return ws.windows.contains(candidate); });
}

// Works on the `ws` it is given: ws.desktop is still 0 here, so a call to windowSystem() before
// that field is set would enter this function again.
void makeDesktop(WindowSystem& ws)
{
    WindowClass* desktopClass = findClass("#32769", 0);
    auto desktop = std::make_unique<Window>();
    desktop->handle = freeHandle(ws);
    desktop->windowClass = desktopClass;
    desktop->proc = desktopClass ? desktopClass->proc : nullptr;
    desktop->style = WS_POPUP | WS_VISIBLE;
    desktop->phase = WindowPhase::Alive;
    DeviceRect screen = screenBounds();
    desktop->rect = toRECT(screen);
    desktop->client = desktop->rect;
    // The desktop paints itself when the system starts.
    desktop->update = desktop->rect;
    // The erase flag goes with the full-size update rectangle, so the first paint also fills the
    // background.
    desktop->updateErase = true;
    ws.desktop = desktop->handle;
    if (desktopClass)
        ++desktopClass->windowCount;
    // The key is a reference into the heap record, which stays where it is when the pointer to it
    // moves, so reading it in the same call is sound.
    ws.windows.emplace(desktop->handle, std::move(desktop));
}

// A single hook, null until one is set. freeWindow calls it after WM_NCDESTROY, while the record
// is still in the table, so the hook can still look the window up.
WindowFreedHook& windowFreedHook()
{
    static WindowFreedHook hook = nullptr;
    return hook;
}

// Sends WM_NCDESTROY and forgets the window; its children are gone already.
void freeWindow(HWND handle)
{
    // Sent while the record is whole, as the window procedure may still read its extra bytes and
    // text. The record is searched for only afterwards, because the handler may have changed the
    // table.
    SendMessage(handle, WM_NCDESTROY, 0, 0);
    platform::detail::forgetWindowMenus(handle);
    if (WindowFreedHook hook = windowFreedHook())
        hook(handle);
    WindowSystem& ws = windowSystem();
    auto it = ws.windows.find(handle);
    if (it == ws.windows.end())
        return;
    Window& w = *it->second;
    // The parent's list is cleared of the handle before the record goes, or the parent would keep
    // a handle that a later window could be given.
    unlinkWindow(w);
    releaseWindowDcs(w);
    forgetQueuedMessagesFor(handle);
    if (ws.focus == handle)
        ws.focus = 0;
    if (ws.active == handle)
        ws.active = 0;
    if (ws.sysModal == handle)
        ws.sysModal = 0;
    // Windows that outlive their owner become unowned. A stale owner would otherwise point at
    // whichever window gets this handle next.
    for (auto& [other, record] : ws.windows) {
        if (record->owner == handle)
            record->owner = 0;
    }
    // Balances the increment made in addRecord or makeDesktop, so the class count equals the
    // number of live records using the class.
    if (w.windowClass)
        --w.windowClass->windowCount;
    ws.windows.erase(it);
}

// Frees depth first, so a parent's WM_NCDESTROY comes after those of its children. The child list
// is copied because freeing a child removes it from the parent's own list during the loop.
void freeWindowTree(HWND handle)
{
    Window* w = findWindow(handle);
    if (!w)
        return;
    std::vector<HWND> children = w->children;
    for (HWND child : children)
        freeWindowTree(child);
    freeWindow(handle);
}

// WM_DESTROY goes to the window first and then down to its children, while
// they all still exist.
void sendDestroyMessages(HWND handle)
{
    WindowSystem& ws = windowSystem();
    // Activation and focus leave the window before WM_DESTROY, so its handler no longer runs as
    // the active window's.
    if (ws.active == handle)
        activateOtherWindow(handle);
    moveFocusFrom(handle);
    SendMessage(handle, WM_DESTROY, 0, 0);
    Window* w = findWindow(handle);
    if (!w)
        return;
    std::vector<HWND> children = w->children;
    for (HWND child : children) {
        // The phase is set before the child is told, which makes a DestroyWindow call from its
        // handler return at once. A child already in that phase is passed over and does not get
        // WM_DESTROY twice.
        if (Window* c = findWindow(child); c && c->phase != WindowPhase::Destroying) {
            c->phase = WindowPhase::Destroying;
            sendDestroyMessages(child);
        }
    }
}

// Returns a copy of the handles, because the caller destroys windows while going through them and
// that changes the table. Entries may be gone by the time they are reached.
std::vector<HWND> windowsOwnedBy(HWND owner)
{
    std::vector<HWND> owned;
    for (const auto& [handle, w] : windowSystem().windows) {
        if (w->owner == owner)
            owned.push_back(handle);
    }
    return owned;
}

// Fills in the system's limits first, so a window procedure that ignores WM_GETMINMAXINFO leaves
// usable values. The pointer is to a local and is good only during the message.
MINMAXINFO creationMinMax(HWND handle)
{
    MINMAXINFO info {};
    DeviceRect screen = screenBounds();
    info.ptMaxSize = POINT { coord(screen.right), coord(screen.bottom) };
    info.ptMinTrackSize = POINT { coord(GetSystemMetrics(SM_CXMINTRACK)), coord(GetSystemMetrics(SM_CYMINTRACK)) };
    info.ptMaxTrackSize = info.ptMaxSize;
    SendMessage(handle, WM_GETMINMAXINFO, 0, pointerToLParam(&info));
    return info;
}

} // namespace

// The one access to the shared state, which makes the desktop on first use and checks on later
// calls whether the screen was replaced.
WindowSystem& windowSystem()
{
    static WindowSystem ws;
    if (ws.desktop == 0) {
        ws.screenGeneration = screenGeneration();
        makeDesktop(ws);
    } else if (ws.screenGeneration != screenGeneration()) {
        // A new screen: the desktop takes its size, and everything is painted on it.
        ws.screenGeneration = screenGeneration();
        if (auto it = ws.windows.find(ws.desktop); it != ws.windows.end()) {
            it->second->rect = toRECT(screenBounds());
            it->second->client = it->second->rect;
        }
        // The new generation is stored before this call, so a nested windowSystem() finds it
        // current and does not start the same update again.
        InvalidateRect(0, nullptr, TRUE);
    }
    return ws;
}

// The table holds each record through a unique_ptr, so the returned pointer survives the adding of
// other windows and ends when this window is erased. Null for 0 and for unknown handles.
Window* findWindow(HWND handle)
{
    if (handle == 0)
        return nullptr;
    auto& windows = windowSystem().windows;
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : it->second.get();
}

HWND desktopWindow()
{
    return windowSystem().desktop;
}

// Both bits are tested together: a style with WS_CHILD and WS_POPUP counts as a popup, not as a
// child.
bool isChild(const Window& window)
{
    return (window.style & (WS_CHILD | WS_POPUP)) == WS_CHILD;
}

// Climbs while the window is a child and stops below the desktop. For a button in a group inside a
// dialog it gives the dialog; for a handle that is no window it gives 0.
HWND topLevelOf(HWND handle)
{
    Window* w = findWindow(handle);
    while (w && isChild(*w)) {
        Window* parent = findWindow(w->parent);
        if (!parent || parent->handle == desktopWindow())
            break;
        w = parent;
    }
    return w ? w->handle : 0;
}

// Puts the window in its parent's list, where the front is the top. It is erased first, so moving
// never duplicates it: with A, B, C, placing C after A leaves A, B and then gives A, C, B. An
// insertAfter that is no sibling, or is the window itself, puts it on top.
void linkWindow(Window& window, HWND insertAfter)
{
    Window* parent = findWindow(window.parent);
    if (!parent)
        return;
    auto& list = parent->children;
    std::erase(list, window.handle);
    if (insertAfter == HWND_BOTTOM) {
        list.push_back(window.handle);
        return;
    }
    auto sibling = std::find(list.begin(), list.end(), insertAfter);
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST || sibling == list.end())
        list.insert(list.begin(), window.handle);
    else
        list.insert(sibling + 1, window.handle);
}

// Uses window.parent to find the list, so it must run before that field is changed.
void unlinkWindow(Window& window)
{
    if (Window* parent = findWindow(window.parent))
        std::erase(parent->children, window.handle);
}

void setWindowFreedHook(WindowFreedHook hook)
{
    windowFreedHook() = hook;
}

} // namespace platform::detail

using namespace platform::detail;
using platform::coord;
using platform::DeviceRect;

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
    HMENU menu, HINSTANCE instance, void* createParam)
{
    return CreateWindowEx(0, className, title, style, x, y, width, height, parent, menu, instance, createParam);
}

namespace {

// What CreateWindowEx makes of its arguments before the window exists.
struct NewWindow {
    WindowClass* windowClass = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    // Both flags are false for a popup, which is top-level but gets neither a forced caption nor
    // the default cascade.
    bool child = false;
    bool overlapped = false;
    HWND parent = 0;
    HWND owner = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A child goes inside its parent, which must exist; a top-level window sits
// on the desktop, owned by the top-level window of the parent it was given,
// and gets the styles the system adds to top-level windows. False for a parent
// that is no window.
bool placeInFamily(NewWindow& w, HWND parentArgument)
{
    WindowSystem& ws = windowSystem();
    w.child = (w.style & (WS_CHILD | WS_POPUP)) == WS_CHILD;
    w.overlapped = (w.style & (WS_CHILD | WS_POPUP)) == 0;
    w.parent = ws.desktop;
    if (w.child) {
        if (!findWindow(parentArgument))
            return false;
        w.parent = parentArgument;
        return true;
    }
    if (parentArgument != 0 && !findWindow(parentArgument))
        return false;
    // The desktop given as parent means no owner. A child given as parent is replaced by its
    // top-level window, so an owner is never a child control.
    if (parentArgument != 0 && parentArgument != ws.desktop)
        w.owner = topLevelOf(parentArgument);
    w.style |= WS_CLIPSIBLINGS;
    if (w.overlapped)
        w.style |= WS_CAPTION;
    return true;
}

// CW_USEDEFAULT cascades overlapped windows and gives them three quarters of
// the screen; other windows get 0.
void placeByDefault(NewWindow& w)
{
    // The horizontal value alone decides: with a default x the given y is ignored, and with a
    // default width the given height is. On a 640 by 480 screen the default size is 480 by 360.
    DeviceRect screen = platform::screenBounds();
    // CW_USEDEFAULT is 0x8000 as a 16-bit int, however the caller wrote it.
    bool defaultPlace = coord(w.x) == coord(CW_USEDEFAULT);
    bool defaultSize = coord(w.width) == coord(CW_USEDEFAULT);
    if (w.overlapped && defaultPlace) {
        // The table includes the desktop, so the first window gets 1 * 24 = 24. With ten records,
        // 10 % 8 = 2 gives 48, and with eight the cascade starts again at 0.
        int step = static_cast<int>((windowSystem().windows.size() % 8)) * kCascadeStep;
        w.x = step;
        w.y = step;
    } else if (defaultPlace) {
        w.x = 0;
        w.y = 0;
    }
    if (w.overlapped && defaultSize) {
        w.width = screen.right * 3 / 4;
        w.height = screen.bottom * 3 / 4;
    } else if (defaultSize) {
        w.width = 0;
        w.height = 0;
    }
    // Negative sizes become empty ones, so the rectangle built from them cannot have its right
    // edge left of its left edge.
    w.width = std::max(0, w.width);
    w.height = std::max(0, w.height);
}

// The window's record, in the table but not yet in its parent's list; 0 when
// no handle is free.
HWND addRecord(const NewWindow& w, HMENU menu, HINSTANCE instance)
{
    WindowSystem& ws = windowSystem();
    HWND handle = freeHandle(ws);
    if (handle == 0)
        return 0;
    auto record = std::make_unique<Window>();
    record->handle = handle;
    record->windowClass = w.windowClass;
    record->proc = w.windowClass->proc;
    // Visibility is held back until finishCreation shows the window, so the creation messages
    // reach a hidden one. NewWindow keeps the requested bit.
    record->style = w.style & ~WS_VISIBLE;
    record->exStyle = w.exStyle;
    record->parent = w.parent;
    record->owner = w.owner;
    record->rect = platform::makeRect(w.x, w.y, w.x + w.width, w.y + w.height);
    record->client = record->rect;
    // For a child this argument is its control id, which GetDlgItem compares; for other windows it
    // is the menu.
    record->id = menu;
    record->instance = instance;
    record->extraBytes.assign(static_cast<std::size_t>(w.windowClass->windowExtraSize), 0);
    // Overlapped windows get their first WM_SIZE and WM_MOVE when shown; finishCreation sends them
    // at once to the rest.
    record->needsSizeMessages = w.overlapped;
    ++w.windowClass->windowCount;
    ws.windows.emplace(handle, std::move(record));
    recordNewWindow(handle);
    return handle;
}

// A sizable or overlapped window keeps to the sizes WM_GETMINMAXINFO allows,
// and WM_NCCREATE and WM_CREATE are told the size it got. False when the
// window went meanwhile.
bool keepToTrackSizes(HWND handle, const NewWindow& n, CREATESTRUCT& create)
{
    if (!(n.style & WS_THICKFRAME) && !n.overlapped)
        return true;
    MINMAXINFO info = creationMinMax(handle);
    Window* w = findWindow(handle);
    if (!w)
        return false;
    // std::clamp needs a lower bound no greater than the upper one, and the window may answer
    // otherwise, so the minimum wins. A width of 50 with limits 100 and 640 becomes 100; limits
    // 200 and 100 give 200.
    int cx = std::clamp<int>(n.width, info.ptMinTrackSize.x, std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
    int cy = std::clamp<int>(n.height, info.ptMinTrackSize.y, std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
    w->rect = platform::makeRect(n.x, n.y, n.x + cx, n.y + cy);
    create.cx = coord(cx);
    create.cy = coord(cy);
    return true;
}

// WM_NCCREATE, the place among the siblings, WM_NCCALCSIZE and WM_CREATE.
// False when the window refused or went; a refused WM_NCCREATE frees it
// without the destroy messages, a refused WM_CREATE destroys it.
bool sendCreationMessages(HWND handle, const NewWindow& n, CREATESTRUCT& create)
{
    // The window is not yet in its parent's list at this point, so it has no siblings to see and a
    // refusal leaves nothing to hide or to announce.
    if (!SendMessage(handle, WM_NCCREATE, 0, platform::pointerToLParam(&create))) {
        if (findWindow(handle))
            freeWindow(handle);
        return false;
    }
    Window* w = findWindow(handle);
    if (!w)
        return false;
    w->phase = WindowPhase::Alive;
    // A new child goes below its siblings, a maximised one and a top-level window
    // on top of theirs.
    linkWindow(*w, n.child && !(n.style & WS_MAXIMIZE) ? HWND_BOTTOM : HWND_TOP);

    // The message gets the window rectangle in a copy and the procedure shrinks it to the client
    // area. A procedure that changes nothing gets a client area as large as the window.
    RECT calc = w->rect;
    SendMessage(handle, WM_NCCALCSIZE, FALSE, platform::pointerToLParam(&calc));
    if (!(w = findWindow(handle)))
        return false;
    w->client = calc;

    if (SendMessage(handle, WM_CREATE, 0, platform::pointerToLParam(&create)) == -1) {
        DestroyWindow(handle);
        return false;
    }
    if (!(w = findWindow(handle)))
        return false;
    // Set only after WM_CREATE succeeded. DestroyWindow checks it, so a child that refused
    // creation does not send its parent a WM_PARENTNOTIFY about its end.
    w->created = true;
    return true;
}

// What follows WM_CREATE: the first WM_SIZE and WM_MOVE (overlapped windows
// wait until they are shown), minimising or maximising as the style asks, the
// parent's notice and showing. False when the window went meanwhile.
bool finishCreation(HWND handle, const NewWindow& n)
{
    Window* w = findWindow(handle);
    if (!w->needsSizeMessages)
        sendSizeAndMove(handle);
    if ((w = findWindow(handle)) && (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
        // Minimising wins when both bits are set. The bits are then removed, so minMaximize is
        // handed a window whose style is still that of the normal state.
        int command = (w->style & WS_MINIMIZE) ? SW_MINIMIZE : SW_MAXIMIZE;
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        RECT place {};
        if (platform::detail::minMaximize(handle, command, &place))
            setWindowPos(handle, 0, place.left, place.top, place.right - place.left, place.bottom - place.top,
                SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!(w = findWindow(handle)))
        return false;
    if (n.child && !(n.exStyle & WS_EX_NOPARENTNOTIFY))
        SendMessage(n.parent, WM_PARENTNOTIFY, WM_CREATE, MAKELONG(handle, w->id));
    if (!findWindow(handle))
        return false;
    // Asks the requested style, because addRecord took WS_VISIBLE out of the record's own.
    if (n.style & WS_VISIBLE)
        ShowWindow(handle, SW_SHOW);
    return findWindow(handle) != nullptr;
}

} // namespace

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
    HWND parentArgument, HMENU menu, HINSTANCE instance, void* createParam)
{
    NewWindow n;
    n.windowClass = findClass(className, instance);
    if (!n.windowClass)
        return 0;
    n.style = style;
    n.exStyle = exStyle;
    if (!placeInFamily(n, parentArgument))
        return 0;
    n.x = x;
    n.y = y;
    n.width = width;
    n.height = height;
    placeByDefault(n);
    HWND handle = addRecord(n, menu, instance);
    if (handle == 0)
        return 0;
    // The style told here includes the bits placeInFamily added, while the parent is the caller's
    // argument, not the desktop or owner worked out from it. Positions and sizes are narrowed to
    // 16 bits.
    CREATESTRUCT create { createParam, instance, menu, parentArgument, coord(n.height), coord(n.width), coord(n.y),
        coord(n.x), static_cast<LONG>(n.style), title, className, exStyle };
    // The order matters: the size must be settled before WM_NCCREATE reports it, and each step
    // relies on the one before having left the window alive. The first false ends the creation
    // with 0.
    if (!keepToTrackSizes(handle, n, create) || !sendCreationMessages(handle, n, create) || !finishCreation(handle, n))
        return 0;
    return handle;
}

BOOL DestroyWindow(HWND handle)
{
    WindowSystem& ws = windowSystem();
    Window* w = findWindow(handle);
    if (!w || handle == ws.desktop)
        return FALSE;
    // A handler that destroys its own window during the messages below ends here, so the sequence
    // runs once.
    if (w->phase == WindowPhase::Destroying)
        return TRUE;
    w->phase = WindowPhase::Destroying;
    bool child = isChild(*w);
    if (child && w->created && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
        SendMessage(w->parent, WM_PARENTNOTIFY, WM_DESTROY, MAKELONG(handle, w->id));
    if (!(w = findWindow(handle)))
        return TRUE;
    // Hidden while its record and family are complete, so that what lay under it can be uncovered
    // before the destroy messages start.
    if (w->style & WS_VISIBLE) {
        if (child)
            ShowWindow(handle, SW_HIDE);
        else
            setWindowPos(handle, 0, 0, 0, 0, 0,
                SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    }
    if (!findWindow(handle))
        return TRUE;
    if (!child) {
        // Owned windows go before their owner. One whose destruction is already under way further
        // up the call stack is only detached, since that call will free it.
        for (HWND owned : windowsOwnedBy(handle)) {
            Window* o = findWindow(owned);
            if (o && o->phase != WindowPhase::Destroying)
                DestroyWindow(owned);
            else if (o)
                o->owner = 0;
        }
    }
    if (!findWindow(handle))
        return TRUE;
    // Two passes over the tree: WM_DESTROY runs from the parent down while all still exist, then
    // freeing runs from the children up.
    sendDestroyMessages(handle);
    freeWindowTree(handle);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return findWindow(window) ? TRUE : FALSE;
}

// Climbs through the parents, so any descendant counts and not just a direct child. The window
// itself does not, and the climb ends at the first window that is no child.
BOOL IsChild(HWND parent, HWND window)
{
    Window* w = findWindow(window);
    while (w && isChild(*w)) {
        if (w->parent == parent)
            return TRUE;
        w = findWindow(w->parent);
    }
    return FALSE;
}

HWND GetParent(HWND window)
{
    Window* w = findWindow(window);
    if (!w || window == desktopWindow())
        return 0;
    if (isChild(*w))
        return w->parent;
    // An owner is reported only for a popup. An overlapped window gives 0 even when owned;
    // GetWindow with GW_OWNER still tells its owner.
    return (w->style & WS_POPUP) ? w->owner : 0;
}

HWND SetParent(HWND window, HWND newParent)
{
    Window* w = findWindow(window);
    HWND target = newParent == 0 ? desktopWindow() : newParent;
    // A target inside the window's own subtree is refused, as it would close the parent chain into
    // a ring and the climbing loops would not end.
    if (!w || window == desktopWindow() || !findWindow(target) || target == window || IsChild(window, target))
        return 0;
    HWND previous = w->parent;
    // The order is fixed: unlinkWindow needs the old parent and linkWindow the new one.
    unlinkWindow(*w);
    w->parent = target;
    linkWindow(*w, HWND_TOP);
    return previous;
}

HWND GetWindow(HWND window, UINT relation)
{
    Window* w = findWindow(window);
    if (!w)
        return 0;
    // Owner and first child are answered before the parent is looked up, so they work for the
    // desktop too, which has no parent and gives 0 for the sibling relations.
    if (relation == GW_OWNER)
        return w->owner;
    if (relation == GW_CHILD)
        return w->children.empty() ? 0 : w->children.front();
    Window* parent = findWindow(w->parent);
    if (!parent)
        return 0;
    const auto& siblings = parent->children;
    auto it = std::find(siblings.begin(), siblings.end(), window);
    // A window still handling WM_NCCREATE has a parent but is not in its list yet.
    if (it == siblings.end())
        return 0;
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        return it + 1 == siblings.end() ? 0 : *(it + 1);
    case GW_HWNDPREV:
        return it == siblings.begin() ? 0 : *(it - 1);
    default:
        return 0;
    }
}

HWND GetTopWindow(HWND window)
{
    return GetWindow(window == 0 ? desktopWindow() : window, GW_CHILD);
}

HWND GetDesktopWindow()
{
    return desktopWindow();
}

// Looks at direct children only, topmost first, so of two with the same id the upper one is found.
// The id is cut to 16 bits: -1 matches a child with id 0xFFFF.
HWND GetDlgItem(HWND parent, int id)
{
    Window* p = findWindow(parent);
    if (!p)
        return 0;
    for (HWND child : p->children) {
        Window* c = findWindow(child);
        if (c && c->id == static_cast<WORD>(id))
            return child;
    }
    return 0;
}

int GetDlgCtrlID(HWND window)
{
    Window* w = findWindow(window);
    return w ? static_cast<int>(w->id) : 0;
}

LRESULT SendDlgItemMessage(HWND parent, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(parent, id);
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}

namespace {

platform::WindowTextObserver& textObserver()
{
    static platform::WindowTextObserver observer;
    return observer;
}

// The observer gets an empty string in place of a null text, and is not called for window 0, which
// is what SetDlgItemText passes when there is no such item.
void notifyTextObserver(HWND window, LPCSTR text)
{
    if (textObserver() && window)
        textObserver()(window, text ? text : "");
}

} // namespace

// Gives back the observer it replaces, so the caller can restore it later or pass calls on to it.
// An empty one turns the notices off.
platform::WindowTextObserver platform::setWindowTextObserver(WindowTextObserver observer)
{
    return std::exchange(textObserver(), std::move(observer));
}

void SetDlgItemText(HWND parent, int id, LPCSTR text)
{
    SendDlgItemMessage(parent, id, WM_SETTEXT, 0, platform::pointerToLParam(text));
    notifyTextObserver(GetDlgItem(parent, id), text);
}

int GetDlgItemText(HWND parent, int id, LPSTR buffer, int size)
{
    HWND item = GetDlgItem(parent, id);
    if (!item) {
        if (buffer && size > 0)
            buffer[0] = '\0';
        return 0;
    }
    return GetWindowText(item, buffer, size);
}

void SetWindowText(HWND window, LPCSTR text)
{
    SendMessage(window, WM_SETTEXT, 0, platform::pointerToLParam(text));
    notifyTextObserver(window, text);
}

int GetWindowText(HWND window, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Terminated before anything is asked, so the caller reads an empty string when the handle is
    // no window or the procedure writes nothing.
    buffer[0] = '\0';
    if (!findWindow(window))
        return 0;
    // The size is capped to fit a 16-bit WPARAM: 70000 is passed as 65535, where plain narrowing
    // would make it 4464.
    WPARAM bufferSize = static_cast<WPARAM>(std::min(size, 0xFFFF));
    return static_cast<int>(SendMessage(window, WM_GETTEXT, bufferSize, platform::pointerToLParam(buffer)));
}

int GetWindowTextLength(HWND window)
{
    return static_cast<int>(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
}

namespace {

// The size is cast to int before the subtraction, as an unsigned one would wrap when there are too
// few bytes. With 4 extra bytes a LONG fits at index 0 only (0 <= 0), a WORD at 0 to 2; with none
// the limit is negative and no index passes.
bool extraRange(const Window& w, int index, int size)
{
    return index >= 0 && index <= static_cast<int>(w.extraBytes.size()) - size;
}

} // namespace

WORD GetWindowWord(HWND window, int index)
{
    Window* w = findWindow(window);
    if (!w)
        return 0;
    switch (index) {
    case GWW_HINSTANCE:
        return w->instance;
    case GWW_HWNDPARENT:
        return isChild(*w) ? w->parent : w->owner;
    case GWW_ID:
        return w->id;
    default:
        break;
    }
    if (!extraRange(*w, index, 2))
        return 0;
    WORD value = 0;
    // Copied bytewise because the index may be odd, where reading through a WORD pointer would be
    // misaligned.
    std::memcpy(&value, w->extraBytes.data() + index, sizeof value);
    return value;
}

WORD SetWindowWord(HWND window, int index, WORD value)
{
    Window* w = findWindow(window);
    if (!w)
        return 0;
    // Read before the write, through the getter, so the old value follows the same index rules as
    // the new one.
    WORD previous = GetWindowWord(window, index);
    switch (index) {
    case GWW_HINSTANCE:
        w->instance = value;
        return previous;
    case GWW_ID:
        w->id = value;
        return previous;
    default:
        break;
    }
    if (!extraRange(*w, index, 2))
        return 0;
    std::memcpy(w->extraBytes.data() + index, &value, sizeof value);
    return previous;
}

LONG GetWindowLong(HWND window, int index)
{
    Window* w = findWindow(window);
    if (!w)
        return 0;
    if (index == GWL_STYLE)
        return static_cast<LONG>(w->style);
    if (index == GWL_EXSTYLE)
        return static_cast<LONG>(w->exStyle);
    if (!extraRange(*w, index, 4))
        return 0;
    LONG value = 0;
    std::memcpy(&value, w->extraBytes.data() + index, sizeof value);
    return value;
}

LONG SetWindowLong(HWND window, int index, LONG value)
{
    Window* w = findWindow(window);
    if (!w)
        return 0;
    LONG previous = GetWindowLong(window, index);
    if (index == GWL_STYLE) {
        // Only the stored bits change; no message is sent from here. Since isChild reads them,
        // changing WS_CHILD or WS_POPUP alters what the family functions answer from the next call
        // on.
        w->style = static_cast<DWORD>(value);
        return previous;
    }
    if (index == GWL_EXSTYLE) {
        w->exStyle = static_cast<DWORD>(value);
        return previous;
    }
    if (!extraRange(*w, index, 4))
        return 0;
    std::memcpy(w->extraBytes.data() + index, &value, sizeof value);
    return previous;
}

namespace platform {

WNDPROC windowProc(HWND window)
{
    Window* w = findWindow(window);
    return w ? w->proc : nullptr;
}

// Returns the procedure it replaces, which a subclassing caller needs in order to pass messages
// on. A null procedure is refused and the old one stays.
WNDPROC setWindowProc(HWND window, WNDPROC procedure)
{
    Window* w = findWindow(window);
    if (!w || !procedure)
        return nullptr;
    return std::exchange(w->proc, procedure);
}

} // namespace platform
