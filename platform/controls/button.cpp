#include "platform/controls/button.h"

#include "platform/gdi/gdi.h"
#include "platform/user/screen_frame.h"
#include "platform/user/window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The window's extra bytes: the state word, then the font. The button keeps its
// state there, not in the window record's class-state slot as the edit control
// and the list box do, because the system's own API exposes these bytes: the
// class reports them in cbWndExtra and GetWindowWord reads them.
constexpr int kStateOffset = 0;
constexpr int kFontOffset = 2;
// In the state word besides the BST_ bits, not shown by BM_GETSTATE: the left
// button went down on the button and has not come up, so the pushed look
// follows the pointer in and out.
constexpr WORD kMouseHeld = 0x0040;

DWORD buttonType(HWND window)
{
    return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)) & BS_TYPEMASK;
}

WORD state(HWND window)
{
    return GetWindowWord(window, kStateOffset);
}

void setState(HWND window, WORD value)
{
    SetWindowWord(window, kStateOffset, value);
}

void notifyParent(HWND window, WORD code)
{
    HWND parent = GetParent(window);
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(window)), MAKELONG(window, code));
}

bool isRadio(DWORD type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

HBRUSH controlBrush(HWND window, HDC dc)
{
    auto brush = static_cast<HBRUSH>(
        SendMessage(GetParent(window), WM_CTLCOLOR, dc, MAKELONG(window, CTLCOLOR_BTN)));
    return brush != 0 ? brush : platform::sysColorBrush(COLOR_WINDOW);
}

// Painting, one function per kind of button as the style names it, in a
// plain flat look: no 3-D edges, lines one pixel wide.

std::string buttonText(HWND window)
{
    char text[256];
    int length = GetWindowText(window, text, sizeof text);
    return std::string(text, static_cast<std::size_t>(std::max(0, length)));
}

// Selects the button's font and its text colour (grey when disabled) for the
// life of the object.
class ButtonTextLook {
public:
    ButtonTextLook(HWND window, HDC dc)
        : saver_(dc)
    {
        if (HFONT font = GetWindowWord(window, kFontOffset))
            SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    }

private:
    platform::DcStateSaver saver_;
};

// The dotted rectangle of the button with the focus, around its text.
void focusRect(HDC dc, const RECT& r)
{
    if (IsRectEmpty(&r))
        return;
    HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_BTNTEXT));
    HPEN previous = SelectObject(dc, pen);
    int bkMode = SetBkMode(dc, TRANSPARENT);
    MoveTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left, r.bottom - 1);
    LineTo(dc, r.left, r.top);
    SetBkMode(dc, bkMode);
    SelectObject(dc, previous);
    DeleteObject(pen);
}

// The text's own rectangle when drawn centred in `area`.
RECT textBox(HDC dc, const std::string& text, const RECT& area, UINT format)
{
    RECT measured = area;
    DrawText(dc, text.data(), static_cast<int>(text.size()), &measured, format | DT_CALCRECT);
    int width = measured.right - measured.left;
    int height = measured.bottom - measured.top;
    int left = (format & DT_CENTER) ? area.left + (area.right - area.left - width) / 2 : area.left;
    int top = (format & DT_VCENTER) ? area.top + (area.bottom - area.top - height) / 2 : area.top;
    return platform::makeRect(left, top, left + width, top + height);
}

