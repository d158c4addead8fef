/*
 * Builds dialog windows from templates, runs modal ones in a message loop of their own, and
 * answers the messages a dialog procedure leaves. The entry points turn a resource, a global block
 * or a byte span into a DialogTemplate for createDialog; the modal ones then pass the window to
 * runModal. What a dialog needs later, such as its procedure, base units, font and result, lives
 * in a DialogInfo attached to the window as its class state and looked up by handle. Sent messages
 * can run application code that destroys the dialog, so the creation and loop code checks the
 * window or the state again after them. EndDialog just records the result and hides the window,
 * and runModal then destroys it.
 */
#include "platform/dialogs/dialog.h"

#include "platform/controls/button.h"
#include "platform/dialogs/dialog_internal.h"
#include "platform/dialogs/dialog_template.h"
#include "platform/controls/edit.h"
#include "platform/gdi/font.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/resource.h"
#include "platform/gdi/screen.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

using platform::DialogTemplate;
using platform::detail::DialogInfo;
using platform::detail::FrameFlag;

namespace {

// What the last modal loop returned, for the desktop's testing aid.
int lastModalResultValue = -1;

// The base units of a font: the average character width and the height of
// its cell, as its metrics give them.
platform::DialogBaseUnits unitsOf(const LOGFONT& font)
{
    const platform::FontMetrics& m = platform::realizeFont(font, 1.0)->metrics();
    // At least 1 each way, so that scaling by the units cannot flatten a whole dialog to nothing.
    return { std::max(1, m.aveCharWidth), std::max(1, m.height) };
}

platform::DialogBaseUnits systemFontUnits()
{
    LOGFONT font {};
    GetObject(GetStockObject(SYSTEM_FONT), sizeof font, &font);
    return unitsOf(font);
}
// The 256 bytes each edit control of a dialog gets as its data segment, as the
// dialog manager gave them, unless the dialog has DS_LOCALEDIT.
constexpr DWORD kEditSegmentSize = 256;

bool sameFace(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        // The casts matter: tolower is undefined for the negative values a signed char above 127
        // would give.
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    // One of the strings has ended here, so they match if both have: "edit" against "editor"
    // compares the terminator with 'o' and fails.
    return *a == *b;
}

// What a resource holds, copied, with the resource given back.
std::optional<DialogTemplate> loadTemplate(HINSTANCE instance, LPCSTR name)
{
    HRSRC resource = FindResource(instance, name, RT_DIALOG);
    if (!resource)
        return std::nullopt;
    HGLOBAL loaded = LoadResource(instance, resource);
    if (!loaded)
        return std::nullopt;
    std::optional<DialogTemplate> parsed;
    // A failed lock leaves parsed empty, and the resource is still given back below.
    if (const void* bytes = LockResource(loaded)) {
        parsed = platform::parseDialogTemplate(
            std::span<const BYTE>(static_cast<const BYTE*>(bytes), SizeofResource(instance, resource)));
        UnlockResource(loaded);
    }
    FreeResource(loaded);
    return parsed;
}

// The block stays the caller's: it is locked just for the parse and not freed here.
std::optional<DialogTemplate> templateFromGlobal(HGLOBAL block)
{
    const void* bytes = GlobalLock(block);
    if (!bytes)
        return std::nullopt;
    auto parsed = platform::parseDialogTemplate(std::span<const BYTE>(static_cast<const BYTE*>(bytes), GlobalSize(block)));
    GlobalUnlock(block);
    return parsed;
}

// Releases what the dialog manager holds for a dialog. It can run twice for one window, from
// DefDlgProc at WM_NCDESTROY and from the window-freed hook; the reset at the end makes the second
// run find nothing, so no handle is freed twice. The cast turns away windows whose class state is
// of another type.
void cleanUp(HWND dialog)
{
    platform::detail::Window* w = platform::detail::findWindow(dialog);
    auto* info = w ? dynamic_cast<DialogInfo*>(w->classState.get()) : nullptr;
    if (!info)
        return;
    if (info->font)
        DeleteObject(info->font);
    for (HGLOBAL segment : info->editSegments)
        GlobalFree(segment);
    // Still set when the dialog is destroyed without EndDialog; the owner would otherwise stay
    // disabled for good.
    if (info->disabledOwner && IsWindow(info->disabledOwner))
        EnableWindow(info->disabledOwner, TRUE);
    w->classState.reset();
}

// The dialog's window rectangle: the template gives the client area, in dialog
// units, relative to the owner's client area unless DS_ABSALIGN.
RECT dialogPlace(const DialogTemplate& t, platform::DialogBaseUnits units, HWND owner, DWORD exStyle)
{
    // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the
    // base height: with units of 8 by 16, a template size of 100 by 80 gives a client area of 200
    // by 160 pixels.
    RECT rect = platform::makeRect(0, 0, MulDiv(t.cx, units.x, 4), MulDiv(t.cy, units.y, 8));
    AdjustWindowRectEx(&rect, t.style, FALSE, exStyle);
    // After the adjustment rect.left and rect.top are minus the frame's thickness, so adding them
    // puts the client area, not the frame, at the template's position. With a 3 pixel frame and 8
    // pixel units, x = 10 gives 20 - 3 = 17.
    POINT position { platform::coord(rect.left + MulDiv(t.x, units.x, 4)),
        platform::coord(rect.top + MulDiv(t.y, units.y, 8)) };
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    if (!(t.style & (WS_CHILD | DS_ABSALIGN)) && owner)
        ClientToScreen(owner, &position);
    if (!(t.style & WS_CHILD)) {
        // It is moved back onto the screen where it would leave it.
        platform::DeviceRect screen = platform::screenBounds();
        // The lower bound is applied last, so a dialog too big for the screen keeps its top left
        // corner visible. On a 640 pixel screen with a 4 pixel frame, a width of 300 allows x up
        // to 336, while a width of 700 gives -64, which becomes 0.
        int x = std::max(0, std::min<int>(position.x, screen.right - width - GetSystemMetrics(SM_CXDLGFRAME)));
        int y = std::max(0, std::min<int>(position.y, screen.bottom - height - GetSystemMetrics(SM_CYDLGFRAME)));
        position = POINT { platform::coord(x), platform::coord(y) };
    }
    return platform::makeRect(position.x, position.y, position.x + width, position.y + height);
}

// Creates the controls in template order and stops at the first failure. Those already made are
// left for the caller, which destroys them along with the dialog.
bool createControls(HWND dialog, const DialogTemplate& t, HINSTANCE instance)
{
    WORD defaultId = 0;
    HWND defaultButton = 0;
    for (const platform::DialogItemTemplate& item : t.items) {
        // Looked up anew for each item, because creating the previous control may have run code
        // that destroyed the dialog.
        DialogInfo* info = platform::detail::findDialog(dialog);
        if (!info)
            return false;
        platform::DialogBaseUnits units = info->baseUnits;
        HINSTANCE controlInstance = instance;
        if (!(t.style & DS_LOCALEDIT) && sameFace(item.className.c_str(), "edit")) {
            HGLOBAL segment = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, kEditSegmentSize);
            if (segment) {
                // Recorded so that cleanUp frees it with the dialog. If the allocation failed, the
                // edit control gets the dialog's own instance instead.
                info->editSegments.push_back(segment);
                controlInstance = segment;
            }
        }
        // FIXME: an item text given by number (an SS_ICON's icon) is not passed on.
        HWND control = CreateWindowEx(WS_EX_NOPARENTNOTIFY, item.className.c_str(),
            item.textIsId ? nullptr : item.text.c_str(), item.style | WS_CHILD, MulDiv(item.x, units.x, 4),
            MulDiv(item.y, units.y, 8), MulDiv(item.cx, units.x, 4), MulDiv(item.cy, units.y, 8), dialog, item.id,
            controlInstance, item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data()));
        if (!control)
            return false;
        if (DialogInfo* d = platform::detail::findDialog(dialog); d && d->font)
            SendMessage(control, WM_SETFONT, d->font, 0);
        // The control is asked, rather than its style read, so a custom class can be the default
        // button too. With default buttons 1 and 5 in that order, 1 is turned back into a plain
        // button and 5 becomes the default id.
        if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) {
            // One default push button: a later one takes over.
            if (defaultButton)
                SendMessage(defaultButton, BM_SETSTYLE, BS_PUSHBUTTON, FALSE);
            defaultButton = control;
            defaultId = item.id;
        }
    }
    if (DialogInfo* info = platform::detail::findDialog(dialog); info && defaultId)
        info->defaultId = defaultId;
    return true;
}

