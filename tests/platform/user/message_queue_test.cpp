/*
 * Checks how messages travel, in which order they come out and what happens when there is nothing
 * to take. Sent ones reach the window procedure at once; posted ones wait until GetMessage or
 * PeekMessage takes them and DispatchMessage hands them on. Quit requests and paints come after
 * what is queued, and the input source or poll is asked only when the queue is empty. The last
 * tests cover the tokens by which pointers travel in an LPARAM.
 */
#include "platform/user/message.h"

#include "platform/user/message_pointer.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace window_test;

class MessageQueueTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        // Made without WS_VISIBLE, so no paint messages get between those a test posts; pump()
        // clears what making them left behind.
        first = makeWindow(WS_POPUP, 0, 0, 50, 50);
        second = makeWindow(WS_POPUP, 0, 0, 50, 50);
        pump();
    }

    HWND first = 0;
    HWND second = 0;
};

TEST_F(MessageQueueTest, SentMessagesGoStraightToTheProcedureAndAreNotQueued)
{
    platform::MessageRecorder recorder;
    recorder.watch(first);
    // The answer is the sum of both parameters, 0x1234 + 0x10000 = 0x11234, so it shows that each
    // arrived and that the result came back.
    testOverride() = [](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        if (message != WM_USER)
            return false;
        *result = static_cast<LRESULT>(wParam) + lParam;
        return true;
    };
    EXPECT_EQ(SendMessage(first, WM_USER, 0x1234, 0x10000), 0x11234);
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].delivery, platform::MessageDelivery::Sent);
    MSG message {};
    EXPECT_FALSE(PeekMessage(&message, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(SendMessage(0x7777, WM_USER, 0, 0), 0) << "not a window";
}

TEST_F(MessageQueueTest, PostedMessagesComeInTheirOrderThroughTheFilters)
{
    // Four messages are queued, numbered 1 to 4 in their wParam. The filters take out 2 and then
    // 4, which leaves 1 and 3 in their old order; the refused post adds nothing.
    ASSERT_TRUE(PostMessage(first, WM_USER + 1, 1, 11));
    ASSERT_TRUE(PostMessage(second, WM_USER + 2, 2, 22));
    ASSERT_TRUE(PostAppMessage(GetCurrentTask(), WM_USER + 3, 3, 33));
    ASSERT_TRUE(PostMessage(first, WM_USER + 4, 4, 44));
    EXPECT_FALSE(PostMessage(0x7777, WM_USER, 0, 0));

    MSG message {};
    // PM_NOREMOVE leaves it
    ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_USER + 1);
    // by window
    ASSERT_TRUE(PeekMessage(&message, second, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.hwnd, second);
    EXPECT_EQ(message.lParam, 22);
    EXPECT_FALSE(PeekMessage(&message, second, 0, 0, PM_REMOVE));
    // by message number
    ASSERT_TRUE(PeekMessage(&message, 0, WM_USER + 4, WM_USER + 4, PM_REMOVE));
    EXPECT_EQ(message.wParam, 4);
    // the rest in order; a task message has no window and is not dispatched
    ASSERT_TRUE(GetMessage(&message, 0, 0, 0));
    EXPECT_EQ(message.message, WM_USER + 1);
    ASSERT_TRUE(GetMessage(&message, 0, 0, 0));
    EXPECT_EQ(message.hwnd, 0);
    EXPECT_EQ(message.message, WM_USER + 3);
    EXPECT_EQ(DispatchMessage(&message), 0);
    EXPECT_EQ(platform::pendingMessageCount(), 0u);
}

TEST_F(MessageQueueTest, AWindowFilterTakesItsChildrensMessagesToo)
{
    HWND child = makeWindow(WS_CHILD, 0, 0, 5, 5, first);
    PostMessage(second, WM_USER, 0, 0);
    PostMessage(child, WM_USER + 1, 0, 0);
    MSG message {};
    // The message for second was posted first, so only the filter makes the child's come out.
    ASSERT_TRUE(PeekMessage(&message, first, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.hwnd, child);
}

TEST_F(MessageQueueTest, DispatchingHandsAQueuedMessageToItsWindow)
{
    platform::MessageRecorder recorder;
    recorder.watch(first);
    PostMessage(first, WM_USER + 5, 5, 55);
    MSG message {};
    ASSERT_TRUE(GetMessage(&message, 0, 0, 0));
    DispatchMessage(&message);
    // The recorder notes the one message twice, when it is posted and when it is dispatched.
    auto messages = recorder.take();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].delivery, platform::MessageDelivery::Posted);
    EXPECT_EQ(messages[1].delivery, platform::MessageDelivery::Dispatched);
    EXPECT_EQ(messages[1].message, WM_USER + 5);
    EXPECT_EQ(messages[1].lParam, 55);
}

