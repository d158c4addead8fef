#include "platform/controls/edit.h"

#include "platform/gdi/gdi.h"
#include "platform/kernel/fault_log.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/caret.h"
#include "platform/user/clipboard.h"
#include "platform/user/keyboard_input.h"
#include "platform/user/mouse_input.h"
#include "platform/user/screen_frame.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

// A line as the control shows it: a line of the text, or a part of one that
// the right edge made it wrap.
struct ShownLine {
    std::size_t start = 0;
    std::size_t length = 0;
};

// The wrapped lines last worked out, and what they were worked out from:
// nearly every message asks for them again (the caret, the scroll bar,
// painting), and each time every line is measured over and over to find
// where it breaks.
struct WrappedLines {
    bool known = false;
    std::string text;
    int room = 0;
    LOGFONT font {};
    std::vector<ShownLine> lines;
};

struct EditState : platform::detail::WindowClassState {
    std::string text;
    std::size_t selectionStart = 0;
    std::size_t selectionEnd = 0; // where the caret is
    HFONT font = 0;
    std::size_t typingLimit = platform::kMaxEditText;
    std::size_t firstVisibleLine = 0;
    bool modified = false;
    // The global block the control was given as its data segment, 0 when its
    // instance was a module.
    HGLOBAL segment = 0;
    bool segmentFaultReported = false;
    // The left button went down in the text and has not come up: moves drag
    // the selection's moving end.
    bool selecting = false;
    mutable WrappedLines wrapped;
};

// Gives null before WM_NCCREATE has stored a state and after WM_NCDESTROY has dropped it;
// editWindowProc tests for that.
EditState* stateOf(HWND window)
{
    return platform::detail::classStateOf<EditState>(window);
}

// The real control touched its segment on every message; a freed segment was a
// fault there, found here on the next message.
void checkSegment(HWND window, EditState& state)
{
    // GlobalSize gives 0 for a handle that no longer names a block, which is how a freed segment
    // shows.
    if (state.segment == 0 || state.segmentFaultReported || GlobalSize(state.segment) != 0)
        return;
    // Set ahead of the report, so that a message reaching this control during it cannot report
    // again.
    state.segmentFaultReported = true;
    char text[128];
    std::snprintf(text, sizeof text, "edit control %04X: its data segment %04X was freed while the control lived",
        window, state.segment);
    platform::reportFault(text);
}

// The text up to its first zero byte, and no further than the control can hold.
std::string boundedText(const char* text)
{
    // A null pointer counts as empty text. The bounded length below also stops the read at
    // kMaxEditText when no zero byte comes sooner.
    if (!text)
        return {};
    return std::string(text, strnlen(text, platform::kMaxEditText));
}

// Packs the control's handle in the low word of lParam and the code in the high word. SendMessage
// returns only after the parent has handled it, so the parent may read or change this control
// meanwhile; callers finish their own changes first.
void notifyParent(HWND window, WORD code)
{
    SendMessage(GetParent(window), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(window)), MAKELONG(window, code));
}

// Line starts: a line ends with CR LF.
std::vector<std::size_t> lineStarts(const std::string& text)
{
    // There is at least one line, even in empty text. "ab\r\ncd" gives 0 and 4, and text that ends
    // in CR LF gets a last, empty line starting at the text's end.
    std::vector<std::size_t> starts { 0 };
    // Written as i + 1 < size because size - 1 would wrap round for empty text.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\r' && text[i + 1] == '\n')
            starts.push_back(i + 2);
    }
    return starts;
}

std::size_t lineOf(const std::string& text, std::size_t index)
{
    auto starts = lineStarts(text);
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), index) - starts.begin()) - 1;
}

// Leaves out the CR LF; the last line runs to the end of the text. start must not lie past that
// end, or the subtraction would wrap.
std::size_t lineLength(const std::string& text, std::size_t start)
{
    std::size_t end = text.find("\r\n", start);
    return (end == std::string::npos ? text.size() : end) - start;
}

// Declared early because the text-changing handlers above its definition must move the caret too.
void placeCaret(HWND window, const EditState& state);

// Runs before any state exists, so it is called outside handle. Returning FALSE makes the window's
// creation fail.
LRESULT onNcCreate(HWND window, LPARAM lParam)
{
    platform::detail::Window* w = platform::detail::findWindow(window);
    if (!w)
        return FALSE;
    auto state = std::make_unique<EditState>();
    if (const auto* create = platform::lParamTo<CREATESTRUCT>(lParam)) {
        // A module handle has no global block size, so only an instance that is a live block is
        // kept for checkSegment to watch.
        if (create->hInstance != 0 && GlobalSize(create->hInstance) != 0)
            state->segment = create->hInstance;
    }
    w->classState = std::move(state);
    return TRUE;
}

// Takes the window's title as the first text, without marking it modified or telling the parent.
LRESULT onCreate(EditState& state, LPARAM lParam)
{
    const auto* create = platform::lParamTo<CREATESTRUCT>(lParam);
    // A resource number may stand in the name field instead of a pointer and must not be read as a
    // string.
    if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName))
        state.text = boundedText(create->lpszName);
    return 0;
}

// New text starts afresh: caret at the front, view at the top, modified cleared. The old offsets
// have to go, as they could lie past the end of a shorter text.
LRESULT onSetText(HWND window, EditState& state, LPARAM lParam)
{
    state.text = boundedText(platform::lParamTo<const char>(lParam));
    state.selectionStart = 0;
    state.selectionEnd = 0;
    state.firstVisibleLine = 0;
    state.modified = false;
    InvalidateRect(window, nullptr, TRUE);
    placeCaret(window, state);
    return TRUE;
}

