/*
 * Clicks buttons through platform::clickButton, postClick, postKey and raw mouse messages, then
 * checks what the parent is told and what state the button keeps. The fixture's override copies
 * WM_COMMANDs that reach the frame into one shared list, and the tests compare that list with the
 * clicks they made. A test that has to answer a message itself puts its own override in place of
 * the fixture's, and so has to record the commands again. The mouse tests at the end send one step
 * at a time and look at the pushed bit after it.
 */
#include "platform/controls/button.h"

#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace window_test;

class ButtonTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        frame = makeFrame();
        // Goes in after makeFrame, so messages from the frame's own creation do not pass through
        // it. It captures this and reads frame at the time of the call.
        testOverride() = [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
            // A command sent to another parent is left out, which the system modal test relies on
            // when it counts.
            if (window == frame && message == WM_COMMAND)
                commands.push_back({ wParam, lParam });
            // False with the result unwritten: the message is noted but not answered. An override
            // that answers writes *result and returns true.
            return false;
        };
    }

    // The id comes back as wParam of the WM_COMMAND. The size of 60 by 12 matters to the mouse
    // tests, whose points (30, 6) and (30, 40) have to lie inside and below the button.
    HWND makeButton(DWORD style, WORD id, HWND parent = 0)
    {
        return keep(CreateWindow("button", "Data Rate...", WS_CHILD | WS_VISIBLE | style, 0, 300, 60, 12,
            parent ? parent : frame, id, kTestInstance, nullptr));
    }

    // wParam is the button's id; lParam has its handle in the low word and the notification code
    // in the high word. The defaulted comparison lets a test compare whole lists, so a surplus
    // command fails as surely as a missing one.
    struct Command {
        WPARAM wParam;
        LPARAM lParam;
        bool operator==(const Command&) const = default;
    };
    HWND frame = 0;
    // In order of arrival. It grows through the whole test, so a size is a running total unless
    // the test clears the list.
    std::vector<Command> commands;
};

TEST_F(ButtonTest, AClickTellsTheParentTheIdTheButtonAndBnClicked)
{
    HWND button = makeButton(BS_PUSHBUTTON, 50);
    EXPECT_TRUE(platform::clickButton(button));
    EXPECT_EQ(commands, (std::vector<Command> { { 50, MAKELONG(button, BN_CLICKED) } }));
    EXPECT_EQ(GetFocus(), button) << "a clicked button takes the focus";
}

