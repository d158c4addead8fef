/*
 * Checks the host's memory calls for content, sizes and results, both for handles, which point to
 * a block's current address, and for plain pointers. The tests steer the allocator through
 * host::testing: whether a resize moves the block, how large a block may be and which allocation
 * fails. The HostMemory fixture puts these switches back after each test and compares the number
 * of live blocks with the number before it, so a test has to dispose of whatever it allocates.
 */
#include "host/testing.h"
#include "host/zelminfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using host::testing::ResizePolicy;

class HostMemory : public ::testing::Test {
protected:
    void SetUp() override { before_ = host::testing::liveCounts().blocks; }
    void TearDown() override
    {
        host::testing::clearAllocationFailures();
        host::testing::setResizePolicy(ResizePolicy::InPlaceWhenPossible);
        host::testing::setBlockLimit(host::testing::kDefaultBlockLimit);
        EXPECT_EQ(host::testing::liveCounts().blocks, before_) << "a test leaked a block";
    }

private:
    std::size_t before_ = 0;
};

TEST_F(HostMemory, HandleKeepsContentAcrossMovingResizes)
{
    // Forces a new address at each resize, so code that kept the old one would show.
    host::testing::setResizePolicy(ResizePolicy::AlwaysMove);
    Handle h = HostNewHandle(4);
    ASSERT_NE(h, nullptr);
    // Four bytes take in the terminating zero, which the string comparison after the resize relies
    // on.
    std::memcpy(*h, "abc", 4);
    char* before = *h;

    ASSERT_EQ(HostSetHandleSize(h, 70000), 0);
    // h itself stays valid; the address behind it changes, so *h has to be read again after a
    // resize.
    EXPECT_NE(*h, before) << "the test mode must move the block";
    EXPECT_STREQ(*h, "abc");
    EXPECT_EQ(HostGetHandleSize(h), 70000u);
    EXPECT_EQ((*h)[69999], 0) << "grown bytes are zero";

    ASSERT_EQ(HostSetHandleSize(h, 2), 0);
    EXPECT_EQ(HostGetHandleSize(h), 2u);
    // Two bytes no longer hold the terminator, so the comparison is by length.
    EXPECT_EQ(std::memcmp(*h, "ab", 2), 0);
    HostDisposeHandle(h);
}

TEST_F(HostMemory, NewBlocksAreZeroFilled)
{
    Handle h = HostNewClearHandle(12);
    Ptr p = HostNewPtr(300000);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ((*h)[i], 0);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[299999], 0);
    HostDisposeHandle(h);
    HostDisposePtr(p);
}

// Blocks of many megabytes live in memory of their own (on huge pages where
// offered): content survives resizes into, within and out of that size, and
// bytes a block grows by read zero, even where it had shrunk over old content.
TEST_F(HostMemory, BigBlocksKeepContentAndGrowWithZeros)
{
    constexpr std::uint32_t kMegabyte = 1 << 20;
    const struct {
        const char* name;
        ResizePolicy policy;
    } policies[] = { { "in place", ResizePolicy::InPlaceWhenPossible }, { "always moved", ResizePolicy::AlwaysMove } };
    for (const auto& policy : policies) {
        SCOPED_TRACE(policy.name);
        host::testing::setResizePolicy(policy.policy);
        Handle h = HostNewHandle(1000);
        ASSERT_NE(h, nullptr);
        std::memset(*h, 'a', 1000);
        // Goes from small to big, grows by a few bytes, shrinks while still big, grows again and
        // ends small.
        const std::uint32_t sizes[] = { 20 * kMegabyte, 20 * kMegabyte + 5, 9 * kMegabyte, 30 * kMegabyte, 500 };
        std::uint32_t filled = 1000; // bytes known to hold 'a'
        std::uint32_t size = 1000;
        for (std::uint32_t next : sizes) {
            SCOPED_TRACE(next);
            ASSERT_EQ(HostSetHandleSize(h, next), 0);
            // What must survive is the smaller of the old and new sizes. From 9 to 30 megabytes
            // that is 9, and the bytes from there on must be zero although the block had held 'a'
            // there at 20 megabytes.
            const std::uint32_t kept = std::min(filled, next);
            EXPECT_EQ((*h)[0], 'a');
            EXPECT_EQ((*h)[kept - 1], 'a');
            if (next > size) {
                EXPECT_EQ((*h)[size], 0);
                EXPECT_EQ((*h)[next - 1], 0);
            }
            // Fill all of it, so that what a later shrink cuts off is not zero.
            std::memset(*h, 'a', next);
            filled = size = next;
        }
        // The block is back at 500 bytes here. It is filled to 10 megabytes, cut to 9 and grown by
        // 4096, so the regained bytes lie where 'a' was written.
        ASSERT_EQ(HostSetHandleSize(h, 10 * kMegabyte), 0);
        std::memset(*h, 'a', 10 * kMegabyte);
        ASSERT_EQ(HostSetHandleSize(h, 9 * kMegabyte), 0);
        ASSERT_EQ(HostSetHandleSize(h, 9 * kMegabyte + 4096), 0);
        EXPECT_EQ((*h)[9 * kMegabyte - 1], 'a');
        EXPECT_EQ((*h)[9 * kMegabyte], 0) << "bytes cut off and grown again read zero";
        EXPECT_EQ((*h)[9 * kMegabyte + 4095], 0);
        HostDisposeHandle(h);

        Ptr p = HostNewPtr(12 * kMegabyte);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[12 * kMegabyte - 1], 0);
        ASSERT_EQ(HostSetPtrSize(&p, 100), 0);
        HostDisposePtr(p);
    }
}

