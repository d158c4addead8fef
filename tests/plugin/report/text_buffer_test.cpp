/*
 * Exercises a growing text held in a host memory handle, with its length kept beside it. Text, raw
 * bytes and indexed resource strings are appended, and both the length and the whole block are
 * then compared. After a successful append the block is one byte larger than the length, for the
 * terminator. The fixture makes the host move blocks on resize and undoes its host settings
 * afterwards, as other tests share them.
 */
#include "plugin/report/text_buffer.h"

#include "host/testing.h"
#include "plugin/module/module.h"
#include "tests/support/plugin_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using host::testing::ResizePolicy;

class TextBuffer : public PluginModuleTest {
protected:
    void SetUp() override
    {
        PluginModuleTest::SetUp();
        // Every resize moves the block: an append that keeps a stale address fails.
        host::testing::setResizePolicy(ResizePolicy::AlwaysMove);
        text_ = { HostNewHandle(0), 0 };
        ASSERT_NE(text_.handle, nullptr);
    }
    void TearDown() override
    {
        // The block goes back while the module is still up; the base class is torn down last.
        HostDisposeHandle(text_.handle);
        host::testing::setResizePolicy(ResizePolicy::InPlaceWhenPossible);
        host::testing::clearAllocationFailures();
        PluginModuleTest::TearDown();
    }

    // Reads by the block's size, not the recorded length, so the terminator and any excess bytes
    // show in the comparison.
    std::string contents() const { return std::string(*text_.handle, HostGetHandleSize(text_.handle)); }

    TextHandle text_ {};
};

TEST_F(TextBuffer, GrowsExactlyAndKeepsATerminator)
{
    EXPECT_EQ(AppendText(&text_, ""), 0);
    EXPECT_EQ(HostGetHandleSize(text_.handle), 0u) << "an empty append does not even resize";
    EXPECT_EQ(text_.length, 0);

    EXPECT_EQ(AppendText(&text_, "abc"), 3);
    // The explicit count keeps the zero byte in the expected string; without it the string would
    // end at c.
    EXPECT_EQ(contents(), std::string("abc\0", 4));
    EXPECT_EQ(AppendText(&text_, "de"), 2);
    EXPECT_EQ(text_.length, 5);
    EXPECT_EQ(contents(), std::string("abcde\0", 6));
}

TEST_F(TextBuffer, BytesAreCopiedAsTheyAreZeroIncluded)
{
    AppendText(&text_, "x");
    Handle source = HostNewHandle(5);
    std::memcpy(*source, "a\0b\0c", 5);
    EXPECT_EQ(AppendBytes(&text_, source, 5), 5);
    EXPECT_EQ(AppendBytes(&text_, source, 0), 0);
    EXPECT_EQ(text_.length, 6);
    // One byte of text, five copied bytes with their inner zeros, and the terminator make seven.
    EXPECT_EQ(contents(), std::string("xa\0b\0c\0", 7));
    EXPECT_EQ(std::string(*source, 5), std::string("a\0b\0c", 5)) << "the source is left as it was";

    // A count larger than the source block is cut to the block.
    EXPECT_EQ(AppendBytes(&text_, source, 1000), 5);
    EXPECT_EQ(text_.length, 11);
    HostDisposeHandle(source);
}

TEST_F(TextBuffer, IndexedStringRestoresTheCurrentModule)
{
    // With module 0 current the plugin's string must still be found, and 0 must be current again
    // afterwards. The second half repeats this with the plugin's own module current.
    HostSetResourceModule(0);
    AppendIndexedString(&text_, 24);
    EXPECT_EQ(contents(), std::string("\r\n\0", 3));
    EXPECT_EQ(HostGetResourceModule(), 0);

    HostSetResourceModule(moduleInstance);
    AppendIndexedString(&text_, 16);
    EXPECT_EQ(contents(), std::string("\r\nThis movie appears to have DROPPED FRAMES\r\n\0", 46));
    EXPECT_EQ(HostGetResourceModule(), moduleInstance);
}

TEST_F(TextBuffer, CrossesTheSixtyFourKilobyteBoundary)
{
    std::string line(1000, 'L');
    for (int i = 0; i < 70; ++i)
        AppendText(&text_, line.c_str());
    // A 16-bit length would have wrapped to 70000 - 65536 = 4464.
    EXPECT_EQ(text_.length, 70000);
    EXPECT_EQ(HostGetHandleSize(text_.handle), 70001u);
    EXPECT_EQ((*text_.handle)[69999], 'L');
    EXPECT_EQ((*text_.handle)[70000], '\0');
}

TEST_F(TextBuffer, AFailedGrowthAppendsNothing)
{
    AppendText(&text_, "kept");
    host::testing::failAllocationAfter(0);
    EXPECT_EQ(AppendText(&text_, "lost"), 0);
    Handle source = HostNewHandle(3);
    // Armed only after the source block exists, so that the failure meets the append's growth and
    // not this allocation.
    host::testing::failAllocationAfter(0);
    EXPECT_EQ(AppendBytes(&text_, source, 3), 0);
    HostDisposeHandle(source);
    // Length and block must both stay as they were: four characters and their terminator.
    EXPECT_EQ(text_.length, 4);
    EXPECT_EQ(contents(), std::string("kept\0", 5));
}

} // namespace
