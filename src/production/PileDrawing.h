#pragma once
// Which items of a pile are drawn. A pile keeps every item where its layout puts it, but only its lower
// layers are drawn (a full raw pile of 400 would stand ten metres tall and hide the hall behind it), and
// an item boxed in on every side (inside the layer's outer ring, with a drawn item on top of it) is not
// drawn at all. Items come and go at the top, so the hidden ones above the cap are taken first and the
// pile shows full until it is lower than the cap. Plain functions, apart from `setDrawn`.

#include <vector>

namespace bw {

namespace platform {
class GameObject;
}

namespace pile_drawing {

// The shape of a layered pile: `across` by `perLayer / across` items a layer.
struct Grid {
    int across = 5;
    int perLayer = 25;
    int maxLayers = 6; // layers drawn at most
};

// The output stacks' Bulk layout (5 x 5, 0.65 a layer) and SmallBulk layout (3 x 3), and the machines'
// bulk input piles (3 x 3, 0.5 a layer) and column piles (one a layer, 0.5): each drawn about 4 units
// high at most, a little above the tallest machines.
inline constexpr Grid bulkOutput{5, 25, 6};
inline constexpr Grid smallBulkOutput{3, 9, 6};
inline constexpr Grid bulkInput{3, 9, 8};
inline constexpr Grid columnInput{1, 1, 8};

/// Whether pile item `index` (0-based, in placing order) is drawn while the pile holds `count` items.
bool isDrawn(const Grid& grid, int index, int count);

/// Switches the item's mesh renderers (its own and its children's) on or off.
void setDrawn(platform::GameObject& item, bool drawn);

/// After the pile grew to `pile.size()` items or shrank from one more: updates the items whose drawing
/// can have changed (the top one and the one below it). `pile` holds the items in placing order.
template <class Ref> void refreshTop(const Grid& grid, const std::vector<Ref>& pile) {
    const int count = static_cast<int>(pile.size());
    for (int index : {count - 1, count - 1 - grid.perLayer, count - grid.perLayer}) {
        if (index < 0 || index >= count) continue;
        if (platform::GameObject* go = pile[static_cast<std::size_t>(index)].get())
            setDrawn(*go, isDrawn(grid, index, count));
    }
}

} // namespace pile_drawing
} // namespace bw
