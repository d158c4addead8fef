/*
 * Feeds key presses and UTF-8 text to the platform and checks the messages that reach the focus
 * window. The input goes into the queue; take() draws the keyboard messages from it and lets
 * TranslateMessage add the characters, so a test gives its input first and compares the whole
 * sequence afterwards. Key state and the character source outlive a test, so TearDown resets both.
 */
#include "platform/user/keyboard_input.h"

#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace window_test;

TEST(KeyboardTextTest, Utf8BecomesWindows1252AndTheRestIsLeftOut)
{
    struct Case {
        std::string utf8;
        std::string expected;
    };
    // A bad byte drops only itself: after \xC3 the ( is read afresh and kept. The literal with
    // \xFF is split in two because the b would otherwise be read as another hex digit.
    const Case cases[] = {
        { "abc", "abc" },
        { "\xC3\xA9t\xC3\xA9", "\xE9t\xE9" }, // été
        { "\xE2\x82\xAC", "\x80" }, // the euro sign
        { "\xC5\x93", "\x9C" }, // œ
        { "\xE6\x97\xA5", "" }, // a character the code page has not
        { "a\xFF" "b", "ab" }, // a byte that starts nothing
        { "a\xC3", "a" }, // a sequence cut short
        { "\xC3(", "(" }, // a lead byte without its continuation
        { "\xF0\x9F\x98\x80!", "!" }, // four bytes, outside the code page
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::utf8ToWindows1252(c.utf8), c.expected) << c.utf8;
}

class KeyboardInputTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        window = makeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
        SetFocus(window);
    }
    void TearDown() override
    {
        platform::releaseAllKeys();
        platform::setCharacterSource(platform::CharacterSource::Keys);
        WindowSystemTest::TearDown();
    }

    // The keyboard messages taken from the queue, after TranslateMessage.
    std::vector<MSG> take()
    {
        std::vector<MSG> taken;
        MSG message {};
        // Each message is copied before TranslateMessage, whose WM_CHAR goes through the same
        // queue and is picked up by a later round. The filter leaves messages other than keyboard
        // ones where they are.
        while (PeekMessage(&message, 0, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
            taken.push_back(message);
            TranslateMessage(&message);
        }
        return taken;
    }

    HWND window = 0;
};

TEST_F(KeyboardInputTest, KeysGoToTheFocusWithTheirStateAndAltMakesThemSystemKeys)
{
    ASSERT_TRUE(platform::keyboardKey('K', platform::KeyAction::Press));
    // The state turns negative as soon as the key is given, before its message is taken.
    EXPECT_LT(GetKeyState('K'), 0);
    ASSERT_TRUE(platform::keyboardKey('K', platform::KeyAction::Release));
    EXPECT_GE(GetKeyState('K'), 0);
    std::vector<MSG> plain = take();
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[0].message, WM_KEYDOWN);
    EXPECT_EQ(plain[0].hwnd, window);
    EXPECT_EQ(plain[1].message, WM_CHAR);
    EXPECT_EQ(plain[1].wParam, 'k');
    EXPECT_EQ(plain[2].message, WM_KEYUP);
    // The cast makes the shift unsigned, leaving bits 30 and 31 alone; both set gives 3.
    EXPECT_EQ(static_cast<DWORD>(plain[2].lParam) >> 30, 3u) << "was down, and released";

    platform::keyboardKey(VK_MENU, platform::KeyAction::Press);
    platform::keyboardKey('K', platform::KeyAction::Press);
    platform::keyboardKey('K', platform::KeyAction::Release);
    platform::keyboardKey(VK_MENU, platform::KeyAction::Release);
    std::vector<UINT> messages;
    for (const MSG& m : take())
        messages.push_back(m.message);
    // Alt's own press and release count as system keys too, and Alt makes no character.
    EXPECT_EQ(messages, (std::vector<UINT> { WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_SYSKEYUP }));
}

TEST_F(KeyboardInputTest, TypedTextBringsThePrintableCharacters)
{
    platform::setCharacterSource(platform::CharacterSource::TypedText);
    platform::keyboardKey('E', platform::KeyAction::Press);
    // Given between press and release, so that its WM_CHAR lands between the two key messages.
    ASSERT_TRUE(platform::keyboardText("\xC3\xA9"));
    platform::keyboardKey('E', platform::KeyAction::Release);
    platform::keyboardKey(VK_RETURN, platform::KeyAction::Press);
    platform::keyboardKey(VK_RETURN, platform::KeyAction::Release);
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const MSG& m : take())
        got.emplace_back(m.message, m.wParam);
    std::vector<std::pair<UINT, WPARAM>> expected { { WM_KEYDOWN, 'E' }, { WM_CHAR, 0xE9 }, { WM_KEYUP, 'E' },
        { WM_KEYDOWN, VK_RETURN }, { WM_CHAR, VK_RETURN }, { WM_KEYUP, VK_RETURN } };
    EXPECT_EQ(got, expected) << "the key makes no second character; Enter still makes its own";
}

TEST_F(KeyboardInputTest, NothingIsPostedWhenNoWindowCanTakeIt)
{
    // SetUp gave this window the focus; disabling it is enough to have both kinds of input
    // refused.
    EnableWindow(window, FALSE);
    EXPECT_FALSE(platform::keyboardKey('A', platform::KeyAction::Press));
    EXPECT_FALSE(platform::keyboardText("a"));
    EXPECT_EQ(platform::pendingMessageCount(), 0u);
}

} // namespace