void paintPushButton(HWND window, HDC dc, WORD buttonState)
{
    RECT r {};
    GetClientRect(window, &r);
    HBRUSH frame = platform::sysColorBrush(COLOR_WINDOWFRAME);
    FillRect(dc, &r, platform::sysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &r, frame);
    // The default push button has a second, inner frame line.
    if (buttonType(window) == BS_DEFPUSHBUTTON) {
        InflateRect(&r, -1, -1);
        FrameRect(dc, &r, frame);
    }
    // Raised by an edge two lines wide; pushed, its face sinks under a
    // shadow line along its top and left.
    RECT face = r;
    InflateRect(&face, -1, -1);
    if (buttonState & BST_PUSHED) {
        RECT top = platform::makeRect(face.left, face.top, face.right, face.top + 1);
        RECT left = platform::makeRect(face.left, face.top, face.left + 1, face.bottom);
        FillRect(dc, &top, platform::sysColorBrush(COLOR_BTNSHADOW));
        FillRect(dc, &left, platform::sysColorBrush(COLOR_BTNSHADOW));
    } else {
        platform::drawRaisedEdge(dc, face, 2);
    }
    InflateRect(&r, -2, -2);
    std::string text = buttonText(window);
    ButtonTextLook look(window, dc);
    RECT area = r;
    if (buttonState & BST_PUSHED)
        OffsetRect(&area, 1, 1);
    constexpr UINT kFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    DrawText(dc, text.data(), static_cast<int>(text.size()), &area, kFormat);
    if ((buttonState & BST_FOCUS) && !text.empty()) {
        RECT around = textBox(dc, text, area, kFormat);
        InflateRect(&around, 2, 1);
        RECT inside {};
        IntersectRect(&inside, &around, &r);
        focusRect(dc, inside);
    }
}

// A radio button's round box: rows of a circle as wide as the box, outlined,
// and a round dot in it when it is checked.
void paintRadioCircle(HDC dc, const RECT& box, HBRUSH inside, bool checked)
{
    int size = box.right - box.left;
    double radius = size / 2.0;
    auto span = [&](int row, double r) {
        double dy = row + 0.5 - radius;
        double half = r * r - dy * dy;
        return half <= 0 ? -1 : static_cast<int>(std::lround(std::sqrt(half)));
    };
    HBRUSH outline = platform::sysColorBrush(COLOR_WINDOWFRAME);
    HBRUSH dot = platform::sysColorBrush(COLOR_BTNTEXT);
    for (int row = 0; row < size; ++row) {
        int outer = span(row, radius);
        if (outer < 0)
            continue;
        int centre = box.left + size / 2;
        int y = box.top + row;
        RECT all = platform::makeRect(centre - outer, y, centre + outer, y + 1);
        FillRect(dc, &all, outline);
        int inner = span(row, radius - 1);
        if (inner > 0) {
            RECT in = platform::makeRect(centre - inner, y, centre + inner, y + 1);
            FillRect(dc, &in, inside);
        }
        int spot = checked ? span(row, radius - 3.5) : -1;
        if (spot > 0) {
            RECT d = platform::makeRect(centre - spot, y, centre + spot, y + 1);
            FillRect(dc, &d, dot);
        }
    }
}

void paintCheckBox(HWND window, HDC dc, WORD buttonState)
{
    RECT r {};
    GetClientRect(window, &r);
    FillRect(dc, &r, controlBrush(window, dc));
    constexpr int kBoxSize = 12;
    constexpr int kGap = 4;
    bool textLeft = (GetWindowLong(window, GWL_STYLE) & BS_LEFTTEXT) != 0;
    int top = (r.bottom - kBoxSize) / 2;
    int boxLeft = textLeft ? r.right - kBoxSize : 0;
    RECT box = platform::makeRect(boxLeft, top, boxLeft + kBoxSize, top + kBoxSize);
    WPARAM check = buttonState & 3;
    bool radio = isRadio(buttonType(window));
    // Held down, the box shows in the button face colour.
    HBRUSH face = platform::sysColorBrush((buttonState & BST_PUSHED) ? COLOR_BTNFACE : COLOR_WINDOW);
    if (radio) {
        paintRadioCircle(dc, box, face, check == BST_CHECKED);
    } else {
        FillRect(dc, &box, face);
        FrameRect(dc, &box, platform::sysColorBrush(COLOR_WINDOWFRAME));
    }
    if (!radio && check == BST_CHECKED) {
        MoveTo(dc, box.left + 2, box.top + 2);
        LineTo(dc, box.right - 2, box.bottom - 2);
        MoveTo(dc, box.right - 3, box.top + 2);
        LineTo(dc, box.left + 1, box.bottom - 2);
    } else if (!radio && check == BST_INDETERMINATE) {
        InflateRect(&box, -2, -2);
        FillRect(dc, &box, platform::sysColorBrush(COLOR_BTNSHADOW));
    }
    std::string text = buttonText(window);
    ButtonTextLook look(window, dc);
    RECT area = textLeft ? platform::makeRect(0, 0, boxLeft - kGap, r.bottom)
                         : platform::makeRect(kBoxSize + kGap, 0, r.right, r.bottom);
    constexpr UINT kFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    DrawText(dc, text.data(), static_cast<int>(text.size()), &area, kFormat);
    if ((buttonState & BST_FOCUS) && !text.empty()) {
        RECT around = textBox(dc, text, area, kFormat);
        InflateRect(&around, 1, 1);
        RECT inside {};
        IntersectRect(&inside, &around, &r);
        focusRect(dc, inside);
    }
}

