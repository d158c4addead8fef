/*
 * Opens live message boxes and checks which answer each button style gives for a key. For each row
 * a step is queued first and runs while MessageBox waits: it notes the title and text, then posts
 * the key that ends the box.
 */
#include "platform/dialogs/message_box.h"

#include "tests/platform/dialogs/dialog_script.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace dialog_script;

class MessageBoxTest : public SystemDialogTest { };

struct MessageBoxCase {
    UINT type;
    WPARAM key;
    int answer;
};

TEST_F(MessageBoxTest, AnswersWithTheButtonChosen)
{
    // Enter takes the default button; Esc is Cancel, or No where there is none.
    const MessageBoxCase cases[] = {
        { MB_OK, VK_RETURN, IDOK },
        { MB_OK, VK_ESCAPE, IDOK },
        { MB_OKCANCEL, VK_ESCAPE, IDCANCEL },
        { MB_YESNO, VK_RETURN, IDYES },
        { MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO },
        { MB_YESNO, VK_ESCAPE, IDNO },
        { MB_YESNOCANCEL, VK_ESCAPE, IDCANCEL },
    };
    for (const MessageBoxCase& c : cases) {
        std::string shown;
        // The step holds c and shown by reference, which works because MessageBox returns before
        // this turn of the loop ends.
        then([&](HWND box) {
            shown = textOf(box) + ": " + textOf(GetDlgItem(box, 0xFFFF));
            platform::postKey(c.key);
        });
        EXPECT_EQ(MessageBox(owner, "Replace it?", "Question", c.type), c.answer) << c.type << " " << c.key;
        EXPECT_EQ(shown, "Question: Replace it?");
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    EXPECT_EQ(platform::liveDialogCount(), 0u);
}

} // namespace