TEST_F(MessageQueueTest, PostQuitMessageComesAfterWhatWasPostedBeforeIt)
{
    // The quit is kept aside and not put in the line: WM_USER, posted after it, still comes out
    // first.
    PostQuitMessage(0x1EEF);
    PostAppMessage(GetCurrentTask(), WM_USER, 0, 0);
    MSG message {};
    ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_USER);
    EXPECT_TRUE(GetMessage(&message, 0, 0, 0));
    EXPECT_FALSE(GetMessage(&message, 0, 0, 0));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 0x1EEF);
    EXPECT_FALSE(PeekMessage(&message, 0, 0, 0, PM_REMOVE)) << "WM_QUIT comes once";

    // A WM_QUIT posted as an ordinary message keeps its place in the line.
    PostAppMessage(GetCurrentTask(), WM_QUIT, 0xDEAD, 0);
    // GetMessage answers FALSE with this one still waiting behind the WM_QUIT, and the next call
    // takes it.
    PostAppMessage(GetCurrentTask(), WM_USER, 0, 0);
    EXPECT_FALSE(GetMessage(&message, 0, 0, 0));
    EXPECT_EQ(message.wParam, 0xDEAD);
    EXPECT_TRUE(GetMessage(&message, 0, 0, 0));
}

TEST_F(MessageQueueTest, WmPaintComesWhenNothingElseIsQueuedAndStaysUntilValidated)
{
    ShowWindow(first, SW_SHOWNA);
    pump();
    // The paint is due before the post is made, yet comes after it.
    InvalidateRect(first, nullptr, FALSE);
    PostMessage(second, WM_USER, 0, 0);
    MSG message {};
    ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER);
    ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_PAINT);
    EXPECT_EQ(message.hwnd, first);
    // taking it does not validate the window
    ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_PAINT);
    ValidateRect(first, nullptr);
    EXPECT_FALSE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));

    // Hidden windows get none.
    ShowWindow(first, SW_HIDE);
    pump();
    InvalidateRect(first, nullptr, TRUE);
    EXPECT_FALSE(PeekMessage(&message, first, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(MessageQueueTest, APaintHandlerThatNeverValidatesIsAFaultNotAHang)
{
    // Claims WM_PAINT without validating, so the window stays due for painting and pump() would go
    // round for good; the platform breaks off and notes one fault.
    testOverride() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message != WM_PAINT)
            return false;
        *result = 0;
        return true;
    };
    ShowWindow(first, SW_SHOWNA);
    InvalidateRect(first, nullptr, FALSE);
    pump();
    auto faults = platform::takeFaults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("does not validate"), std::string::npos);
}

TEST_F(MessageQueueTest, GetMessageAsksTheInputSourceWhenTheQueueIsEmpty)
{
    int asked = 0;
    // True tells the waiting GetMessage to look at the queue again, so it is given only if the
    // post succeeded.
    platform::setInputSource([&] {
        ++asked;
        return PostMessage(first, WM_USER + 9, 0, 0) != FALSE;
    });
    MSG message {};
    ASSERT_TRUE(GetMessage(&message, 0, 0, 0));
    EXPECT_EQ(message.message, WM_USER + 9);
    EXPECT_EQ(asked, 1);
}

