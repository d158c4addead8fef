/*
 * Runs a list box window: it stores the text lines, keeps one selected line and a scroll position,
 * draws the visible part and reports selection changes to the parent. The window procedure creates
 * the state at WM_NCCREATE, frees it at WM_NCDESTROY, and passes the messages in between to a
 * dispatcher that calls one small handler per message. Keys, clicks and LB_SETCURSEL meet in one
 * selection routine that clamps the line and scrolls it into view; scrolling, resizing and
 * deleting go through another that clamps the top line. Both measure the page from the current
 * font and client height, then bring the scroll bar up to date.
 */
#include "platform/controls/listbox.h"

#include "platform/gdi/gdi.h"
#include "platform/user/keyboard_input.h"
#include "platform/user/mouse_input.h"
#include "platform/user/screen_frame.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lines are addressed by zero-based index. A selection of -1 means no line is selected, top is the
// index of the first line drawn, and a font of 0 leaves the device context's own font in use.
struct ListBoxState : platform::detail::WindowClassState {
    std::vector<std::string> lines;
    int selected = -1;
    int top = 0;
    HFONT font = 0;
};

ListBoxState* stateOf(HWND window)
{
    return platform::detail::classStateOf<ListBoxState>(window);
}

constexpr int kDefaultLineHeight = 16;
constexpr int kTextIndent = 2;
constexpr std::size_t kMaxLineLength = 1024;

// Measures with the list's own font on a temporary device context, so a new font counts from the
// next call on. The result is above zero even when measuring fails, because callers divide by it.
int lineHeight(HWND window, const ListBoxState& state)
{
    HDC dc = GetDC(window);
    if (!dc)
        return kDefaultLineHeight;
    HGDIOBJ before = state.font ? SelectObject(dc, state.font) : 0;
    TEXTMETRIC metrics {};
    int height = GetTextMetrics(dc, &metrics) && metrics.tmHeight > 0 ? metrics.tmHeight : kDefaultLineHeight;
    // The earlier font goes back before the context is released; without a list font nothing was
    // selected and nothing needs restoring.
    if (before)
        SelectObject(dc, before);
    ReleaseDC(window, dc);
    return height;
}

int visibleLines(HWND window, const ListBoxState& state)
{
    RECT client {};
    GetClientRect(window, &client);
    // The 2 is the one-pixel frame at top and bottom. A client height of 100 with 16-pixel lines
    // gives 98 / 16 = 6 whole lines. The minimum of 1 keeps paging moving in a window too small
    // for a line.
    return std::max(1, (client.bottom - 2) / lineHeight(window, state));
}

// The first line that can be at the top: the last page ends at the last line.
int lastTop(HWND window, const ListBoxState& state)
{
    return std::max(0, static_cast<int>(state.lines.size()) - visibleLines(window, state));
}

// A list with WS_VSCROLL shows where its view lies in the lines.
void updateScrollBar(HWND window, const ListBoxState& state)
{
    if (!(GetWindowLong(window, GWL_STYLE) & WS_VSCROLL))
        return;
    platform::ScrollBarState bar;
    bar.maximum = lastTop(window, state);
    bar.position = std::min(state.top, bar.maximum);
    bar.page = visibleLines(window, state);
    // The bar is stored and repainted when range, position or page differ, so callers can call
    // this after any change without needless drawing.
    if (bar != platform::scrollBarState(window, platform::ScrollBar::Vertical)) {
        platform::setScrollBarState(window, platform::ScrollBar::Vertical, bar);
        platform::paintScrollBar(window, platform::ScrollBar::Vertical);
    }
}

void scrollTo(HWND window, ListBoxState& state, int top)
{
    top = std::clamp(top, 0, lastTop(window, state));
    if (top != state.top) {
        state.top = top;
        InvalidateRect(window, nullptr, TRUE);
    }
    // Runs even when top stayed the same, since a resize or a deleted line can change the range or
    // page alone.
    updateScrollBar(window, state);
}