TEST_F(ButtonTest, ADisabledButtonDoesNothing)
{
    HWND button = makeButton(BS_PUSHBUTTON, 50);
    EnableWindow(button, FALSE);
    EXPECT_FALSE(platform::clickButton(button));
    EXPECT_TRUE(commands.empty());

    // nor one whose parent is disabled
    EnableWindow(button, TRUE);
    // The button itself is enabled again here, so a refusal can come from the parent's state
    // alone.
    EnableWindow(frame, FALSE);
    EXPECT_FALSE(platform::clickButton(button));
    EXPECT_TRUE(commands.empty());
    EnableWindow(frame, TRUE);
    EXPECT_TRUE(platform::clickButton(button));
    // One command after three clicks: the two refused ones were not kept and delivered once the
    // windows were enabled.
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(ButtonTest, AHiddenButtonGetsNoClicks)
{
    HWND button = makeButton(BS_PUSHBUTTON, 50);
    // The button stays enabled, so it is being hidden that refuses the click.
    ShowWindow(button, SW_HIDE);
    EXPECT_FALSE(platform::clickButton(button));
    EXPECT_TRUE(commands.empty());
}

TEST_F(ButtonTest, WhileASystemModalWindowIsUpOnlyItTakesInput)
{
    HWND button = makeButton(BS_PUSHBUTTON, 50);
    HWND printing = makeWindow(WS_POPUP | WS_VISIBLE, 100, 100, 160, 60);
    // Its parent is the popup, so its WM_COMMAND goes there and not to the frame.
    HWND cancel = makeButton(BS_DEFPUSHBUTTON, 2, printing);
    SetSysModalWindow(printing);
    EXPECT_FALSE(platform::clickButton(button));
    EXPECT_TRUE(platform::clickButton(cancel));
    // Passing 0 ends the modal state and returns the window that held it, after which the frame's
    // button can be clicked again.
    EXPECT_EQ(SetSysModalWindow(0), printing);
    EXPECT_TRUE(platform::clickButton(button));
    // Two clicks succeeded, but the one on cancel was told to the popup, which the recorder does
    // not note.
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(ButtonTest, ChecksFollowTheKindOfButton)
{
    struct Case {
        const char* what;
        DWORD style;
        // One entry for each click, so the length is also the number of clicks made and of
        // commands expected.
        std::vector<UINT> checksAfterEachClick;
    };
    // A new button starts at 0. Three clicks take the three-state box through 1 and 2 back to 0,
    // while the automatic check box goes 1, 0, 1.
    const Case cases[] = {
        // a plain check box is the program's to check
        { "check box", BS_CHECKBOX, { 0, 0 } },
        { "automatic check box", BS_AUTOCHECKBOX, { 1, 0, 1 } },
        { "automatic three states", BS_AUTO3STATE, { 1, 2, 0 } },
        { "push button", BS_PUSHBUTTON, { 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND button = makeButton(c.style, 12);
        for (UINT expected : c.checksAfterEachClick) {
            platform::clickButton(button);
            EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), expected);
        }
        EXPECT_EQ(commands.size(), c.checksAfterEachClick.size()) << "every click is told";
        // Commands would otherwise add up over the cases: the second would find 2 + 3 = 5 instead
        // of 3.
        commands.clear();
        DestroyWindow(button);
    }
}

TEST_F(ButtonTest, BmSetCheckAndBmGetCheck)
{
    HWND box = makeButton(BS_CHECKBOX, 12);
    SendMessage(box, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    // a two-state box takes "indeterminate" as checked
    SendMessage(box, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessage(box, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The box changed state three times by message, and the parent was told of none of them.
    EXPECT_TRUE(commands.empty()) << "BM_SETCHECK is no click";
}

TEST_F(ButtonTest, AnAutomaticRadioButtonUnchecksTheOthersOfItsGroup)
{
    // WS_GROUP starts a group that runs on to the next sibling with that style, so a and b belong
    // together and the third button starts a new group. The order of creation is therefore part of
    // the test.
    HWND a = makeButton(BS_AUTORADIOBUTTON | WS_GROUP, 1);
    HWND b = makeButton(BS_AUTORADIOBUTTON, 2);
    HWND nextGroup = makeButton(BS_AUTORADIOBUTTON | WS_GROUP, 3);
    // Checked beforehand, so that it has a check to lose if the clicks reached past the end of
    // their group.
    SendMessage(nextGroup, BM_SETCHECK, BST_CHECKED, 0);
    platform::clickButton(a);
    platform::clickButton(b);
    EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(nextGroup, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(ButtonTest, AClickOnAChildAsksItsParentsAboutActivation)
{
    // The analysis window hands WM_MOUSEACTIVATE to the host and answers 0:
    // the click goes on all the same.
    HWND analysis = makeWindow(WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME, 7, 20, 200, 150, frame);
    HWND button = makeButton(BS_PUSHBUTTON, 50, analysis);
    int asked = 0;
    // Takes the place of the fixture's override, so commands are recorded here, and for the
    // analysis window, since a button tells its direct parent and not the frame.
    testOverride() = [&](HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
        if (window == analysis && message == WM_MOUSEACTIVATE) {
            ++asked;
            *result = 0;
            // The answer is then 0, which is none of the MA_ values; MA_ACTIVATE, for one, is 1.
            return true;
        }
        if (window == analysis && message == WM_COMMAND)
            commands.push_back({ wParam, 0 });
        return false;
    };
    // A second top-level window takes the activation first. If the frame were active already, the
    // last check would prove nothing about the click.
    HWND other = makeWindow(WS_POPUP | WS_VISIBLE, 400, 300, 50, 50);
    ASSERT_EQ(GetActiveWindow(), other);
    EXPECT_TRUE(platform::clickButton(button));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_EQ(GetActiveWindow(), frame) << "the click activates the button's top-level window";
}

TEST_F(ButtonTest, AMouseActivateThatEatsTheClickStopsIt)
{
    HWND button = makeButton(BS_PUSHBUTTON, 50);
    // Still records the frame's WM_COMMAND, so an empty list means that none was sent and not that
    // nobody looked.
    testOverride() = [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        if (window == frame && message == WM_MOUSEACTIVATE) {
            *result = MA_ACTIVATEANDEAT;
            return true;
        }
        if (window == frame && message == WM_COMMAND)
            commands.push_back({ wParam, lParam });
        return false;
    };
    // True although the button is never pressed: the result does not promise a command. A disabled
    // or hidden button gives false.
    EXPECT_TRUE(platform::clickButton(button));
    EXPECT_TRUE(commands.empty());
}

TEST_F(ButtonTest, APostedClickWaitsForTheMessageLoop)
{
    HWND button = makeButton(BS_PUSHBUTTON, 50);
    EXPECT_TRUE(platform::postClick(button));
    EXPECT_TRUE(commands.empty());
    pump();
    EXPECT_EQ(commands.size(), 1u);

    // Input that cannot reach the button when it is taken is dropped.
    EXPECT_TRUE(platform::postClick(button));
    // The button could be reached when the click was posted, so postClick said true; it is
    // disabled before pump takes the click, and the count stays at 1.
    EnableWindow(button, FALSE);
    pump();
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(ButtonTest, TheSpaceKeyPressesTheFocusedButton)
{
    HWND button = makeButton(BS_PUSHBUTTON, 50);
    // postKey names no window. The key goes to the one with the focus, so this has to come first.
    SetFocus(button);
    EXPECT_TRUE(platform::postKey(VK_SPACE));
    pump();
    EXPECT_EQ(commands, (std::vector<Command> { { 50, MAKELONG(button, BN_CLICKED) } }));
}

TEST_F(ButtonTest, AStyleThatNamesNoButtonMakesNone)
{
    // Called directly and not through makeButton, because the wanted result is 0 and there is no
    // handle to keep.
    EXPECT_EQ(CreateWindow("button", "", WS_CHILD | 0x0F, 0, 0, 10, 10, frame, 1, kTestInstance, nullptr), 0);
}

} // namespace

namespace {

using namespace window_test;

// The mouse held on a push button: the pushed look follows the pointer in
// and out, and only a release over the button clicks.
class ButtonMouseTest : public ButtonTest { };

TEST_F(ButtonMouseTest, OnlyAReleaseOverTheButtonClicks)
{
    // In and Out say where the pointer is when the message comes, over the button or below it.
    enum Step { Down, MoveOut, MoveIn, UpIn, UpOut, KillFocus, CancelMode };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // Read with the index of steps, so it must have as many entries.
        std::vector<bool> pushedAfter;
        bool clicks;
    };
    // Leaving the button ends the pushed look but not the press, so coming back in pushes it again
    // and the release clicks. Losing the focus or WM_CANCELMODE ends the press itself: the move
    // back in leaves the button up and the release does nothing.
    const Case cases[] = {
        { "press and release", { Down, UpIn }, { true, false }, true },
        { "released outside", { Down, MoveOut, UpOut }, { true, false, false }, false },
        { "out and back in", { Down, MoveOut, MoveIn, UpIn }, { true, false, true, false }, true },
        { "a release without a press", { UpIn }, { false }, false },
        { "a move without a press", { MoveIn, UpIn }, { false, false }, false },
        { "the focus taken away", { Down, KillFocus, MoveIn, UpIn }, { true, false, false, false }, false },
        { "the mode cancelled", { Down, CancelMode, MoveIn, UpIn }, { true, false, false, false }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND button = makeButton(BS_PUSHBUTTON, 50);
        // Here to take the focus in the KillFocus step. Its id is 51, so a command of its own
        // would not pass for one of the tested button.
        HWND other = makeButton(BS_PUSHBUTTON, 51);
        commands.clear();
        const LPARAM in = MAKELONG(30, 6);
        const LPARAM out = MAKELONG(30, 40);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            switch (c.steps[i]) {
            case Down:
                SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, in);
                break;
            case MoveOut:
                // Sent straight to the button though the point is outside it, as the mouse capture
                // would deliver it during a press.
                SendMessage(button, WM_MOUSEMOVE, MK_LBUTTON, out);
                break;
            case MoveIn:
                SendMessage(button, WM_MOUSEMOVE, MK_LBUTTON, in);
                break;
            case UpIn:
                SendMessage(button, WM_LBUTTONUP, 0, in);
                break;
            case UpOut:
                SendMessage(button, WM_LBUTTONUP, 0, out);
                break;
            case KillFocus:
                // Moving the focus makes the pressed button lose it in the ordinary way, with no
                // hand-made WM_KILLFOCUS.
                SetFocus(other);
                break;
            case CancelMode:
                SendMessage(button, WM_CANCELMODE, 0, 0);
                break;
            }
            // BM_GETSTATE returns the check and focus bits as well; the mask keeps them out of the
            // comparison.
            EXPECT_EQ((SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0, c.pushedAfter[i]) << "step " << i;
        }
        std::vector<Command> clicked;
        if (c.clicks)
            clicked.push_back({ 50, MAKELONG(button, BN_CLICKED) });
        EXPECT_EQ(commands, clicked);
        DestroyWindow(other);
        DestroyWindow(button);
    }
}

} // namespace
