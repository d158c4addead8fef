/*
 * Holds down modifier keys through the platform's keyboard, passes TranslateAccelerator a key
 * message built by hand, and compares the commands the owner heard with the one expected. One
 * table of three entries serves all the cases, and the fixture's override keeps the record. Each
 * case ends with the keys released, so none stays down for the next.
 */
#include "tests/platform/user/menu_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace menu_test;

struct AccelCase {
    const char* name;
    std::vector<WPARAM> held;
    UINT message;
    WPARAM key;
    int expected; // the command, 0 for none
};

TEST_F(MenuTest, AcceleratorsTurnHeldKeysIntoCommands)
{
    const ACCEL entries[] = { { FVIRTKEY | FCONTROL, 'S', 41 }, { FVIRTKEY | FCONTROL | FSHIFT, 'S', 42 },
        { FVIRTKEY, VK_F10 + 1, 43 } };
    HACCEL table = CreateAcceleratorTable(entries, 3);
    ASSERT_NE(table, 0);
    const std::vector<AccelCase> cases = {
        { "Ctrl+S", { VK_CONTROL }, WM_KEYDOWN, 'S', 41 },
        { "Ctrl+Shift+S", { VK_CONTROL, VK_SHIFT }, WM_KEYDOWN, 'S', 42 },
        { "S alone", {}, WM_KEYDOWN, 'S', 0 },
        { "a key without Ctrl", {}, WM_KEYDOWN, VK_F10 + 1, 43 },
        { "the key's release", { VK_CONTROL }, WM_KEYUP, 'S', 0 },
        { "Ctrl+Alt+S", { VK_CONTROL, VK_MENU }, WM_SYSKEYDOWN, 'S', 0 },
    };
    for (const AccelCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (WPARAM vk : c.held)
            platform::keyboardKey(vk, platform::KeyAction::Press);
        // Whatever the presses queued is dropped and the record emptied, so only
        // TranslateAccelerator's own command is compared.
        platform::discardPendingMessages();
        commands.clear();
        bool alt = std::find(c.held.begin(), c.held.end(), VK_MENU) != c.held.end();
        // Bit 29 of lParam says that Alt is down, as in a real WM_SYSKEYDOWN; the low word is a
        // repeat count of 1.
        MSG message { owner, c.message, c.key, static_cast<LPARAM>(alt ? 0x20000001u : 1u), 0, {} };
        int taken = TranslateAccelerator(owner, table, &message);
        platform::releaseAllKeys();
        EXPECT_EQ(taken != 0, c.expected != 0);
        std::vector<Command> expected;
        if (c.expected)
            expected.push_back({ WM_COMMAND, static_cast<WPARAM>(c.expected) });
        EXPECT_EQ(describe(commands), describe(expected));
    }
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_EQ(platform::acceleratorTableCount(), 0u);
}

} // namespace