TEST_F(MessageQueueTest, PeekMessageTakesTheInputThePollFindsOnlyWhenTheQueueIsEmpty)
{
    int polled = 0;
    // Unlike the input source, the poll reports nothing back; PeekMessage calls it once, looks at
    // the queue again and answers FALSE if that is still empty.
    platform::setInputPoll([&] {
        ++polled;
        PostMessage(first, WM_USER + 7, 0, 0);
    });
    PostMessage(first, WM_USER + 6, 0, 0);
    MSG message {};
    ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER + 6);
    EXPECT_EQ(polled, 0);
    ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER + 7);
    EXPECT_EQ(polled, 1);

    // A poll with nothing waiting: PeekMessage still answers at once.
    platform::setInputPoll([&] { ++polled; });
    EXPECT_FALSE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(polled, 2);
}

TEST_F(MessageQueueTest, WaitingForInputThatNeverComesEndsAsWmQuitWithAFault)
{
    MSG message {};
    // Nothing is queued and nothing will come, so the wait is answered as a quit.
    EXPECT_FALSE(GetMessage(&message, 0, 0, 0));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(platform::takeFaults().size(), 1u);

    // A source that keeps answering without posting anything the filter takes.
    platform::setInputSource([&] { return PostMessage(second, WM_USER, 0, 0) != FALSE; });
    // The source posts to second while the filter asks for first, so the wait cannot be satisfied
    // and is given up. Taking the faults emptied their list, so the count is 1 again.
    EXPECT_FALSE(GetMessage(&message, first, 0, 0));
    EXPECT_EQ(platform::takeFaults().size(), 1u);
}

TEST_F(MessageQueueTest, TranslateMessagePostsTheCharacterOfAKey)
{
    // Escape has the character 0x1B, which is posted as WM_CHAR; Shift has none, so
    // TranslateMessage answers FALSE for it.
    MSG key { first, WM_KEYDOWN, VK_ESCAPE, 1, 0, {} };
    EXPECT_TRUE(TranslateMessage(&key));
    MSG message {};
    ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_CHAR);
    EXPECT_EQ(message.wParam, 0x1B);
    MSG shift { first, WM_KEYDOWN, VK_SHIFT, 1, 0, {} };
    EXPECT_FALSE(TranslateMessage(&shift));
}

TEST(PointerTokenTest, APointerTravelsInALParamAndComesBack)
{
    char text[] = "Data Rate...";
    // The number is a token for the pointer; null and 0 stand for each other in both directions.
    LPARAM token = platform::pointerToLParam(text);
    EXPECT_NE(token, 0);
    EXPECT_EQ(platform::lParamToPointer(token), text);
    EXPECT_EQ(platform::pointerToLParam(text), token) << "the same pointer gets its token again";
    EXPECT_EQ(platform::pointerToLParam(nullptr), 0);
    EXPECT_EQ(platform::lParamToPointer(0), nullptr);
    EXPECT_EQ(platform::lParamTo<char>(token), text);
}

TEST(PointerTokenTest, AStaleTokenComesBackNullNotAsAnotherPointer)
{
    // The addresses must all differ, because a repeated pointer would only get its old token back.
    // After 0x10000 newer pointers the first token is out of use and must give null, not one of
    // the newer ones. Static, to keep the large array off the stack.
    static int values[0x10001];
    LPARAM first = platform::pointerToLParam(&values[0]);
    for (int i = 1; i <= 0x10000; ++i)
        platform::pointerToLParam(&values[i]);
    EXPECT_EQ(platform::lParamToPointer(first), nullptr);
    // a made-up value
    EXPECT_EQ(platform::lParamToPointer(0x7FFF1234), nullptr);
}

} // namespace
