/*
 * Keeps menus and accelerator tables behind handles and runs the modal loop in which mouse and
 * keys pick an item from a menu bar, a system menu or a free pop-up. menuSysCommand and
 * TrackPopupMenu lead to a Tracker that track drives: keys go to key, mouse messages to mouseOver
 * and mouseRelease, and these open and close pop-up windows level by level. A choice is noted in
 * the Tracker and posted to the owner once the pop-ups are gone. Messages sent to the owner on the
 * way may change or destroy menus, so handles are looked up again afterwards.
 */
#include "platform/user/menu.h"

#include "platform/gdi/gdi.h"
#include "platform/gdi/screen.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/resource.h"
#include "platform/user/hit_test.h"
#include "platform/user/keyboard_input.h"
#include "platform/user/mouse_input.h"
#include "platform/user/screen_frame.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <vector>

using namespace platform::detail;
using platform::makeRect;

namespace {

constexpr int kItemRows = 18;
constexpr int kSeparatorRows = 8;
constexpr int kPopupTextLeft = 18; // room for a check mark
constexpr int kPopupTextRight = 12;
constexpr int kTabGap = 24;
constexpr int kBarPad = 8;
constexpr int kBarRows = 18;
// Bounds the recursion that destroys nested menus, the number of pop-ups open at once and the
// nesting a template may have.
constexpr int kMaxDepth = 8;
// The most items AppendMenu lets a menu hold and the most entries of an accelerator table. A whole
// template may have four times as many, 1024.
constexpr int kMaxItems = 256;
constexpr std::size_t kMaxText = 255;
const char kPopupClass[] = "PopupMenu";

// One entry of a menu. With MF_POPUP in flags, popup holds the submenu and id stays 0; without it,
// id holds the command and popup stays 0.
struct Item {
    UINT flags = 0;
    UINT id = 0;
    HMENU popup = 0;
    std::string text;
};

struct MenuRecord {
    std::vector<Item> items;
};

struct MenuTables {
    platform::HandleTable<HMENU, MenuRecord> menus { { 0x4002, 0x5FFE, 2 } };
    platform::HandleTable<HACCEL, std::vector<ACCEL>> accelerators { { 0x6002, 0x6FFE, 2 } };
    std::map<HWND, HMENU> systemMenus;
    // True from the press of Alt or F10 until another system key or character comes. If it is
    // still true at the release, menuKey opens the menu bar.
    bool altAlone = false;
    // Set while track runs its loop. track, TrackPopupMenu and menuSysCommand start nothing while
    // it is set.
    bool tracking = false;
};

// The tables are built at the first call, so the order in which static objects are constructed
// does not matter.
MenuTables& tables()
{
    static MenuTables t;
    return t;
}

MenuRecord* findMenu(HMENU menu)
{
    return menu ? tables().menus.find(menu) : nullptr;
}

// By position, looks at this menu alone. By command, tries the menu's own plain items first and
// then goes down into its pop-ups, so a command here wins over the same one deeper down.
// Separators are passed over, since their id of 0 would otherwise answer a search for command 0.
// The pointer leads into the menu's vector and holds until items are added or removed.
Item* findItem(HMENU menu, UINT item, UINT flags)
{
    MenuRecord* m = findMenu(menu);
    if (!m)
        return nullptr;
    if (flags & MF_BYPOSITION)
        return item < m->items.size() ? &m->items[item] : nullptr;
    for (Item& it : m->items) {
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item)
            return &it;
    }
    for (Item& it : m->items) {
        if (it.flags & MF_POPUP) {
            if (Item* found = findItem(it.popup, item, flags))
                return found;
        }
    }
    return nullptr;
}

void destroyMenu(HMENU menu, int depth)
{
    MenuRecord* m = findMenu(menu);
    if (!m || depth > kMaxDepth)
        return;
    // The items are taken out and the handle removed before the submenus are destroyed. A submenu
    // that leads back to this menu then finds nothing, and the recursion ends.
    std::vector<Item> items = std::move(m->items);
    tables().menus.remove(menu);
    for (const Item& it : items) {
        if (it.flags & MF_POPUP)
            destroyMenu(it.popup, depth + 1);
    }
}

bool selectable(const Item& item)
{
    return !(item.flags & MF_SEPARATOR);
}

bool enabled(const Item& item)
{
    return selectable(item) && !(item.flags & (MF_GRAYED | MF_DISABLED));
}

// The letter after "&" in an item's text, lower case; 0 for none.
char mnemonicOf(const std::string& text)
{
    // Stops one short of the end, so that a "&" as the last character has no letter after it and
    // is ignored.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            // "&&" stands for a plain ampersand, and both characters are skipped. "A&&B &Copy"
            // therefore gives 'c', not '&' or 'b'.
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            // tolower is undefined for negative values, which a char above 127 can be, hence the
            // cast to unsigned char.
            return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        }
    }
    return 0;
}

// Gives the position of the first item with this mnemonic, or -1. Grayed items are found too;
// openBarItem, openSubmenu and choose turn them away later.
int findMnemonic(HMENU menu, char letter)
{
    MenuRecord* m = findMenu(menu);
    if (!m || letter == 0)
        return -1;
    letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        if (selectable(m->items[i]) && mnemonicOf(m->items[i].text) == letter)
            return static_cast<int>(i);
    }
    return -1;
}

// Text before and after the tab, measured and drawn in the frame's font.
struct TextParts {
    std::string label;
    std::string shortcut;
};

// Cuts at the first tab: "&Close\tAlt+F4" gives the label "&Close" and the shortcut "Alt+F4".
// Without a tab the shortcut is empty, which popupSize and drawItemText take as "none".
TextParts split(const std::string& text)
{
    std::size_t tab = text.find('\t');
    if (tab == std::string::npos)
        return { text, {} };
    return { text.substr(0, tab), text.substr(tab + 1) };
}

int textWidth(HDC dc, const std::string& text, UINT format)
{
    if (text.empty())
        return 0;
    RECT r = makeRect(0, 0, 0, 0);
    // With DT_CALCRECT DrawText draws nothing and sets the rectangle to the text's size. Unless
    // the format has DT_NOPREFIX, a "&" is taken as the mnemonic mark and adds no width.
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
        if (dc_) {
            // The font the DC came with goes back in before the DC is released, so the shared
            // frame font is not left selected in it.
            SelectObject(dc_, old_);
            ReleaseDC(0, dc_);
        }
    }
    // A copy would release the same DC a second time.
    MeasuringDc(const MeasuringDc&) = delete;
    MeasuringDc& operator=(const MeasuringDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_ = 0;
    HGDIOBJ old_ = 0;
};

