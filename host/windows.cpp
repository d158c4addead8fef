// The host's side of plug-in windows: their records, the messages it sees
// first, their sizes and button rows, the frame window, fonts and plug-ins.

#include "host/application.h"
#include "host/internal.h"
#include "host/testing.h"
#include "host/zelminfo.h"

#include "platform/controls/button.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"
#include "platform/user/keyboard_input.h"
#include "platform/user/menu.h"
#include "platform/user/window.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <strings.h>

namespace {

constexpr std::uint16_t kHostInstance = 0x0F00;
// What XNEW returns for a movie it would not take (or none chosen).
constexpr BYTE kNewRefused = 2;

// Dialog base units of the host's alternate font (the button font): a button
// of 60 x 12 dialog units is 90 x 19 pixels.
constexpr int kButtonFontBaseX = 6;
constexpr int kButtonFontBaseY = 13;

struct WindowTable {
    std::map<HWND, Handle> records;
    std::vector<HWND> order;
    std::map<HWND, const host::Plugin*> owners;
    const host::Plugin* creatingPlugin = nullptr;
    HWND frame = 0;
    host::testing::PreDispatchHook preDispatchHook;
    // The normal and the alternate font; made with the frame window and
    // deleted with it. Asked for while there is none (tests draw without
    // one), they are made then and kept for the life of the process.
    HFONT fonts[2] {};
    bool fontsGoWithFrame = false;
    const host::Plugin* menuPlugin = nullptr;
    HMENU windowMenu = 0;
    // The child of each plug-in window that had the focus when another
    // window took it, given it back when the window is activated again.
    std::map<HWND, HWND> focusChildren;
    // Where the last window the host placed went, in the frame's client area.
    std::optional<POINT> lastPlace;
    // The path of the movie each plug-in window was opened with.
    std::map<HWND, std::string> movieNames;
    // The movie the XNEW now running was given or chose.
    std::string openingMovie;
    // The movies opened last, the latest first.
    std::vector<std::string> recentMovies;
};

WindowTable& windows()
{
    static WindowTable instance;
    return instance;
}

// Low byte first: the bytes 0x34 0x12 give 0x1234. Reading byte by byte also works at odd offsets
// such as 29.
std::uint16_t readWord(const std::uint8_t* bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

bool isPluginWindow(const WindowTable& table, HWND window)
{
    return window && table.records.count(window) > 0;
}

// The plug-in window holding the focus; 0 when the focus is elsewhere.
HWND pluginWindowWithFocus(const WindowTable& table)
{
    for (HWND w = GetFocus(); w; w = GetParent(w)) {
        if (isPluginWindow(table, w))
            return w;
    }
    return 0;
}

// The plug-in window on top in the frame, minimised ones left out; 0 for none.
HWND topPluginWindow(const WindowTable& table)
{
    for (HWND w = table.frame ? GetWindow(table.frame, GW_CHILD) : 0; w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (isPluginWindow(table, w) && IsWindowVisible(w) && !IsIconic(w))
            return w;
    }
    return 0;
}

RECT rectInFrame(const WindowTable& table, HWND window)
{
    RECT r {};
    GetWindowRect(window, &r);
    POINT corners[2] = { { r.left, r.top }, { r.right, r.bottom } };
    MapWindowPoints(HWND_DESKTOP, table.frame, corners, 2);
    return { corners[0].x, corners[0].y, corners[1].x, corners[1].y };
}

// The child that takes the keyboard when the window is activated: the one
// that last had it, else its first text control.
HWND focusChildOf(const WindowTable& table, HWND window)
{
    auto kept = table.focusChildren.find(window);
    if (kept != table.focusChildren.end() && IsChild(window, kept->second) && IsWindowVisible(kept->second))
        return kept->second;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[16] = "";
        GetClassName(child, className, sizeof className);
        if (strcasecmp(className, "edit") == 0)
            return child;
    }
    return window;
}

// Brings the plug-in window to the top of the frame and gives it the
// keyboard, remembering where the window it takes it from had it.
void activatePluginWindow(WindowTable& table, HWND window)
{
    if (!IsWindow(window))
        return;
    BringWindowToTop(window);
    HWND holder = pluginWindowWithFocus(table);
    if (holder == window)
        return;
    if (holder)
        table.focusChildren[holder] = GetFocus();
    SetFocus(focusChildOf(table, window));
}

// A new window goes a caption's height right of and below the last one the
// host placed, and back to where its plug-in put it once it would leave the
// frame's client area.
void cascade(WindowTable& table, HWND window)
{
    RECT asked = rectInFrame(table, window);
    RECT client {};
    GetClientRect(table.frame, &client);
    int step = GetSystemMetrics(SM_CYCAPTION);
    POINT place { asked.left, asked.top };
    if (table.lastPlace) {
        POINT next { platform::coord(table.lastPlace->x + step), platform::coord(table.lastPlace->y + step) };
        int right = next.x + (asked.right - asked.left);
        int bottom = next.y + (asked.bottom - asked.top);
        if (right <= client.right && bottom <= client.bottom)
            place = next;
    }
    table.lastPlace = place;
    if (place.x != asked.left || place.y != asked.top)
        SetWindowPos(window, 0, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool isPushButton(HWND window)
{
    char className[16] = "";
    GetClassName(window, className, sizeof className);
    LONG type = GetWindowLong(window, GWL_STYLE) & 0x0F;
    return strcasecmp(className, "button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// The push buttons of a plug-in window (its button row), in their Z order.
std::vector<HWND> pushButtonsOf(HWND window)
{
    std::vector<HWND> buttons;
    for (HWND child = window ? GetWindow(window, GW_CHILD) : 0; child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (isPushButton(child) && IsWindowVisible(child) && buttons.size() < host::kMaxButtonMenuItems)
            buttons.push_back(child);
    }
    return buttons;
}

void pressButton(HWND window, HWND button)
{
    SendMessage(window, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(button)), MAKELONG(button, BN_CLICKED));
}

// The File menu, made again each time it opens: Open Movie..., the plug-in's
// entry, Save Analysis..., Print..., the active window's push buttons,
// Close, the recent movies and Exit.
void fillFileMenu(const WindowTable& table, HMENU file, HWND active)
{
    while (GetMenuItemCount(file) > 0)
        DeleteMenu(file, 0, MF_BYPOSITION);
    UINT withWindow = active ? MF_ENABLED : MF_GRAYED;
    AppendMenu(file, MF_STRING | (table.menuPlugin ? MF_ENABLED : MF_GRAYED), host::kMenuOpenMovie,
        "&Open Movie...\tCtrl+O");
    if (table.menuPlugin) {
        std::string entry = table.menuPlugin->menuText.empty() ? std::string("&Analyze...") : table.menuPlugin->menuText;
        AppendMenu(file, MF_STRING, host::kMenuPluginEntry, entry.c_str());
    }
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING | withWindow, host::kMenuSave, "&Save Analysis...\tCtrl+S");
    AppendMenu(file, MF_STRING | withWindow, host::kMenuPrint, "&Print...\tCtrl+P");
    std::vector<HWND> buttons = pushButtonsOf(active);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        char label[64] = "";
        GetWindowText(buttons[i], label, sizeof label);
        UINT enabled = IsWindowEnabled(buttons[i]) ? MF_ENABLED : MF_GRAYED;
        AppendMenu(file, MF_STRING | enabled, static_cast<UINT>(host::kMenuFirstButton + i), label);
    }
    AppendMenu(file, MF_STRING | withWindow, host::kMenuClose, "&Close\tCtrl+W");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    if (!table.recentMovies.empty()) {
        for (std::size_t i = 0; i < table.recentMovies.size(); ++i) {
            std::string name = table.recentMovies[i].substr(table.recentMovies[i].find_last_of('/') + 1);
            std::string text = "&" + std::to_string(i + 1) + " " + name;
            AppendMenu(file, MF_STRING | (table.menuPlugin ? MF_ENABLED : MF_GRAYED),
                static_cast<UINT>(host::kMenuFirstRecent + i), text.c_str());
        }
        AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    }
    AppendMenu(file, MF_STRING, host::kMenuExit, "E&xit\tCtrl+Q");
}

// The plug-in windows in the frame that can be arranged, the bottom one first.
std::vector<HWND> arrangeableWindows(const WindowTable& table)
{
    std::vector<HWND> found;
    for (HWND w = table.frame ? GetWindow(table.frame, GW_CHILD) : 0; w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (isPluginWindow(table, w) && IsWindowVisible(w) && !IsIconic(w))
            found.insert(found.begin(), w);
    }
    return found;
}

// Window > Cascade: from the top left corner of the frame's client area, each
// window a caption's height right of and below the one under it, back at the
// corner where one would leave the client area; sizes and Z order are kept.
void cascadeAll(WindowTable& table)
{
    RECT client {};
    GetClientRect(table.frame, &client);
    int step = GetSystemMetrics(SM_CYCAPTION);
    POINT place {};
    bool first = true;
    for (HWND window : arrangeableWindows(table)) {
        if (IsZoomed(window))
            ShowWindow(window, SW_RESTORE);
        RECT r = rectInFrame(table, window);
        if (!first) {
            place = { platform::coord(place.x + step), platform::coord(place.y + step) };
            if (place.x + (r.right - r.left) > client.right || place.y + (r.bottom - r.top) > client.bottom)
                place = {};
        }
        first = false;
        SetWindowPos(window, 0, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        table.lastPlace = place;
    }
}

// Window > Tile: the frame's client area in as many equal cells as there
// are windows, in columns of about the same number of rows, the bottom
// window in the first cell.
void tileAll(WindowTable& table)
{
    std::vector<HWND> arranged = arrangeableWindows(table);
    if (arranged.empty())
        return;
    RECT client {};
    GetClientRect(table.frame, &client);
    int count = static_cast<int>(arranged.size());
    int columns = 1;
    while (columns * columns < count)
        ++columns;
    int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
        int column = i / rows;
        int row = i % rows;
        // The last column may have fewer rows, each taller.
        int rowsHere = std::min(rows, count - column * rows);
        int left = client.right * column / columns;
        int right = client.right * (column + 1) / columns;
        int top = client.bottom * row / rowsHere;
        int bottom = client.bottom * (row + 1) / rowsHere;
        if (IsZoomed(arranged[i]))
            ShowWindow(arranged[i], SW_RESTORE);
        SetWindowPos(arranged[i], 0, left, top, right - left, bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    table.lastPlace.reset();
}

HMENU makeFrameMenu(WindowTable& table)
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU list = CreatePopupMenu();
    fillFileMenu(table, file, 0);
    AppendMenu(bar, MF_POPUP, file, "&File");
    AppendMenu(bar, MF_POPUP, list, "&Window");
    table.windowMenu = list;
    return bar;
}

// The Window menu lists the analysis windows by title, the active one checked;
// the File menu offers what the active window allows.
void initFrameMenu(WindowTable& table, HMENU popup)
{
    HWND active = host::activePluginWindow();
    if (popup == table.windowMenu) {
        while (GetMenuItemCount(popup) > 0)
            DeleteMenu(popup, 0, MF_BYPOSITION);
        UINT arrange = arrangeableWindows(table).empty() ? MF_GRAYED : MF_ENABLED;
        AppendMenu(popup, MF_STRING | arrange, host::kMenuCascade, "&Cascade");
        AppendMenu(popup, MF_STRING | arrange, host::kMenuTile, "&Tile");
        AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
        int number = 0;
        for (HWND window : table.order) {
            if (number == host::kMaxWindowMenuItems)
                break;
            char title[128] = "";
            GetWindowText(window, title, sizeof title);
            std::string text = "&" + std::to_string(number + 1) + " " + title;
            AppendMenu(popup, window == active ? MF_CHECKED : MF_STRING, static_cast<UINT>(host::kMenuFirstWindow + number),
                text.c_str());
            ++number;
        }
        if (number == 0)
            AppendMenu(popup, MF_STRING | MF_GRAYED, host::kMenuFirstWindow, "(No Windows)");
        return;
    }
    fillFileMenu(table, popup, active);
}

void frameCommand(WindowTable& table, HWND frame, WORD command)
{
    HWND active = host::activePluginWindow();
    switch (command) {
    case host::kMenuOpenMovie:
    case host::kMenuPluginEntry: {
        if (!table.menuPlugin)
            return;
        HWND window = 0;
        host::Responder* answers = host::responder();
        // The host's open dialog names the movie; the plug-in's own entry asks
        // with its own prompt.
        if (command == host::kMenuOpenMovie) {
            std::optional<std::string> path = answers ? answers->chooseMovie("Open Movie") : std::nullopt;
            if (path && host::newPluginWindow(*table.menuPlugin, path->c_str(), 0, &window) == kNewRefused
                && host::responder())
                host::responder()->movieNotOpened(*path);
            return;
        }
        if (host::newPluginWindow(*table.menuPlugin, nullptr, 0, &window) == kNewRefused
            && !host::detail::lastChosenMovie().empty() && host::responder())
            host::responder()->movieNotOpened(host::detail::lastChosenMovie());
        return;
    }
    case host::kMenuSave:
    case host::kMenuPrint: {
        auto owner = table.owners.find(active);
        if (!active || owner == table.owners.end() || !owner->second || !owner->second->xmessage)
            return;
        HostMessage message { HOST_MSG_COMMAND, command == host::kMenuSave ? std::uint32_t { HOST_CMD_SAVE } : std::uint32_t { HOST_CMD_PRINT } };
        owner->second->xmessage(active, &message);
        return;
    }
    case host::kMenuClose:
        if (active)
            host::closePluginWindow(active);
        return;
    case host::kMenuExit:
        PostMessage(frame, WM_CLOSE, 0, 0);
        return;
    case host::kMenuCascade:
        cascadeAll(table);
        return;
    case host::kMenuTile:
        tileAll(table);
        return;
    default:
        if (command >= host::kMenuFirstRecent && command < host::kMenuFirstRecent + host::kMaxRecentMovies) {
            std::size_t index = command - host::kMenuFirstRecent;
            if (table.menuPlugin && index < table.recentMovies.size()) {
                std::string path = table.recentMovies[index];
                HWND window = 0;
                if (host::newPluginWindow(*table.menuPlugin, path.c_str(), 0, &window) == kNewRefused && host::responder())
                    host::responder()->movieNotOpened(path);
            }
            return;
        }
        if (command >= host::kMenuFirstButton && command < host::kMenuFirstButton + host::kMaxButtonMenuItems) {
            std::vector<HWND> buttons = pushButtonsOf(active);
            std::size_t index = command - host::kMenuFirstButton;
            if (index < buttons.size() && IsWindowEnabled(buttons[index]))
                pressButton(active, buttons[index]);
            return;
        }
        if (command >= host::kMenuFirstWindow && command < host::kMenuFirstWindow + host::kMaxWindowMenuItems) {
            std::size_t index = command - host::kMenuFirstWindow;
            if (index < table.order.size()) {
                HWND window = table.order[index];
                if (IsIconic(window))
                    ShowWindow(window, SW_RESTORE);
                activatePluginWindow(table, window);
            }
        }
        return;
    }
}

LRESULT frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITMENUPOPUP:
        // The frame's system menu keeps its own items.
        if (HIWORD(static_cast<DWORD>(lParam)) == 0)
            initFrameMenu(windows(), static_cast<HMENU>(wParam));
        return 0;
    case WM_COMMAND:
        frameCommand(windows(), window, static_cast<WORD>(wParam));
        return 0;
    case WM_ACTIVATE:
        // The control that had the keyboard gets it back when the frame is
        // active again (after a dialog, say).
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (HWND holder = pluginWindowWithFocus(windows()))
                windows().focusChildren[holder] = GetFocus();
        }
        return DefWindowProc(window, message, wParam, lParam);
    case WM_SETFOCUS:
        if (HWND top = topPluginWindow(windows()))
            SetFocus(focusChildOf(windows(), top));
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

// About an 8-point system font on a 96-dpi screen; the alternate font is the
// same face in bold, for buttons.
void makeHostFonts(WindowTable& table)
{
    const int weights[2] = { FW_NORMAL, FW_BOLD };
    for (int i = 0; i < 2; ++i) {
        // A slot already filled is kept, so this can run on every font request. The negative
        // height asks for a character height of 11 pixels: 8 points at 96 dpi are 8 * 96 / 72 =
        // 10.67.
        if (!table.fonts[i])
            table.fonts[i] = CreateFont(-11, 0, 0, 0, weights[i], 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    }
}

} // namespace

Handle HostRegisterWindow(HWND window)
{
    auto& table = windows();
    Handle record = HostNewClearHandle(sizeof(WindowRecord));
    if (!record)
        return nullptr;
    reinterpret_cast<WindowRecord*>(*record)->window = window;
    table.records[window] = record;
    table.order.push_back(window);
    if (table.creatingPlugin)
        table.owners[window] = table.creatingPlugin;
    std::string opening = table.openingMovie.empty() ? host::detail::lastChosenMovie() : table.openingMovie;
    if (!opening.empty())
        table.movieNames[window] = opening;
    return record;
}

Handle HostGetWindowRecord(HWND window)
{
    auto& records = windows().records;
    auto it = records.find(window);
    return it == records.end() ? nullptr : it->second;
}

void HostUnregisterWindow(HWND window)
{
    auto& table = windows();
    table.records.erase(window);
    table.owners.erase(window);
    table.focusChildren.erase(window);
    table.movieNames.erase(window);
    std::erase(table.order, window);
}

void HostWindowClosed()
{
    // The window under the one that closed takes the keyboard.
    auto& table = windows();
    if (HWND top = topPluginWindow(table); top && !pluginWindowWithFocus(table))
        activatePluginWindow(table, top);
}

std::int16_t HostPreDispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto& table = windows();
    // A plug-in window given the keyboard hands it to its child.
    if (message == WM_SETFOCUS && isPluginWindow(table, window) && !IsIconic(window)) {
        HWND child = focusChildOf(table, window);
        if (child != window)
            SetFocus(child);
    }
    // A window minimised gives the keyboard to the top window still open, or
    // keeps it itself; restored, it takes it back.
    if (message == WM_SIZE && isPluginWindow(table, window) && IsWindowVisible(window)) {
        if (wParam == SIZE_MINIMIZED && pluginWindowWithFocus(table) == window) {
            table.focusChildren[window] = GetFocus();
            if (HWND next = topPluginWindow(table))
                activatePluginWindow(table, next);
            else
                SetFocus(table.frame);
        } else if (wParam != SIZE_MINIMIZED && topPluginWindow(table) == window
            && pluginWindowWithFocus(table) != window) {
            // Restored from its icon: it came to the top, and takes the keyboard.
            activatePluginWindow(table, window);
        }
    }
    if (table.preDispatchHook)
        return table.preDispatchHook(window, message, wParam, lParam, result);
    // The host lets plug-in windows handle all their messages themselves.
    return 0;
}

void HostGetItemRect(HWND window, std::int16_t id, RECT* rect)
{
    *rect = {};
    HWND item = GetDlgItem(window, id);
    if (!item)
        return;
    RECT screen;
    GetWindowRect(item, &screen);
    POINT corners[2] = { { screen.left, screen.top }, { screen.right, screen.bottom } };
    // GetWindowRect answers in screen coordinates, while the caller gets the rectangle relative to
    // the window's client area.
    MapWindowPoints(HWND_DESKTOP, window, corners, 2);
    *rect = { corners[0].x, corners[0].y, corners[1].x, corners[1].y };
}

void HostSizeWindow(HWND window, std::int16_t width, std::int16_t height)
{
    SetWindowPos(window, 0, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

void HostShowWindow(HWND window)
{
    auto& table = windows();
    bool placing = isPluginWindow(table, window) && !IsWindowVisible(window) && table.frame
        && GetParent(window) == table.frame;
    if (placing) {
        // The frame's windows can all be minimised and maximised inside it.
        SetWindowLong(window, GWL_STYLE,
            GetWindowLong(window, GWL_STYLE) | static_cast<LONG>(WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
        cascade(table, window);
    }
    ShowWindow(window, SW_SHOWNORMAL);
    // The newest window is the one the person works in.
    if (placing)
        activatePluginWindow(table, window);
}

void HostCloseWindow(HWND window)
{
    host::closePluginWindow(window);
}

void HostActivateWindow(HWND window)
{
    if (isPluginWindow(windows(), window))
        activatePluginWindow(windows(), window);
    else
        BringWindowToTop(window);
}

// Creates the button a resource describes, with window as its parent, at position 0, 0. A missing
// or short resource adds nothing: the last word read starts at offset 41, so at least 43 bytes are
// needed.
void HostAttachButtonBar(HWND window, HINSTANCE module, std::int16_t resource, HANDLE font)
{
    HRSRC found = FindResource(module, MAKEINTRESOURCE(static_cast<WORD>(resource)), RT_RCDATA);
    if (!found)
        return;
    HGLOBAL loaded = LoadResource(module, found);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
    // The row's layout: label at 9, window class at 22, child id at 29, style
    // at 31, and the button's size in dialog units in the last two of the four
    // words at 35.
    if (!bytes || SizeofResource(module, found) < 43) {
        FreeResource(loaded);
        return;
    }
    char label[14];
    char className[8];
    std::memcpy(label, bytes + 9, 13);
    label[13] = '\0';
    std::memcpy(className, bytes + 22, 7);
    className[7] = '\0';
    int id = readWord(bytes, 29);
    DWORD style = static_cast<DWORD>(readWord(bytes, 31)) | (static_cast<DWORD>(readWord(bytes, 33)) << 16);
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height: 60 * 6 / 4 = 90, and 12 * 13 / 8 = 19.5, cut to 19.
    int width = readWord(bytes, 39) * kButtonFontBaseX / 4;
    int height = readWord(bytes, 41) * kButtonFontBaseY / 8;
    FreeResource(loaded);

    HWND button = CreateWindow(className, label, style, 0, 0, width, height, window, static_cast<HMENU>(id),
                               host::hostInstance(), nullptr);
    if (button)
        SendMessage(button, WM_SETFONT, font, 0);
}

// 1 gives the bold alternate font, any other number the normal one. The table keeps the handles
// and hands them out again, so callers must not delete them.
HANDLE HostGetFont(std::int16_t which)
{
    auto& table = windows();
    makeHostFonts(table);
    return table.fonts[which == 1 ? 1 : 0];
}

HINSTANCE HostGetDefaultInstance()
{
    return host::hostInstance();
}

namespace host {

HINSTANCE hostInstance()
{
    return kHostInstance;
}

HWND createFrameWindow(int width, int height)
{
    // The class is registered on the first call and the result is kept: after a failure every
    // later call returns 0 too.
    static bool registered = [] {
        WNDCLASS frameClass {};
        frameClass.lpfnWndProc = frameProc;
        frameClass.hInstance = kHostInstance;
        frameClass.hCursor = LoadCursor(0, IDC_ARROW);
        frameClass.hbrBackground = static_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
        frameClass.lpszClassName = "HostFrame";
        return RegisterClass(&frameClass) != 0;
    }();
    if (!registered)
        return 0;
    auto& table = windows();
    HMENU menu = makeFrameMenu(table);
    HWND frame = CreateWindow("HostFrame", "Movie Analysis", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                              width, height, 0, menu, kHostInstance, nullptr);
    // A window owns its menu once created; without a window the menu has to be destroyed here.
    if (!frame)
        DestroyMenu(menu);
    table.frame = frame;
    HostGlobals()->frameWindow = frame;
    // Fonts made earlier by HostGetFont may be in use elsewhere, so they are not tied to the frame
    // and outlive it.
    if (frame && !table.fonts[0] && !table.fonts[1]) {
        makeHostFonts(table);
        table.fontsGoWithFrame = true;
    }
    return frame;
}

void destroyFrameWindow()
{
    auto& table = windows();
    if (table.frame)
        DestroyWindow(table.frame);
    table.frame = 0;
    table.windowMenu = 0;
    table.lastPlace.reset();
    table.menuPlugin = nullptr;
    // After the windows that drew with them.
    if (table.fontsGoWithFrame) {
        for (HFONT& font : table.fonts) {
            if (font)
                DeleteObject(font);
            font = 0;
        }
        table.fontsGoWithFrame = false;
    }
    HostGlobalRecord* globals = HostGlobals();
    globals->frameWindow = 0;
    // The printer set-up lives as long as the application's window.
    if (globals->printerDevMode)
        GlobalFree(globals->printerDevMode);
    if (globals->printerDevNames)
        GlobalFree(globals->printerDevNames);
    globals->printerDevMode = 0;
    globals->printerDevNames = 0;
}

// Loads a plug-in module and collects its three entry points and its menu text. On success the
// module stays loaded until unloadPlugin; on failure error, if given, receives the reason.
std::optional<Plugin> loadPlugin(const std::string& path, std::string* error)
{
    HINSTANCE module = LoadLibrary(path.c_str());
    // By the 16-bit convention, a LoadLibrary result under 32 is an error code and not a module.
    if (module < 32) {
        if (error)
            *error = platform::lastLoadLibraryError();
        return std::nullopt;
    }
    Plugin plugin;
    plugin.module = module;
    plugin.xnew = reinterpret_cast<decltype(plugin.xnew)>(GetProcAddress(module, "XNEW"));
    plugin.xdispose = reinterpret_cast<decltype(plugin.xdispose)>(GetProcAddress(module, "XDISPOSE"));
    plugin.xmessage = reinterpret_cast<decltype(plugin.xmessage)>(GetProcAddress(module, "XMESSAGE"));
    if (HRSRC text = FindResource(module, MAKEINTRESOURCE(1000), "TEXT")) {
        HGLOBAL loaded = LoadResource(module, text);
        const char* bytes = static_cast<const char*>(LockResource(loaded));
        DWORD size = SizeofResource(module, text);
        // A 16-bit zero, then the NUL-terminated menu text.
        if (bytes && size > 2)
            plugin.menuText.assign(bytes + 2, strnlen(bytes + 2, size - 2));
        FreeResource(loaded);
    }
    if (!plugin.xnew || !plugin.xdispose || !plugin.xmessage) {
        if (error)
            *error = "not a plug-in: its entry points are missing";
        FreeLibrary(module);
        return std::nullopt;
    }
    return plugin;
}

// Closes the plug-in's windows before freeing its module, since the code that handles them lives
// there. Windows are matched by the address of plugin, so it must be the same object that was
// given to newPluginWindow.
void unloadPlugin(Plugin& plugin)
{
    auto& owners = windows().owners;
    // pluginWindows returns a copy, so windows that unregister while closing do not disturb the
    // loop.
    for (HWND window : pluginWindows()) {
        auto it = owners.find(window);
        if (it != owners.end() && it->second == &plugin)
            closePluginWindow(window);
    }
    if (windows().menuPlugin == &plugin)
        windows().menuPlugin = nullptr;
    if (plugin.module)
        FreeLibrary(plugin.module);
    plugin = {};
}

BYTE newPluginWindow(const Plugin& plugin, LPCSTR path, WORD movieObject, HWND* window)
{
    detail::lastChosenMovie().clear();
    std::vector<MovieRef> openBefore = openMovies();
    windows().creatingPlugin = &plugin;
    windows().openingMovie = path ? path : "";
    // The plug-in reads its own strings (the open dialog's prompt, the window's
    // title) before it makes its module current itself.
    HostSetResourceModule(plugin.module);
    BYTE result = plugin.xnew(path, movieObject, 0, window);
    windows().creatingPlugin = nullptr;
    std::string opened = windows().openingMovie.empty() ? detail::lastChosenMovie() : windows().openingMovie;
    windows().openingMovie.clear();
    if (result == 0 && !opened.empty()) {
        // The same movie named two ways is listed once.
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(opened, error).lexically_normal();
        std::vector<std::string> recent { error ? opened : absolute.string() };
        recent.insert(recent.end(), windows().recentMovies.begin(), windows().recentMovies.end());
        setRecentMovies(recent);
    }
    for (MovieRef movie : openMovies()) {
        if (!std::binary_search(openBefore.begin(), openBefore.end(), movie))
            HostCloseMovie(movie);
    }
    return result;
}

void addPluginMenuEntry(const Plugin& plugin)
{
    auto& table = windows();
    HMENU file = GetSubMenu(GetMenu(table.frame), 0);
    if (!file || table.menuPlugin)
        return;
    table.menuPlugin = &plugin;
    fillFileMenu(table, file, activePluginWindow());
}

std::vector<std::string> recentMovies()
{
    return windows().recentMovies;
}

void setRecentMovies(const std::vector<std::string>& movies)
{
    auto& list = windows().recentMovies;
    list.clear();
    for (const std::string& movie : movies) {
        if (!movie.empty() && list.size() < kMaxRecentMovies && std::find(list.begin(), list.end(), movie) == list.end())
            list.push_back(movie);
    }
}

// The keys send the ids of the menu items, so both end in frameCommand. The letters must agree
// with the shortcuts written in makeFrameMenu's texts.
HANDLE createFrameAccelerators()
{
    const ACCEL keys[] = {
        { FVIRTKEY | FCONTROL, 'O', kMenuOpenMovie },
        { FVIRTKEY | FCONTROL, 'S', kMenuSave },
        { FVIRTKEY | FCONTROL, 'P', kMenuPrint },
        { FVIRTKEY | FCONTROL, 'W', kMenuClose },
        { FVIRTKEY | FCONTROL, 'Q', kMenuExit },
    };
    return CreateAcceleratorTable(keys, static_cast<int>(std::size(keys)));
}

// Finds the window that Save, Print and Close act on, or 0 when there is none. The focus may be in
// a control inside a plug-in window, so the search first climbs from there through the parents.
HWND activePluginWindow()
{
    const auto& order = windows().order;
    auto isPlugin = [&](HWND w) { return std::find(order.begin(), order.end(), w) != order.end(); };
    for (HWND w = GetFocus(); w; w = GetParent(w)) {
        if (isPlugin(w))
            return w;
    }
    HWND frame = windows().frame;
    // With no focus in a plug-in window, the frame's children are tried from the topmost down, so
    // the frontmost plug-in window is found.
    for (HWND w = frame ? GetWindow(frame, GW_CHILD) : 0; w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (isPlugin(w))
            return w;
    }
    return 0;
}

std::vector<HWND> pluginWindows()
{
    return windows().order;
}

std::string pluginWindowMovie(HWND window)
{
    auto found = windows().movieNames.find(window);
    return found == windows().movieNames.end() ? std::string() : found->second;
}

bool translatePluginKey(const MSG& message)
{
    auto& table = windows();
    HWND window = pluginWindowWithFocus(table);
    if (message.message != WM_KEYDOWN || !window || message.hwnd != GetFocus())
        return false;
    HWND focus = message.hwnd;
    if (message.wParam == VK_TAB && focus != window) {
        // The children that can take the keyboard, in their Z order, round
        // and round; Shift goes the other way.
        std::vector<HWND> stops;
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (IsWindowVisible(child) && IsWindowEnabled(child))
                stops.push_back(child);
        }
        auto at = std::find(stops.begin(), stops.end(), focus);
        if (at == stops.end())
            return false;
        std::size_t index = static_cast<std::size_t>(at - stops.begin());
        bool back = GetKeyState(static_cast<int>(VK_SHIFT)) < 0;
        index = back ? (index + stops.size() - 1) % stops.size() : (index + 1) % stops.size();
        SetFocus(stops[index]);
        return true;
    }
    if (message.wParam == VK_RETURN && GetParent(focus) == window && isPushButton(focus)) {
        // Enter presses the push button that has the keyboard, as Space does.
        pressButton(window, focus);
        return true;
    }
    return false;
}

void closePluginWindow(HWND window)
{
    auto it = windows().owners.find(window);
    if (it == windows().owners.end() || !it->second || !it->second->xmessage)
        return;
    HostMessage close { HOST_MSG_CLOSE, 0 };
    // The plug-in may unregister the window during this call, which erases the entry, so the
    // iterator must not be used afterwards.
    it->second->xmessage(window, &close);
}

} // namespace host

namespace host::detail {

std::size_t windowRecordCount()
{
    return windows().records.size();
}

} // namespace host::detail

namespace host::testing {

void setPreDispatchHook(PreDispatchHook hook)
{
    windows().preDispatchHook = std::move(hook);
}

} // namespace host::testing
