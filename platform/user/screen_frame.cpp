/*
 * Draws the non-client area of windows with flat GDI fills and one-pixel lines, and stores the
 * scroll bar state those pictures are made from. A whole frame goes down in layers on one window
 * DC: border lines, caption, menu bar, then scroll bars. Sizes and places are worked out from the
 * window's stored rectangles and style bits, so these have to be current before painting starts.
 * The thumb and track come from one calculation that both the painting and the position query use,
 * so what is drawn and what is reported agree. Storing a new scroll state draws nothing; the bar
 * has to be painted afterwards.
 */
#include "platform/user/screen_frame.h"

#include "platform/gdi/gdi.h"
#include "platform/gdi/internal.h"
#include "platform/user/menu.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <cstdio>

using namespace platform::detail;
using platform::makeRect;

namespace {

using platform::kCaptionRows;
constexpr int kBoxWidth = platform::kCaptionBoxWidth;
constexpr int kScrollWidth = platform::kScrollBarWidth;
// Serves twice: a proportional thumb is never shorter than this, and a track shorter than this
// shows no thumb at all.
constexpr int kMinThumb = 8;

HBRUSH sys(int index)
{
    return platform::sysColorBrush(index);
}

// The bold face of the host's font (8 point on the screen), kept by the
// display like its stock objects.
HFONT captionFont()
{
    // The lambda runs once, at the first call; later calls return the same handle, so callers must
    // not delete it.
    static HFONT font = [] {
        GdiObject object { GdiObjectKind::Font, {}, {}, {}, true };
        // A negative height asks for the character height without internal leading: 8 points at 96
        // dots an inch is 8 * 96 / 72 = 10.67, rounded to 11.
        object.font.lfHeight = -11;
        object.font.lfWeight = FW_BOLD;
        std::snprintf(object.font.lfFaceName, sizeof object.font.lfFaceName, "%s", "DejaVu Sans");
        auto& heap = gdiHeap();
        HFONT made = heap.add(object);
        if (made)
            ++heap.permanentCount;
        return made;
    }();
    return font;
}

// Where the client area lies in the window's own coordinates.
RECT clientInWindow(const Window& w)
{
    // Both rectangles share one coordinate space, so subtracting the window's corner is enough: a
    // window at (100, 50) with its client area at (104, 73) gives a client corner of (4, 23).
    return makeRect(w.client.left - w.rect.left, w.client.top - w.rect.top, w.client.right - w.rect.left,
        w.client.bottom - w.rect.top);
}

// Chooses between active and inactive colours. The active window qualifies directly; a child
// window also qualifies while it, or a window inside it, has the focus.
bool activeLook(const Window& w)
{
    const WindowSystem& ws = windowSystem();
    if (w.handle == ws.active)
        return true;
    if (isChild(w) && ws.focus)
        return ws.focus == w.handle || IsChild(w.handle, ws.focus);
    return false;
}

void fill(HDC dc, int left, int top, int right, int bottom, HBRUSH brush)
{
    RECT r = makeRect(left, top, right, bottom);
    FillRect(dc, &r, brush);
}

// A box of the button face inside a black line, raised.
void box(HDC dc, const RECT& r)
{
    FillRect(dc, &r, sys(COLOR_BTNFACE));
    FrameRect(dc, &r, sys(COLOR_WINDOWFRAME));
    RECT inside = r;
    // One pixel in on each side, so that the raised edge does not paint over the black line.
    InflateRect(&inside, -1, -1);
    platform::drawRaisedEdge(dc, inside, 1);
}

// A small solid triangle pointing up, down, left or right, centred at (x, y).
enum class Pointing { Up, Down, Left, Right };
// Built from four one-pixel strips of widths 1, 3, 5 and 7. Up and Left start with the narrow
// strip and Down and Right with the wide one; the strips lie at offsets -2 to 1 from the centre.
void triangle(HDC dc, int x, int y, Pointing way)
{
    constexpr int kRows = 4;
    for (int i = 0; i < kRows; ++i) {
        int half = way == Pointing::Up || way == Pointing::Left ? i : kRows - 1 - i;
        int at = i - kRows / 2;
        if (way == Pointing::Up || way == Pointing::Down)
            fill(dc, x - half, y + at, x + half + 1, y + at + 1, sys(COLOR_BTNTEXT));
        else
            fill(dc, x + at, y - half, x + at + 1, y + half + 1, sys(COLOR_BTNTEXT));
    }
}

void paintFrameLines(HDC dc, const Window& w, int width, int height, int frame)
{
    RECT all = makeRect(0, 0, width, height);
    HBRUSH black = sys(COLOR_WINDOWFRAME);
    FrameRect(dc, &all, black);
    // A frame one pixel wide is just the outer line; the second black line needs a pixel of its
    // own.
    if (frame < 2)
        return;
    bool thick = (w.style & WS_THICKFRAME) != 0;
    HBRUSH border = sys(thick ? (activeLook(w) ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER) : COLOR_BTNFACE);
    // The rings fill what lies between the two black lines. With a frame of 4, the outer line is
    // ring 0, the border colour takes rings 1 and 2, and the inner line is ring 3; with a frame of
    // 2 the loop draws nothing.
    for (int i = 1; i < frame - 1; ++i) {
        RECT ring = makeRect(i, i, width - i, height - i);
        FrameRect(dc, &ring, border);
    }
    RECT inner = makeRect(frame - 1, frame - 1, width - frame + 1, height - frame + 1);
    FrameRect(dc, &inner, black);
}

void paintCaption(HDC dc, const Window& w, int width, int frame)
{
    bool active = activeLook(w);
    int top = frame;
    int bottom = frame + kCaptionRows;
    int left = frame;
    int right = width - frame;
    fill(dc, left, top, right, bottom, sys(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    fill(dc, left, bottom, right, bottom + 1, sys(COLOR_WINDOWFRAME));
    if (w.style & WS_SYSMENU) {
        RECT menuBox = makeRect(left, top, left + kBoxWidth, bottom);
        FillRect(dc, &menuBox, sys(COLOR_BTNFACE));
        fill(dc, left + kBoxWidth, top, left + kBoxWidth + 1, bottom, sys(COLOR_WINDOWFRAME));
        RECT bar = makeRect(left + 3, top + 7, left + kBoxWidth - 3, top + 11);
        FillRect(dc, &bar, sys(COLOR_BTNHIGHLIGHT));
        FrameRect(dc, &bar, sys(COLOR_WINDOWFRAME));
        left += kBoxWidth + 1;
        // The boxes share their style bits with WS_GROUP and WS_TABSTOP; only a
        // window with a system menu has them.
        for (DWORD boxStyle : { WS_MAXIMIZEBOX, WS_MINIMIZEBOX }) {
            // A box needs its own width plus one separator pixel. One that would run into the
            // system-menu box is left out, and `right` stays where it was.
            if (!(w.style & boxStyle) || right - kBoxWidth - 1 < left)
                continue;
            RECT b = makeRect(right - kBoxWidth, top, right, bottom);
            FillRect(dc, &b, sys(COLOR_BTNFACE));
            fill(dc, right - kBoxWidth - 1, top, right - kBoxWidth, bottom, sys(COLOR_WINDOWFRAME));
            triangle(dc, right - kBoxWidth / 2 - 1, top + kCaptionRows / 2,
                boxStyle == WS_MAXIMIZEBOX ? Pointing::Up : Pointing::Down);
            right -= kBoxWidth + 1;
        }
    }
    if (w.text.empty() || right <= left)
        return;
    // The same DC goes on to the menu bar and scroll bars, so the font, background mode and text
    // colour are changed only within this saver's scope.
    platform::DcStateSaver saver(dc);
    SelectObject(dc, captionFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT title = makeRect(left + 2, top, right - 2, bottom);
    DrawText(dc, w.text.data(), static_cast<int>(w.text.size()), &title,
        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The bar's own rectangle inside its lines, in window coordinates: `along` the
// bar from `start` to `end`, across it from `side`.
struct BarPlace {
    bool vertical = true;
    int side = 0;
    int start = 0;
    int end = 0;
};

// Turns along/across measures into a rectangle, so one set of drawing steps serves both
// directions. With side 200, along 10 to 26 and across 0 to 17, a vertical bar gives (200, 10,
// 217, 26) and a horizontal one (10, 200, 26, 217).
RECT placed(const BarPlace& p, int alongFrom, int alongTo, int acrossFrom, int acrossTo)
{
    return p.vertical ? makeRect(p.side + acrossFrom, alongFrom, p.side + acrossTo, alongTo)
                      : makeRect(alongFrom, p.side + acrossFrom, alongTo, p.side + acrossTo);
}

// Where the arrows end and the thumb lies along a bar, in window coordinates.
platform::ScrollBarParts barParts(const BarPlace& p, const platform::ScrollBarState& s)
{
    platform::ScrollBarParts parts;
    int length = p.end - p.start;
    // On a bar too short for two full arrows, each takes half the length, so they never overlap.
    int arrow = std::min(kScrollWidth, length / 2);
    parts.trackStart = p.start + arrow;
    parts.trackEnd = p.end - arrow;
    int trackLength = parts.trackEnd - parts.trackStart;
    // Leaves the thumb empty at 0, 0 while the track is still filled in. Past this test the range
    // is above zero, which the divisions below rely on.
    if (length <= 0 || s.maximum <= s.minimum || trackLength < kMinThumb)
        return parts;
    // Widened to 64 bits because maximum minus minimum can exceed an int when the two have
    // opposite signs.
    long long range = static_cast<long long>(s.maximum) - s.minimum;
    int thumb = kScrollWidth;
    // The thumb's share of the track is page / (range + page). A bar from 0 to 200 has a track
    // from 16 to 184, 168 long; with range 0 to 100 and page 25 the thumb is 168 * 25 / 125 = 33.
    if (s.page > 0)
        thumb = static_cast<int>(std::max<long long>(kMinThumb, trackLength * static_cast<long long>(s.page) / (range + s.page)));
    thumb = std::min(thumb, trackLength);
    long long position = std::clamp<long long>(s.position, s.minimum, s.maximum) - s.minimum;
    // The thumb's start travels over the track less the thumb's length, so at the maximum its end
    // meets the track's end. Continuing the example, position 50 gives (168 - 33) * 50 / 100 = 67,
    // and the thumb lies from 83 to 116.
    int offset = static_cast<int>((trackLength - thumb) * position / range);
    parts.thumbStart = parts.trackStart + offset;
    parts.thumbEnd = parts.thumbStart + thumb;
    return parts;
}

void paintBar(HDC dc, HWND window, const BarPlace& p, platform::ScrollBar which)
{
    int length = p.end - p.start;
    if (length <= 0)
        return;
    RECT track = placed(p, p.start, p.end, 0, kScrollWidth + 1);
    FillRect(dc, &track, sys(COLOR_SCROLLBAR));
    RECT line = placed(p, p.start, p.end, 0, 1);
    FillRect(dc, &line, sys(COLOR_WINDOWFRAME));
    int arrow = std::min(kScrollWidth, length / 2);
    // The arrow boxes reach one pixel past the bar's ends, so their outer lines fall outside the
    // client area's extent.
    RECT first = placed(p, p.start - 1, p.start + arrow, 0, kScrollWidth + 1);
    RECT last = placed(p, p.end - arrow, p.end + 1, 0, kScrollWidth + 1);
    box(dc, first);
    box(dc, last);
    int mid = kScrollWidth / 2;
    if (p.vertical) {
        triangle(dc, p.side + mid, p.start + arrow / 2, Pointing::Up);
        triangle(dc, p.side + mid, p.end - arrow / 2, Pointing::Down);
    } else {
        triangle(dc, p.start + arrow / 2, p.side + mid, Pointing::Left);
        triangle(dc, p.end - arrow / 2, p.side + mid, Pointing::Right);
    }
    platform::ScrollBarParts parts = barParts(p, platform::scrollBarState(window, which));
    if (parts.thumbEnd <= parts.thumbStart)
        return;
    // Widened by a pixel at both ends, so a thumb at either end of the track shares its black line
    // with the arrow box instead of doubling it.
    RECT thumbBox = placed(p, parts.thumbStart - 1, parts.thumbEnd + 1, 0, kScrollWidth + 1);
    box(dc, thumbBox);
}

// Answers whether the style has this bar, and fills `place` only if so. The bar starts right at
// the client area's edge: the right edge for the vertical bar, the bottom edge for the horizontal
// one.
bool barPlace(const Window& w, platform::ScrollBar which, BarPlace* place)
{
    RECT c = clientInWindow(w);
    if (which == platform::ScrollBar::Vertical) {
        if (!(w.style & WS_VSCROLL))
            return false;
        *place = { true, c.right, c.top, c.bottom };
    } else {
        if (!(w.style & WS_HSCROLL))
            return false;
        *place = { false, c.bottom, c.left, c.right };
    }
    return true;
}

void paintScrollBars(HDC dc, const Window& w)
{
    BarPlace p;
    if (barPlace(w, platform::ScrollBar::Vertical, &p))
        paintBar(dc, w.handle, p, platform::ScrollBar::Vertical);
    if (barPlace(w, platform::ScrollBar::Horizontal, &p))
        paintBar(dc, w.handle, p, platform::ScrollBar::Horizontal);
    if ((w.style & WS_VSCROLL) && (w.style & WS_HSCROLL)) {
        RECT c = clientInWindow(w);
        // With both bars present, the square where they would meet belongs to neither, so it is
        // filled separately.
        fill(dc, c.right, c.bottom, c.right + kScrollWidth, c.bottom + kScrollWidth, sys(COLOR_BTNFACE));
    }
}

} // namespace

namespace platform {

void drawRaisedEdge(HDC dc, const RECT& r, int width)
{
    for (int i = 0; i < width; ++i) {
        int left = r.left + i, top = r.top + i, right = r.right - i, bottom = r.bottom - i;
        // Stops once fewer than two pixels remain either way: a 5 by 5 rectangle with width 3 gets
        // rings of 5 and 3, and the last one, 1 pixel wide, is skipped.
        if (right - left < 2 || bottom - top < 2)
            return;
        // The highlight stops one pixel short at the far end of both its lines, which leaves the
        // top-right and bottom-left corners to the shadow.
        fill(dc, left, top, right - 1, top + 1, sys(COLOR_BTNHIGHLIGHT));
        fill(dc, left, top, left + 1, bottom - 1, sys(COLOR_BTNHIGHLIGHT));
        fill(dc, left, bottom - 1, right, bottom, sys(COLOR_BTNSHADOW));
        fill(dc, right - 1, top, right, bottom, sys(COLOR_BTNSHADOW));
    }
}

void paintIconLook(HWND window, HDC dc)
{
    Window* w = findWindow(window);
    if (!w || !(w->style & WS_MINIMIZE))
        return;
    int width = w->rect.right - w->rect.left;
    int height = w->rect.bottom - w->rect.top;
    // A small window: its frame, a caption strip in its active or inactive
    // colour, and the window's face below.
    fill(dc, 0, 0, width, height, sys(COLOR_WINDOWFRAME));
    // Covers rows 1 to 8. Row 9 keeps the black of the first fill and so becomes the line under
    // the strip.
    fill(dc, 1, 1, width - 1, 9, sys(activeLook(*w) ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    fill(dc, 1, 10, width - 1, height - 1, sys(COLOR_WINDOW));
    fill(dc, 4, 14, width - 4, 15, sys(COLOR_BTNSHADOW));
    fill(dc, 4, 18, width - 8, 19, sys(COLOR_BTNSHADOW));
    fill(dc, 4, 22, width - 4, 23, sys(COLOR_BTNSHADOW));
}

void paintWindowFrame(HWND window)
{
    Window* w = findWindow(window);
    if (!w || window == desktopWindow() || !IsWindowVisible(window) || (w->style & WS_MINIMIZE))
        return;
    int width = w->rect.right - w->rect.left;
    int height = w->rect.bottom - w->rect.top;
    // The frame's width is measured from the left edges and then used on all four sides.
    int frame = w->client.left - w->rect.left;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits are compared; a window with
    // just one of them has a border and no caption.
    bool caption = (w->style & WS_CAPTION) == WS_CAPTION;
    if (frame <= 0 && !caption && !(w->style & (WS_VSCROLL | WS_HSCROLL)))
        return;
    HDC dc = GetWindowDC(window);
    if (!dc)
        return;
    // Nothing of a frame nobody sees is worked out: it is only pictures.
    if (const DeviceContext* context = findDc(dc); context && context->backend->drawing() == Drawing::Discarded) {
        ReleaseDC(window, dc);
        return;
    }
    if (frame > 0)
        paintFrameLines(dc, *w, width, height, frame);
    if (caption)
        paintCaption(dc, *w, width, frame);
    if (menuBarOf(*w) == MenuBar::Shown)
        paintMenuBar(window, dc);
    paintScrollBars(dc, *w);
    ReleaseDC(window, dc);
}

HFONT frameFont()
{
    return captionFont();
}

// Values are stored unchecked, since the thumb calculation clamps the position and shows no thumb
// for an empty range. An unknown window is ignored.
void setScrollBarState(HWND window, ScrollBar bar, const ScrollBarState& state)
{
    if (Window* w = findWindow(window))
        w->scrollBars[static_cast<int>(bar)] = state;
}

ScrollBarState scrollBarState(HWND window, ScrollBar bar)
{
    Window* w = findWindow(window);
    // The default state has minimum equal to maximum, which gives a bar without a thumb.
    return w ? w->scrollBars[static_cast<int>(bar)] : ScrollBarState {};
}

ScrollBarParts scrollBarParts(HWND window, ScrollBar bar)
{
    Window* w = findWindow(window);
    BarPlace p;
    if (!w || !barPlace(*w, bar, &p))
        return {};
    ScrollBarParts parts = barParts(p, scrollBarState(window, bar));
    // From the window's coordinates to its client area's.
    int origin = bar == ScrollBar::Vertical ? w->client.top - w->rect.top : w->client.left - w->rect.left;
    parts.trackStart -= origin;
    parts.trackEnd -= origin;
    // An empty thumb stays at 0, 0 rather than being shifted to a negative position.
    if (parts.thumbEnd > parts.thumbStart) {
        parts.thumbStart -= origin;
        parts.thumbEnd -= origin;
    }
    return parts;
}

void paintScrollBar(HWND window, ScrollBar bar)
{
    Window* w = findWindow(window);
    BarPlace p;
    if (!w || !IsWindowVisible(window) || !barPlace(*w, bar, &p))
        return;
    // The window's DC rather than the client's, because the bar lies outside the client area and
    // its place is in window coordinates.
    HDC dc = GetWindowDC(window);
    if (!dc)
        return;
    paintBar(dc, window, p, bar);
    ReleaseDC(window, dc);
}

} // namespace platform
