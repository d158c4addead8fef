/*
 * Hands window messages to the live recorders and gathers beeps for tests. A MessageRecorder joins
 * the shared list when constructed and leaves it when destroyed; recordMessage and recordNewWindow
 * walk that list. The watched set of each recorder decides which messages reach it.
 */
#include "platform/user/window_testing.h"

#include "platform/user/window_internal.h"

#include <algorithm>
#include <utility>

using namespace platform::detail;

namespace {

// The list is built on first use, so no other static object can reach it unconstructed.
std::vector<UINT>& beeps()
{
    static std::vector<UINT> list;
    return list;
}

} // namespace

namespace platform::detail {

void recordMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, MessageDelivery delivery)
{
    auto& recorders = windowSystem().recorders;
    if (recorders.empty())
        return;
    RecordedMessage record { window, message, wParam, lParam, delivery, currentFrame().inDefWindowProc,
        currentFrame().inBeginPaint, 0 };
    if (message == WM_WINDOWPOSCHANGING || message == WM_WINDOWPOSCHANGED) {
        // The flags are copied out now, so a record stays readable after the WINDOWPOS is gone;
        // with a null pointer they stay 0.
        if (const auto* pos = lParamTo<WINDOWPOS>(lParam))
            record.windowPosFlags = pos->flags;
    }
    // A recorder may go while it records; work on a copy of the list.
    std::vector<MessageRecorder*> current = recorders;
    for (MessageRecorder* recorder : current) {
        if (recorder->watches(window))
            recorder->record(record);
    }
}

void recordNewWindow(HWND window)
{
    for (MessageRecorder* recorder : windowSystem().recorders)
        recorder->windowCreated(window);
}

} // namespace platform::detail

void MessageBeep(UINT type)
{
    // Kept within reason for a program that beeps in a loop.
    if (beeps().size() < 10000)
        beeps().push_back(type);
}

namespace platform {

MessageRecorder::MessageRecorder(NewWindows newWindows)
    : newWindows_(newWindows)
{
    windowSystem().recorders.push_back(this);
}

MessageRecorder::~MessageRecorder()
{
    // Removal goes by address, so recorders may end in any order.
    std::erase(windowSystem().recorders, this);
}

void MessageRecorder::watch(HWND window)
{
    watched_.insert(window);
}

void MessageRecorder::unwatch(HWND window)
{
    watched_.erase(window);
}

bool MessageRecorder::watches(HWND window) const
{
    return watched_.contains(window);
}

std::vector<RecordedMessage> MessageRecorder::take()
{
    // Only the messages go; the watched windows stay, so recording carries on.
    return std::exchange(messages_, {});
}

void MessageRecorder::record(const RecordedMessage& message)
{
    // Enough for any sequence a test looks at.
    if (messages_.size() < 100000)
        messages_.push_back(message);
}

void MessageRecorder::windowCreated(HWND window)
{
    if (newWindows_ == NewWindows::Watch)
        watched_.insert(window);
}

std::size_t liveWindowCount()
{
    // The desktop has an entry too: four entries mean three windows. Without that entry the
    // unsigned result would wrap.
    return windowSystem().windows.size() - 1;
}

std::vector<UINT> takeBeeps()
{
    // Emptying the list also gives MessageBeep its full 10000 entries again.
    return std::exchange(beeps(), {});
}

} // namespace platform
