// The window manager's own records, shared by its source files and by nothing
// outside the platform's window system.
#pragma once

#include "platform/gdi/backend.h"
#include "platform/kernel/handle_table.h"
#include "platform/user/screen_frame.h"
#include "platform/user/window.h"
#include "platform/user/window_testing.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::detail {

struct WindowClass;

// A device context handed out for a window, kept so that it follows the window
// when the window moves and goes when the window goes.
enum class DcArea {
    Client, // GetDC, BeginPaint
    WholeWindow, // GetWindowDC
};

struct WindowDc {
    HDC dc = 0;
    DcArea area = DcArea::Client;
    bool forPaint = false; // BeginPaint: clipped to paintRect too
    RECT paintRect {}; // client coordinates
};

// What a window's class keeps for each of its windows (the edit control's
// text, the dialog manager's record of a dialog). The window record owns it,
// so it goes with the window even when the class never saw WM_NCDESTROY, and
// a handle given out again starts without it.
struct WindowClassState {
    virtual ~WindowClassState() = default;
};

enum class WindowPhase {
    Creating, // until WM_NCCREATE has returned: not yet in its parent's list
    Alive,
    Destroying, // DestroyWindow has begun
};

struct Window {
    HWND handle = 0;
    WindowClass* windowClass = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    HWND parent = 0; // the desktop for top-level windows
    HWND owner = 0;
    std::vector<HWND> children; // Z order: the top child first
    RECT rect {}; // the window, in its parent's client coordinates
    RECT client {}; // the client area, in the same coordinates
    RECT normalRect {}; // where a minimised or maximised window goes back to
    bool restoreMaximized = false;
    WORD id = 0; // a child's id, or a top-level window's menu
    HINSTANCE instance = 0;
    std::vector<BYTE> extraBytes;
    WindowPhase phase = WindowPhase::Creating;
    // WM_SIZE and WM_MOVE are owed to an overlapped window until it is first shown.
    bool needsSizeMessages = false;
    // WM_CREATE succeeded; a window that failed it was never announced to its
    // parent and is not announced going.
    bool created = false;
    // The update region's bounding box in client coordinates, empty for none.
    RECT update {};
    bool updateErase = false;
    int paintsWithoutValidation = 0;
    std::vector<WindowDc> dcs;
    std::unique_ptr<WindowClassState> classState;
    // What the scroll bars show, by ScrollBar.
    ScrollBarState scrollBars[2] {};
    // The context BeginPaint hands out instead of making one; 0 for none.
    HDC paintRedirect = 0;
};

struct WindowSystem {
    std::map<HWND, std::unique_ptr<Window>> windows;
    // Window handles are taken in turn from this range, four apart, so that a
    // freed handle comes back as late as possible and none of them is mistaken
    // for HWND_TOP, HWND_BOTTOM or HWND_TOPMOST.
    HandleNumbering<HWND> handles { { 0x2004, 0xFFF0, 4 } };
    HWND desktop = 0;
    HWND focus = 0;
    HWND active = 0;
    HWND sysModal = 0;
    std::vector<MessageRecorder*> recorders;
    unsigned screenGeneration = 0;
};

// The desktop window is made on first use.
WindowSystem& windowSystem();
// Null for 0 and for a handle that names no window.
Window* findWindow(HWND handle);
HWND desktopWindow();
// The window's class state when it is a State, else null.
template <class State>
State* classStateOf(HWND handle)
{
    Window* window = findWindow(handle);
    return window ? dynamic_cast<State*>(window->classState.get()) : nullptr;
}
// Windows alive whose class state is a State.
template <class State>
std::size_t classStateCount()
{
    std::size_t count = 0;
    for (const auto& [handle, window] : windowSystem().windows)
        count += dynamic_cast<const State*>(window->classState.get()) ? 1 : 0;
    return count;
}
// WS_CHILD without WS_POPUP: a window inside its parent.
bool isChild(const Window& window);
HWND topLevelOf(HWND handle);

