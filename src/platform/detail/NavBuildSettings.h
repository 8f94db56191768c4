#pragma once

namespace bw::platform::detail {

/// How a navigation mesh is voxelised and which agent it is made for. Every agent walking on the mesh
/// shares these clearances; an agent's own radius only matters for avoiding other agents.
struct NavBuildSettings {
    float agentRadius = 0.4f;   // metres kept clear of walls and obstacles
    float agentHeight = 1.8f;   // metres of headroom needed
    float agentMaxClimb = 0.3f; // metres of step an agent walks up
    float agentMaxSlopeDegrees = 45.0f;
    float cellSize = 0.2f;        // horizontal voxel size, metres
    float cellHeight = 0.1f;      // vertical voxel size, metres
    float tileSizeMeters = 10.0f; // edge of one square tile; obstacle changes rebuild whole tiles
    int maxAgents = 128;
};

} // namespace bw::platform::detail