LRESULT onVerticalScroll(HWND window, ListBoxState& state, WPARAM code, LPARAM lParam)
{
    int page = visibleLines(window, state);
    switch (code) {
    case SB_LINEUP:
        scrollTo(window, state, state.top - 1);
        break;
    case SB_LINEDOWN:
        scrollTo(window, state, state.top + 1);
        break;
    case SB_PAGEUP:
        scrollTo(window, state, state.top - page);
        break;
    case SB_PAGEDOWN:
        scrollTo(window, state, state.top + page);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The thumb position comes in the low word of lParam and is used directly as a line index,
        // which matches the bar's range of 0 to the last top line.
        scrollTo(window, state, LOWORD(static_cast<DWORD>(lParam)));
        break;
    case SB_TOP:
        scrollTo(window, state, 0);
        break;
    case SB_BOTTOM:
        scrollTo(window, state, lastTop(window, state));
        break;
    default:
        break;
    }
    return 0;
}

void notify(HWND window, WORD code)
{
    if (!(GetWindowLong(window, GWL_STYLE) & LBS_NOTIFY))
        return;
    HWND parent = GetParent(window);
    // Uses the 16-bit layout of WM_COMMAND: the control's id in wParam, the window in the low word
    // of lParam and the notification code in the high word.
    if (parent)
        SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetWindowWord(window, GWW_ID)), MAKELONG(window, code));
}

// Selects a line (clamped to the list) and scrolls it into view; true when the
// selection changed.
bool select(HWND window, ListBoxState& state, int line)
{
    int count = static_cast<int>(state.lines.size());
    // An empty list gives -1; otherwise out-of-range requests land on the first or last line,
    // which lets the key handler pass unclamped results.
    int next = count == 0 ? -1 : std::clamp(line, 0, count - 1);
    if (next >= 0) {
        int shown = visibleLines(window, state);
        if (next < state.top)
            state.top = next;
        else if (next >= state.top + shown)
            state.top = next - shown + 1;
    }
    bool changed = next != state.selected;
    state.selected = next;
    InvalidateRect(window, nullptr, TRUE);
    updateScrollBar(window, state);
    return changed;
}

void paint(HWND window, ListBoxState& state)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) {
        EndPaint(window, &ps);
        return;
    }
    RECT client {};
    GetClientRect(window, &client);
    FillRect(dc, &client, platform::sysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &client, platform::sysColorBrush(COLOR_WINDOWFRAME));
    platform::DcStateSaver saver(dc);
    if (state.font)
        SelectObject(dc, state.font);
    SetBkMode(dc, TRANSPARENT);
    int height = lineHeight(window, state);
    bool focused = GetFocus() == window;
    // Rows start at y 1, inside the frame, and the last one is cut at the bottom frame. At height
    // 100 with 16-pixel lines, a seventh row gets the strip from 97 to 99, though paging counts 6
    // lines.
    for (int line = state.top, y = 1; line < static_cast<int>(state.lines.size()) && y < client.bottom - 1;
         ++line, y += height) {
        RECT row { 1, static_cast<std::int16_t>(y), static_cast<std::int16_t>(client.right - 1),
            static_cast<std::int16_t>(std::min<int>(y + height, client.bottom - 1)) };
        bool chosen = line == state.selected;
        if (chosen)
            FillRect(dc, &row, platform::sysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const std::string& text = state.lines[static_cast<std::size_t>(line)];
        RECT textBox { static_cast<std::int16_t>(row.left + kTextIndent), row.top, row.right, row.bottom };
        // DT_NOPREFIX draws an ampersand as itself instead of underlining the next character.
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &textBox, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        if (chosen && focused)
            FrameRect(dc, &row, platform::sysColorBrush(COLOR_WINDOWFRAME));
    }
    EndPaint(window, &ps);
}

