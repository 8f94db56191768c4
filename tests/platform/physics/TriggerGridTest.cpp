#include "platform/detail/TriggerGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using bw::platform::detail::Aabb;
using bw::platform::detail::TriggerGrid;

namespace {

// A fixed sequence, so the case is the same on every run.
struct Sequence {
    std::uint32_t state = 12345u;
    float next(float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(state >> 8) / float(1u << 24);
    }
};

Aabb boxAt(Sequence& r, float spread, float maxSize) {
    const glm::vec3 c{r.next(-spread, spread), r.next(-2, 2), r.next(-spread, spread)};
    const glm::vec3 e{r.next(0.05f, maxSize), r.next(0.05f, maxSize), r.next(0.05f, maxSize)};
    return {c - e, c + e};
}

} // namespace

// Every query reports exactly the items a scan of all bounds finds, each once: small items hashed into
// cells, items too big for the cells (a floor), queries spanning many cells, and negative coordinates.
TEST(TriggerGrid, ReportsEachOverlappingItemOnceLikeAScan) {
    Sequence r;
    std::vector<Aabb> items;
    for (int i = 0; i < 300; ++i) items.push_back(boxAt(r, 30, 1.5f));
    items.push_back({{-100, -1, -100}, {100, 0, 100}}); // a floor, far more cells than one item may take
    items.push_back({{-40, 0, 5}, {40, 3, 5.2f}});      // a long wall
    TriggerGrid grid;
    grid.build(items);

    for (int q = 0; q < 400; ++q) {
        SCOPED_TRACE(q);
        const Aabb query = q % 50 == 0 ? boxAt(r, 10, 40.0f) : boxAt(r, 35, 1.0f);
        std::vector<std::uint32_t> found;
        grid.query(query, [&](std::uint32_t item) { found.push_back(item); });
        std::vector<std::uint32_t> expected;
        for (std::uint32_t i = 0; i < items.size(); ++i) {
            if (items[i].overlaps(query)) expected.push_back(i);
        }
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected); // sorted equality also rules out duplicates
    }

    // Rebuilt with other content, it forgets the old.
    grid.build({{{0, 0, 0}, {1, 1, 1}}});
    int n = 0;
    grid.query({{-50, -50, -50}, {50, 50, 50}}, [&](std::uint32_t) { ++n; });
    EXPECT_EQ(n, 1);
}
