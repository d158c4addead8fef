// Accelerator tables: held keys turned into commands by the message loop.
#include "platform/user/menu_internal.h"

#include "platform/user/keyboard_input.h"
#include "platform/user/window.h"

#include <vector>

using namespace platform::detail;
using namespace platform::detail::menus;
using platform::makeRect;

// The entries are copied into the table, so the caller may free its array afterwards. A null
// array, a count of zero or less, or more than 256 entries gives 0.
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count)
{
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
    // The keys held now, built from the same bits as fVirt so that the two can be compared
    // directly.
    BYTE held = 0;
    if (GetKeyState(static_cast<int>(VK_SHIFT)) < 0)
        held |= FSHIFT;
    if (GetKeyState(static_cast<int>(VK_CONTROL)) < 0)
        held |= FCONTROL;
    // The key's own data says whether Alt was held when it went down.
    if (static_cast<DWORD>(message->lParam) & (1u << 29))
        held |= FALT;
    for (const ACCEL& a : *entries) {
        // The held keys must match exactly: an entry for Ctrl+S does not answer to Ctrl+Shift+S.
        // An entry without FVIRTKEY matches nothing.
        if ((a.fVirt & FVIRTKEY) && a.key == message->wParam && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == held) {
            // The command is sent, not posted, and its handler may destroy this table, so the loop
            // must not go on afterwards.
            SendMessage(window, WM_COMMAND, a.cmd, MAKELONG(0, 1));
            return 1;
        }
    }
    return 0;
}

namespace platform {

std::size_t acceleratorTableCount()
{
    return tables().accelerators.size();
}

} // namespace platform