LRESULT onKey(HWND window, ListBoxState& state, WPARAM key)
{
    int page = visibleLines(window, state);
    int line = state.selected;
    switch (key) {
    case VK_UP:
        line = line < 0 ? 0 : line - 1;
        break;
    case VK_DOWN:
        line = line + 1;
        break;
    case VK_PRIOR:
        line = line - page;
        break;
    case VK_NEXT:
        line = line < 0 ? page - 1 : line + page;
        break;
    case VK_HOME:
        line = 0;
        break;
    case VK_END:
        line = static_cast<int>(state.lines.size()) - 1;
        break;
    default:
        return 0;
    }
    if (select(window, state, line))
        notify(window, LBN_SELCHANGE);
    return 0;
}

int lineAt(HWND window, const ListBoxState& state, LPARAM where)
{
    int y = static_cast<short>(HIWORD(where)) - 1;
    // Tested before the division, because -1 / 16 rounds to 0 and would hit the top line.
    if (y < 0)
        return -1;
    int line = state.top + y / lineHeight(window, state);
    return line < static_cast<int>(state.lines.size()) ? line : -1;
}

LRESULT onAddString(HWND window, ListBoxState& state, LPARAM lParam)
{
    const char* text = platform::lParamTo<const char>(lParam);
    if (!text)
        return LB_ERR;
    if (state.lines.size() >= platform::kMaxListBoxLines)
        return LB_ERRSPACE;
    // Copies at most kMaxLineLength bytes; longer text is cut without an error.
    std::string line(text, strnlen(text, kMaxLineLength));
    auto at = state.lines.end();
    // The binary search relies on the lines already being in order. Comparison is by byte value,
    // so "Z" sorts before "a", and an equal line goes after those present.
    if (GetWindowLong(window, GWL_STYLE) & LBS_SORT)
        at = std::upper_bound(state.lines.begin(), state.lines.end(), line);
    // Inserting may move the vector's storage, so the returned iterator is the one to compute the
    // index from.
    at = state.lines.insert(at, std::move(line));
    InvalidateRect(window, nullptr, TRUE);
    updateScrollBar(window, state);
    return static_cast<LRESULT>(at - state.lines.begin());
}

LRESULT onDeleteString(HWND window, ListBoxState& state, WPARAM wParam)
{
    if (wParam >= state.lines.size())
        return LB_ERR;
    state.lines.erase(state.lines.begin() + static_cast<std::ptrdiff_t>(wParam));
    if (state.selected >= static_cast<int>(state.lines.size()))
        state.selected = -1;
    // A shorter list can leave top past the last page: with 6 visible and top 4, going from 10
    // lines to 9 pulls top back to 3.
    scrollTo(window, state, state.top);
    // Needed even if top did not move, because the lines below the deleted one shift up.
    InvalidateRect(window, nullptr, TRUE);
    return static_cast<LRESULT>(state.lines.size());
}

LRESULT onResetContent(HWND window, ListBoxState& state)
{
    state.lines.clear();
    state.selected = -1;
    state.top = 0;
    InvalidateRect(window, nullptr, TRUE);
    updateScrollBar(window, state);
    return 0;
}

LRESULT onSetCurrentSelection(HWND window, ListBoxState& state, WPARAM wParam)
{
    // An index of -1 is how a caller clears the selection, and it returns LB_ERR just as an index
    // past the end does. The parent gets no notification from this message in either case.
    if (static_cast<std::int16_t>(wParam) < 0 || wParam >= state.lines.size()) {
        state.selected = -1;
        InvalidateRect(window, nullptr, TRUE);
        return LB_ERR;
    }
    select(window, state, static_cast<int>(wParam));
    return static_cast<LRESULT>(wParam);
}

LRESULT onGetTextLength(const ListBoxState& state, WPARAM wParam)
{
    return wParam < state.lines.size() ? static_cast<LRESULT>(state.lines[wParam].size()) : LB_ERR;
}