// Modal makes createDialog disable the owner's top-level window; the message loop is dialogBox's
// part.
enum class DialogMode { Modeless, Modal };

// Returns 0 if the owner is not a window, if the dialog or one of its controls cannot be created,
// or if the dialog is destroyed while it is being set up. The DialogInfo is local until the window
// exists and belongs to the window afterwards.
HWND createDialog(
    HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC procedure, LPARAM param, DialogMode mode)
{
    if (owner && !IsWindow(owner))
        return 0;
    // A template may name a class whose procedure never calls DefDlgProc; what
    // the dialog manager keeps for the dialog must go with the window all the
    // same.
    platform::detail::setWindowFreedHook(cleanUp);
    DialogInfo info;
    info.procedure = procedure;
    info.baseUnits = systemFontUnits();
    if (t.hasFont) {
        // The negative height asks for a character height rather than a cell height. At 96 pixels
        // per inch, 8 points are 8 * 96 / 72 = 10.67, rounded to 11 and passed as -11.
        int pixels = MulDiv(t.pointSize, platform::kScreenPixelsPerInch, 72);
        info.font = CreateFont(-pixels, 0, 0, 0, FW_DONTCARE, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
            CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_DONTCARE, t.faceName.c_str());
        info.baseUnits = platform::dialogBaseUnits(t.faceName.c_str(), t.pointSize);
    }
    DWORD exStyle = (t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
    RECT place = dialogPlace(t, info.baseUnits, owner, exStyle);

    // FIXME: a menu named by the template is not loaded.
    HWND topOwner = owner ? platform::detail::topLevelOf(owner) : 0;
    // An owner that was already disabled is not recorded, so ending this dialog does not enable a
    // window that something else had disabled.
    if (mode == DialogMode::Modal && topOwner && IsWindowEnabled(topOwner)) {
        EnableWindow(topOwner, FALSE);
        info.disabledOwner = topOwner;
    }
    LPCSTR className = WC_DIALOG;
    if (!t.className.empty())
        className = t.className.c_str();
    else if (t.classAtom != 0)
        className = MAKEINTRESOURCE(t.classAtom);
    // Created hidden even if the template says WS_VISIBLE, so that the controls exist and
    // WM_INITDIALOG has been handled before the user sees it. Messages sent during this call find
    // no DialogInfo yet, so DefDlgProc hands them to DefWindowProc and the dialog procedure does
    // not see them.
    HWND dialog = CreateWindowEx(exStyle, className, t.caption.c_str(), t.style & ~WS_VISIBLE, place.left, place.top,
        place.right - place.left, place.bottom - place.top, owner, 0, instance, nullptr);
    if (!dialog) {
        // The state is not attached yet, so cleanUp cannot undo these two steps.
        if (info.font)
            DeleteObject(info.font);
        if (info.disabledOwner)
            EnableWindow(info.disabledOwner, TRUE);
        return 0;
    }
    // Copied out before info is moved into the window.
    HFONT font = info.font;
    if (platform::detail::Window* w = platform::detail::findWindow(dialog))
        w->classState = std::make_unique<DialogInfo>(std::move(info));
    if (font)
        SendMessage(dialog, WM_SETFONT, font, 0);

    if (!createControls(dialog, t, instance)) {
        // Destroying the window leads to cleanUp, which frees the font and edit segments and
        // enables the owner again.
        if (IsWindow(dialog))
            DestroyWindow(dialog);
        return 0;
    }
    HWND first = GetNextDlgTabItem(dialog, 0, FALSE);
    if (DialogInfo* d = platform::detail::findDialog(dialog))
        d->focusToRestore = first;
    HWND focusBefore = GetFocus();
    // TRUE leaves the focus to the dialog manager, which asks for the first tab stop again because
    // the procedure may have hidden or disabled controls. FALSE means the procedure chose the
    // focus itself, so one is set just when the dialog is already visible and the focus has not
    // moved.
    if (SendMessage(dialog, WM_INITDIALOG, first, param)) {
        if (IsWindow(dialog)) {
            if (HWND focus = GetNextDlgTabItem(dialog, 0, FALSE))
                platform::detail::setDialogFocus(dialog, focus);
        }
    } else if (IsWindow(dialog) && GetFocus() == focusBefore && (GetWindowLong(dialog, GWL_STYLE) & WS_VISIBLE)) {
        if (HWND focus = GetNextDlgTabItem(dialog, 0, FALSE))
            platform::detail::setDialogFocus(dialog, focus);
    }
    if (!IsWindow(dialog))
        return 0;
    // Skipped if the procedure has shown the dialog itself. A modal dialog without WS_VISIBLE is
    // shown later, by runModal.
    if ((t.style & WS_VISIBLE) && !(GetWindowLong(dialog, GWL_STYLE) & WS_VISIBLE))
        ShowWindow(dialog, SW_SHOWNORMAL);
    if ((t.style & DS_SYSMODAL) && IsWindow(dialog))
        SetSysModalWindow(dialog);
    return IsWindow(dialog) ? dialog : 0;
}

// Pumps messages until EndDialog marks the dialog ended, then destroys it and returns its result.
// A dialog destroyed in some other way gives 0.
int runModal(HWND dialog, HWND owner)
{
    bool firstEmpty = !IsWindowVisible(dialog);
    for (;;) {
        DialogInfo* info = platform::detail::findDialog(dialog);
        if (!info)
            return 0;
        // Checked before a message is fetched, so a dialog ended during WM_INITDIALOG returns at
        // once instead of waiting for input.
        if (info->ended)
            break;
        MSG message {};
        if (!PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
            // The dialog shows the first time its queue runs dry, if nothing showed it.
            if (firstEmpty) {
                ShowWindow(dialog, SW_SHOWNORMAL);
                firstEmpty = false;
            }
            // The owner hears of the idle state before GetMessage blocks, and again whenever the
            // queue runs dry.
            if (!(GetWindowLong(dialog, GWL_STYLE) & DS_NOIDLEMSG) && owner)
                SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, MAKELONG(dialog, 0));
            GetMessage(&message, 0, 0, 0);
        }
        if (message.message == WM_QUIT) {
            // The quit goes on to the loop that waits for it.
            PostQuitMessage(static_cast<int>(message.wParam));
            if (!IsWindow(dialog))
                return 0;
            break;
        }
        if (!IsWindow(dialog))
            return 0;
        info = platform::detail::findDialog(dialog);
        // IsDialogMessage comes first so that Tab, Enter, Escape and the arrows work as dialog
        // keys; what it does not take is dispatched as usual.
        if (info && !info->ended && !IsDialogMessage(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessage(&message);
        }
        if (!IsWindow(dialog))
            return 0;
    }
    // Read before DestroyWindow, which frees the DialogInfo.
    DialogInfo* info = platform::detail::findDialog(dialog);
    int result = info ? info->result : 0;
    DestroyWindow(dialog);
    return result;
}

// Gives -1 when there is no usable template or the dialog cannot be created; no loop runs then,
// and lastModalResultValue keeps its old value.
int dialogBox(HINSTANCE instance, const std::optional<DialogTemplate>& t, HWND owner, DLGPROC procedure, LPARAM param)
{
    if (!t)
        return -1;
    HWND dialog = createDialog(instance, *t, owner, procedure, param, DialogMode::Modal);
    if (!dialog)
        return -1;
    lastModalResultValue = runModal(dialog, owner);
    return lastModalResultValue;
}

// Focus outside the dialog is ignored, so the control remembered earlier is kept.
void saveFocus(HWND dialog, DialogInfo& info)
{
    HWND focus = GetFocus();
    if (focus && IsChild(dialog, focus))
        info.focusToRestore = focus;
}

// Activation gives the focus back only to a control that had it; WM_SETFOCUS
// finds one when none had it.
enum class FocusCause { Activated, FocusGiven };

// Gives the focus to the remembered control. A minimised or ended dialog is left alone; the latter
// lets EndDialog move the focus to the dialog without it bouncing back to a control.
void restoreFocus(HWND dialog, FocusCause cause)
{
    DialogInfo* info = platform::detail::findDialog(dialog);
    if (!info || IsIconic(dialog) || info->ended)
        return;
    if (!IsWindow(info->focusToRestore) || info->focusToRestore == dialog) {
        if (cause == FocusCause::Activated)
            return;
        info->focusToRestore = GetNextDlgTabItem(dialog, 0, FALSE);
        if (!IsWindow(info->focusToRestore))
            info->focusToRestore = dialog;
    }
    // Taken out before the focus moves, since the focus messages can come back into this code; a
    // remembered control is used once.
    HWND target = std::exchange(info->focusToRestore, 0);
    // Reactivation is a plain SetFocus that leaves an edit's selection as it was, while
    // setDialogFocus would select its whole text.
    if (cause == FocusCause::Activated)
        SetFocus(target);
    else
        platform::detail::setDialogFocus(dialog, target);
}

HWND findDefaultPushButton(HWND dialog)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (SendMessage(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
            return child;
    }
    return 0;
}

// Stores the id even if no control has it. The old button is restyled just if it shows as the
// default, and the new one just if it is a push button not yet showing so.
LRESULT onSetDefaultId(HWND dialog, DialogInfo& info, WPARAM id)
{
    if (info.ended)
        return FALSE;
    HWND previous = GetDlgItem(dialog, info.defaultId);
    HWND next = GetDlgItem(dialog, id);
    info.defaultId = static_cast<WORD>(id);
    if (previous && previous != next && (SendMessage(previous, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
        SendMessage(previous, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (next && (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
        SendMessage(next, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    return TRUE;
}

// The id comes in the low word and DC_HASDEFID in the high word, so 0 means no default. Without a
// stored id, the first child that reports itself as the default button is used.
LRESULT onGetDefaultId(HWND dialog, const DialogInfo& info)
{
    if (info.ended)
        return 0;
    if (info.defaultId)
        return MAKELONG(info.defaultId, DC_HASDEFID);
    if (HWND button = findDefaultPushButton(dialog))
        return MAKELONG(static_cast<WORD>(GetDlgCtrlID(button)), DC_HASDEFID);
    return 0;
}

// With a nonzero low word in lParam, wParam is the control itself; otherwise a nonzero wParam
// means the previous tab stop and zero the next. A target outside the dialog is ignored.
LRESULT onNextDialogControl(HWND dialog, WPARAM wParam, LPARAM lParam)
{
    HWND target = 0;
    if (LOWORD(static_cast<DWORD>(lParam)))
        target = wParam;
    else
        target = GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
    if (target && IsChild(dialog, target))
        platform::detail::setDialogFocus(dialog, target);
    return 0;
}

LRESULT onEraseBackground(HWND dialog, HDC dc)
{
    // Sent to the dialog itself, so its procedure can choose the background brush; DefWindowProc
    // supplies one if the answer is 0.
    auto brush = static_cast<HBRUSH>(SendMessage(dialog, WM_CTLCOLOR, dc, MAKELONG(dialog, CTLCOLOR_DLG)));
    if (!brush)
        brush = static_cast<HBRUSH>(DefWindowProc(dialog, WM_CTLCOLOR, dc, MAKELONG(dialog, CTLCOLOR_DLG)));
    RECT box {};
    GetClipBox(dc, &box);
    FillRect(dc, &box, brush);
    return 1;
}

// What the dialog manager does with a message its dialog procedure left.
LRESULT defaultHandling(HWND dialog, DialogInfo& info, UINT message, WPARAM wParam, LPARAM lParam)
{
    FrameFlag flag(&platform::detail::DeliveryFrame::inDefWindowProc);
    switch (message) {
    case WM_ERASEBKGND:
        return onEraseBackground(dialog, wParam);
    case WM_SHOWWINDOW:
        if (!wParam)
            saveFocus(dialog, info);
        return DefWindowProc(dialog, message, wParam, lParam);
    case WM_ACTIVATE:
        if (wParam)
            restoreFocus(dialog, FocusCause::Activated);
        else
            saveFocus(dialog, info);
        return 0;
    case WM_SETFOCUS:
        restoreFocus(dialog, FocusCause::FocusGiven);
        return 0;
    case DM_SETDEFID:
        return onSetDefaultId(dialog, info, wParam);
    case DM_GETDEFID:
        return onGetDefaultId(dialog, info);
    case WM_NEXTDLGCTL:
        return onNextDialogControl(dialog, wParam, lParam);
    case WM_GETFONT:
        return info.font;
    // Posted, not sent, and nothing is destroyed here: the dialog stays until its procedure acts
    // on the command.
    case WM_CLOSE:
        // Closing a dialog is its Cancel.
        PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(IDCANCEL), MAKELONG(GetDlgItem(dialog, IDCANCEL), 0));
        return 0;
    default:
        return DefWindowProc(dialog, message, wParam, lParam);
    }
}

// Messages whose answer is what the dialog procedure returned, not the
// DWL_MSGRESULT it set.
bool answersDirectly(UINT message)
{
    return message == WM_CTLCOLOR || message == WM_COMPAREITEM || message == WM_VKEYTOITEM
        || message == WM_CHARTOITEM || message == WM_QUERYDRAGICON || message == WM_INITDIALOG;
}

} // namespace

namespace platform::detail {

// Callers must expect null, and must not use the pointer after a call that may destroy the dialog,
// because cleanUp frees what it points to.
DialogInfo* findDialog(HWND dialog)
{
    return classStateOf<DialogInfo>(dialog);
}

void setDialogFocus(HWND dialog, HWND control)
{
    LRESULT code = SendMessage(control, WM_GETDLGCODE, 0, 0);
    // Selects the whole text: lParam packs the start, 0, in its low word and the end, 0xFFFF, in
    // its high word.
    if (code & DLGC_HASSETSEL)
        SendMessage(control, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
    // While a push button has the focus it is the one Enter presses, and shows
    // so; otherwise the default button shows as the default.
    if (DialogInfo* info = findDialog(dialog)) {
        HWND defaultButton = GetDlgItem(dialog, info->defaultId);
        bool pushButton = (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
        // With OK as the default id, moving to Cancel makes Cancel look like the default, and
        // moving on to an edit gives the look back to OK. The stored defaultId does not change.
        // Other buttons are cleared first, so two do not show as default together.
        HWND shown = pushButton ? control : defaultButton;
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (child != shown && (SendMessage(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
                SendMessage(child, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        }
        if (shown && (SendMessage(shown, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
            SendMessage(shown, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
    SetFocus(control);
}

} // namespace platform::detail

HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure)
{
    return CreateDialogParam(instance, templateName, owner, procedure, 0);
}

// No loop is run and the owner stays enabled, so the caller's own message loop must serve the
// dialog, through IsDialogMessage if its keys are to work. Returns 0 when the template cannot be
// loaded.
HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM param)
{
    auto t = loadTemplate(instance, templateName);
    return t ? createDialog(instance, *t, owner, procedure, param, DialogMode::Modeless) : 0;
}

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure)
{
    return DialogBoxParam(instance, templateName, owner, procedure, 0);
}

// A result of -1 passed to EndDialog looks the same to the caller as a failure to create the
// dialog.
int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM param)
{
    return dialogBox(instance, loadTemplate(instance, templateName), owner, procedure, param);
}

int DialogBoxIndirect(HINSTANCE instance, HGLOBAL dialogTemplate, HWND owner, DLGPROC procedure)
{
    return DialogBoxIndirectParam(instance, dialogTemplate, owner, procedure, 0);
}

int DialogBoxIndirectParam(HINSTANCE instance, HGLOBAL dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param)
{
    return dialogBox(instance, templateFromGlobal(dialogTemplate), owner, procedure, param);
}

// Does not destroy the window: runModal does so when it next sees the ended flag, and a modeless
// dialog is merely hidden. A second call replaces the result but finds no owner left to enable.
void EndDialog(HWND dialog, int result)
{
    DialogInfo* info = platform::detail::findDialog(dialog);
    if (!info)
        return;
    info->result = result;
    info->ended = true;
    // The owner comes back before the dialog hides, so that it is the window
    // activated next.
    if (HWND owner = std::exchange(info->disabledOwner, 0); owner && IsWindow(owner))
        EnableWindow(owner, TRUE);
    // Takes the focus off a control that is about to be hidden.
    if (IsChild(dialog, GetFocus()))
        SetFocus(dialog);
    SetWindowPos(dialog, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

// The dialog procedure sees a message first, and FALSE from it asks for the default handling. A
// window without a DialogInfo is treated as an ordinary one.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(dialog))
        return 0;
    DialogInfo* info = platform::detail::findDialog(dialog);
    if (!info)
        return DefWindowProc(dialog, message, wParam, lParam);
    // Cleared so that a value set for an earlier message is not returned for this one.
    SetWindowLong(dialog, DWL_MSGRESULT, 0);
    BOOL result = info->procedure ? info->procedure(dialog, message, wParam, lParam) : FALSE;
    if (message == WM_NCDESTROY) {
        // Done after the procedure has seen its last message; info is dangling from here on, hence
        // the direct return.
        cleanUp(dialog);
        return DefWindowProc(dialog, message, wParam, lParam);
    }
    if (!result && IsWindow(dialog)) {
        // For these four, FALSE is itself the answer, so they skip the default handling.
        if (message != WM_INITDIALOG && message != WM_VKEYTOITEM && message != WM_COMPAREITEM
            && message != WM_CHARTOITEM) {
            info = platform::detail::findDialog(dialog);
            if (!info)
                return DefWindowProc(dialog, message, wParam, lParam);
            return defaultHandling(dialog, *info, message, wParam, lParam);
        }
    }
    if (answersDirectly(message))
        return result;
    // A procedure that sets DWL_MSGRESULT to 5 and returns TRUE makes the sender get 5, not TRUE.
    return GetWindowLong(dialog, DWL_MSGRESULT);
}

// Converts in place from dialog units to pixels: with units of 8 by 16, (4, 8, 40, 16) becomes (8,
// 16, 80, 32). A window that is not a dialog gets the system font's units.
void MapDialogRect(HWND dialog, RECT* rect)
{
    if (!rect)
        return;
    DialogInfo* info = platform::detail::findDialog(dialog);
    platform::DialogBaseUnits units = info ? info->baseUnits : systemFontUnits();
    *rect = platform::makeRect(MulDiv(rect->left, units.x, 4), MulDiv(rect->top, units.y, 8),
        MulDiv(rect->right, units.x, 4), MulDiv(rect->bottom, units.y, 8));
}

DWORD GetDialogBaseUnits()
{
    platform::DialogBaseUnits units = systemFontUnits();
    // Width in the low word, height in the high word: 8 by 16 gives 0x00100008. Dialogs with their
    // own font need MapDialogRect instead.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(units.x), static_cast<WORD>(units.y)));
}

namespace platform {

DialogBaseUnits dialogBaseUnits(const char* faceName, int pointSize)
{
    // Without a face or a positive size there is no font to measure, so the system font stands in.
    if (!faceName || pointSize <= 0)
        return systemFontUnits();
    // The font the dialog is given: every face is realised as the host's
    // normal font, so "MS Sans Serif" 8 point is DejaVu Sans of 11 pixels.
    LOGFONT font {};
    font.lfHeight = coord(-MulDiv(pointSize, kScreenPixelsPerInch, 72));
    font.lfWeight = FW_NORMAL;
    // A face name too long for the field is cut, and still ends in a terminator.
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", faceName);
    return unitsOf(font);
}

HWND createDialogIndirect(
    HINSTANCE instance, std::span<const BYTE> dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param)
{
    auto t = parseDialogTemplate(dialogTemplate);
    return t ? createDialog(instance, *t, owner, procedure, param, DialogMode::Modeless) : 0;
}

int dialogBoxIndirect(
    HINSTANCE instance, std::span<const BYTE> dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param)
{
    return dialogBox(instance, parseDialogTemplate(dialogTemplate), owner, procedure, param);
}

std::size_t liveDialogCount()
{
    return detail::classStateCount<DialogInfo>();
}

// Is -1 until a modal loop has finished, and 0 if the last dialog vanished without EndDialog.
int lastModalResult()
{
    return lastModalResultValue;
}

} // namespace platform
