/*
 * Decides from an item's index and the pile's size alone whether it can be seen, and switches
 * renderers to match.
 */
#include "production/PileDrawing.h"

#include "platform/GameObject.h"
#include "platform/MeshRenderer.h"

namespace bw::pile_drawing {

// A bad index or an empty grid counts as drawn, which also avoids dividing by zero. In bulkOutput,
// item 12 (row 2, column 2) is hidden once item 37 exists, so from a count of 38.
bool isDrawn(const Grid& grid, int index, int count) {
    if (index < 0 || index >= count || grid.perLayer <= 0 || grid.across <= 0) return true;
    const int layer = index / grid.perLayer;
    if (layer >= grid.maxLayers) return false;
    const int slot = index % grid.perLayer;
    const int rows = grid.perLayer / grid.across;
    const int row = slot / grid.across, column = slot % grid.across;
    const bool inner = row > 0 && row < rows - 1 && column > 0 && column < grid.across - 1;
    // Covered from above only by an item that is itself drawn.
    const bool covered = index + grid.perLayer < count && layer + 1 < grid.maxLayers;
    return !(inner && covered);
}

void setDrawn(platform::GameObject& item, bool drawn) {
    for (platform::MeshRenderer* mr : item.getComponentsInChildren<platform::MeshRenderer>(true)) {
        if (mr->enabled() != drawn) mr->setEnabled(drawn);
    }
}

} // namespace bw::pile_drawing
