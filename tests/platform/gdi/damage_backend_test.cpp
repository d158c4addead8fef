/*
 * Checks a backend that passes drawing on to another one and notes which rectangles were touched.
 * A test draws through the wrapper, then takes the noted rectangles, which also empties the list,
 * so each check sees what was drawn since the last. The rectangles may be joined, but they must
 * cover every pixel drawn. The last test does the same for the screen as a whole.
 */
#include "platform/gdi/damage_backend.h"

#include "platform/gdi/cairo_backend.h"
#include "platform/gdi/screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using platform::DeviceRect;

class DamageBackendTest : public ::testing::Test {
protected:
    // Declared before the wrapper that is built from it, since members are initialised in this
    // order.
    std::shared_ptr<platform::CairoBackend> pixels = std::make_shared<platform::CairoBackend>(200, 100);
    platform::DamageBackend damage { pixels };
    const DeviceRect all { 0, 0, 200, 100 };
};

TEST_F(DamageBackendTest, WhatIsDrawnIsNotedWithinTheClipAndTheDevice)
{
    EXPECT_TRUE(damage.takeDamage().empty());
    // The rectangle reaches to x 30 but the clip ends at 25, so 10 to 25 is noted.
    damage.fillRect({ 10, 10, 30, 20 }, RGB(255, 0, 0), { 0, 0, 25, 100 });
    EXPECT_EQ(damage.takeDamage(), (std::vector<DeviceRect> { { 10, 10, 25, 20 } }));
    EXPECT_TRUE(damage.takeDamage().empty()) << "taken once";
    EXPECT_EQ(damage.getPixel({ 12, 12 }), RGB(255, 0, 0)) << "the drawing went through";
    damage.fillRect({ 190, 90, 260, 160 }, RGB(0, 0, 255), all);
    EXPECT_EQ(damage.takeDamage(), (std::vector<DeviceRect> { { 190, 90, 200, 100 } }));
    damage.drawLine({ 5, 50 }, { 60, 50 }, RGB(0, 0, 0), all);
    std::vector<DeviceRect> line = damage.takeDamage();
    ASSERT_EQ(line.size(), 1u);
    // Bounds, not exact edges: the noted area may be a little larger than the line.
    EXPECT_LE(line[0].left, 5);
    EXPECT_GE(line[0].right, 60);
}

TEST_F(DamageBackendTest, AFrameKeepsItsSidesApartFromWhatTheySurround)
{
    damage.frame(platform::FrameOp { all, 1, 1, RGB(0, 0, 0), {} }, all);
    std::vector<DeviceRect> sides = damage.takeDamage();
    long long area = 0;
    for (const DeviceRect& r : sides)
        area += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    // At most 600 pixels, where the whole area would be 20000.
    EXPECT_LE(area, 2 * 200 + 2 * 100) << "the frame's pixels, not its whole area";
}

TEST_F(DamageBackendTest, RectanglesSideBySideJoinAndManyBecomeFew)
{
    damage.fillRect({ 0, 0, 10, 10 }, 0, all);
    damage.fillRect({ 10, 0, 20, 10 }, 0, all);
    damage.fillRect({ 100, 50, 110, 60 }, 0, all);
    // The first two share the edge at x 10 and become one; the third touches neither.
    EXPECT_EQ(damage.takeDamage(), (std::vector<DeviceRect> { { 0, 0, 20, 10 }, { 100, 50, 110, 60 } }));

    // Single pixels apart from each other: beyond the limit the nearest join,
    // and every pixel stays covered.
    std::vector<platform::DevicePoint> points;
    // 37 has no factor in common with 200, so the 80 points fall in 80 different columns.
    for (int i = 0; i < 80; ++i)
        points.push_back({ (i * 37) % 200, (i * 53) % 100 });
    for (auto p : points)
        damage.setPixel(p, 0, all);
    std::vector<DeviceRect> kept = damage.takeDamage();
    EXPECT_LE(kept.size(), platform::kMaxDamageRects);
    for (auto p : points) {
        bool covered = false;
        for (const DeviceRect& r : kept)
            covered = covered || r.contains(p);
        EXPECT_TRUE(covered) << p.x << ", " << p.y;
    }
}

TEST(ScreenDamageTest, ANewScreenCountsAsDrawnAllOver)
{
    ASSERT_TRUE(platform::createScreen(320, 200));
    EXPECT_EQ(platform::takeScreenDamage(), (std::vector<DeviceRect> { { 0, 0, 320, 200 } }));
    EXPECT_TRUE(platform::takeScreenDamage().empty());
    // Gives later tests the default size back.
    ASSERT_TRUE(platform::createScreen(platform::kDefaultScreenWidth, platform::kDefaultScreenHeight));
}

} // namespace
