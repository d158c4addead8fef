// A backend that passes every drawing operation on to another and remembers
// which part of the device it may have changed, so that a front end showing
// the device copies only that part to the real display.
#pragma once

#include "platform/gdi/backend.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace platform {

class DamageBackend final : public GdiBackend {
public:
    explicit DamageBackend(std::shared_ptr<GdiBackend> target);

    DeviceRect bounds() const override { return target_->bounds(); }
    void fill(const FillOp& op, const DeviceRect& clip) override;
    void frame(const FrameOp& op, const DeviceRect& clip) override;
    void line(const LineOp& op, const DeviceRect& clip) override;
    void text(const TextOp& op, const DeviceRect& clip) override;
    void pixel(const PixelOp& op, const DeviceRect& clip) override;
    COLORREF getPixel(DevicePoint point) const override { return target_->getPixel(point); }

    // Rectangles that hold every change since the last call, they may
    // overlap; none when nothing was drawn. The record starts
    // again empty.
    std::vector<DeviceRect> takeDamage();
    // Counts the whole device as changed (a new surface, say).
    void damageAll();

private:
    void note(const DeviceRect& changed, const DeviceRect& clip);

    std::shared_ptr<GdiBackend> target_;
    std::vector<DeviceRect> damage_;
};

// At most this many rectangles are kept apart; beyond it the two whose union
// adds the least area become one. A window's frame, drawn as four thin sides,
// keeps its few pixels that way instead of its whole area.
inline constexpr std::size_t kMaxDamageRects = 32;

// The smallest rectangle holding both; an empty one adds nothing.
DeviceRect unionRect(const DeviceRect& a, const DeviceRect& b);

} // namespace platform