void paintGroupBox(HWND window, HDC dc, WORD)
{
    RECT r {};
    GetClientRect(window, &r);
    std::string text = buttonText(window);
    ButtonTextLook look(window, dc);
    TEXTMETRIC tm {};
    GetTextMetrics(dc, &tm);
    // The frame runs through the middle of the text's line; the text sits on
    // it at the left, on the parent's background.
    RECT frame = r;
    frame.top = platform::coord(tm.tmHeight / 2);
    FrameRect(dc, &frame, platform::sysColorBrush(COLOR_WINDOWFRAME));
    if (text.empty())
        return;
    RECT area = platform::makeRect(8, 0, r.right - 8, tm.tmHeight);
    RECT box = textBox(dc, text, area, DT_LEFT | DT_SINGLELINE);
    InflateRect(&box, 2, 0);
    FillRect(dc, &box, controlBrush(window, dc));
    DrawText(dc, text.data(), static_cast<int>(text.size()), &area, DT_LEFT | DT_SINGLELINE);
}

void paintNothing(HWND, HDC, WORD)
{
    // Owner-drawn and user buttons are their parents' to draw.
}

using Painter = void (*)(HWND, HDC, WORD);
constexpr std::array<Painter, 12> kPainters = {
    paintPushButton, // BS_PUSHBUTTON
    paintPushButton, // BS_DEFPUSHBUTTON
    paintCheckBox, // BS_CHECKBOX
    paintCheckBox, // BS_AUTOCHECKBOX
    paintCheckBox, // BS_RADIOBUTTON
    paintCheckBox, // BS_3STATE
    paintCheckBox, // BS_AUTO3STATE
    paintGroupBox, // BS_GROUPBOX
    paintNothing, // BS_USERBUTTON
    paintCheckBox, // BS_AUTORADIOBUTTON
    paintPushButton, // 0x0A, not a kind of its own
    paintNothing, // BS_OWNERDRAW
};

constexpr std::array<LRESULT, 12> kDialogCodes = {
    DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, // BS_PUSHBUTTON
    DLGC_BUTTON | DLGC_DEFPUSHBUTTON, // BS_DEFPUSHBUTTON
    DLGC_BUTTON, // BS_CHECKBOX
    DLGC_BUTTON, // BS_AUTOCHECKBOX
    DLGC_BUTTON | DLGC_RADIOBUTTON, // BS_RADIOBUTTON
    DLGC_BUTTON, // BS_3STATE
    DLGC_BUTTON, // BS_AUTO3STATE
    DLGC_STATIC, // BS_GROUPBOX
    DLGC_BUTTON, // BS_USERBUTTON
    DLGC_BUTTON | DLGC_RADIOBUTTON, // BS_AUTORADIOBUTTON
    DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON, // 0x0A
    DLGC_BUTTON, // BS_OWNERDRAW
};

