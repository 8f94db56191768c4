#pragma once

#include "platform/detail/PhysicsShape.h"

#include <cstdint>
#include <vector>

namespace bw::platform::detail {

/// Uniform-grid broadphase over axis-aligned bounds, used to find trigger-overlap candidates. Items are
/// hashed into every cell their bounds cover; items covering more than `maxCellsPerItem` cells (a floor,
/// a long wall) are kept in a separate list that every query checks. Build it once, query it many times;
/// rebuilding reuses the memory, so a grid rebuilt every step does not allocate once warmed up.
class TriggerGrid {
public:
    /// Replaces the content. `items[i]` are the bounds of item i; queries report item indices. A cell size
    /// of 0 picks one from the items (about twice their mean extent).
    void build(const std::vector<Aabb>& items, float cellSize = 0.0f);
    void clear();
    bool empty() const { return boundsOf_.empty(); }
    float cellSize() const { return cell_; }

    /// Calls `visit(item)` once for every item whose bounds overlap `box`.
    template <class Visit> void query(const Aabb& box, Visit&& visit);

private:
    struct CellRange {
        int x0, y0, z0, x1, y1, z1;
        std::int64_t count() const {
            return std::int64_t(x1 - x0 + 1) * std::int64_t(y1 - y0 + 1) * std::int64_t(z1 - z0 + 1);
        }
    };
    CellRange cellsOf(const Aabb& box) const;
    std::uint32_t bucketOf(int x, int y, int z) const {
        const std::uint32_t h =
            std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(z) * 83492791u;
        return h & mask_;
    }

    static constexpr std::int64_t maxCellsPerItem = 64;

    float cell_ = 1.0f;
    float invCell_ = 1.0f;
    std::uint32_t mask_ = 0;
    std::vector<Aabb> boundsOf_;
    std::vector<std::uint32_t> bucketStart_; // mask_ + 2 entries: item range of each bucket in entries_
    std::vector<std::uint32_t> entries_;
    std::vector<std::uint32_t> large_;
    std::vector<std::uint32_t> stamp_; // per item: last query that reported it
    std::uint32_t queryStamp_ = 0;
    std::vector<std::uint32_t> scratchBuckets_; // build only: bucket of each cell entry, in item order
    std::vector<std::uint32_t> fill_;           // build only: next free slot of each bucket
    std::vector<CellRange> ranges_;             // build only: the cells of each item
};

template <class Visit> void TriggerGrid::query(const Aabb& box, Visit&& visit) {
    if (boundsOf_.empty()) return;
    if (++queryStamp_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0u);
        queryStamp_ = 1;
    }
    for (std::uint32_t item : large_) {
        stamp_[item] = queryStamp_;
        if (boundsOf_[item].overlaps(box)) visit(item);
    }
    if (entries_.empty()) return;
    const CellRange r = cellsOf(box);
    if (r.count() > maxCellsPerItem * 4) {
        // A query far larger than the cells: a scan is cheaper than visiting every cell.
        for (std::uint32_t item = 0; item < boundsOf_.size(); ++item) {
            if (stamp_[item] == queryStamp_) continue;
            stamp_[item] = queryStamp_;
            if (boundsOf_[item].overlaps(box)) visit(item);
        }
        return;
    }
    for (int z = r.z0; z <= r.z1; ++z) {
        for (int y = r.y0; y <= r.y1; ++y) {
            for (int x = r.x0; x <= r.x1; ++x) {
                const std::uint32_t b = bucketOf(x, y, z);
                for (std::uint32_t k = bucketStart_[b]; k < bucketStart_[b + 1]; ++k) {
                    const std::uint32_t item = entries_[k];
                    if (stamp_[item] == queryStamp_) continue;
                    stamp_[item] = queryStamp_;
                    if (boundsOf_[item].overlaps(box)) visit(item);
                }
            }
        }
    }
}

} // namespace bw::platform::detail
