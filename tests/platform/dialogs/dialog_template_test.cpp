/*
 * Writes a template holding both kinds of item text to bytes, parses those bytes and compares the
 * result with the start, so the writer and the parser are held to one format.
 */
#include "platform/dialogs/dialog_template.h"

#include "platform/dialogs/dialog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DialogTemplateTest, AWrittenTemplateReadsBackAsItWasMade)
{
    platform::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    // A negative place checks that the sign survives the trip.
    t.x = -3;
    t.cx = 200;
    t.cy = 90;
    t.caption = "Caption";
    t.hasFont = true;
    t.pointSize = 8;
    t.faceName = "MS Sans Serif";
    t.hasMenu = true;
    t.menuId = 7;
    platform::DialogItemTemplate item;
    item.x = 4;
    item.cy = 14;
    item.id = IDOK;
    item.style = WS_CHILD | WS_VISIBLE;
    item.className = "button";
    item.text = "OK";
    item.creationData = { 1, 2, 3 };
    t.items = { item, item };
    // The second item is named by resource number, so its text is emptied and textId counts
    // instead.
    t.items[1].textIsId = true;
    t.items[1].textId = 0x1234;
    t.items[1].text.clear();
    t.items[1].className = "listbox";
    std::optional<platform::DialogTemplate> back = platform::parseDialogTemplate(platform::writeDialogTemplate(t));
    ASSERT_TRUE(back);
    // DS_SETFONT was not set in t.style; it comes back added because the template has a font.
    EXPECT_EQ(back->style, t.style | DS_SETFONT);
    EXPECT_EQ(back->x, -3);
    EXPECT_EQ(back->cx, 200);
    EXPECT_EQ(back->caption, "Caption");
    EXPECT_EQ(back->faceName, "MS Sans Serif");
    EXPECT_TRUE(back->hasMenu);
    EXPECT_EQ(back->menuId, 7);
    ASSERT_EQ(back->items.size(), 2u);
    EXPECT_EQ(back->items[0].text, "OK");
    EXPECT_EQ(back->items[0].creationData, (std::vector<BYTE> { 1, 2, 3 }));
    EXPECT_TRUE(back->items[1].textIsId);
    EXPECT_EQ(back->items[1].textId, 0x1234);
    EXPECT_EQ(back->items[1].className, "listbox");
}

} // namespace
