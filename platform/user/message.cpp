/*
 * Keeps one message queue for the process and runs window procedures, both at once for sent
 * messages and later for queued ones. Posted messages and input wait in separate lists, WM_QUIT is
 * a flag and WM_PAINT is made on demand; nextMessage sets the order among them for peeking,
 * getting and waiting. Sent and dispatched messages meet in callProcedure, which records them and
 * gives the call its own delivery frame. A separate atom table turns registered names into message
 * numbers. This state lives in function-local statics without locks, so callers must stay on one
 * thread.
 */
#include "platform/user/message.h"

#include "platform/kernel/fault_log.h"
#include "platform/kernel/handle_table.h"
#include "platform/user/keyboard_input.h"
#include "platform/user/window_internal.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>

namespace platform::detail {

namespace {

// The real queue held eight messages by default and refused the ninth; ours is
// larger, but a program that posts in a loop without taking still finds an end.
constexpr std::size_t kMaxQueuedMessages = 4096;
// A wait that the input source answers again and again without anything that
// the caller's filter takes is treated as a wait for ever.
constexpr int kMaxFruitlessWaits = 10000;

// WM_QUIT is a flag and a code, not an entry, so it needs no room in a full list and can be held
// back until the posted messages are gone. The limit of 4096 applies to each list on its own.
struct MessageQueue {
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quitPosted = false;
    WPARAM quitCode = 0;
    LONG lastMessageTime = 0;
};

MessageQueue& queue()
{
    static MessageQueue instance;
    return instance;
}

// The stack starts with one frame that no call pops, so currentFrame has a frame to return even
// when no procedure is running.
std::vector<DeliveryFrame>& frames()
{
    static std::vector<DeliveryFrame> stack(1);
    return stack;
}

struct AtomTable {
    std::map<ATOM, std::string> names;
    // Atoms are never deleted, so they come in rising order from 0xC000.
    HandleNumbering<ATOM> numbers { { 0xC000, 0xFFFF } };
};

AtomTable& atoms()
{
    static AtomTable table;
    return table;
}

bool sameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast matters: std::tolower is undefined for a negative char, which a byte above 0x7F
        // can be.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

DWORD now()
{
    // The clock starts at the first call, so times count from there. A steady clock does not jump
    // when the system time is changed.
    static const auto start = std::chrono::steady_clock::now();
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return static_cast<DWORD>(elapsed.count());
}

bool inRange(UINT message, UINT first, UINT last)
{
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool forWindow(HWND target, HWND filter)
{
    return filter == 0 || target == filter || IsChild(filter, target);
}

bool stamp(MSG& message)
{
    message.time = now();
    message.pt = POINT {};
    return true;
}

enum class Take { Look, Remove };

// Takes the first message the filter lets through, or looks at it.
bool takeFrom(std::deque<MSG>& list, MSG* out, HWND filter, UINT first, UINT last, Take take)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (forWindow(it->hwnd, filter) && inRange(it->message, first, last)) {
            *out = *it;
            if (take == Take::Remove)
                list.erase(it);
            return true;
        }
    }
    return false;
}

// Tries the sources in a fixed order and stops at the first match. WM_QUIT is checked against the
// number range but not the window filter, so a caller asking for one window's messages still
// learns of it.
bool nextMessage(MSG* out, HWND filter, UINT first, UINT last, Take take)
{
    MessageQueue& q = queue();
    if (takeFrom(q.posted, out, filter, first, last, take))
        return true;
    if (q.quitPosted && inRange(WM_QUIT, first, last)) {
        *out = MSG { 0, WM_QUIT, q.quitCode, 0, now(), {} };
        if (take == Take::Remove)
            q.quitPosted = false;
        return true;
    }
    // With Remove, the message has already left the list when prepareInput sees it; if that
    // answers false the message is dropped and the next one is tried. A look skips this step, so
    // it can show a message that a later removal drops.
    while (takeFrom(q.input, out, filter, first, last, take)) {
        if (take == Take::Look || prepareInput(*out))
            return true;
    }
    // WM_PAINT is never stored, so Remove takes nothing away here: it comes again for as long as
    // windowNeedingPaint names a window.
    if (inRange(WM_PAINT, first, last)) {
        if (HWND window = windowNeedingPaint(filter)) {
            *out = MSG { window, WM_PAINT, 0, 0, now(), {} };
            return true;
        }
    }
    return false;
}

} // namespace

