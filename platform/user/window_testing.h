// Seams of the window manager for tests: a recorder of the messages that
// chosen windows receive (for tables of expected message sequences), counts of
// what is alive, and the beeps that MessageBeep made.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <set>
#include <vector>

namespace platform {

enum class MessageDelivery {
    Sent, // SendMessage (or the system on the window's behalf) called the procedure
    Posted, // put in the queue
    Dispatched, // taken from the queue and handed to the procedure
};

struct RecordedMessage {
    HWND window = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    MessageDelivery delivery = MessageDelivery::Sent;
    // Sent while the window procedure that got the message being handled had
    // passed it to DefWindowProc (or DefDlgProc).
    bool fromDefWindowProc = false;
    // Sent by BeginPaint (WM_ERASEBKGND).
    bool fromBeginPaint = false;
    // The flags of the WINDOWPOS of WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED.
    UINT windowPosFlags = 0;
};

// Records, while it lives, every message sent, posted or dispatched to the
// windows it watches.
class MessageRecorder {
public:
    enum class NewWindows {
        Ignore,
        Watch, // every window created while the recorder lives is watched from its first message
    };
    explicit MessageRecorder(NewWindows newWindows = NewWindows::Watch);
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    void watch(HWND window);
    void unwatch(HWND window);
    bool watches(HWND window) const;

    const std::vector<RecordedMessage>& messages() const { return messages_; }
    // The messages so far, and a fresh start.
    std::vector<RecordedMessage> take();
    void clear() { messages_.clear(); }

    // Used by the window manager.
    void record(const RecordedMessage& message);
    void windowCreated(HWND window);

private:
    NewWindows newWindows_;
    std::set<HWND> watched_;
    std::vector<RecordedMessage> messages_;
};

// Windows alive, the desktop not counted.
std::size_t liveWindowCount();
// The types MessageBeep was called with since the last call.
std::vector<UINT> takeBeeps();

} // namespace platform