// Geometry (window_pos.cpp).
POINT clientOriginOnScreen(const Window& window);
RECT windowRectOnScreen(const Window& window);
// What of the client area (or the whole window) shows on the screen, in screen
// coordinates; empty when the window is not visible.
DeviceRect shownArea(const Window& window, DcArea area);
enum class MenuBar { None, Shown };
// The client area the frame metrics give a window rectangle.
RECT defaultClientRect(DWORD style, DWORD exStyle, MenuBar menu, const RECT& windowRect);
void sendSizeAndMove(HWND handle);
// The sizes a window may take, as WM_GETMINMAXINFO leaves them.
MINMAXINFO minMaxInfo(HWND handle);
// Sets the styles of minimising, maximising or restoring and gives the place
// the window goes to; false when there is nothing to change.
bool minMaximize(HWND handle, int command, RECT* place);
// Places the window as SetWindowPos does, with the flags as the system set them.
BOOL setWindowPos(HWND handle, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
void linkWindow(Window& window, HWND insertAfter);
// A top-level window's id is its menu, which takes a bar above the client area.
MenuBar menuBarOf(const Window& window);
void unlinkWindow(Window& window);

// Painting (window_paint.cpp).
// Whether what is invalidated gets WM_ERASEBKGND before it is painted.
enum class Erase { No, Yes };
void invalidateClient(HWND handle, const RECT* rect, Erase erase);
// Invalidates what the window covered in its parent, when it goes or moves.
void exposeParent(const Window& window, const RECT& rectInParent);
HWND windowNeedingPaint(HWND filter);
void afterPaintDispatch(HWND handle);
void releaseWindowDcs(Window& window);
// Moves the device contexts of the window and its children to where they are now.
void refreshWindowDcs(HWND handle);

// Focus and activation (window_focus.cpp).
void activate(HWND handle, WPARAM how);
// When the active window is hidden or goes: its owner, or another window.
void activateOtherWindow(HWND leaving);
// When the window with the focus (or one of its parents) is hidden or goes.
void moveFocusFrom(HWND handle);

// Input (window_input.cpp).
bool waitForInput();
// Asks the input poll, if one is installed, for the input waiting now.
void pollInput();
// Mouse activation of a click taken from the queue; false when the click is
// eaten or cannot reach its window any more.
bool prepareInput(MSG& message);

// Delivery (message.cpp).
struct DeliveryFrame {
    bool inDefWindowProc = false;
    bool inBeginPaint = false;
};
// The frame of the window procedure now running.
DeliveryFrame& currentFrame();
// Sets a flag of the current frame for its life.
class FrameFlag {
public:
    FrameFlag(bool DeliveryFrame::*flag)
        : flag_(flag)
        , previous_(currentFrame().*flag)
    {
        currentFrame().*flag_ = true;
    }
    ~FrameFlag() { currentFrame().*flag_ = previous_; }
    FrameFlag(const FrameFlag&) = delete;
    FrameFlag& operator=(const FrameFlag&) = delete;

private:
    bool DeliveryFrame::*flag_;
    bool previous_;
};
LRESULT callProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam, MessageDelivery delivery);
void recordMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, MessageDelivery delivery);
void recordNewWindow(HWND window);
bool postInput(const MSG& message);
// The shared atom table of class names and registered messages.
ATOM addAtom(const std::string& name);
ATOM findAtom(const std::string& name);
std::string atomName(ATOM atom);
void forgetQueuedMessagesFor(HWND handle);

// Called for every window as it is forgotten, after its WM_NCDESTROY: the
// dialog manager frees what it keeps for a dialog also when the dialog's class
// never calls DefDlgProc.
using WindowFreedHook = void (*)(HWND window);
void setWindowFreedHook(WindowFreedHook hook);

} // namespace platform::detail