// The reference points into a vector that grows when a procedure is called, so it must not be kept
// across a send or dispatch.
DeliveryFrame& currentFrame()
{
    return frames().back();
}

LRESULT callProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam, MessageDelivery delivery)
{
    // Both are copied first because the procedure may destroy its own window; nothing reads the
    // Window once the call has begun.
    HWND handle = window.handle;
    WNDPROC proc = window.proc;
    recordMessage(handle, message, wParam, lParam, delivery);
    if (!proc)
        return 0;
    // The procedure runs in a frame of its own, so that the messages it sends
    // are not taken for DefWindowProc's of the window that sent this one.
    struct Frame {
        Frame() { frames().push_back(DeliveryFrame {}); }
        ~Frame() { frames().pop_back(); }
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;
    } frame;
    return proc(handle, message, wParam, lParam);
}

bool postInput(const MSG& message)
{
    MessageQueue& q = queue();
    if (q.input.size() >= kMaxQueuedMessages)
        return false;
    MSG stamped = message;
    stamp(stamped);
    q.input.push_back(stamped);
    return true;
}

void forgetQueuedMessagesFor(HWND handle)
{
    MessageQueue& q = queue();
    std::erase_if(q.posted, [handle](const MSG& m) { return m.hwnd == handle; });
    std::erase_if(q.input, [handle](const MSG& m) { return m.hwnd == handle; });
}

ATOM findAtom(const std::string& name)
{
    for (const auto& [atom, text] : atoms().names) {
        if (sameText(text, name))
            return atom;
    }
    return 0;
}

ATOM addAtom(const std::string& name)
{
    if (name.empty())
        return 0;
    // A name that differs only in case gets the existing atom, and the table keeps the spelling
    // that came first.
    if (ATOM existing = findAtom(name))
        return existing;
    AtomTable& table = atoms();
    ATOM atom = table.numbers.pick([&table](ATOM candidate) { return table.names.contains(candidate); });
    if (atom != 0) // 0 once all 16,384 numbers from 0xC000 up are taken
        table.names.emplace(atom, name);
    return atom;
}

// An empty answer can only mean an unknown atom, since addAtom refuses empty names.
std::string atomName(ATOM atom)
{
    auto it = atoms().names.find(atom);
    return it == atoms().names.end() ? std::string() : it->second;
}

} // namespace platform::detail

using namespace platform::detail;

LRESULT SendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* window = findWindow(handle);
    if (!window)
        return 0;
    return callProcedure(*window, message, wParam, lParam, platform::MessageDelivery::Sent);
}

BOOL PostMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (handle != 0 && !findWindow(handle))
        return FALSE;
    MessageQueue& q = queue();
    if (q.posted.size() >= kMaxQueuedMessages)
        return FALSE;
    MSG posted { handle, message, wParam, lParam, 0, {} };
    stamp(posted);
    q.posted.push_back(posted);
    if (handle != 0)
        recordMessage(handle, message, wParam, lParam, platform::MessageDelivery::Posted);
    return TRUE;
}

HTASK GetCurrentTask()
{
    // One task: the process.
    return 0x0100;
}