void setCheck(HWND window, WPARAM check)
{
    DWORD type = buttonType(window);
    WORD s = state(window);
    WORD value = static_cast<WORD>(check & 3);
    if (type != BS_3STATE && type != BS_AUTO3STATE && value == BST_INDETERMINATE)
        value = BST_CHECKED;
    if ((s & 3) != value) {
        setState(window, static_cast<WORD>((s & ~3) | value));
        InvalidateRect(window, nullptr, FALSE);
    }
    // A checked radio button is the one of its group that Tab reaches.
    if (isRadio(type)) {
        LONG style = GetWindowLong(window, GWL_STYLE);
        SetWindowLong(window, GWL_STYLE, value ? (style | static_cast<LONG>(WS_TABSTOP)) : (style & ~static_cast<LONG>(WS_TABSTOP)));
    }
}

void setPushed(HWND window, bool pushed)
{
    WORD s = state(window);
    WORD value = pushed ? static_cast<WORD>(s | BST_PUSHED) : static_cast<WORD>(s & ~BST_PUSHED);
    if (value != s) {
        setState(window, value);
        InvalidateRect(window, nullptr, FALSE);
    }
}

// The siblings of the button's group: from the last one at or before it with
// WS_GROUP up to the next one with WS_GROUP.
std::vector<HWND> groupOf(HWND window)
{
    HWND first = window;
    while (!(GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
        HWND previous = GetWindow(first, GW_HWNDPREV);
        if (!previous)
            break;
        first = previous;
    }
    std::vector<HWND> group;
    for (HWND sibling = first; sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        if (sibling != first && (GetWindowLong(sibling, GWL_STYLE) & WS_GROUP))
            break;
        group.push_back(sibling);
    }
    return group;
}

// What a completed click does before the parent hears of it.
void click(HWND window)
{
    DWORD type = buttonType(window);
    WORD check = state(window) & 3;
    if (type == BS_AUTOCHECKBOX) {
        setCheck(window, check ? BST_UNCHECKED : BST_CHECKED);
    } else if (type == BS_AUTO3STATE) {
        setCheck(window, static_cast<WPARAM>((check + 1) % 3));
    } else if (type == BS_AUTORADIOBUTTON) {
        for (HWND other : groupOf(window)) {
            if (other != window && isRadio(buttonType(other)))
                SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
        }
        setCheck(window, BST_CHECKED);
    }
    notifyParent(window, BN_CLICKED);
}

LRESULT onPaint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    DWORD type = buttonType(window);
    if (dc && type < kPainters.size())
        kPainters[type](window, dc, state(window));
    EndPaint(window, &paint);
    return 0;
}

bool inside(HWND window, LPARAM lParam)
{
    RECT r {};
    GetClientRect(window, &r);
    return PtInRect(&r, MAKEPOINT(lParam)) != FALSE;
}

void setMouseHeld(HWND window, bool held)
{
    WORD s = state(window);
    setState(window, held ? static_cast<WORD>(s | kMouseHeld) : static_cast<WORD>(s & ~kMouseHeld));
}

LRESULT onMouseMove(HWND window, LPARAM lParam)
{
    if (state(window) & kMouseHeld)
        setPushed(window, inside(window, lParam));
    return 0;
}

// A click only when the button was pressed here and the pointer is still on it.
LRESULT onButtonUp(HWND window, LPARAM lParam)
{
    bool held = (state(window) & kMouseHeld) != 0;
    setMouseHeld(window, false);
    bool pushed = (state(window) & BST_PUSHED) != 0;
    setPushed(window, false);
    if ((held || pushed) && inside(window, lParam))
        click(window);
    return 0;
}

LRESULT onCreate(HWND window)
{
    // A style that names no kind of button makes no button.
    return buttonType(window) < kPainters.size() ? 0 : -1;
}

