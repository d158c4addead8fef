/*
 * Builds a menu from template bytes, first directly and then as a module's resource, and checks
 * that both give the same pop-up of three items. The same bytes are then cut short at each length,
 * and no cut may yield a menu or leave one behind.
 */
#include "tests/platform/user/menu_fixture.h"

#include "platform/kernel/resource.h"

#include <gtest/gtest.h>

namespace {

using namespace menu_test;

TEST_F(MenuTest, TemplatesLoadAndMalformedOnesMakeNothing)
{
    // POPUP "&File" { MENUITEM "&Open", 1; MENUITEM SEPARATOR; MENUITEM "E&xit", 2 }
    const std::vector<std::uint8_t> bytes = {
        0, 0, 0, 0, //
        0x90, 0, '&', 'F', 'i', 'l', 'e', 0, //
        0, 0, 1, 0, '&', 'O', 'p', 'e', 'n', 0, //
        0, 0, 0, 0, 0, //
        0x80, 0, 2, 0, 'E', '&', 'x', 'i', 't', 0,
    };
    // Counted while the owner's bar exists, so the later comparisons need both menus made here to
    // be destroyed first.
    std::size_t before = platform::menuCount();
    HMENU menu = platform::menuFromTemplate(bytes);
    ASSERT_NE(menu, 0);
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(file, 2), 2u);
    DestroyMenu(menu);
    // The same template as menu 1 of a module.
    std::vector<std::uint8_t> res = { 0xFF, 4, 0, 0xFF, 1, 0, 0x30, 0x10, static_cast<std::uint8_t>(bytes.size()), 0, 0, 0 };
    res.insert(res.end(), bytes.begin(), bytes.end());
    HINSTANCE module = platform::registerResourceModule(res);
    ASSERT_NE(module, 0);
    HMENU loaded = LoadMenu(module, MAKEINTRESOURCE(1));
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(loaded, 0)), 3);
    EXPECT_EQ(LoadMenu(module, MAKEINTRESOURCE(2)), 0);
    DestroyMenu(loaded);
    platform::unregisterResourceModule(module);
    // The cuts run from 0 to 36 of the 37 bytes, so some end after the pop-up has begun; its parts
    // must be freed too.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_EQ(platform::menuFromTemplate({ bytes.data(), cut }), 0) << cut;
        EXPECT_EQ(platform::menuCount(), before) << cut;
    }
}

} // namespace
