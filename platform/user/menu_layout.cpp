// Where a menu's items lie: the bar under the caption, a pop-up's rows.
#include "platform/user/menu_internal.h"

#include "platform/gdi/gdi.h"
#include "platform/user/screen_frame.h"

#include <algorithm>

using namespace platform::detail;
using namespace platform::detail::menus;
using platform::makeRect;

namespace {

// DT_CALCRECT makes DrawText size the rectangle without drawing. Empty text gives 0, which
// popupSize relies on to leave out the shortcut column.
int textWidth(HDC dc, const std::string& text, UINT format)
{
    if (text.empty())
        return 0;
    RECT r = makeRect(0, 0, 0, 0);
    DrawText(dc, text.data(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE | format);
    return r.right - r.left;
}

// A DC of the screen with the frame's font, for measuring.
class MeasuringDc {
public:
    MeasuringDc()
        : dc_(GetDC(0))
    {
        if (dc_)
            old_ = SelectObject(dc_, platform::frameFont());
    }
    ~MeasuringDc()
    {
        // The old font goes back before the DC is released, so that the DC is not returned with
        // the frame's font still selected.
        if (dc_) {
            SelectObject(dc_, old_);
            ReleaseDC(0, dc_);
        }
    }
    // A copy would release the same DC twice.
    MeasuringDc(const MeasuringDc&) = delete;
    MeasuringDc& operator=(const MeasuringDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_ = 0;
    HGDIOBJ old_ = 0;
};

} // namespace

namespace platform::detail::menus {

// Splits at the first tab: "&Close\tAlt+F4" gives "&Close" and "Alt+F4". Without a tab the
// shortcut is empty.
TextParts split(const std::string& text)
{
    std::size_t tab = text.find('\t');
    if (tab == std::string::npos)
        return { text, {} };
    return { text.substr(0, tab), text.substr(tab + 1) };
}

SIZE popupSize(HMENU menu)
{
    MenuRecord* m = findMenu(menu);
    // The narrowest width, and two rows for the top and bottom border. Two items and a separator
    // make it 2 + 18 + 18 + 8 = 46 high.
    SIZE size { 60, 2 };
    if (!m)
        return size;
    MeasuringDc dc;
    int labels = 0;
    int shortcuts = 0;
    for (const Item& it : m->items) {
        size.cy = static_cast<std::int16_t>(size.cy + ((it.flags & MF_SEPARATOR) ? kSeparatorRows : kItemRows));
        TextParts parts = split(it.text);
        labels = std::max(labels, textWidth(dc.get(), parts.label, 0));
        // Shortcuts are measured with DT_NOPREFIX, so an "&" in them counts as a character; in
        // labels it only marks the letter.
        shortcuts = std::max(shortcuts, textWidth(dc.get(), parts.shortcut, DT_NOPREFIX));
    }
    // A label 50 wide and a shortcut 40 wide give 18 + 50 + 24 + 40 + 12 + 2 = 146; without a
    // shortcut it is 82.
    int width = kPopupTextLeft + labels + (shortcuts ? kTabGap + shortcuts : 0) + kPopupTextRight + 2;
    size.cx = static_cast<std::int16_t>(std::clamp(width, 60, 600));
    return size;
}

std::vector<RECT> popupItemRects(HMENU menu, int width)
{
    std::vector<RECT> rects;
    MenuRecord* m = findMenu(menu);
    if (!m)
        return rects;
    int y = 0;
    for (const Item& it : m->items) {
        int rows = (it.flags & MF_SEPARATOR) ? kSeparatorRows : kItemRows;
        // Separators get a rectangle too, so an index here is also the item's position. The row
        // heights must agree with those in popupSize.
        rects.push_back(makeRect(0, y, width, y + rows));
        y += rows;
    }
    return rects;
}

RECT barRect(const Window& w)
{
    // The left frame's width also serves for the top and the right: with a frame of 4, a window
    // 300 wide has its bar from 4 to 296.
    int frame = w.client.left - w.rect.left;
    int top = frame + ((w.style & WS_CAPTION) == WS_CAPTION ? platform::kCaptionRows + 1 : 0);
    return makeRect(frame, top, (w.rect.right - w.rect.left) - frame, top + kBarRows);
}

std::vector<RECT> barItemRects(HWND window)
{
    std::vector<RECT> rects;
    Window* w = findWindow(window);
    // A top-level window keeps its menu's handle in `id`. Without a shown bar the list is empty.
    MenuRecord* m = w && menuBarOf(*w) == MenuBar::Shown ? findMenu(w->id) : nullptr;
    if (!m)
        return rects;
    RECT bar = barRect(*w);
    MeasuringDc dc;
    int x = bar.left;
    for (const Item& it : m->items) {
        int width = textWidth(dc.get(), it.text, 0) + 2 * kBarPad;
        rects.push_back(makeRect(x, bar.top, x + width, bar.bottom));
        x += width;
    }
    return rects;
}

} // namespace platform::detail::menus