LRESULT onGetDialogCode(HWND window)
{
    DWORD type = buttonType(window);
    return type < kDialogCodes.size() ? kDialogCodes[type] : DLGC_BUTTON;
}

// A new text or a change of enabling is shown at once.
LRESULT onEnableOrSetText(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = message == WM_SETTEXT ? DefWindowProc(window, message, wParam, lParam) : 0;
    InvalidateRect(window, nullptr, TRUE);
    return result;
}

LRESULT onSetFont(HWND window, WPARAM wParam, LPARAM lParam)
{
    SetWindowWord(window, kFontOffset, wParam);
    if (lParam)
        InvalidateRect(window, nullptr, TRUE);
    return 0;
}

LRESULT onButtonDown(HWND window)
{
    if (buttonType(window) == BS_GROUPBOX)
        return 0;
    SetFocus(window);
    setMouseHeld(window, true);
    setPushed(window, true);
    return 0;
}

LRESULT onKeyDown(HWND window, WPARAM key)
{
    if (key == VK_SPACE && buttonType(window) != BS_GROUPBOX)
        setPushed(window, true);
    return 0;
}

LRESULT onKeyUp(HWND window, WPARAM key)
{
    if (key == VK_SPACE && (state(window) & BST_PUSHED)) {
        setPushed(window, false);
        click(window);
    }
    return 0;
}

LRESULT onSetFocus(HWND window)
{
    setState(window, static_cast<WORD>(state(window) | BST_FOCUS));
    InvalidateRect(window, nullptr, FALSE);
    return 0;
}

LRESULT onKillFocus(HWND window)
{
    setState(window, static_cast<WORD>(state(window) & ~(BST_FOCUS | kMouseHeld)));
    setPushed(window, false);
    InvalidateRect(window, nullptr, FALSE);
    return 0;
}

LRESULT onCancelMode(HWND window)
{
    setMouseHeld(window, false);
    setPushed(window, false);
    return 0;
}

LRESULT onSetStyle(HWND window, WPARAM wParam, LPARAM lParam)
{
    LONG style = GetWindowLong(window, GWL_STYLE);
    SetWindowLong(window, GWL_STYLE, (style & ~static_cast<LONG>(BS_TYPEMASK)) | static_cast<LONG>(wParam & BS_TYPEMASK));
    if (lParam)
        InvalidateRect(window, nullptr, TRUE);
    return 0;
}

} // namespace

namespace platform {

LRESULT buttonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return onCreate(window);
    case WM_GETDLGCODE:
        return onGetDialogCode(window);
    case WM_ERASEBKGND:
        // The painting does all of it, background included.
        return 1;
    case WM_PAINT:
        return onPaint(window);
    case WM_ENABLE:
    case WM_SETTEXT:
        return onEnableOrSetText(window, message, wParam, lParam);
    case WM_SETFONT:
        return onSetFont(window, wParam, lParam);
    case WM_GETFONT:
        return GetWindowWord(window, kFontOffset);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        return onButtonDown(window);
    case WM_MOUSEMOVE:
        return onMouseMove(window, lParam);
    case WM_LBUTTONUP:
        return onButtonUp(window, lParam);
    case WM_KEYDOWN:
        return onKeyDown(window, wParam);
    case WM_KEYUP:
        return onKeyUp(window, wParam);
    case WM_SETFOCUS:
        return onSetFocus(window);
    case WM_KILLFOCUS:
        return onKillFocus(window);
    case WM_CANCELMODE:
        return onCancelMode(window);
    case BM_GETCHECK:
        return state(window) & 3;
    case BM_SETCHECK:
        setCheck(window, wParam);
        return 0;
    case BM_GETSTATE:
        return state(window) & ~kMouseHeld;
    case BM_SETSTATE:
        setPushed(window, wParam != 0);
        return 0;
    case BM_SETSTYLE:
        return onSetStyle(window, wParam, lParam);
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

} // namespace platform