LRESULT onGetText(const ListBoxState& state, WPARAM wParam, LPARAM lParam)
{
    // The caller's buffer holds LB_GETTEXTLEN + 1 bytes, as it did.
    char* out = platform::lParamTo<char>(lParam);
    if (!out || wParam >= state.lines.size())
        return LB_ERR;
    const std::string& line = state.lines[wParam];
    // The extra byte is the terminating NUL, which the returned length leaves out: "abc" writes 4
    // bytes and returns 3.
    std::memcpy(out, line.c_str(), line.size() + 1);
    return static_cast<LRESULT>(line.size());
}

LRESULT onSetFont(HWND window, ListBoxState& state, WPARAM wParam, LPARAM lParam)
{
    // Just the handle is kept and nothing here deletes the font, so it must stay valid while the
    // list uses it.
    state.font = wParam;
    if (lParam)
        InvalidateRect(window, nullptr, TRUE);
    return 0;
}

LRESULT onButtonDown(HWND window, ListBoxState& state, LPARAM lParam)
{
    SetFocus(window);
    int line = lineAt(window, state, lParam);
    if (line >= 0 && select(window, state, line))
        notify(window, LBN_SELCHANGE);
    return 0;
}

LRESULT onDoubleClick(HWND window, const ListBoxState& state, LPARAM lParam)
{
    // The first click of the pair normally selected the line, so a double click counts when it
    // hits the selected line, not the empty space below the text.
    if (lineAt(window, state, lParam) >= 0 && state.selected == lineAt(window, state, lParam))
        notify(window, LBN_DBLCLK);
    return 0;
}

LRESULT handle(HWND window, ListBoxState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case LB_ADDSTRING:
        return onAddString(window, state, lParam);
    case LB_DELETESTRING:
        return onDeleteString(window, state, wParam);
    case LB_RESETCONTENT:
        return onResetContent(window, state);
    case LB_SETCURSEL:
        return onSetCurrentSelection(window, state, wParam);
    case LB_GETCURSEL:
        return state.selected < 0 ? LB_ERR : state.selected;
    case LB_GETCOUNT:
        return static_cast<LRESULT>(state.lines.size());
    case LB_GETTOPINDEX:
        return state.top;
    case LB_GETTEXTLEN:
        return onGetTextLength(state, wParam);
    case LB_GETTEXT:
        return onGetText(state, wParam, lParam);
    case WM_SETFONT:
        return onSetFont(window, state, wParam, lParam);
    case WM_GETFONT:
        return state.font;
    case WM_GETDLGCODE:
        // Makes a dialog leave the arrow keys to the list instead of moving the focus with them.
        return DLGC_WANTARROWS;
    case WM_ERASEBKGND:
        // Reports the background as erased, since painting fills the whole client area itself.
        return 1;
    case WM_PAINT:
        paint(window, state);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN:
        return onKey(window, state, wParam);
    case WM_VSCROLL:
        return onVerticalScroll(window, state, wParam, lParam);
    case WM_SIZE:
        // Passing the current top clamps it again: a taller window shows more lines and so lowers
        // the last valid top.
        scrollTo(window, state, state.top);
        return 0;
    case WM_LBUTTONDOWN:
        return onButtonDown(window, state, lParam);
    case WM_LBUTTONDBLCLK:
        return onDoubleClick(window, state, lParam);
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

} // namespace

namespace platform {

LRESULT listBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        platform::detail::Window* w = platform::detail::findWindow(window);
        // Returning FALSE here makes the window's creation fail.
        if (!w)
            return FALSE;
        w->classState = std::make_unique<ListBoxState>();
        return DefWindowProc(window, message, wParam, lParam);
    }
    ListBoxState* state = stateOf(window);
    // Covers messages that arrive before WM_NCCREATE or after the state was freed.
    if (!state)
        return DefWindowProc(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        if (platform::detail::Window* w = platform::detail::findWindow(window))
            w->classState.reset();
        return DefWindowProc(window, message, wParam, lParam);
    }
    return handle(window, *state, message, wParam, lParam);
}

std::size_t liveListBoxCount()
{
    return platform::detail::classStateCount<ListBoxState>();
}

} // namespace platform
