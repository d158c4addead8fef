// The menus' records and the pieces their source files share: the model
// (menu_model), its layout on the screen (menu_layout), painting (menu_paint),
// tracking an open menu (menu_tracking, with the mouse in menu_mouse and the
// keys in menu_keys), templates (menu_template) and accelerator tables
// (menu_accelerator).
#pragma once

#include "platform/kernel/handle_table.h"
#include "platform/user/menu.h"
#include "platform/user/window_internal.h"

#include <map>
#include <string>
#include <vector>

namespace platform::detail::menus {

inline constexpr int kItemRows = 18;
inline constexpr int kSeparatorRows = 8;
inline constexpr int kPopupTextLeft = 18; // room for a check mark
inline constexpr int kPopupTextRight = 12;
inline constexpr int kTabGap = 24;
inline constexpr int kBarPad = 8;
inline constexpr int kBarRows = 18;
inline constexpr int kMaxDepth = 8;
inline constexpr int kMaxItems = 256;
inline constexpr std::size_t kMaxText = 255;
inline constexpr char kPopupClass[] = "PopupMenu";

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
    bool altAlone = false;
    bool tracking = false;
};

MenuTables& tables();
MenuRecord* findMenu(HMENU menu);
// The item at a position of the menu, nullptr past its end.
const Item* itemOf(HMENU menu, int index);
bool selectable(const Item& item);
bool enabled(const Item& item);
// The first selectable item whose "&" letter is `letter` (any case), -1 for none.
int findMnemonic(HMENU menu, char letter);

// Text before and after the tab, measured and drawn in the frame's font.
struct TextParts {
    std::string label;
    std::string shortcut;
};
TextParts split(const std::string& text);

// A pop-up's size: its items' rows and its widest text, inside a one-pixel
// border.
SIZE popupSize(HMENU menu);
// The item rectangles of a pop-up in its client coordinates.
std::vector<RECT> popupItemRects(HMENU menu, int width);
// Where the bar lies in the window's own coordinates.
RECT barRect(const Window& w);
std::vector<RECT> barItemRects(HWND window);

// What a tracked menu keeps of each open pop-up.
struct PopupState : WindowClassState {
    HMENU menu = 0;
    int selected = -1;
};

bool registerPopupClass();

enum class MenuKind { Bar, System, Popup };

struct Level {
    HMENU menu = 0;
    HWND window = 0;
};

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

// The menu being tracked now, nullptr when none is open.
Tracker*& currentTracker();
// Ends the tracking at its next message.
void endTracking();
// The tracker of the bar of `window` when that is what is open.
Tracker* barTrackerFor(HWND window);
int selectedIn(const Level& level);
void select(const Level& level, int index);
void closeLevelsFrom(Tracker& t, std::size_t first);
RECT screenRectOf(HWND window);
void openBarItem(Tracker& t, int index, bool selectFirst);
void openSubmenu(Tracker& t, std::size_t levelIndex, int item, bool selectFirst);
void choose(Tracker& t, const Item& it);
void trackSystemMenu(HWND window);
// Opens the window's bar, with item `open` (-1: none, only the bar selected).
void trackBar(HWND window, int open, bool selectFirst);

// The mouse in a tracked menu: `p` on the screen, `press` for a button going down.
void mouseOver(Tracker& t, POINT p, bool press);
void mouseRelease(Tracker& t, POINT p);
// The bar item under a screen point, -1 for none or when no bar is tracked.
int barItemAt(const Tracker& t, POINT p);

// A key going down in a tracked menu.
void key(Tracker& t, WPARAM vk);

} // namespace platform::detail::menus
