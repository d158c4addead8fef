/*
 * Exercises the clipboard calls in the order a program makes them: open, empty, set, close. Beside
 * the result of each call, the tests check who owns the memory block, when the receiver is told,
 * and how the text is converted on its way out.
 */
#include "platform/user/clipboard.h"

#include "platform/kernel/global_memory.h"
#include "platform/live_objects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies exactly `size` bytes, so a closing zero is included only if the caller counts it. The
// block belongs to the caller until SetClipboardData accepts it.
HGLOBAL textBlock(const char* text, std::size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size));
    std::memcpy(GlobalLock(block), text, size);
    GlobalUnlock(block);
    return block;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { platform::resetClipboard(); }
    void TearDown() override
    {
        // The receiver goes first because it refers to a local of the test that has already ended.
        platform::setClipboardReceiver(nullptr);
        platform::resetClipboard();
    }
};

TEST_F(ClipboardTest, OnlyTheOneWhoOpenedItChangesItAndTheReceiverHearsAtClose)
{
    std::vector<std::string> received;
    platform::setClipboardReceiver([&](const std::string& utf8) { received.push_back(utf8); });
    HGLOBAL block = textBlock("caf\xE9\r\nline\r\n", 13);
    // A refused call leaves the block with the caller, which is why the same one can be offered
    // again below.
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), 0) << "not open";
    EXPECT_FALSE(EmptyClipboard());
    ASSERT_TRUE(OpenClipboard(0x0101));
    EXPECT_FALSE(OpenClipboard(0x0202)) << "open already";
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(2, block), 0) << "only text";
    std::size_t blocks = platform::liveObjects().globalBlocks;
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
    EXPECT_EQ(platform::liveObjects().globalBlocks, blocks - 1) << "the block is taken and freed";
    EXPECT_TRUE(received.empty()) << "nothing until it closes";
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    // The receiver gets UTF-8 with plain line feeds: E9 becomes C3 A9 and each CR LF becomes LF.
    // clipboardText keeps the bytes as they were set.
    EXPECT_EQ(received, std::vector<std::string> { "caf\xC3\xA9\nline\n" });
    EXPECT_EQ(platform::clipboardText(), "caf\xE9\r\nline\r\n");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));

    // Opened and closed without a change, it tells nobody.
    ASSERT_TRUE(OpenClipboard(0));
    CloseClipboard();
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(ClipboardTest, ABlockWithoutItsZeroByteIsReadToItsEndOnly)
{
    // No NUL in the block: the text is what the block holds, no more.
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    // With no zero to stop at, the block's size has to bound the read.
    SetClipboardData(CF_TEXT, textBlock("abcdefgh", 8));
    CloseClipboard();
    EXPECT_EQ(platform::clipboardText(), "abcdefgh");
    // Emptied, it holds no text.
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

} // namespace
