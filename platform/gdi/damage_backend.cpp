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

namespace {

long long area(const DeviceRect& r)
{
    return static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
}

} // namespace

void DamageBackend::note(const DeviceRect& changed, const DeviceRect& clip)
{
    DeviceRect added = changed.intersect(clip).intersect(target_->bounds());
    if (added.empty())
        return;
    // A rectangle joins one kept already when their union covers no more
    // than the two of them do (one holds the other, or they lie side by side),
    // and the union may then join others. Thin sides of a frame stay apart
    // from what they surround.
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = damage_.begin(); it != damage_.end(); ++it) {
            DeviceRect both = unionRect(added, *it);
            if (area(both) <= area(added) + area(*it)) {
                added = both;
                damage_.erase(it);
                merged = true;
                break;
            }
        }
    }
    damage_.push_back(added);
    if (damage_.size() <= kMaxDamageRects)
        return;
    // One too many: the two whose union adds the least area become one.
    std::size_t first = 0;
    std::size_t second = 1;
    long long leastExtra = -1;
    for (std::size_t i = 0; i < damage_.size(); ++i) {
        for (std::size_t j = i + 1; j < damage_.size(); ++j) {
            long long extra = area(unionRect(damage_[i], damage_[j])) - area(damage_[i]) - area(damage_[j]);
            if (leastExtra < 0 || extra < leastExtra) {
                leastExtra = extra;
                first = i;
                second = j;
            }
        }
    }
    damage_[first] = unionRect(damage_[first], damage_[second]);
    damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(second));
}

void DamageBackend::fill(const FillOp& op, const DeviceRect& clip)
{
    target_->fill(op, clip);
    note(op.rect, clip);
}

void DamageBackend::frame(const FrameOp& op, const DeviceRect& clip)
{
    target_->frame(op, clip);
    for (const DeviceRect& side : frameSides(op))
        note(side, clip);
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

std::vector<DeviceRect> DamageBackend::takeDamage()
{
    return std::exchange(damage_, {});
}

void DamageBackend::damageAll()
{
    damage_.assign(1, target_->bounds());
}

} // namespace platform