// A pop-up's size: its items' rows and its widest text, inside a one-pixel
// border.
SIZE popupSize(HMENU menu)
{
    MenuRecord* m = findMenu(menu);
    // Starts with the least width, 60, and the two rows of the top and bottom border. An unknown
    // menu gets just this size.
    SIZE size { 60, 2 };
    if (!m)
        return size;
    MeasuringDc dc;
    int labels = 0;
    int shortcuts = 0;
    for (const Item& it : m->items) {
        // A menu of six items and one separator comes to 2 + 6 * 18 + 8 = 118 rows.
        size.cy = static_cast<std::int16_t>(size.cy + ((it.flags & MF_SEPARATOR) ? kSeparatorRows : kItemRows));
        TextParts parts = split(it.text);
        labels = std::max(labels, textWidth(dc.get(), parts.label, 0));
        shortcuts = std::max(shortcuts, textWidth(dc.get(), parts.shortcut, DT_NOPREFIX));
    }
    // The shortcuts form a column of their own, so the widest label and the widest shortcut are
    // added even if they belong to different items. Labels of 50 and shortcuts of 40 give 18 + 50
    // + 24 + 40 + 12 + 2 = 146; without shortcuts it is 82.
    int width = kPopupTextLeft + labels + (shortcuts ? kTabGap + shortcuts : 0) + kPopupTextRight + 2;
    size.cx = static_cast<std::int16_t>(std::clamp(width, 60, 600));
    return size;
}

// The item rectangles of a pop-up in its client coordinates.
std::vector<RECT> popupItemRects(HMENU menu, int width)
{
    std::vector<RECT> rects;
    MenuRecord* m = findMenu(menu);
    if (!m)
        return rects;
    int y = 0;
    for (const Item& it : m->items) {
        // Separators get a rectangle as well, so that an index into the result is also the item's
        // position in the menu. The painting and the hit test both depend on this.
        int rows = (it.flags & MF_SEPARATOR) ? kSeparatorRows : kItemRows;
        rects.push_back(makeRect(0, y, width, y + rows));
        y += rows;
    }
    return rects;
}

// Where the bar lies in the window's own coordinates.
RECT barRect(const Window& w)
{
    // The gap between the window's left edge and its client area is the frame's width, and the
    // same width is used at the top and on the right. With a gap of 4 and a window 200 wide, the
    // bar runs from 4 to 196.
    int frame = w.client.left - w.rect.left;
    // WS_CAPTION is made of two style bits, one of which is WS_BORDER, so the whole mask is
    // compared; a window with just a border has no caption rows.
    int top = frame + ((w.style & WS_CAPTION) == WS_CAPTION ? platform::kCaptionRows + 1 : 0);
    return makeRect(frame, top, (w.rect.right - w.rect.left) - frame, top + kBarRows);
}

std::vector<RECT> barItemRects(HWND window)
{
    std::vector<RECT> rects;
    Window* w = findWindow(window);
    // In a window that is not a child, the id field holds the handle of its menu bar, as SetMenu
    // stores it.
    MenuRecord* m = w && menuBarOf(*w) == MenuBar::Shown ? findMenu(w->id) : nullptr;
    if (!m)
        return rects;
    RECT bar = barRect(*w);
    MeasuringDc dc;
    int x = bar.left;
    for (const Item& it : m->items) {
        // A text 30 wide makes an item 46 wide, with 8 on each side. Items may run past the bar's
        // right end; paintMenuBar cuts them off there.
        int width = textWidth(dc.get(), it.text, 0) + 2 * kBarPad;
        rects.push_back(makeRect(x, bar.top, x + width, bar.bottom));
        x += width;
    }
    return rects;
}

