/*
 * Keeps one process-wide clipboard holding a single 8-bit text, and passes that text to and from
 * the desktop through installed callbacks. A program's calls run in order: open, empty or set,
 * close; emptying and setting are refused while it is not open. Changes only mark the state, and
 * closing hands the final text to the receiver once. Pasting asks the desktop source first and
 * falls back to the stored text.
 */
#include "platform/user/clipboard.h"

#include "platform/kernel/code_page.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/keyboard_input.h"

#include <cstring>
#include <utility>

namespace {

struct Clipboard {
    bool open = false;
    HWND opener = 0;
    bool changed = false;
    bool hasText = false;
    std::string text;
    platform::ClipboardReceiver receiver;
    platform::ClipboardSource source;
    platform::ClipboardReceiver selectionReceiver;
};

Clipboard& clipboard()
{
    static Clipboard state;
    return state;
}

// The block's bytes up to its first zero byte, never past its end.
std::string textOfBlock(HGLOBAL block)
{
    DWORD size = GlobalSize(block);
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    if (!bytes)
        return {};
    // The block need not hold a NUL, so the search for one is bounded by the block's size.
    std::string text(bytes, strnlen(bytes, size));
    GlobalUnlock(block);
    return text;
}

std::string withoutCarriageReturns(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out.push_back(text[i]);
    }
    return out;
}

} // namespace

BOOL OpenClipboard(HWND owner)
{
    Clipboard& c = clipboard();
    if (c.open)
        return FALSE;
    c.open = true;
    c.opener = owner;
    c.changed = false;
    return TRUE;
}

BOOL CloseClipboard()
{
    Clipboard& c = clipboard();
    if (!c.open)
        return FALSE;
    c.open = false;
    c.opener = 0;
    // The exchange stands first so that the mark is cleared even when nothing is sent. An emptied
    // clipboard has no text, so the receiver is not told of it. The state is already closed here,
    // so a receiver may open the clipboard again.
    if (std::exchange(c.changed, false) && c.hasText && c.receiver)
        c.receiver(platform::textAsUtf8(withoutCarriageReturns(c.text)));
    return TRUE;
}

BOOL EmptyClipboard()
{
    Clipboard& c = clipboard();
    if (!c.open)
        return FALSE;
    c.text.clear();
    c.hasText = false;
    c.changed = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    Clipboard& c = clipboard();
    // A refused block is not freed and stays the caller's.
    if (!c.open || format != CF_TEXT || data == 0 || GlobalSize(data) == 0)
        return 0;
    c.text = textOfBlock(data);
    c.hasText = true;
    c.changed = true;
    // The text must be copied out before this; the handle returned afterwards only signals
    // success.
    GlobalFree(data);
    return data;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    return format == CF_TEXT && clipboard().hasText ? TRUE : FALSE;
}

namespace platform {

std::string clipboardText()
{
    return clipboard().text;
}

ClipboardReceiver setClipboardReceiver(ClipboardReceiver receiver)
{
    return std::exchange(clipboard().receiver, std::move(receiver));
}

std::string pasteText()
{
    Clipboard& c = clipboard();
    std::optional<std::string> desktop = c.source ? c.source() : std::nullopt;
    // An empty desktop string still counts as an answer and pastes nothing.
    if (!desktop)
        return c.hasText ? c.text : std::string();
    std::string text;
    for (char byte : utf8ToWindows1252(*desktop)) {
        // Dropping each CR and adding one before each LF makes "a\nb" and "a\r\nb" both "a\r\nb".
        if (byte == '\r')
            continue;
        if (byte == '\n')
            text += '\r';
        text += byte;
    }
    return text;
}

ClipboardSource setClipboardSource(ClipboardSource source)
{
    return std::exchange(clipboard().source, std::move(source));
}

void announceSelection(const std::string& text)
{
    Clipboard& c = clipboard();
    if (c.selectionReceiver && !text.empty())
        c.selectionReceiver(platform::textAsUtf8(withoutCarriageReturns(text)));
}

ClipboardReceiver setSelectionReceiver(ClipboardReceiver receiver)
{
    return std::exchange(clipboard().selectionReceiver, std::move(receiver));
}

void resetClipboard()
{
    // The installed receivers and source stay in place.
    Clipboard& c = clipboard();
    c.open = false;
    c.opener = 0;
    c.changed = false;
    c.hasText = false;
    c.text.clear();
}

} // namespace platform