TEST_F(HostMemory, PtrResizeUpdatesTheVariable)
{
    host::testing::setResizePolicy(ResizePolicy::AlwaysMove);
    Ptr p = HostNewPtr(3);
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "xy", 3);
    Ptr old = p;
    // A plain pointer has no handle to update, so the call takes the variable's address and stores
    // the new place there. The old value is compared, not read through.
    ASSERT_EQ(HostSetPtrSize(&p, 100), 0);
    EXPECT_NE(p, old);
    EXPECT_STREQ(p, "xy");
    HostDisposePtr(p);
}

TEST_F(HostMemory, InjectedFailureHitsExactlyTheChosenAllocation)
{
    // Two allocations pass and the third fails. Handles and pointers count in one sequence, so c
    // is the one refused.
    host::testing::failAllocationAfter(2);
    Handle a = HostNewHandle(1);
    Ptr b = HostNewPtr(1);
    Handle c = HostNewHandle(1);
    Handle d = HostNewHandle(1);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_NE(d, nullptr) << "only one allocation fails";
    HostDisposeHandle(a);
    HostDisposePtr(b);
    HostDisposeHandle(d);
}

TEST_F(HostMemory, FailedGrowthLeavesTheBlockAsItWas)
{
    Handle h = HostNewHandle(3);
    ASSERT_NE(h, nullptr);
    std::memcpy(*h, "ok", 3);
    char* address = *h;

    // With a count of 0 the very next allocation fails, here the one the growth needs.
    host::testing::failAllocationAfter(0);
    EXPECT_EQ(HostSetHandleSize(h, 1000), kHostMemFull);
    EXPECT_EQ(*h, address);
    EXPECT_EQ(HostGetHandleSize(h), 3u);
    EXPECT_STREQ(*h, "ok");

    // Shrinking is not an allocation and never fails.
    host::testing::failAllocationsAbove(0);
    EXPECT_EQ(HostSetHandleSize(h, 1), 0);
    HostDisposeHandle(h);
}

TEST_F(HostMemory, RequestsAboveTheLimitFailLikeAnyAllocation)
{
    struct Case {
        const char* what;
        std::uint32_t size;
        bool fits;
    };
    // Two bounds apply together: the block limit of 1048576 bytes and the injected one of 524288.
    // A size equal to the injected bound still fits, one byte more does not, and a size of 0 still
    // yields a block.
    host::testing::setBlockLimit(1 << 20);
    host::testing::failAllocationsAbove(512 * 1024);
    const Case cases[] = {
        { "a claimed 4 GB index", 0xFFFFFFFFu, false },
        { "just over the block limit", (1 << 20) + 1, false },
        { "over the injected size", 512 * 1024 + 1, false },
        { "at the injected size", 512 * 1024, true },
        { "an empty block", 0, true },
    };
    for (const auto& c : cases) {
        Handle h = HostNewHandle(c.size);
        Ptr p = HostNewPtr(c.size);
        EXPECT_EQ(h != nullptr, c.fits) << c.what;
        EXPECT_EQ(p != nullptr, c.fits) << c.what;
        // For the refused sizes both are null, which the dispose calls accept.
        HostDisposeHandle(h);
        HostDisposePtr(p);
    }

    Handle small = HostNewHandle(16);
    ASSERT_NE(small, nullptr);
    // The failed resize must leave the old size of 16 in place.
    EXPECT_EQ(HostSetHandleSize(small, 0xFFFFFFF0u), kHostMemFull);
    EXPECT_EQ(HostGetHandleSize(small), 16u);
    HostDisposeHandle(small);
}

TEST_F(HostMemory, DefaultLimitIsOneGibibyte)
{
    EXPECT_EQ(host::testing::blockLimit(), std::uint64_t { 1 } << 30);
    // One byte over the limit is refused, so there is nothing to dispose of.
    EXPECT_EQ(HostNewPtr((1u << 30) + 1), nullptr);
}

TEST_F(HostMemory, LiveCountFollowsAllocations)
{
    auto start = host::testing::liveCounts().blocks;
    Handle h = HostNewHandle(8);
    Ptr p = HostNewPtr(8);
    // A handle counts as one block, just as a pointer does.
    EXPECT_EQ(host::testing::liveCounts().blocks, start + 2);
    HostDisposeHandle(h);
    HostDisposePtr(p);
    // Unknown blocks are ignored rather than freed twice.
    HostDisposeHandle(h);
    HostDisposePtr(p);
    HostDisposeHandle(nullptr);
    EXPECT_EQ(host::testing::liveCounts().blocks, start);
}

TEST_F(HostMemory, MoveBytesHandlesOverlap)
{
    char text[] = "abcdef";
    // The source comes first, and the target overlaps it one byte further on. Copying forward byte
    // by byte would spread the first letter and give "aaaaaa".
    HostMoveBytes(text, text + 1, 5);
    EXPECT_STREQ(text, "aabcde");
}

} // namespace