void drawItemText(HDC dc, const Item& it, RECT r, bool selected)
{
    // Gray comes first, so an item that cannot be chosen keeps its gray text even on the
    // highlight.
    int colour = !enabled(it) ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    SetTextColor(dc, GetSysColor(colour));
    TextParts parts = split(it.text);
    DrawText(dc, parts.label.data(), static_cast<int>(parts.label.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (!parts.shortcut.empty()) {
        // The shortcut is aligned to the right, ending kPopupTextRight short of the edge, the same
        // margin popupSize counted in. DT_NOPREFIX matches the way it was measured there.
        RECT right = r;
        right.right = static_cast<std::int16_t>(right.right - kPopupTextRight);
        DrawText(dc, parts.shortcut.data(), static_cast<int>(parts.shortcut.size()), &right,
            DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

// What a tracked menu keeps of each open pop-up.
struct PopupState : WindowClassState {
    HMENU menu = 0;
    int selected = -1;
};

void paintPopup(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    PopupState* state = classStateOf<PopupState>(window);
    RECT client {};
    GetClientRect(window, &client);
    FillRect(dc, &client, platform::sysColorBrush(COLOR_MENU));
    // If the state or the menu is gone, the background alone is painted. EndPaint still has to
    // run, or the window would be asked to paint again and again.
    MenuRecord* m = state ? findMenu(state->menu) : nullptr;
    if (m) {
        platform::DcStateSaver saver(dc);
        SelectObject(dc, platform::frameFont());
        SetBkMode(dc, TRANSPARENT);
        std::vector<RECT> rects = popupItemRects(state->menu, client.right);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const Item& it = m->items[i];
            RECT r = rects[i];
            if (it.flags & MF_SEPARATOR) {
                RECT line = makeRect(r.left, r.top + kSeparatorRows / 2, r.right, r.top + kSeparatorRows / 2 + 1);
                FillRect(dc, &line, platform::sysColorBrush(COLOR_WINDOWFRAME));
                continue;
            }
            bool selected = static_cast<int>(i) == state->selected;
            if (selected)
                FillRect(dc, &r, platform::sysColorBrush(COLOR_HIGHLIGHT));
            if (it.flags & MF_CHECKED) {
                // A square of 6 by 6, with 6 free on each side: it sits in the middle of the 18
                // columns kept before the text and of the 18 rows of the item.
                RECT mark = makeRect(r.left + 6, r.top + 6, r.left + 12, r.top + 12);
                FillRect(dc, &mark, platform::sysColorBrush(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
            }
            RECT text = r;
            text.left = static_cast<std::int16_t>(r.left + kPopupTextLeft);
            drawItemText(dc, it, text, selected);
            if (it.flags & MF_POPUP) {
                int x = r.right - 8;
                int y = r.top + kItemRows / 2;
                // Draws an arrowhead pointing right from four columns one pixel wide, which are 7,
                // 5, 3 and 1 rows high around y.
                for (int k = 0; k < 4; ++k) {
                    RECT row = makeRect(x + k, y - 3 + k, x + k + 1, y + 4 - k);
                    FillRect(dc, &row, platform::sysColorBrush(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
                }
            }
        }
    }
    EndPaint(window, &paint);
}

void endTracking();

LRESULT popupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        paintPopup(window);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, since paintPopup fills the whole client area itself;
        // erasing it first would flicker.
        return 1;
    case WM_MOUSEACTIVATE:
        // Keeps the window that was active before active when a pop-up is clicked, so the owner
        // does not lose the focus to its own menu.
        return MA_NOACTIVATE;
    case WM_CANCELMODE:
        endTracking();
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

bool registerPopupClass()
{
    // The initialiser runs at the first call and its result is kept, so the class is registered
    // once and a failure is not tried again.
    static const bool registered = [] {
        WNDCLASS wc {};
        wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
        wc.lpfnWndProc = popupProc;
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.lpszClassName = kPopupClass;
        return RegisterClass(&wc) != 0;
    }();
    return registered;
}

enum class MenuKind { Bar, System, Popup };

struct Level {
    HMENU menu = 0;
    HWND window = 0;
};

// The state of one menu being tracked, held on the stack of the function that starts it. The first
// level is the outermost pop-up, and each later one is a submenu of the level before. With a bar
// there may be no level at all while barSelected marks an item. command means something once chose
// is set.
struct Tracker {
    HWND owner = 0;
    MenuKind kind = MenuKind::Popup;
    HMENU bar = 0;
    int barSelected = -1;
    std::vector<Level> levels;
    bool done = false;
    bool chose = false;
    UINT command = 0;
    DWORD openTime = 0;
};

// Lets popupProc and the painting of the bar reach the Tracker in use; null when there is none. It
// points into a stack frame, so it has to be cleared before that function returns.
Tracker*& currentTracker()
{
    static Tracker* tracker = nullptr;
    return tracker;
}

// Just raises the flag. The loop in track notices it and closes the pop-ups there, so a pop-up is
// not destroyed from inside its own window procedure.
void endTracking()
{
    if (Tracker* t = currentTracker())
        t->done = true;
}

int selectedIn(const Level& level)
{
    PopupState* state = classStateOf<PopupState>(level.window);
    return state ? state->selected : -1;
}

// An index of -1 clears the selection. The early return for an unchanged index keeps mouse moves
// within one item from repainting the pop-up.
void select(const Level& level, int index)
{
    PopupState* state = classStateOf<PopupState>(level.window);
    if (!state || state->selected == index)
        return;
    state->selected = index;
    InvalidateRect(level.window, nullptr, TRUE);
}

// The capture brings in mouse messages from outside the menu too, which mouseOver needs in order
// to end tracking at a press elsewhere. The outermost pop-up holds it, or the owner while none is
// open.
void takeCapture(Tracker& t)
{
    SetCapture(t.levels.empty() ? t.owner : t.levels.front().window);
}

// Closes the innermost pop-up first and goes outward, down to and including level "first"; 0
// closes them all.
void closeLevelsFrom(Tracker& t, std::size_t first)
{
    while (t.levels.size() > first) {
        HWND window = t.levels.back().window;
        // The level leaves the list before its window is destroyed, because DestroyWindow sends
        // messages and code run by them must not find a dying window here.
        t.levels.pop_back();
        if (IsWindow(window))
            DestroyWindow(window);
    }
    // The capture may have gone with a closed pop-up, so it is taken again while tracking goes on.
    // Once done is set it is left alone, for track to give up.
    if (!t.done && IsWindow(t.owner))
        takeCapture(t);
}

// Opens a pop-up with its top left corner at the point, kept on the screen.
void openLevel(Tracker& t, HMENU menu, POINT at, int index, const std::string& title)
{
    if (!findMenu(menu) || t.levels.size() >= static_cast<std::size_t>(kMaxDepth) || !registerPopupClass())
        return;
    // The owner may fill or change the menu in answer, so the size is measured after this call. It
    // may also destroy the menu or itself, hence the checks that follow. The high word tells
    // whether this is the system menu.
    SendMessage(t.owner, WM_INITMENUPOPUP, menu, MAKELONG(static_cast<WORD>(index), t.kind == MenuKind::System));
    if (!IsWindow(t.owner) || !findMenu(menu))
        return;
    SIZE size = popupSize(menu);
    platform::DeviceRect screen = platform::screenBounds();
    // A pop-up 100 wide asked for at 600 on a screen 640 wide moves back to 540. The inner max
    // keeps the upper bound from falling below 0 for a pop-up larger than the screen, which clamp
    // does not allow.
    int x = std::clamp<int>(at.x, 0, std::max<int>(0, screen.right - size.cx));
    int y = std::clamp<int>(at.y, 0, std::max<int>(0, screen.bottom - size.cy));
    HWND window = CreateWindowEx(0, kPopupClass, title.c_str(), WS_POPUP | WS_BORDER, x, y, size.cx, size.cy, 0, 0, 0,
        nullptr);
    Window* w = findWindow(window);
    if (!w)
        return;
    // The state has to be attached before the window is shown, because paintPopup takes the menu
    // and the selection from it.
    auto state = std::make_unique<PopupState>();
    state->menu = menu;
    w->classState = std::move(state);
    t.levels.push_back({ menu, window });
    ShowWindow(window, SW_SHOWNA);
    takeCapture(t);
}

RECT screenRectOf(HWND window)
{
    RECT r {};
    GetWindowRect(window, &r);
    return r;
}

// Closes the pop-ups that are open, marks the item in the bar and opens the item's pop-up. Without
// a pop-up, or when grayed, the item is marked and nothing opens. An index out of range leaves the
// old mark in place.
void openBarItem(Tracker& t, int index, bool selectFirst)
{
    MenuRecord* bar = findMenu(t.bar);
    closeLevelsFrom(t, 0);
    if (!bar || index < 0 || index >= static_cast<int>(bar->items.size()))
        return;
    t.barSelected = index;
    DrawMenuBar(t.owner);
    // A copy, because openLevel sends a message to the owner, which may change the menu and leave
    // a reference into its items dangling.
    const Item it = bar->items[static_cast<std::size_t>(index)];
    if (!(it.flags & MF_POPUP) || !enabled(it))
        return;
    std::vector<RECT> rects = barItemRects(t.owner);
    // The bar's rectangles are in window coordinates, so the window's corner on the screen is
    // added. The pop-up hangs from the item's bottom edge.
    RECT outer = screenRectOf(t.owner);
    RECT r = static_cast<std::size_t>(index) < rects.size() ? rects[static_cast<std::size_t>(index)] : RECT {};
    openLevel(t, it.popup, POINT { static_cast<std::int16_t>(outer.left + r.left), static_cast<std::int16_t>(outer.top + r.bottom) },
        index, it.text);
    // All levels were closed above, so one in the list now shows that openLevel succeeded. The
    // first item that is no separator gets the selection.
    if (selectFirst && !t.levels.empty()) {
        MenuRecord* m = findMenu(it.popup);
        for (std::size_t i = 0; m && i < m->items.size(); ++i) {
            if (selectable(m->items[i])) {
                select(t.levels.back(), static_cast<int>(i));
                break;
            }
        }
    }
}

// Opens the submenu of an item in the given level, after closing the levels beyond it. Callers
// pass a level that exists, since it is indexed without a check.
void openSubmenu(Tracker& t, std::size_t levelIndex, int item, bool selectFirst)
{
    closeLevelsFrom(t, levelIndex + 1);
    MenuRecord* m = findMenu(t.levels[levelIndex].menu);
    if (!m || item < 0 || item >= static_cast<int>(m->items.size()))
        return;
    // Copied for the same reason as in openBarItem: the owner may change the menu while openLevel
    // runs.
    const Item it = m->items[static_cast<std::size_t>(item)];
    if (!(it.flags & MF_POPUP) || !enabled(it))
        return;
    RECT outer = screenRectOf(t.levels[levelIndex].window);
    // The 2 taken off are the left and right border, as a pop-up window 146 wide has a client area
    // of 144.
    std::vector<RECT> rects = popupItemRects(t.levels[levelIndex].menu, outer.right - outer.left - 2);
    // The parent's top border is left out on purpose of alignment: the submenu's own border takes
    // up that row, so its first item stands level with the item that opened it, unless openLevel
    // had to shift it.
    int top = outer.top + rects[static_cast<std::size_t>(item)].top;
    openLevel(t, it.popup, POINT { static_cast<std::int16_t>(outer.right - 2), static_cast<std::int16_t>(top) }, item,
        it.text);
    if (selectFirst && t.levels.size() > levelIndex + 1) {
        MenuRecord* sub = findMenu(it.popup);
        for (std::size_t i = 0; sub && i < sub->items.size(); ++i) {
            if (selectable(sub->items[i])) {
                select(t.levels.back(), static_cast<int>(i));
                break;
            }
        }
    }
}

// Notes the command and ends the loop; track posts it later. Separators, grayed items and items
// with a submenu change nothing, so the menu stays open on them.
void choose(Tracker& t, const Item& it)
{
    if (!enabled(it) || (it.flags & MF_POPUP))
        return;
    t.chose = true;
    t.command = it.id;
    t.done = true;
}

// The item of an open pop-up under a screen point: its level and position.
bool popupItemAt(const Tracker& t, POINT p, std::size_t* level, int* item)
{
    // Goes from the innermost level outward, because a submenu overlaps its parent and lies on top
    // of it. The index is unsigned, so it is tested before it is lowered and the body sees 0 as
    // its last value.
    for (std::size_t k = t.levels.size(); k-- > 0;) {
        RECT outer = screenRectOf(t.levels[k].window);
        if (p.x < outer.left || p.x >= outer.right || p.y < outer.top || p.y >= outer.bottom)
            continue;
        *level = k;
        *item = -1;
        std::vector<RECT> rects = popupItemRects(t.levels[k].menu, outer.right - outer.left - 2);
        // Takes off the top border. In a pop-up at 100, a point at 119 gives 18, the first row of
        // the second item if the first is not a separator. On the top or bottom border no item
        // matches and the position stays -1, but the result is still true, as the point is in the
        // menu.
        int y = p.y - outer.top - 1;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            if (y >= rects[i].top && y < rects[i].bottom)
                *item = static_cast<int>(i);
        }
        return true;
    }
    return false;
}

// Needs just the owner and the kind of the Tracker, so menuSysCommand can ask before any tracking
// has begun.
int barItemAt(const Tracker& t, POINT p)
{
    if (t.kind != MenuKind::Bar)
        return -1;
    RECT outer = screenRectOf(t.owner);
    std::vector<RECT> rects = barItemRects(t.owner);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        if (p.x >= outer.left + r.left && p.x < outer.left + r.right && p.y >= outer.top + r.top && p.y < outer.top + r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

// Gives null for a position out of range, including the -1 that stands for no selection. The
// pointer holds until the menu's items are added to or removed.
const Item* itemOf(HMENU menu, int index)
{
    MenuRecord* m = findMenu(menu);
    if (!m || index < 0 || index >= static_cast<int>(m->items.size()))
        return nullptr;
    return &m->items[static_cast<std::size_t>(index)];
}

// Handles a move of the mouse or, with press set, a button going down. The pop-ups are asked
// first, then the bar, as a pop-up may cover the bar.
void mouseOver(Tracker& t, POINT p, bool press)
{
    std::size_t level = 0;
    int item = -1;
    if (popupItemAt(t, p, &level, &item)) {
        const Item* it = itemOf(t.levels[level].menu, item);
        select(t.levels[level], it && selectable(*it) ? item : -1);
        if (it && (it->flags & MF_POPUP)) {
            // A submenu that is already open for this item stays as it is; otherwise each small
            // move over the item would close it and open it again.
            if (t.levels.size() <= level + 1 || t.levels[level + 1].menu != it->popup)
                openSubmenu(t, level, item, false);
        } else if (t.levels.size() > level + 1) {
            closeLevelsFrom(t, level + 1);
        }
        return;
    }
    int barItem = barItemAt(t, p);
    if (barItem >= 0) {
        // A press on the bar item whose pop-up is open closes the menu again.
        if (press && barItem == t.barSelected && !t.levels.empty()) {
            t.done = true;
            return;
        }
        // A press opens the item. A mere move does so if a pop-up is already open and the item is
        // a different one, so sliding along the bar goes from one pop-up to the next.
        if (press || (barItem != t.barSelected && !t.levels.empty()))
            openBarItem(t, barItem, false);
        return;
    }
    if (!press)
        return;
    // A second press on the system-menu box soon after the first closes the
    // window, as a double click on the box does.
    if (t.kind == MenuKind::System
        && SendMessage(t.owner, WM_NCHITTEST, 0, MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))) == HTSYSMENU) {
        // The difference of two unsigned tick counts stays right when the count wraps round to 0
        // between them.
        if (GetTickCount() - t.openTime < GetDoubleClickTime()) {
            t.chose = true;
            t.command = static_cast<UINT>(SC_CLOSE);
        }
    }
    t.done = true;
}

// Chooses the item under the mouse, so both click and click, and press, drag and release work. A
// release outside the pop-ups does nothing, and the pop-up opened by a press on the bar therefore
// stays open.
void mouseRelease(Tracker& t, POINT p)
{
    std::size_t level = 0;
    int item = -1;
    if (popupItemAt(t, p, &level, &item)) {
        if (const Item* it = itemOf(t.levels[level].menu, item))
            choose(t, *it);
    }
}

// Moves the selection of a pop-up to the next selectable item up or down.
void step(const Level& level, int direction)
{
    MenuRecord* m = findMenu(level.menu);
    if (!m || m->items.empty())
        return;
    int count = static_cast<int>(m->items.size());
    int at = selectedIn(level);
    // Tries as many positions as there are items at most, so a menu of nothing but separators ends
    // the loop with the selection unchanged.
    for (int i = 0; i < count; ++i) {
        // With nothing selected, down starts at the first item and up at the last. Otherwise the
        // position wraps round: with 5 items, up from 0 gives (0 - 1 + 5) % 5 = 4, and down from 4
        // gives 10 % 5 = 0.
        at = at < 0 ? (direction > 0 ? 0 : count - 1) : (at + direction + count) % count;
        if (selectable(m->items[static_cast<std::size_t>(at)])) {
            select(level, at);
            return;
        }
    }
}

void stepBar(Tracker& t, int direction)
{
    MenuRecord* bar = findMenu(t.bar);
    if (!bar || bar->items.empty())
        return;
    int count = static_cast<int>(bar->items.size());
    // Adding count keeps the sum from being negative: with 3 items, left from 0 gives (0 - 1 + 3)
    // % 3 = 2.
    int next = ((t.barSelected < 0 ? 0 : t.barSelected) + direction + count) % count;
    // Read before openBarItem closes the levels. With a pop-up open the neighbour's is opened;
    // otherwise just the mark in the bar moves.
    bool wasOpen = !t.levels.empty();
    if (wasOpen) {
        openBarItem(t, next, true);
    } else {
        t.barSelected = next;
        DrawMenuBar(t.owner);
    }
}

void key(Tracker& t, WPARAM vk)
{
    if (vk == VK_MENU || vk == VK_F10) {
        t.done = true;
        return;
    }
    bool inBar = t.levels.empty();
    if (vk == VK_ESCAPE) {
        // Esc goes back one step. The last pop-up of a bar closes to the bar with its item still
        // marked, and the next Esc ends tracking; a system menu or free pop-up ends with its first
        // level.
        if (inBar || (t.levels.size() == 1 && t.kind != MenuKind::Bar))
            t.done = true;
        else
            closeLevelsFrom(t, t.levels.size() - 1);
        return;
    }
    // A menu other than a bar has nothing to act on without a pop-up. Ending here also ensures
    // that the code below finds a last level whenever inBar is false.
    if (inBar && t.kind != MenuKind::Bar) {
        t.done = true;
        return;
    }
    if (vk == VK_LEFT || vk == VK_RIGHT) {
        int direction = vk == VK_LEFT ? -1 : 1;
        // Right opens the submenu of the selected item if it has one. Failing that, it goes on to
        // the next item of the bar, even from inside a submenu.
        if (!inBar && vk == VK_RIGHT) {
            const Item* it = itemOf(t.levels.back().menu, selectedIn(t.levels.back()));
            if (it && (it->flags & MF_POPUP) && enabled(*it)) {
                openSubmenu(t, t.levels.size() - 1, selectedIn(t.levels.back()), true);
                return;
            }
        }
        if (!inBar && vk == VK_LEFT && t.levels.size() > 1) {
            closeLevelsFrom(t, t.levels.size() - 1);
            return;
        }
        if (t.kind == MenuKind::Bar)
            stepBar(t, direction);
        return;
    }
    if (vk == VK_UP || vk == VK_DOWN) {
        if (inBar)
            openBarItem(t, std::max(0, t.barSelected), true);
        else
            step(t.levels.back(), vk == VK_UP ? -1 : 1);
        return;
    }
    if (vk == VK_RETURN) {
        if (inBar) {
            openBarItem(t, std::max(0, t.barSelected), true);
            return;
        }
        int selected = selectedIn(t.levels.back());
        if (const Item* it = itemOf(t.levels.back().menu, selected)) {
            if (it->flags & MF_POPUP)
                openSubmenu(t, t.levels.size() - 1, selected, true);
            else
                choose(t, *it);
        }
        return;
    }
    // The virtual keys of letters and digits equal their ASCII codes, so the key can be passed to
    // findMnemonic as a character.
    bool letter = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
    if (!letter)
        return;
    HMENU menu = inBar ? t.bar : t.levels.back().menu;
    int found = findMnemonic(menu, static_cast<char>(vk));
    // A letter that no item has beeps and leaves the menu open.
    if (found < 0) {
        MessageBeep(0);
        return;
    }
    if (inBar) {
        openBarItem(t, found, true);
        return;
    }
    // Selected before anything opens, so the highlight shows the item whose submenu appears. For a
    // plain item the letter alone is enough to choose it.
    select(t.levels.back(), found);
    const Item* it = itemOf(menu, found);
    if (it && (it->flags & MF_POPUP))
        openSubmenu(t, t.levels.size() - 1, found, true);
    else if (it)
        choose(t, *it);
}

bool isMouse(UINT message)
{
    return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
}

// The range takes in releases and characters as well as presses, so track can keep them all from
// the window with the focus.
bool isKey(UINT message)
{
    return message >= WM_KEYDOWN && message <= WM_SYSCHAR;
}

// The menu's own message loop; the choice is posted when it has closed.
void track(Tracker& t)
{
    MenuTables& tab = tables();
    if (tab.tracking)
        return;
    tab.tracking = true;
    // From here on popupProc can end the loop, and paintMenuBar can see which bar item is marked.
    currentTracker() = &t;
    t.openTime = GetTickCount();
    takeCapture(t);
    while (!t.done && IsWindow(t.owner)) {
        MSG message {};
        if (!GetMessage(&message, 0, 0, 0)) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (isKey(message.message)) {
            // Bit 30 is set when the key was already down. If Alt is held while the menu opens,
            // its repeats must not count as a new press, which would close the menu at once.
            bool repeat = (static_cast<DWORD>(message.lParam) & (1u << 30)) != 0;
            if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && !(repeat && message.wParam == VK_MENU))
                key(t, message.wParam);
            continue;
        }
        if (isMouse(message.message)) {
            POINT p = MAKEPOINT(message.lParam);
            // The position comes in client coordinates of the window the message is for, here
            // often the one with the capture. The hit tests work in screen coordinates.
            ClientToScreen(message.hwnd, &p);
            if (message.message == WM_MOUSEMOVE)
                mouseOver(t, p, false);
            else if (message.message == WM_LBUTTONDOWN || message.message == WM_RBUTTONDOWN
                || message.message == WM_LBUTTONDBLCLK)
                mouseOver(t, p, true);
            else if (message.message == WM_LBUTTONUP || message.message == WM_RBUTTONUP)
                mouseRelease(t, p);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
    // The loop may also have ended by a quit message or the loss of the owner. Setting done in
    // those cases keeps closeLevelsFrom from taking the capture again.
    t.done = true;
    currentTracker() = nullptr;
    closeLevelsFrom(t, 0);
    HWND capture = GetCapture();
    // The capture is given up if the owner has it or its window no longer exists. One that some
    // other window has taken in the meantime is left to it.
    if (capture == t.owner || !IsWindow(capture))
        ReleaseCapture();
    tab.tracking = false;
    if (t.kind == MenuKind::Bar && IsWindow(t.owner)) {
        t.barSelected = -1;
        // currentTracker is null by now, so this paints the bar without a highlight.
        DrawMenuBar(t.owner);
    }
    // Posted and not sent, so the command runs after this function has returned. The tracking flag
    // is clear by then, and the command may open a menu of its own.
    if (t.chose && IsWindow(t.owner))
        PostMessage(t.owner, t.kind == MenuKind::System ? WM_SYSCOMMAND : WM_COMMAND, t.command, 0);
}

// Gives null unless this very window's bar is being tracked, so the bars of other windows are
// painted without a highlight.
Tracker* barTrackerFor(HWND window)
{
    Tracker* t = currentTracker();
    return t && t->owner == window && t->kind == MenuKind::Bar ? t : nullptr;
}

// Run each time the system menu is opened, as the window's state may have changed since. SC_CLOSE
// is not touched, so a window that has grayed it keeps it gray.
void enableSystemItems(HWND window, HMENU menu)
{
    DWORD style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
    bool minimised = (style & WS_MINIMIZE) != 0;
    bool maximised = (style & WS_MAXIMIZE) != 0;
    bool thick = (style & WS_THICKFRAME) != 0;
    auto set = [&](WPARAM command, bool on) { EnableMenuItem(menu, static_cast<UINT>(command), on ? MF_ENABLED : MF_GRAYED); };
    set(SC_RESTORE, minimised || maximised);
    set(SC_MOVE, !maximised);
    set(SC_SIZE, thick && !minimised && !maximised);
    set(SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !minimised);
    set(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !maximised);
}

void trackSystemMenu(HWND window)
{
    HMENU menu = GetSystemMenu(window, FALSE);
    if (!menu)
        return;
    // Done before WM_INITMENU is sent, so the window can still change the states set here.
    enableSystemItems(window, menu);
    Tracker t;
    t.owner = window;
    t.kind = MenuKind::System;
    SendMessage(window, WM_INITMENU, menu, 0);
    if (!IsWindow(window))
        return;
    Window* w = findWindow(window);
    RECT outer = screenRectOf(window);
    // The pop-up goes just below the caption; in a minimised window it starts at the inner edge of
    // the frame.
    int frame = w ? w->client.left - w->rect.left : 0;
    POINT at { static_cast<std::int16_t>(outer.left + frame),
        static_cast<std::int16_t>(outer.top + frame + ((w && (w->style & WS_MINIMIZE)) ? 0 : platform::kCaptionRows + 1)) };
    openLevel(t, menu, at, 0, "System");
    if (t.levels.empty())
        return;
    track(t);
}

// With open at -1 the first item is marked and no pop-up opens, as when Alt is pressed and
// released. Otherwise the given item is opened.
void trackBar(HWND window, int open, bool selectFirst)
{
    HMENU bar = GetMenu(window);
    if (!findMenu(bar) || GetMenuItemCount(bar) == 0)
        return;
    Tracker t;
    t.owner = window;
    t.kind = MenuKind::Bar;
    t.bar = bar;
    SendMessage(window, WM_INITMENU, bar, 0);
    if (!IsWindow(window))
        return;
    // Set before track does it, because the bar is painted in the lines below and paintMenuBar
    // takes the marked item from here.
    currentTracker() = &t;
    if (open >= 0) {
        openBarItem(t, open, selectFirst);
    } else {
        t.barSelected = 0;
        DrawMenuBar(window);
    }
    // track sets the pointer itself. Cleared here, it cannot outlive this stack frame should track
    // return at once.
    currentTracker() = nullptr;
    track(t);
}

// The window whose system menu Alt+Space opens: the nearest one from the
// window outward that has one.
HWND systemMenuWindow(HWND window)
{
    for (HWND w = window; w && w != desktopWindow(); w = GetParent(w)) {
        DWORD style = static_cast<DWORD>(GetWindowLong(w, GWL_STYLE));
        if ((style & WS_SYSMENU) && (style & WS_CAPTION) == WS_CAPTION)
            return w;
        // The search goes outward through child windows and stops at the first that is not one,
        // since GetParent may give that window's owner.
        Window* record = findWindow(w);
        if (!record || !isChild(*record))
            break;
    }
    return 0;
}

bool readWord(std::span<const std::uint8_t> bytes, std::size_t* at, WORD* value)
{
    // Subtracting after the first test cannot wrap round, as *at + 2 might near the top of the
    // range. The low byte comes first: 34 12 in hexadecimal is read as 0x1234.
    if (*at > bytes.size() || bytes.size() - *at < 2)
        return false;
    *value = static_cast<WORD>(bytes[*at] | (bytes[*at + 1] << 8));
    *at += 2;
    return true;
}

// Reads up to a zero byte and leaves *at behind it. Fails if the bytes end without a zero or the
// text is longer than kMaxText.
bool readText(std::span<const std::uint8_t> bytes, std::size_t* at, std::string* text)
{
    std::size_t start = *at;
    while (*at < bytes.size() && bytes[*at] != 0)
        ++*at;
    if (*at >= bytes.size() || *at - start > kMaxText)
        return false;
    text->assign(reinterpret_cast<const char*>(bytes.data() + start), *at - start);
    ++*at;
    return true;
}

// One level of a template into the menu; false for malformed bytes.
bool readItems(std::span<const std::uint8_t> bytes, std::size_t* at, HMENU menu, int depth, int* budget)
{
    if (depth > kMaxDepth)
        return false;
    for (;;) {
        WORD flags = 0;
        WORD id = 0;
        std::string text;
        // The budget is shared by all levels of the template, so it limits the items of the whole
        // and not of one submenu.
        if (--*budget < 0 || !readWord(bytes, at, &flags))
            return false;
        bool popup = (flags & MF_POPUP) != 0;
        // An entry with a submenu has no id; its text follows the flags directly, and its own
        // items come after the text.
        if (!popup && !readWord(bytes, at, &id))
            return false;
        if (!readText(bytes, at, &text))
            return false;
        // Just the state bits are kept. MF_END, for one, describes the template and not the item.
        UINT kept = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        if (popup) {
            HMENU sub = CreatePopupMenu();
            // The submenu is filled before it is appended. Until then no menu holds it, so it has
            // to be destroyed here when reading fails.
            if (!sub || !readItems(bytes, at, sub, depth + 1, budget)) {
                DestroyMenu(sub);
                return false;
            }
            AppendMenu(menu, MF_POPUP | kept, sub, text.c_str());
        } else if (flags == 0 && id == 0 && text.empty()) {
            // An entry of zero flags, zero id and empty text stands for a separator.
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenu(menu, MF_STRING | kept, id, text.c_str());
        }
        // Marks the last entry of this level. The items of a submenu have already been read by the
        // inner call, so *at stands at the next entry of the level above.
        if (flags & MF_END)
            return true;
    }
}

} // namespace

HMENU CreateMenu()
{
    return tables().menus.add(MenuRecord {});
}

HMENU CreatePopupMenu()
{
    return CreateMenu();
}

// Takes the submenus along. A zero or unknown handle gives FALSE and changes nothing, so readItems
// and menuFromTemplate can call it even when creating the menu failed.
BOOL DestroyMenu(HMENU menu)
{
    if (!findMenu(menu))
        return FALSE;
    destroyMenu(menu, 0);
    return TRUE;
}

// The menu takes over a submenu given to it: DestroyMenu on this menu or DeleteMenu on the item
// destroys it. For MF_POPUP the item argument is the submenu's handle, otherwise it is the
// command.
BOOL AppendMenu(HMENU menu, UINT flags, UINT item, LPCSTR text)
{
    MenuRecord* m = findMenu(menu);
    if (!m || m->items.size() >= static_cast<std::size_t>(kMaxItems))
        return FALSE;
    Item it;
    it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
    if (flags & MF_POPUP) {
        it.popup = static_cast<HMENU>(item);
        // Refuses a handle that is no menu, and the menu itself as its own submenu.
        if (!findMenu(it.popup) || it.popup == menu)
            return FALSE;
    } else {
        it.id = item;
    }
    // Longer texts are cut at kMaxText characters; strnlen does not read beyond that. A
    // separator's text is ignored.
    if (text && !(flags & MF_SEPARATOR))
        it.text.assign(text, strnlen(text, kMaxText));
    m = findMenu(menu);
    m->items.push_back(std::move(it));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags)
{
    MenuRecord* m = findMenu(menu);
    if (!m)
        return FALSE;
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        // By command, just this menu's own plain items are compared; unlike findItem, this does
        // not go down into submenus. An item with a submenu has to be named by position.
        bool match = (flags & MF_BYPOSITION) ? i == item : (!(it.flags & MF_POPUP) && it.id == item);
        if (!match)
            continue;
        // Copied out first, because erasing the item ends the life of what the reference points
        // to.
        HMENU popup = (it.flags & MF_POPUP) ? it.popup : 0;
        m->items.erase(m->items.begin() + static_cast<std::ptrdiff_t>(i));
        if (popup)
            DestroyMenu(popup);
        return TRUE;
    }
    return FALSE;
}

int GetMenuItemCount(HMENU menu)
{
    MenuRecord* m = findMenu(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    const Item* it = itemOf(menu, position);
    // 0xFFFF stands both for a position out of range and for an item with a submenu, which has no
    // command.
    return it && !(it->flags & MF_POPUP) ? it->id : 0xFFFF;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    const Item* it = itemOf(menu, position);
    return it && (it->flags & MF_POPUP) ? it->popup : 0;
}

// Returns the gray and disabled bits from before, or 0xFFFF if there is no such item. MF_ENABLED
// has no bits, so clearing both is what enables the item. Nothing is repainted here; a change in a
// visible bar needs DrawMenuBar.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    Item* it = findItem(menu, item, flags);
    if (!it)
        return 0xFFFF;
    UINT before = it->flags & (MF_GRAYED | MF_DISABLED);
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return before;
}

UINT CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    Item* it = findItem(menu, item, flags);
    if (!it)
        return 0xFFFF;
    UINT before = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return before;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    Item* it = findItem(menu, item, flags);
    return it ? it->flags : 0xFFFF;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags)
{
    Item* it = findItem(menu, item, flags);
    if (!it || !buffer || size <= 0)
        return 0;
    // Leaves room for the final zero: with a size of 4, "Open" is copied as "Ope" and the result
    // is 3.
    std::size_t length = std::min<std::size_t>(it->text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, it->text.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name)
{
    HRSRC found = FindResource(instance, name, RT_MENU);
    if (!found)
        return 0;
    HGLOBAL loaded = LoadResource(instance, found);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
    // The texts are copied into the menu's own items, so the resource can be freed right after.
    HMENU menu = bytes ? platform::menuFromTemplate({ bytes, SizeofResource(instance, found) }) : 0;
    FreeResource(loaded);
    return menu;
}

BOOL SetMenu(HWND window, HMENU menu)
{
    Window* w = findWindow(window);
    // A zero menu is allowed and takes the bar away. Child windows are refused, as their id field
    // is not a menu handle. The menu set before is not destroyed and stays with the caller.
    if (!w || isChild(*w) || (menu && !findMenu(menu)))
        return FALSE;
    w->id = menu;
    // Neither moves nor sizes the window. SWP_FRAMECHANGED has its client area worked out again,
    // since a bar that comes or goes changes the room left for it.
    SetWindowPos(window, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    DrawMenuBar(window);
    return TRUE;
}

HMENU GetMenu(HWND window)
{
    Window* w = findWindow(window);
    // A handle whose menu has been destroyed since counts as no menu.
    return w && !isChild(*w) && findMenu(w->id) ? w->id : 0;
}

void DrawMenuBar(HWND window)
{
    Window* w = findWindow(window);
    if (!w || menuBarOf(*w) != MenuBar::Shown || !IsWindowVisible(window) || (w->style & WS_MINIMIZE))
        return;
    HDC dc = GetWindowDC(window);
    if (!dc)
        return;
    platform::paintMenuBar(window, dc);
    ReleaseDC(window, dc);
}

// The menu is made when first asked for and kept for the window until it is reverted or
// forgetWindowMenus runs. With revert set the answer is 0, and the next plain call gives the
// standard menu.
HMENU GetSystemMenu(HWND window, BOOL revert)
{
    MenuTables& tab = tables();
    if (!findWindow(window))
        return 0;
    auto it = tab.systemMenus.find(window);
    // A system menu its window's code destroyed is made again.
    if (it != tab.systemMenus.end() && !findMenu(it->second)) {
        tab.systemMenus.erase(it);
        it = tab.systemMenus.end();
    }
    if (revert && it != tab.systemMenus.end()) {
        DestroyMenu(it->second);
        tab.systemMenus.erase(it);
        return 0;
    }
    if (it != tab.systemMenus.end())
        return it->second;
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return 0;
    AppendMenu(menu, MF_STRING, static_cast<UINT>(SC_RESTORE), "&Restore");
    AppendMenu(menu, MF_STRING, static_cast<UINT>(SC_MOVE), "&Move");
    AppendMenu(menu, MF_STRING, static_cast<UINT>(SC_SIZE), "&Size");
    AppendMenu(menu, MF_STRING, static_cast<UINT>(SC_MINIMIZE), "Mi&nimize");
    AppendMenu(menu, MF_STRING, static_cast<UINT>(SC_MAXIMIZE), "Ma&ximize");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    // Alt+F4 closes a top-level window; a child window has no key of its own.
    Window* w = findWindow(window);
    AppendMenu(menu, MF_STRING, static_cast<UINT>(SC_CLOSE), w && isChild(*w) ? "&Close" : "&Close\tAlt+F4");
    tab.systemMenus[window] = menu;
    return revert ? 0 : menu;
}

// Returns after the menu has closed. TRUE says that it was shown, not that something was chosen;
// the choice reaches the owner as a posted WM_COMMAND.
BOOL TrackPopupMenu(HMENU menu, UINT, int x, int y, int, HWND owner, const RECT*)
{
    if (!findMenu(menu) || !IsWindow(owner) || tables().tracking)
        return FALSE;
    Tracker t;
    t.owner = owner;
    t.kind = MenuKind::Popup;
    SendMessage(owner, WM_INITMENU, menu, 0);
    if (!IsWindow(owner))
        return FALSE;
    // A POINT holds 16-bit values, so 40000 becomes 32767 here and does not wrap to a negative
    // number. openLevel then brings the pop-up onto the screen.
    openLevel(t, menu, POINT { static_cast<std::int16_t>(std::clamp(x, -32768, 32767)),
                           static_cast<std::int16_t>(std::clamp(y, -32768, 32767)) }, 0, "");
    if (t.levels.empty())
        return FALSE;
    track(t);
    return TRUE;
}

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count)
{
    // Takes 1 to kMaxItems entries and copies them, so the caller's array may go afterwards.
    if (!entries || count <= 0 || count > kMaxItems)
        return 0;
    return tables().accelerators.add(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    return tables().accelerators.remove(table) ? TRUE : FALSE;
}

int TranslateAccelerator(HWND window, HACCEL table, MSG* message)
{
    const std::vector<ACCEL>* entries = tables().accelerators.find(table);
    if (!entries || !message || !IsWindow(window) || !IsWindowEnabled(window))
        return 0;
    if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)
        return 0;
    BYTE held = 0;
    if (GetKeyState(static_cast<int>(VK_SHIFT)) < 0)
        held |= FSHIFT;
    if (GetKeyState(static_cast<int>(VK_CONTROL)) < 0)
        held |= FCONTROL;
    // The key's own data says whether Alt was held when it went down.
    if (static_cast<DWORD>(message->lParam) & (1u << 29))
        held |= FALT;
    for (const ACCEL& a : *entries) {
        // The held keys must match exactly, so an entry for Ctrl+S does not answer Ctrl+Shift+S.
        // The first entry that fits wins.
        if ((a.fVirt & FVIRTKEY) && a.key == message->wParam && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == held) {
            // The 1 in the high word marks the command as coming from an accelerator. It is sent,
            // so it has been handled by the time the 1 returned below tells the caller the key is
            // used up.
            SendMessage(window, WM_COMMAND, a.cmd, MAKELONG(0, 1));
            return 1;
        }
    }
    return 0;
}

namespace platform {

HMENU menuFromTemplate(std::span<const std::uint8_t> bytes)
{
    std::size_t at = 0;
    WORD version = 0;
    WORD extra = 0;
    // The template starts with a version, which must be 0, and the number of further header bytes
    // to skip. Both words have been read when the last test runs, so at is 4 and the subtraction
    // cannot wrap.
    if (!readWord(bytes, &at, &version) || !readWord(bytes, &at, &extra) || version != 0 || extra > bytes.size() - at)
        return 0;
    at += extra;
    HMENU menu = CreateMenu();
    int budget = kMaxItems * 4;
    if (!menu || !readItems(bytes, &at, menu, 0, &budget)) {
        // Also destroys the submenus that were appended before the reading failed.
        DestroyMenu(menu);
        return 0;
    }
    return menu;
}

std::size_t menuCount()
{
    return tables().menus.size();
}

std::size_t acceleratorTableCount()
{
    return tables().accelerators.size();
}

bool menuIsOpen()
{
    return tables().tracking;
}

LRESULT menuSysCommand(HWND window, WPARAM command, LPARAM lParam)
{
    if (tables().tracking)
        return 0;
    // The low four bits of the command carry the hit-test code of the place clicked, so they are
    // masked off for the comparison and read on their own below.
    if ((command & 0xFFF0) == SC_MOUSEMENU) {
        LRESULT hit = static_cast<LRESULT>(command & 0x000F);
        if (hit == HTSYSMENU) {
            trackSystemMenu(window);
            return 0;
        }
        // A Tracker that is not run; it just carries the owner and kind that barItemAt asks for.
        Tracker probe;
        probe.owner = window;
        probe.kind = MenuKind::Bar;
        int item = barItemAt(probe, MAKEPOINT(lParam));
        if (item >= 0)
            trackBar(window, item, false);
        return 0;
    }
    // For the keyboard lParam holds a character: a space opens the system menu, 0 enters the bar
    // without opening anything, and another character is looked up as a mnemonic.
    auto letter = static_cast<char>(lParam & 0xFF);
    if (letter == ' ') {
        if (HWND target = systemMenuWindow(window))
            trackSystemMenu(target);
        return 0;
    }
    // The focus may be in a child window, while the bar belongs to the top-level window around it.
    HWND top = topLevelOf(window);
    HMENU bar = GetMenu(top);
    if (!bar)
        return 0;
    if (letter == 0) {
        trackBar(top, -1, false);
        return 0;
    }
    int item = findMnemonic(bar, letter);
    if (item < 0) {
        MessageBeep(0);
        return 0;
    }
    trackBar(top, item, true);
    return 0;
}

// Returns true when the key has been used for a menu or for closing the window. Opening goes
// through WM_SYSCOMMAND, so the window procedure sees the request first.
bool menuKey(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MenuTables& tab = tables();
    if (message == WM_SYSKEYDOWN) {
        // Any other system key pressed while Alt is down clears the flag, so releasing Alt after
        // Alt and a letter does not open the bar.
        tab.altAlone = wParam == VK_MENU || wParam == VK_F10;
        if (wParam == VK_F4 && (static_cast<DWORD>(lParam) & (1u << 29))) { // with Alt held
            SendMessage(topLevelOf(window), WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        }
        return false;
    }
    if (message == WM_SYSKEYUP) {
        bool open = tab.altAlone && (wParam == VK_MENU || wParam == VK_F10);
        tab.altAlone = false;
        HWND top = topLevelOf(window);
        if (!open || !GetMenu(top))
            return false;
        SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
        return true;
    }
    if (message == WM_SYSCHAR) {
        tab.altAlone = false;
        auto letter = static_cast<unsigned char>(wParam & 0xFF);
        if (letter == ' ') {
            HWND target = systemMenuWindow(window);
            if (!target)
                return false;
            SendMessage(target, WM_SYSCOMMAND, SC_KEYMENU, ' ');
            return true;
        }
        HWND top = topLevelOf(window);
        // Characters other than letters and digits are left to the caller, as is any character
        // when the window has no menu.
        if (!GetMenu(top) || !std::isalnum(letter))
            return false;
        SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, letter);
        return true;
    }
    return false;
}

void paintMenuBar(HWND window, HDC dc)
{
    Window* w = findWindow(window);
    MenuRecord* m = w && menuBarOf(*w) == MenuBar::Shown ? findMenu(w->id) : nullptr;
    if (!w)
        return;
    RECT bar = barRect(*w);
    FillRect(dc, &bar, sysColorBrush(COLOR_MENU));
    // The dividing line takes the row just below the bar's kBarRows rows.
    RECT line = makeRect(bar.left, bar.bottom, bar.right, bar.bottom + 1);
    FillRect(dc, &line, sysColorBrush(COLOR_WINDOWFRAME));
    if (!m)
        return;
    // Highlights an item if this bar is being tracked; otherwise selected stays -1, which no index
    // equals.
    Tracker* t = barTrackerFor(window);
    int selected = t ? t->barSelected : -1;
    std::vector<RECT> rects = barItemRects(window);
    DcStateSaver saver(dc);
    SelectObject(dc, frameFont());
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < rects.size() && i < m->items.size(); ++i) {
        RECT r = rects[i];
        // Items are laid out from left to right, so once one starts beyond the bar's end the later
        // ones do too. The item that crosses the end is cut there.
        if (r.left >= bar.right)
            break;
        r.right = std::min(r.right, bar.right);
        bool on = static_cast<int>(i) == selected;
        if (on)
            FillRect(dc, &r, sysColorBrush(COLOR_HIGHLIGHT));
        RECT text = r;
        text.left = static_cast<std::int16_t>(text.left + kBarPad);
        drawItemText(dc, m->items[i], text, on);
    }
}

// Destroys the window's system menu and its menu bar. The window's record must still be found at
// this point, or the bar's menu would be left behind. A child's id is not a menu and is not
// touched.
void detail::forgetWindowMenus(HWND window)
{
    MenuTables& tab = tables();
    auto it = tab.systemMenus.find(window);
    if (it != tab.systemMenus.end()) {
        DestroyMenu(it->second);
        tab.systemMenus.erase(it);
    }
    Window* w = findWindow(window);
    if (w && !isChild(*w) && findMenu(w->id)) {
        DestroyMenu(w->id);
        w->id = 0;
    }
}

} // namespace platform
