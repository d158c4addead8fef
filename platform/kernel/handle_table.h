// Handles: the small nonzero numbers the system hands out for what it keeps
// (windows, GDI objects, global blocks, files, codec streams, the host's
// movies). Each kind keeps to a range of its own, 16 bits wide, and reuses
// freed handles by a rule of its own; the numbering here is the one place
// those rules are carried out.
#pragma once

#include <cstddef>
#include <map>
#include <utility>

namespace platform {

enum class HandleReuse {
    // Handles are given out in turn through the range, skipping those in use,
    // so that a handle just freed stays invalid for a good while and using it
    // again fails instead of reaching another object.
    InTurn,
    // The lowest free handle is given out, as DOS did for file handles.
    LowestFree,
};

// The handles first, first + step, ... up to last. 0 is never one of them.
struct HandleRange {
    long first = 1;
    long last = 0xFFFF;
    long step = 1;
    HandleReuse reuse = HandleReuse::InTurn;
};

// Picks handles from a range. Which handles are taken is asked of the caller,
// so that objects kept in separate records can share one numbering (the GDI's
// objects and device contexts).
template <class Handle>
class HandleNumbering {
public:
    explicit HandleNumbering(HandleRange range)
        : range_(range)
        , next_(range.first)
    {
    }

    // A handle of the range that `taken` does not claim, or 0 when it claims
    // every one.
    template <class Taken>
    Handle pick(const Taken& taken)
    {
        if (range_.step <= 0 || range_.last < range_.first)
            return 0;
        const long count = (range_.last - range_.first) / range_.step + 1;
        if (range_.reuse == HandleReuse::LowestFree) {
            for (long i = 0; i < count; ++i) {
                auto candidate = static_cast<Handle>(range_.first + i * range_.step);
                if (!taken(candidate))
                    return candidate;
            }
            return 0;
        }
        for (long tries = 0; tries < count; ++tries) {
            if (next_ < range_.first || next_ > range_.last)
                next_ = range_.first;
            auto candidate = static_cast<Handle>(next_);
            next_ += range_.step;
            if (!taken(candidate))
                return candidate;
        }
        return 0;
    }

    const HandleRange& range() const { return range_; }

private:
    HandleRange range_;
    long next_;
};

// Entries by handle, each added under a handle its numbering picks.
template <class Handle, class Entry>
class HandleTable {
public:
    explicit HandleTable(HandleRange range)
        : numbering_(range)
    {
    }

    // The entry's handle, or 0 when every handle of the range is in use (the
    // entry is then dropped).
    Handle add(Entry entry)
    {
        Handle handle = numbering_.pick([this](Handle candidate) { return entries_.contains(candidate); });
        if (handle != 0)
            entries_.emplace(handle, std::move(entry));
        return handle;
    }

    // Null for a handle that names no entry, a freed one included.
    Entry* find(Handle handle)
    {
        auto it = entries_.find(handle);
        return it == entries_.end() ? nullptr : &it->second;
    }
    const Entry* find(Handle handle) const
    {
        auto it = entries_.find(handle);
        return it == entries_.end() ? nullptr : &it->second;
    }
    bool contains(Handle handle) const { return entries_.contains(handle); }
    bool remove(Handle handle) { return entries_.erase(handle) != 0; }
    std::size_t size() const { return entries_.size(); }

    // The entries in handle order, for walking them and erasing while walking.
    std::map<Handle, Entry>& entries() { return entries_; }
    const std::map<Handle, Entry>& entries() const { return entries_; }

private:
    HandleNumbering<Handle> numbering_;
    std::map<Handle, Entry> entries_;
};

} // namespace platform
