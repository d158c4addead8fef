#include "platform/gdi/damage_backend.h"

#include <algorithm>
#include <utility>

namespace platform {

DeviceRect unionRect(const DeviceRect& a, const DeviceRect& b)
{
    if (a.empty())
        return b.empty() ? DeviceRect {} : b;
    if (b.empty())
        return a;
    return { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
        std::max(a.bottom, b.bottom) };
}

DamageBackend::DamageBackend(std::shared_ptr<GdiBackend> target)
    : target_(std::move(target))
{
}

void DamageBackend::note(const DeviceRect& changed, const DeviceRect& clip)
{
    damage_ = unionRect(damage_, changed.intersect(clip).intersect(target_->bounds()));
}

void DamageBackend::fill(const FillOp& op, const DeviceRect& clip)
{
    target_->fill(op, clip);
    note(op.rect, clip);
}

void DamageBackend::frame(const FrameOp& op, const DeviceRect& clip)
{
    target_->frame(op, clip);
    note(op.rect, clip);
}

void DamageBackend::line(const LineOp& op, const DeviceRect& clip)
{
    target_->line(op, clip);
    // A wide pen's squares reach half its width past the line's ends.
    int reach = std::max(1, op.pen.width);
    DeviceRect box { std::min(op.from.x, op.to.x) - reach, std::min(op.from.y, op.to.y) - reach,
        std::max(op.from.x, op.to.x) + reach + 1, std::max(op.from.y, op.to.y) + reach + 1 };
    note(box, clip);
}

void DamageBackend::text(const TextOp& op, const DeviceRect& clip)
{
    target_->text(op, clip);
    // Glyphs may overhang their cell (italics, accents): allow a cell's
    // height around it.
    int reach = std::max(1, op.cell.bottom - op.cell.top);
    DeviceRect cell { op.cell.left - reach, op.cell.top - reach, op.cell.right + reach, op.cell.bottom + reach };
    note(unionRect(cell, op.opaqueRect), clip);
}

void DamageBackend::pixel(const PixelOp& op, const DeviceRect& clip)
{
    target_->pixel(op, clip);
    note({ op.point.x, op.point.y, op.point.x + 1, op.point.y + 1 }, clip);
}

DeviceRect DamageBackend::takeDamage()
{
    return std::exchange(damage_, DeviceRect {});
}

void DamageBackend::damageAll()
{
    damage_ = target_->bounds();
}

} // namespace platform