// size counts the closing zero, the returned length does not. With "hello" and a size of 4 it
// copies "hel" and returns 3.
LRESULT onGetText(const EditState& state, WPARAM size, LPARAM lParam)
{
    char* buffer = platform::lParamTo<char>(lParam);
    // Turning size 0 away here also keeps size - 1 below from wrapping.
    if (!buffer || size == 0)
        return 0;
    std::size_t length = std::min<std::size_t>(state.text.size(), size - 1u);
    std::memcpy(buffer, state.text.data(), length);
    buffer[length] = '\0';
    return static_cast<LRESULT>(length);
}

// The low word of lParam is the fixed end and the high word the caret, each cut to the text's
// length: 0 and 0xFFFF on a 10-byte text select 0 to 10. Repainting is left to the EM_SETSEL case.
LRESULT onSetSelection(EditState& state, LPARAM lParam)
{
    WORD start = LOWORD(static_cast<DWORD>(lParam));
    WORD end = HIWORD(static_cast<DWORD>(lParam));
    std::size_t length = state.text.size();
    // A start of 0xFFFF drops the selection and leaves the caret where it is.
    if (start == 0xFFFF) {
        state.selectionStart = state.selectionEnd;
        return TRUE;
    }
    state.selectionStart = std::min<std::size_t>(start, length);
    state.selectionEnd = std::min<std::size_t>(end, length);
    return TRUE;
}

// Works like typing over the selection, but cuts an insert that is too long instead of refusing
// it, and sends the parent no notice.
LRESULT onReplaceSelection(HWND window, EditState& state, LPARAM lParam)
{
    std::string insert = boundedText(platform::lParamTo<const char>(lParam));
    std::size_t low = std::min(state.selectionStart, state.selectionEnd);
    std::size_t high = std::max(state.selectionStart, state.selectionEnd);
    std::size_t kept = state.text.size() - (high - low);
    // With a maximum of 100, a text of 90 and 5 selected, 85 are kept and 15 may come in.
    std::size_t room = platform::kMaxEditText - kept;
    if (insert.size() > room)
        insert.resize(room);
    state.text.replace(low, high - low, insert);
    state.selectionStart = low + insert.size();
    state.selectionEnd = state.selectionStart;
    state.modified = true;
    InvalidateRect(window, nullptr, TRUE);
    placeCaret(window, state);
    return 0;
}

LRESULT onGetLine(const EditState& state, WPARAM line, LPARAM lParam)
{
    auto* buffer = platform::lParamTo<char>(lParam);
    if (!buffer)
        return 0;
    // The caller puts the buffer's size in its first word. It must be read before the copy
    // overwrites it, and memcpy does so whatever the buffer's alignment.
    WORD size = 0;
    std::memcpy(&size, buffer, sizeof size);
    auto starts = lineStarts(state.text);
    if (line >= starts.size())
        return 0;
    // No zero byte is added after the line, so the caller must go by the returned length.
    std::size_t length = std::min<std::size_t>(lineLength(state.text, starts[line]), size);
    std::memcpy(buffer, state.text.data() + starts[line], length);
    return static_cast<LRESULT>(length);
}

// Where the text lies inside the client area.
constexpr int kMarginLeft = 2;
// The painting, textTop and indexAt all count from this margin; they must agree or clicks would
// land on the wrong line.
constexpr int kMarginTop = 1;

// WM_VSCROLL codes.
constexpr WPARAM kLineUp = 0;
constexpr WPARAM kLineDown = 1;
constexpr WPARAM kPageUp = 2;
constexpr WPARAM kPageDown = 3;
constexpr WPARAM kThumbPosition = 4;
constexpr WPARAM kThumbTrack = 5;
constexpr WPARAM kTop = 6;
constexpr WPARAM kBottom = 7;

bool isMultiline(HWND window)
{
    return (GetWindowLong(window, GWL_STYLE) & ES_MULTILINE) != 0;
}

