#pragma once

#include "platform/detail/NavBox.h"
#include "platform/detail/NavBuildSettings.h"

#include <glm/glm.hpp>

#include <span>
#include <string>

namespace bw::platform::detail {

/// Detour tile data: a buffer allocated with dtAlloc. Whoever holds it frees it with dtFree, or hands it
/// to dtNavMesh::addTile with DT_TILE_FREE_DATA.
struct NavTileData {
    unsigned char* bytes = nullptr;
    int size = 0;
};

/// Turns floor and obstacle boxes into the Detour data of one square tile of a tiled navigation mesh.
/// Floors are walkable wherever their upward faces are flat enough; obstacles are solid and never walkable,
/// their tops included, and the walkable area keeps the agent radius away from them.
class NavTileBuilder final {
public:
    /// `origin` is the corner of tile (0, 0) at the lowest voxel layer; its y is chosen by the caller so that
    /// the main floor falls just below a voxel boundary (the mesh then lies on the floor, not a voxel above).
    NavTileBuilder(const NavBuildSettings& settings, glm::vec3 origin, float topY);

    float tileWorldSize() const { return tileCells_ * settings_.cellSize; }

    /// Builds tile (tx, tz). Returns no bytes when the tile holds no walkable polygon, or when Recast fails,
    /// in which case lastError() says why.
    NavTileData build(int tx, int tz, std::span<const NavBox> floors, std::span<const NavBox> obstacles);

    const std::string& lastError() const { return lastError_; }

private:
    NavBuildSettings settings_;
    glm::vec3 origin_;
    float topY_;
    int tileCells_;
    std::string lastError_;
};

} // namespace bw::platform::detail
