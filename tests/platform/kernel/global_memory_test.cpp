/*
 * Follows a global memory block from allocation through lock and unlock to its release, and checks
 * that an injected failure makes an allocation return 0.
 */
#include "platform/kernel/global_memory.h"

#include <gtest/gtest.h>

namespace {

TEST(GlobalMemory, AllocLockFree)
{
    auto before = platform::liveGlobalBlockCount();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, 256);
    ASSERT_NE(h, 0);
    EXPECT_EQ(GlobalSize(h), 256u);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[255], 0);
    EXPECT_EQ(GlobalUnlock(h), FALSE) << "the last unlock reports the block unlocked";
    EXPECT_EQ(platform::liveGlobalBlockCount(), before + 1);
    // GlobalFree returns 0 on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(h), 0);
    EXPECT_EQ(GlobalFree(h), h) << "freeing twice fails";
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(platform::liveGlobalBlockCount(), before);
}

TEST(GlobalMemory, InjectedFailure)
{
    // With 0 the very next allocation fails, and the one after it succeeds again.
    platform::failGlobalAllocAfter(0);
    EXPECT_EQ(GlobalAlloc(GHND, 16), 0);
    HGLOBAL h = GlobalAlloc(GHND, 16);
    EXPECT_NE(h, 0);
    GlobalFree(h);
}

} // namespace