// A window DC with the control's font selected, for measuring text.
class MeasuringDc {
public:
    MeasuringDc(HWND window, const EditState& state)
        : window_(window)
        , dc_(GetDC(window))
    {
        // Without a DC the height stays 1 and widths are 0, so callers can still divide by the
        // height.
        if (dc_) {
            SelectObject(dc_, state.font ? state.font : GetStockObject(SYSTEM_FONT));
            TEXTMETRIC tm {};
            GetTextMetrics(dc_, &tm);
            height_ = std::max<int>(1, tm.tmHeight);
        }
    }
    ~MeasuringDc()
    {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    // A copy would release the same DC a second time.
    MeasuringDc(const MeasuringDc&) = delete;
    MeasuringDc& operator=(const MeasuringDc&) = delete;

    int width(const std::string& text, std::size_t from, std::size_t count) const
    {
        if (!dc_ || count == 0)
            return 0;
        // The extent holds the width in its low word and the height in its high word.
        return LOWORD(GetTextExtent(dc_, text.data() + from, static_cast<int>(count)));
    }
    int height() const { return height_; }

private:
    HWND window_;
    HDC dc_;
    int height_ = 1;
};

int lineHeight(HWND window, const EditState& state)
{
    return MeasuringDc(window, state).height();
}

// A multi-line control without ES_AUTOHSCROLL wraps its lines at its right edge.
bool wraps(HWND window)
{
    LONG style = GetWindowLong(window, GWL_STYLE);
    return (style & ES_MULTILINE) && !(style & ES_AUTOHSCROLL);
}

// The characters of [start, end) that fit `room` pixels, at least one: the
// last whose right edge does not pass it, found by halving. Most lines fit
// whole, which one measure tells where a prefix is never wider than the
// whole: in ASCII text (elsewhere a cut through a character's bytes may be).
std::size_t fittingCount(const MeasuringDc& measure, const std::string& text, std::size_t start, std::size_t end, int room)
{
    std::size_t low = 1;
    std::size_t high = end - start;
    const bool ascii = std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start),
        text.begin() + static_cast<std::ptrdiff_t>(end), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii && measure.width(text, start, high) <= room)
        return high;
    while (low < high) {
        std::size_t middle = low + (high - low + 1) / 2;
        if (measure.width(text, start, middle) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// The text's lines as shown: in a wrapping control a line too wide for the
// client area breaks after the last space that fits (the space stays at the
// end of the line), or, in a word longer than the width, after the last
// character that fits.
std::vector<ShownLine> shownLines(HWND window, const EditState& state)
{
    std::vector<std::size_t> starts = lineStarts(state.text);
    std::vector<ShownLine> lines;
    lines.reserve(starts.size());
    if (!wraps(window)) {
        for (std::size_t start : starts)
            lines.push_back({ start, lineLength(state.text, start) });
        return lines;
    }
    RECT client {};
    GetClientRect(window, &client);
    int room = std::max(1, client.right - 2 * kMarginLeft);
    LOGFONT font {};
    GetObject(state.font ? state.font : GetStockObject(SYSTEM_FONT), sizeof font, &font);
    WrappedLines& known = state.wrapped;
    if (known.known && known.room == room && std::memcmp(&known.font, &font, sizeof font) == 0 && known.text == state.text)
        return known.lines;
    MeasuringDc measure(window, state);
    for (std::size_t start : starts) {
        std::size_t end = start + lineLength(state.text, start);
        for (;;) {
            // No more characters than pixels fit, so a long line is measured
            // a piece at a time.
            std::size_t piece = std::min<std::size_t>(end - start, static_cast<std::size_t>(room) + 1);
            std::size_t count = piece == 0 ? 0 : fittingCount(measure, state.text, start, start + piece, room);
            if (start + count == end)
                break;
            std::size_t space = state.text.find_last_of(' ', start + count);
            std::size_t next = space != std::string::npos && space > start ? space + 1 : start + count;
            lines.push_back({ start, next - start });
            start = next;
        }
        lines.push_back({ start, end - start });
    }
    known = { true, state.text, room, font, lines };
    return lines;
}

// The shown line that holds a place in the text: a place where a line wraps
// is the start of the next one.
std::size_t shownLineOf(const std::vector<ShownLine>& lines, std::size_t index)
{
    auto after = std::upper_bound(lines.begin(), lines.end(), index,
        [](std::size_t i, const ShownLine& line) { return i < line.start; });
    return static_cast<std::size_t>(after - lines.begin()) - 1;
}

// Whole lines that fit the client area, at least one.
std::size_t visibleLines(HWND window, const EditState& state)
{
    // A client area 50 high with 16-pixel lines gives 49 / 16 = 3. The minimum of one keeps paging
    // and scrolling moving in a very small window.
    RECT r {};
    GetClientRect(window, &r);
    return static_cast<std::size_t>(std::max(1, (r.bottom - kMarginTop) / lineHeight(window, state)));
}

void updateScrollBar(HWND window, const EditState& state)
{
    if (!(GetWindowLong(window, GWL_STYLE) & WS_VSCROLL))
        return;
    std::size_t lines = shownLines(window, state).size();
    std::size_t shown = visibleLines(window, state);
    platform::ScrollBarState bar;
    bar.maximum = static_cast<int>(lines > shown ? lines - shown : 0);
    bar.position = static_cast<int>(std::min<std::size_t>(state.firstVisibleLine, static_cast<std::size_t>(bar.maximum)));
    bar.page = static_cast<int>(shown);
    if (bar != platform::scrollBarState(window, platform::ScrollBar::Vertical)) {
        platform::setScrollBarState(window, platform::ScrollBar::Vertical, bar);
        platform::paintScrollBar(window, platform::ScrollBar::Vertical);
    }
}

// One line's text at y, the selected part in the highlight colours.
void paintLine(HDC dc, const std::string& text, std::size_t start, std::size_t length, int y, const RECT& clip,
    std::size_t selectionLow, std::size_t selectionHigh)
{
    // Clamping the selection to the line splits it in up to three parts. For a line from 4 to 10
    // and a selection from 6 to 20, 4 to 6 is plain, 6 to 10 highlighted and the third part empty.
    // A selection wholly outside leaves one plain part.
    std::size_t end = start + length;
    std::size_t low = std::clamp(selectionLow, start, end);
    std::size_t high = std::clamp(selectionHigh, start, end);
    int x = kMarginLeft;
    struct Part {
        std::size_t from, to;
        bool selected;
    };
    const Part parts[] = { { start, low, false }, { low, high, true }, { high, end, false } };
    for (const Part& part : parts) {
        if (part.to <= part.from)
            continue;
        COLORREF previousText = 0;
        COLORREF previousBack = 0;
        if (part.selected) {
            previousText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            previousBack = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        }
        const char* bytes = text.data() + part.from;
        int count = static_cast<int>(part.to - part.from);
        ExtTextOut(dc, x, y, ETO_CLIPPED, &clip, bytes, static_cast<UINT>(count), nullptr);
        // The next part starts where this one ends, so x must advance by the width just drawn.
        x += LOWORD(GetTextExtent(dc, bytes, count));
        if (part.selected) {
            // Puts back the colours set by the parent or the disabled state, for the plain part
            // that follows.
            SetTextColor(dc, previousText);
            SetBkColor(dc, previousBack);
        }
    }
}

LRESULT onPaint(HWND window, EditState& state)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (dc) {
        platform::DcStateSaver saver(dc);
        SelectObject(dc, state.font ? state.font : GetStockObject(SYSTEM_FONT));
        // The parent's answer sets the text's colours; the erasing painted the
        // background with its brush.
        SendMessage(GetParent(window), WM_CTLCOLOR, dc, MAKELONG(window, CTLCOLOR_EDIT));
        if (!IsWindowEnabled(window))
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        RECT client {};
        GetClientRect(window, &client);
        TEXTMETRIC tm {};
        GetTextMetrics(dc, &tm);
        int height = std::max<int>(1, tm.tmHeight);
        // The selection shows while the control has the focus.
        bool showSelection = GetFocus() == window || (GetWindowLong(window, GWL_STYLE) & ES_NOHIDESEL);
        std::size_t low = showSelection ? std::min(state.selectionStart, state.selectionEnd) : 0;
        std::size_t high = showSelection ? std::max(state.selectionStart, state.selectionEnd) : 0;
        if (isMultiline(window)) {
            std::vector<ShownLine> lines = shownLines(window, state);
            for (std::size_t line = state.firstVisibleLine; line < lines.size(); ++line) {
                int y = kMarginTop + static_cast<int>(line - state.firstVisibleLine) * height;
                // Only whole lines show, as the control's formatting rectangle
                // holds a whole number of them.
                if (y + height > client.bottom && line > state.firstVisibleLine)
                    break;
                paintLine(dc, state.text, lines[line].start, lines[line].length, y, client, low, high);
            }
        } else {
            paintLine(dc, state.text, 0, state.text.size(), (client.bottom - height) / 2, client, low, high);
        }
    }
    EndPaint(window, &paint);
    updateScrollBar(window, state);
    return 0;
}

LRESULT onVerticalScroll(HWND window, EditState& state, WPARAM code, LPARAM lParam)
{
    if (!isMultiline(window))
        return 0;
    std::size_t lines = shownLines(window, state).size();
    std::size_t shown = visibleLines(window, state);
    std::size_t last = lines > shown ? lines - shown : 0;
    std::size_t first = state.firstVisibleLine;
    switch (code) {
    case kLineUp:
        first = first > 0 ? first - 1 : 0;
        break;
    case kLineDown:
        first = first + 1;
        break;
    case kPageUp:
        first = first > shown ? first - shown : 0;
        break;
    case kPageDown:
        first = first + shown;
        break;
    case kThumbPosition:
    case kThumbTrack:
        first = LOWORD(static_cast<DWORD>(lParam));
        break;
    case kTop:
        first = 0;
        break;
    case kBottom:
        first = last;
        break;
    default:
        return 0;
    }
    first = std::min(first, last);
    if (first != state.firstVisibleLine) {
        state.firstVisibleLine = first;
        InvalidateRect(window, nullptr, TRUE);
        placeCaret(window, state);
    }
    return 0;
}

LRESULT onEraseBackground(HWND window, HDC dc)
{
    // Asks the parent with the same message as onPaint, here for the brush; 0 means it chose none,
    // and the window colour is used.
    auto brush = static_cast<HBRUSH>(SendMessage(GetParent(window), WM_CTLCOLOR, dc, MAKELONG(window, CTLCOLOR_EDIT)));
    RECT r {};
    GetClientRect(window, &r);
    FillRect(dc, &r, brush != 0 ? brush : platform::sysColorBrush(COLOR_WINDOW));
    return 1;
}

// Rounds towards minus infinity, where C++ division rounds towards zero. A point 3 pixels above
// the text gives -3 / 16 = row -1, not row 0, so dragging above the view reaches the line before
// it. The divisor must be positive.
int floorDivide(int value, int divisor)
{
    int quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// The top of the single line, or of the first visible one.
int textTop(HWND window, int height)
{
    // The single line is centred in the client area, by the same sum as in onPaint.
    if (isMultiline(window))
        return kMarginTop;
    RECT client {};
    GetClientRect(window, &client);
    return (client.bottom - height) / 2;
}

// The place in the text nearest a point of the client area; a point above or
// below the visible lines falls on the line there.
std::size_t indexAt(HWND window, const EditState& state, POINT point)
{
    MeasuringDc measure(window, state);
    std::vector<ShownLine> lines = shownLines(window, state);
    std::size_t line = 0;
    if (isMultiline(window)) {
        long row = static_cast<long>(state.firstVisibleLine) + floorDivide(point.y - kMarginTop, measure.height());
        line = static_cast<std::size_t>(std::clamp<long>(row, 0, static_cast<long>(lines.size()) - 1));
    }
    std::size_t start = isMultiline(window) ? lines[line].start : 0;
    std::size_t length = isMultiline(window) ? lines[line].length : state.text.size();
    // A wrapped line's last place is the next line's first: the caret goes
    // before the space that ends it.
    if (line + 1 < lines.size() && lines[line + 1].start == start + length && length > 0)
        --length;
    int x = point.x - kMarginLeft;
    // The first character whose middle is right of x, by halving: a line may
    // be as long as the whole text, and measuring grows with it.
    std::size_t low = 0;
    std::size_t high = length;
    while (low < high) {
        std::size_t middle = low + (high - low) / 2;
        int left = measure.width(state.text, start, middle);
        int right = measure.width(state.text, start, middle + 1);
        if (x < (left + right) / 2)
            high = middle;
        else
            low = middle + 1;
    }
    return start + low;
}

// Where the caret stands for a place in the text, in client coordinates.
POINT caretPoint(HWND window, const EditState& state, std::size_t index)
{
    MeasuringDc measure(window, state);
    std::vector<ShownLine> lines = shownLines(window, state);
    std::size_t line = isMultiline(window) ? shownLineOf(lines, index) : 0;
    std::size_t start = isMultiline(window) ? lines[line].start : 0;
    int row = static_cast<int>(std::min<std::size_t>(line, 0x4000))
        - static_cast<int>(std::min<std::size_t>(state.firstVisibleLine, 0x4000));
    int x = kMarginLeft + measure.width(state.text, start, index - start);
    int y = textTop(window, measure.height()) + row * measure.height();
    return POINT { platform::coord(std::clamp(x, -0x4000, 0x4000)), platform::coord(std::clamp(y, -0x4000, 0x4000)) };
}

void placeCaret(HWND window, const EditState& state)
{
    // The caret is shared by all windows, so it is moved only while this control owns it.
    if (platform::caretState().owner != window)
        return;
    POINT p = caretPoint(window, state, state.selectionEnd);
    SetCaretPos(p.x, p.y);
}

// Scrolls the fewest lines that bring the caret's line into view.
void scrollToCaret(HWND window, EditState& state)
{
    if (!isMultiline(window))
        return;
    std::size_t line = shownLineOf(shownLines(window, state), state.selectionEnd);
    std::size_t shown = visibleLines(window, state);
    std::size_t first = state.firstVisibleLine;
    if (line < first)
        first = line;
    else if (line >= first + shown)
        first = line - shown + 1;
    if (first != state.firstVisibleLine) {
        state.firstVisibleLine = first;
        InvalidateRect(window, nullptr, TRUE);
    }
}

// Moves the caret; with `extend` the selection's other end stays.
// What the person selected becomes the desktop's primary selection, as X
// programs do; a password field's is kept to itself.
void announceSelection(HWND window, const EditState& state)
{
    std::size_t low = std::min(state.selectionStart, state.selectionEnd);
    std::size_t high = std::max(state.selectionStart, state.selectionEnd);
    if (high > low && !(GetWindowLong(window, GWL_STYLE) & ES_PASSWORD))
        platform::announceSelection(state.text.substr(low, high - low));
}

void moveCaret(HWND window, EditState& state, std::size_t index, bool extend)
{
    index = std::min(index, state.text.size());
    if (state.selectionEnd == index && (extend || state.selectionStart == index))
        return;
    state.selectionEnd = index;
    if (!extend)
        state.selectionStart = index;
    scrollToCaret(window, state);
    InvalidateRect(window, nullptr, TRUE);
    placeCaret(window, state);
    if (extend)
        announceSelection(window, state);
}

// One character back or on; CR LF is one step.
std::size_t previousIndex(const std::string& text, std::size_t index)
{
    // Stepping over both bytes keeps the caret from standing between CR and LF.
    if (index >= 2 && text.compare(index - 2, 2, "\r\n") == 0)
        return index - 2;
    return index > 0 ? index - 1 : 0;
}

std::size_t nextIndex(const std::string& text, std::size_t index)
{
    // index may equal the text's length but not pass it, as compare would throw. At the end the
    // result is the end itself.
    if (text.compare(index, 2, "\r\n") == 0)
        return index + 2;
    return std::min(index + 1, text.size());
}

// A word is a run of bytes of one kind: blanks, or anything else but the line
// break.
int byteKind(char byte)
{
    if (byte == '\r' || byte == '\n')
        return 0;
    return (byte == ' ' || byte == '\t') ? 1 : 2;
}

// Ctrl+Right: past the rest of the word and the blanks after it, to the next
// word's start; a line break is a step of its own.
std::size_t nextWordStart(const std::string& text, std::size_t index)
{
    // In "ab  cd" a step from 0 passes "ab", then the two blanks, and gives 4. From a blank only
    // the second loop moves. Both loops stop at a line break.
    if (index >= text.size() || byteKind(text[index]) == 0)
        return nextIndex(text, index);
    while (index < text.size() && byteKind(text[index]) == 2)
        ++index;
    while (index < text.size() && byteKind(text[index]) == 1)
        ++index;
    return index;
}

// Ctrl+Left: back over blanks, then to the start of the word before them.
std::size_t previousWordStart(const std::string& text, std::size_t index)
{
    // In "ab  cd" a step from 4 goes back over the blanks to 2, then over "ab" to 0.
    if (index == 0 || byteKind(text[index - 1]) == 0)
        return previousIndex(text, index);
    while (index > 0 && byteKind(text[index - 1]) == 1)
        --index;
    while (index > 0 && byteKind(text[index - 1]) == 2)
        --index;
    return index;
}

void selectWord(HWND window, EditState& state, std::size_t index)
{
    const std::string& text = state.text;
    // At the text's end or at a line break the word before the place is taken. If there is none,
    // as on an empty line, the caret just goes there with nothing selected.
    if (index >= text.size() || byteKind(text[index]) == 0) {
        if (index == 0 || byteKind(text[index - 1]) == 0) {
            moveCaret(window, state, index, false);
            return;
        }
        --index;
    }
    // The run grows both ways over bytes of the same kind, so a double click on a blank picks the
    // whole run of blanks.
    int kind = byteKind(text[index]);
    std::size_t low = index;
    while (low > 0 && byteKind(text[low - 1]) == kind)
        --low;
    std::size_t high = index + 1;
    while (high < text.size() && byteKind(text[high]) == kind)
        ++high;
    state.selectionStart = low;
    moveCaret(window, state, high, true);
}

void copySelection(HWND window, const EditState& state)
{
    std::size_t low = std::min(state.selectionStart, state.selectionEnd);
    std::size_t high = std::max(state.selectionStart, state.selectionEnd);
    // What a password field shows is not given away.
    if (high == low || (GetWindowLong(window, GWL_STYLE) & ES_PASSWORD))
        return;
    // One byte more than the selection, for the closing zero that CF_TEXT needs.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(high - low + 1));
    if (!block)
        return;
    if (auto* bytes = static_cast<char*>(GlobalLock(block))) {
        std::memcpy(bytes, state.text.data() + low, high - low);
        bytes[high - low] = '\0';
        GlobalUnlock(block);
    }
    if (!OpenClipboard(window)) {
        GlobalFree(block);
        return;
    }
    EmptyClipboard();
    // Once SetClipboardData succeeds the block belongs to the clipboard and must not be freed
    // here; until then it is ours, so each failure frees it.
    if (!SetClipboardData(CF_TEXT, block))
        GlobalFree(block);
    CloseClipboard();
}

bool isReadOnly(HWND window)
{
    return (GetWindowLong(window, GWL_STYLE) & ES_READONLY) != 0;
}

// Replaces the selection with typed text, within the typing limit.
void typeText(HWND window, EditState& state, const std::string& typed);

// Ctrl+V and Shift+Insert: the clipboard's text in place of the selection,
// its first line alone in a single-line control, as much as the limit leaves
// room for.
void paste(HWND window, EditState& state)
{
    if (isReadOnly(window))
        return;
    std::string text = platform::pasteText();
    if (!isMultiline(window))
        text = text.substr(0, text.find_first_of("\r\n"));
    std::size_t selected = std::max(state.selectionStart, state.selectionEnd) - std::min(state.selectionStart, state.selectionEnd);
    std::size_t room = state.typingLimit - std::min(state.typingLimit, state.text.size() - selected);
    if (text.size() > room) {
        text.resize(room);
        // A CR LF is not cut in half.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    }
    if (!text.empty())
        typeText(window, state, text);
}

// Replaces the selection with typed text, within the typing limit.
void typeText(HWND window, EditState& state, const std::string& typed)
{
    std::size_t low = std::min(state.selectionStart, state.selectionEnd);
    std::size_t high = std::max(state.selectionStart, state.selectionEnd);
    // Over the limit nothing is changed and the parent hears EN_MAXTEXT. With a limit of 10 and 10
    // bytes held, one more makes 11 and is refused; with 3 of them selected it makes 8 and goes
    // in.
    if (state.text.size() - (high - low) + typed.size() > state.typingLimit) {
        notifyParent(window, EN_MAXTEXT);
        return;
    }
    state.text.replace(low, high - low, typed);
    state.selectionStart = low + typed.size();
    state.selectionEnd = state.selectionStart;
    state.modified = true;
    scrollToCaret(window, state);
    InvalidateRect(window, nullptr, TRUE);
    placeCaret(window, state);
    // Sent last, when text, selection and view agree, because the parent's handler runs inside
    // this call.
    notifyParent(window, EN_CHANGE);
}

// Takes away the selection, or the character before (Backspace) or after
// (Delete) the caret when nothing is selected.
void deleteText(HWND window, EditState& state, bool before)
{
    if (state.selectionStart == state.selectionEnd) {
        std::size_t caretAt = state.selectionEnd;
        std::size_t other = before ? previousIndex(state.text, caretAt) : nextIndex(state.text, caretAt);
        // At the text's start or end there is nothing to take, so neither the modified flag nor
        // the parent is touched.
        if (other == state.selectionEnd)
            return;
        // The neighbour becomes the selection, and typing nothing over it removes it. A CR LF goes
        // as a whole, since the index functions step over both bytes.
        state.selectionStart = other;
    }
    typeText(window, state, {});
}

// Where Home and End go from `caretAt`: the ends of the line as shown; on a
// wrapped one End stops before its last character (the space it wraps
// after), as the place after it is the next line's start.
std::pair<std::size_t, std::size_t> shownLineEnds(HWND window, const EditState& state, std::size_t caretAt)
{
    if (!isMultiline(window))
        return { 0, state.text.size() };
    std::vector<ShownLine> lines = shownLines(window, state);
    std::size_t row = shownLineOf(lines, caretAt);
    std::size_t lineStart = lines[row].start;
    std::size_t lineEnd = lineStart + lines[row].length;
    if (row + 1 < lines.size() && lines[row + 1].start == lineEnd && lineEnd > lineStart)
        --lineEnd;
    return { lineStart, lineEnd };
}

// The caret at the same x on the line `rows` away.
std::size_t rowsAway(HWND window, EditState& state, int rows)
{
    MeasuringDc measure(window, state);
    POINT p = caretPoint(window, state, state.selectionEnd);
    int y = std::clamp(p.y + rows * measure.height(), -0x7000, 0x7000);
    return indexAt(window, state, POINT { p.x, platform::coord(y) });
}

void movePage(HWND window, EditState& state, WPARAM key, bool shift)
{
    int page = static_cast<int>(std::min<std::size_t>(visibleLines(window, state), 0x400));
    std::size_t target = rowsAway(window, state, key == VK_PRIOR ? -page : page);
    // The view moves a page with the caret, as far as the text goes.
    SendMessage(window, WM_VSCROLL, key == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0);
    moveCaret(window, state, target, shift);
}

// The keys that move the caret (with Shift, the selection's end); false for
// any other key.
bool moveByKey(HWND window, EditState& state, WPARAM key, bool shift, bool control)
{
    const std::string& text = state.text;
    std::size_t caretAt = state.selectionEnd;
    std::size_t low = std::min(state.selectionStart, state.selectionEnd);
    std::size_t high = std::max(state.selectionStart, state.selectionEnd);
    bool multiline = isMultiline(window);
    switch (key) {
    case VK_LEFT:
        if (control)
            moveCaret(window, state, previousWordStart(text, caretAt), shift);
        else
            moveCaret(window, state, (!shift && low != high) ? low : previousIndex(text, caretAt), shift);
        return true;
    case VK_RIGHT:
        if (control)
            moveCaret(window, state, nextWordStart(text, caretAt), shift);
        else
            moveCaret(window, state, (!shift && low != high) ? high : nextIndex(text, caretAt), shift);
        return true;
    case VK_UP:
    case VK_DOWN:
        if (multiline)
            moveCaret(window, state, rowsAway(window, state, key == VK_UP ? -1 : 1), shift);
        return true;
    case VK_PRIOR:
    case VK_NEXT:
        if (multiline)
            movePage(window, state, key, shift);
        return true;
    case VK_HOME:
        moveCaret(window, state, control ? 0 : shownLineEnds(window, state, caretAt).first, shift);
        return true;
    case VK_END:
        moveCaret(window, state, control ? text.size() : shownLineEnds(window, state, caretAt).second, shift);
        return true;
    default:
        return false;
    }
}

void selectAll(HWND window, EditState& state)
{
    state.selectionStart = 0;
    state.selectionEnd = state.text.size();
    InvalidateRect(window, nullptr, TRUE);
    placeCaret(window, state);
    announceSelection(window, state);
}

// The keys that copy, paste, delete and select all.
void commandByKey(HWND window, EditState& state, WPARAM key, bool shift, bool control)
{
    switch (key) {
    case VK_INSERT:
        if (control)
            copySelection(window, state);
        else if (shift)
            paste(window, state);
        break;
    case VK_DELETE:
        if (!isReadOnly(window))
            deleteText(window, state, false);
        break;
    case 'A':
        if (control)
            selectAll(window, state);
        break;
    case 'C':
        if (control)
            copySelection(window, state);
        break;
    case 'V':
        if (control)
            paste(window, state);
        break;
    default:
        break;
    }
}

LRESULT onKeyDown(HWND window, EditState& state, WPARAM key)
{
    bool shift = GetKeyState(static_cast<int>(VK_SHIFT)) < 0;
    bool control = GetKeyState(static_cast<int>(VK_CONTROL)) < 0;
    if (!moveByKey(window, state, key, shift, control))
        commandByKey(window, state, key, shift, control);
    return 0;
}

LRESULT onChar(HWND window, EditState& state, WPARAM character)
{
    auto byte = static_cast<unsigned char>(character & 0xFF);
    // With Ctrl down some letters arrive as control codes, such as Ctrl+H as the Backspace code,
    // and must not edit the text.
    if (isReadOnly(window) || GetKeyState(static_cast<int>(VK_CONTROL)) < 0)
        return 0;
    if (byte == VK_BACK) {
        deleteText(window, state, true);
        return 0;
    }
    if (byte == VK_RETURN) {
        // Both bytes go in one call, so the limit takes or refuses the line break as a whole.
        if (isMultiline(window))
            typeText(window, state, "\r\n");
        return 0;
    }
    // Other control codes, such as Tab and Escape, are not put in the text.
    if (byte < 0x20)
        return 0;
    typeText(window, state, std::string(1, static_cast<char>(byte)));
    return 0;
}

LRESULT onButtonDown(HWND window, EditState& state, WPARAM keys, LPARAM lParam)
{
    // The focus comes first because WM_SETFOCUS creates the caret, which moveCaret below then
    // places.
    if (GetFocus() != window)
        SetFocus(window);
    std::size_t index = indexAt(window, state, MAKEPOINT(lParam));
    state.selecting = true;
    moveCaret(window, state, index, (keys & MK_SHIFT) != 0);
    return 0;
}

LRESULT onMouseMove(HWND window, EditState& state, WPARAM keys, LPARAM lParam)
{
    if (!state.selecting)
        return 0;
    // The button may have come up outside the window, with no WM_LBUTTONUP sent here; a move
    // without the button then ends the drag.
    if (!(keys & MK_LBUTTON)) {
        state.selecting = false;
        return 0;
    }
    moveCaret(window, state, indexAt(window, state, MAKEPOINT(lParam)), true);
    return 0;
}

LRESULT onSetFocus(HWND window, EditState& state)
{
    // The caret must exist before it can be placed, and a new one is hidden until ShowCaret. The
    // repaint below brings out the selection.
    CreateCaret(window, 0, 1, lineHeight(window, state));
    placeCaret(window, state);
    ShowCaret(window);
    InvalidateRect(window, nullptr, TRUE);
    notifyParent(window, EN_SETFOCUS);
    return 0;
}

LRESULT onKillFocus(HWND window, EditState& state)
{
    state.selecting = false;
    // Another window may have made its own caret by now, which must be left alone.
    if (platform::caretState().owner == window)
        DestroyCaret();
    InvalidateRect(window, nullptr, TRUE);
    notifyParent(window, EN_KILLFOCUS);
    return 0;
}

LRESULT onSetFont(HWND window, EditState& state, WPARAM wParam, LPARAM lParam)
{
    state.font = wParam;
    if (lParam)
        InvalidateRect(window, nullptr, TRUE);
    return 0;
}

LRESULT onGetDialogCode(HWND window)
{
    bool multiline = isMultiline(window);
    return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (multiline ? DLGC_WANTALLKEYS : 0);
}

LRESULT onDoubleClick(HWND window, EditState& state, LPARAM lParam)
{
    state.selecting = false;
    selectWord(window, state, indexAt(window, state, MAKEPOINT(lParam)));
    return 0;
}

LRESULT onGetSelection(const EditState& state)
{
    return MAKELONG(static_cast<WORD>(std::min(state.selectionStart, state.selectionEnd)),
        static_cast<WORD>(std::max(state.selectionStart, state.selectionEnd)));
}

// EM_SETSEL: the new selection is shown, and the caret moved, only when it changed.
LRESULT onSetSelectionMessage(HWND window, EditState& state, LPARAM lParam)
{
    std::size_t start = state.selectionStart;
    std::size_t end = state.selectionEnd;
    LRESULT result = onSetSelection(state, lParam);
    if (start != state.selectionStart || end != state.selectionEnd) {
        if (GetFocus() == window || (GetWindowLong(window, GWL_STYLE) & ES_NOHIDESEL))
            InvalidateRect(window, nullptr, TRUE);
        placeCaret(window, state);
    }
    return result;
}

LRESULT onGetLineCount(HWND window, const EditState& state)
{
    return isMultiline(window) ? static_cast<LRESULT>(lineStarts(state.text).size()) : 1;
}

LRESULT onLineIndex(const EditState& state, WPARAM wParam)
{
    auto starts = lineStarts(state.text);
    std::size_t line = wParam == 0xFFFF ? lineOf(state.text, state.selectionEnd) : wParam;
    return line < starts.size() ? static_cast<LRESULT>(starts[line]) : -1;
}

LRESULT onLineLength(const EditState& state, WPARAM wParam)
{
    std::size_t index = wParam == 0xFFFF ? state.selectionEnd : std::min<std::size_t>(wParam, state.text.size());
    auto starts = lineStarts(state.text);
    return static_cast<LRESULT>(lineLength(state.text, starts[lineOf(state.text, index)]));
}

LRESULT onLimitText(EditState& state, WPARAM wParam)
{
    state.typingLimit = wParam == 0 ? platform::kMaxEditText : std::min<std::size_t>(wParam, platform::kMaxEditText);
    return 0;
}

LRESULT onSetReadOnly(HWND window, WPARAM wParam)
{
    LONG style = GetWindowLong(window, GWL_STYLE);
    SetWindowLong(window, GWL_STYLE,
        wParam ? (style | static_cast<LONG>(ES_READONLY)) : (style & ~static_cast<LONG>(ES_READONLY)));
    return TRUE;
}

LRESULT handle(HWND window, EditState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return onCreate(state, lParam);
    case WM_SETTEXT:
        return onSetText(window, state, lParam);
    case WM_GETTEXT:
        return onGetText(state, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(state.text.size());
    case WM_SETFONT:
        return onSetFont(window, state, wParam, lParam);
    case WM_GETFONT:
        return state.font;
    case WM_GETDLGCODE:
        return onGetDialogCode(window);
    case WM_PAINT:
        return onPaint(window, state);
    case WM_VSCROLL:
        return onVerticalScroll(window, state, wParam, lParam);
    case WM_ERASEBKGND:
        return onEraseBackground(window, wParam);
    case WM_LBUTTONDOWN:
        return onButtonDown(window, state, wParam, lParam);
    case WM_LBUTTONDBLCLK:
        return onDoubleClick(window, state, lParam);
    case WM_MOUSEMOVE:
        return onMouseMove(window, state, wParam, lParam);
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
        state.selecting = false;
        return 0;
    case WM_SETFOCUS:
        return onSetFocus(window, state);
    case WM_KILLFOCUS:
        return onKillFocus(window, state);
    case WM_KEYDOWN:
        return onKeyDown(window, state, wParam);
    case WM_CHAR:
        return onChar(window, state, wParam);
    case EM_GETSEL:
        return onGetSelection(state);
    case EM_SETSEL:
        return onSetSelectionMessage(window, state, lParam);
    case EM_REPLACESEL:
        return onReplaceSelection(window, state, lParam);
    case EM_GETMODIFY:
        return state.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        state.modified = wParam != 0;
        return 0;
    case EM_GETLINECOUNT:
        return onGetLineCount(window, state);
    case EM_LINEINDEX:
        return onLineIndex(state, wParam);
    case EM_LINELENGTH:
        return onLineLength(state, wParam);
    case EM_GETLINE:
        return onGetLine(state, wParam, lParam);
    case EM_LIMITTEXT:
        return onLimitText(state, wParam);
    case EM_GETFIRSTVISIBLELINE:
        return static_cast<LRESULT>(state.firstVisibleLine);
    case EM_SETREADONLY:
        return onSetReadOnly(window, wParam);
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

} // namespace

namespace platform {

LRESULT editWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        return onNcCreate(window, lParam);
    EditState* state = stateOf(window);
    if (!state)
        return DefWindowProc(window, message, wParam, lParam);
    // Comes before the message is handled, WM_NCDESTROY included, so a segment freed earlier is
    // still reported at the control's end.
    checkSegment(window, *state);
    if (message == WM_NCDESTROY) {
        // Frees the state, so the local pointer is dead from here on and the message must not go
        // on to handle.
        if (platform::detail::Window* w = platform::detail::findWindow(window))
            w->classState.reset();
        return DefWindowProc(window, message, wParam, lParam);
    }
    return handle(window, *state, message, wParam, lParam);
}

std::size_t liveEditControlCount()
{
    return platform::detail::classStateCount<EditState>();
}

} // namespace platform
