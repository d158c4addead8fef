// What the host keeps for windows is counted while it lives and given back:
// window records from registration to unregistration, and the frame window
// with what lives as long as it (its fonts, the printer set-up).

#include "host/application.h"
#include "host/testing.h"
#include "host/zelminfo.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/global_memory.h"
#include "platform/live_objects.h"

#include <gtest/gtest.h>

namespace {

TEST(HostWindowRecords, AreCountedFromRegistrationToUnregistration)
{
    host::testing::LiveCounts before = host::testing::liveCounts();
    constexpr HWND kWindow = 0x2468;
    Handle record = HostRegisterWindow(kWindow);
    ASSERT_NE(record, nullptr);
    host::testing::LiveCounts registered = before;
    ++registered.windows;
    ++registered.blocks;
    EXPECT_EQ(host::testing::toString(host::testing::liveCounts()), host::testing::toString(registered));
    HostUnregisterWindow(kWindow);
    EXPECT_EQ(HostGetWindowRecord(kWindow), nullptr);
    EXPECT_EQ(host::testing::liveCounts().windows, before.windows);
    HostDisposeHandle(record); // the record's block is its registrant's
    EXPECT_EQ(host::testing::liveCounts(), before);
}

TEST(HostFrameWindow, GivesBackWhatLivesAsLongAsIt)
{
    host::testing::LiveCounts hostBefore = host::testing::liveCounts();
    platform::LiveObjects before = platform::liveObjects();
    HWND frame = host::createFrameWindow(320, 240);
    ASSERT_NE(frame, 0);
    EXPECT_EQ(HostGlobals()->frameWindow, frame);

    // The normal font and the bold alternate one, the same on every call.
    HANDLE normal = HostGetFont(0);
    HANDLE alternate = HostGetFont(1);
    EXPECT_EQ(HostGetFont(0), normal);
    LOGFONT normalFont {};
    LOGFONT alternateFont {};
    ASSERT_EQ(GetObject(normal, sizeof normalFont, &normalFont), static_cast<int>(sizeof normalFont));
    ASSERT_EQ(GetObject(alternate, sizeof alternateFont, &alternateFont), static_cast<int>(sizeof alternateFont));
    EXPECT_EQ(normalFont.lfWeight, FW_NORMAL);
    EXPECT_EQ(alternateFont.lfWeight, FW_BOLD);

    HostGlobals()->printerDevMode = GlobalAlloc(GHND, 70);
    HostGlobals()->printerDevNames = GlobalAlloc(GHND, 40);
    host::destroyFrameWindow();
    EXPECT_EQ(HostGlobals()->frameWindow, 0);
    EXPECT_EQ(HostGlobals()->printerDevMode, 0);
    EXPECT_EQ(HostGlobals()->printerDevNames, 0);
    EXPECT_EQ(platform::toString(platform::liveObjects()), platform::toString(before));
    EXPECT_EQ(host::testing::liveCounts(), hostBefore);
}

} // namespace
