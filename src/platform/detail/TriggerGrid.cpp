#include "platform/detail/TriggerGrid.h"

#include <algorithm>
#include <cmath>

namespace bw::platform::detail {

namespace {

int cellCoord(float v, float invCell) {
    // Clamped so that bounds far out (or huge) cannot overflow the integer cell coordinates. Rounded down
    // by truncating and stepping below for negatives: the same as std::floor, which without SSE4.1 is a
    // library call, and this runs six times for every collider every physics step.
    const float c = std::clamp(v * invCell, -1.0e6f, 1.0e6f);
    const int truncated = static_cast<int>(c);
    return c < static_cast<float>(truncated) ? truncated - 1 : truncated;
}

} // namespace

TriggerGrid::CellRange TriggerGrid::cellsOf(const Aabb& box) const {
    return {cellCoord(box.min.x, invCell_), cellCoord(box.min.y, invCell_), cellCoord(box.min.z, invCell_),
            cellCoord(box.max.x, invCell_), cellCoord(box.max.y, invCell_), cellCoord(box.max.z, invCell_)};
}

void TriggerGrid::clear() {
    boundsOf_.clear();
    entries_.clear();
    large_.clear();
    stamp_.clear();
    bucketStart_.clear();
}

void TriggerGrid::build(const std::vector<Aabb>& items, float cellSize) {
    boundsOf_.assign(items.begin(), items.end());
    entries_.clear();
    large_.clear();
    stamp_.assign(items.size(), 0u);
    queryStamp_ = 0;
    if (items.empty()) return;

    if (cellSize <= 0.0f) {
        // About twice the mean extent of the items that are not huge, so that a typical item covers
        // one to eight cells and a typical query visits a handful.
        double sum = 0.0;
        std::size_t n = 0;
        for (const Aabb& b : items) {
            const glm::vec3 e = b.max - b.min;
            const float m = std::max(e.x, std::max(e.y, e.z));
            if (m < 1.0e4f) {
                sum += m;
                ++n;
            }
        }
        cellSize = n > 0 ? float(2.0 * sum / double(n)) : 1.0f;
    }
    cell_ = std::max(cellSize, 0.05f);
    invCell_ = 1.0f / cell_;

    // Pass 1: each item's cells, which items are small enough to hash, and how many cell entries they make.
    ranges_.resize(items.size());
    std::size_t entryCount = 0;
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        ranges_[i] = cellsOf(items[i]);
        const std::int64_t n = ranges_[i].count();
        if (n > maxCellsPerItem) {
            large_.push_back(i);
        } else {
            entryCount += std::size_t(n);
        }
    }
    std::uint32_t buckets = 16;
    while (buckets < 2 * entryCount) buckets <<= 1;
    mask_ = buckets - 1;
    bucketStart_.assign(buckets + 1, 0u);

    // Pass 2: count per bucket; pass 3: prefix sums; pass 4: fill (a counting sort by bucket).
    scratchBuckets_.clear();
    scratchBuckets_.reserve(entryCount);
    std::size_t nextLarge = 0;
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        if (nextLarge < large_.size() && large_[nextLarge] == i) {
            ++nextLarge;
            continue;
        }
        const CellRange& r = ranges_[i];
        for (int z = r.z0; z <= r.z1; ++z) {
            for (int y = r.y0; y <= r.y1; ++y) {
                for (int x = r.x0; x <= r.x1; ++x) {
                    const std::uint32_t b = bucketOf(x, y, z);
                    scratchBuckets_.push_back(b);
                    ++bucketStart_[b + 1];
                }
            }
        }
    }
    for (std::uint32_t b = 0; b < buckets; ++b) bucketStart_[b + 1] += bucketStart_[b];
    entries_.resize(entryCount);
    // Walk the items again in the same order, so that the k-th cell entry's bucket is scratchBuckets_[k].
    fill_.assign(bucketStart_.begin(), bucketStart_.end() - 1);
    std::size_t k = 0;
    nextLarge = 0;
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        if (nextLarge < large_.size() && large_[nextLarge] == i) {
            ++nextLarge;
            continue;
        }
        const std::int64_t n = ranges_[i].count();
        for (std::int64_t c = 0; c < n; ++c, ++k) {
            entries_[fill_[scratchBuckets_[k]]++] = i;
        }
    }
}

} // namespace bw::platform::detail