BOOL PostAppMessage(HTASK task, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (task != GetCurrentTask())
        return FALSE;
    return PostMessage(0, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    // A second call before WM_QUIT is taken just replaces the code; the program still gets one
    // WM_QUIT.
    MessageQueue& q = queue();
    q.quitPosted = true;
    q.quitCode = static_cast<WPARAM>(exitCode);
}

BOOL PeekMessage(MSG* message, HWND window, UINT first, UINT last, UINT remove)
{
    MSG found {};
    Take take = (remove & PM_REMOVE) ? Take::Remove : Take::Look;
    // The input source is polled only when the queue has no match, and the queue is then searched
    // once more, so the call never waits.
    if (!nextMessage(&found, window, first, last, take)) {
        pollInput();
        if (!nextMessage(&found, window, first, last, take))
            return FALSE;
    }
    queue().lastMessageTime = static_cast<LONG>(found.time);
    if (message)
        *message = found;
    return TRUE;
}

BOOL GetMessage(MSG* message, HWND window, UINT first, UINT last)
{
    MSG found {};
    for (int waits = 0;; ++waits) {
        if (nextMessage(&found, window, first, last, Take::Remove))
            break;
        // The queue is searched before each wait, so input that arrived in the last one is seen.
        // After 10000 waits without a match, or once the source has nothing to give, a WM_QUIT
        // with code 0 is made up so that the caller's loop ends.
        if (waits >= kMaxFruitlessWaits || !waitForInput()) {
            platform::reportFault("GetMessage waits for input that will never come");
            found = MSG { 0, WM_QUIT, 0, 0, now(), {} };
            break;
        }
    }
    queue().lastMessageTime = static_cast<LONG>(found.time);
    if (message)
        *message = found;
    return found.message == WM_QUIT ? FALSE : TRUE;
}

void WaitMessage()
{
    MSG found {};
    if (!nextMessage(&found, 0, 0, 0, Take::Look) && !waitForInput())
        platform::reportFault("WaitMessage waits for input that will never come");
}

BOOL TranslateMessage(const MSG* message)
{
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
        return FALSE;
    WPARAM key = message->wParam;
    WPARAM character = 0;
    bool control = key == VK_RETURN || key == VK_ESCAPE || key == VK_BACK || key == VK_TAB;
    // The front end's typed text brings printable characters with the
    // keyboard's own layout and shift state.
    if (message->message == WM_KEYDOWN && !control && platform::detail::typedTextGivesCharacters())
        return FALSE;
    if (key == VK_RETURN || key == VK_ESCAPE || key == VK_BACK || key == VK_TAB || key == VK_SPACE)
        character = key;
    else if ((key >= '0' && key <= '9'))
        character = key;
    else if (key >= 'A' && key <= 'Z')
        character = static_cast<WPARAM>(key - 'A' + 'a'); // FIXME: no shift state is kept
    if (character == 0)
        return FALSE;
    UINT translated = message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    // The character goes to the posted list, so it is taken before any input still waiting, such
    // as the next key press.
    return PostMessage(message->hwnd, translated, character, message->lParam);
}

LRESULT DispatchMessage(const MSG* message)
{
    if (!message || message->hwnd == 0)
        return 0;
    Window* window = findWindow(message->hwnd);
    if (!window)
        return 0;
    LRESULT result
        = callProcedure(*window, message->message, message->wParam, message->lParam, platform::MessageDelivery::Dispatched);
    // Runs after the procedure has returned, and passes the handle because the window may be gone
    // by then.
    if (message->message == WM_PAINT)
        afterPaintDispatch(message->hwnd);
    return result;
}

DWORD GetTickCount()
{
    return now();
}

LONG GetMessageTime()
{
    return queue().lastMessageTime;
}

BOOL InSendMessage()
{
    // Only a message sent by another task counts, and there is one task.
    return FALSE;
}

UINT RegisterWindowMessage(LPCSTR name)
{
    // An integer resource id is not a pointer to text, so it must be turned away before a string
    // is built from it.
    if (!name || IS_INTRESOURCE(name))
        return 0;
    return addAtom(name);
}

namespace platform {

std::size_t pendingMessageCount()
{
    // A pending WM_QUIT or a window waiting for WM_PAINT is not counted.
    return queue().posted.size() + queue().input.size();
}

void discardPendingMessages()
{
    MessageQueue& q = queue();
    q.posted.clear();
    q.input.clear();
    q.quitPosted = false;
}

} // namespace platform
