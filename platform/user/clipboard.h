// The clipboard, for text. A program opens it, empties it, hands it a global
// block of NUL-terminated CF_TEXT and closes it. The system takes the text out
// of the block and frees the block at once, so no block outlives the copy; a
// front end that has a desktop clipboard installs a receiver, which gets the
// text at CloseClipboard as UTF-8 with CR LF as LF.
#pragma once

#include "platform/types.h"

#include <functional>
#include <optional>
#include <string>

inline constexpr UINT CF_TEXT = 1;

// FALSE while another window has it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Only while the caller has it open.
BOOL EmptyClipboard();
// Takes the block (which the caller must no longer use) and returns it; 0 for
// another format, no block, or a clipboard not open.
HANDLE SetClipboardData(UINT format, HANDLE data);
BOOL IsClipboardFormatAvailable(UINT format);

namespace platform {

// The clipboard's text as the platform holds it (8-bit, CR LF kept).
std::string clipboardText();

// Called at CloseClipboard when the text changed while it was open.
using ClipboardReceiver = std::function<void(const std::string& utf8)>;
// Returns the receiver installed before.
ClipboardReceiver setClipboardReceiver(ClipboardReceiver receiver);

// What a paste takes: the desktop's clipboard text as the installed source
// gives it (UTF-8), in the platform's 8-bit text with CR LF line ends; the
// platform's own text when no source is installed or it has none.
std::string pasteText();
using ClipboardSource = std::function<std::optional<std::string>()>;
// Returns the source installed before.
ClipboardSource setClipboardSource(ClipboardSource source);

// The primary selection of X programs: the text a person selects, handed to
// the installed receiver as UTF-8 with LF; the platform keeps none of it.
void announceSelection(const std::string& text);
// Returns the receiver installed before.
ClipboardReceiver setSelectionReceiver(ClipboardReceiver receiver);

// Forgets the text and any open state; for tests.
void resetClipboard();

} // namespace platform
