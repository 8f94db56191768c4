#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace bw::render {

// A mesh registered with the renderer. The primitives below are registered first, in this order, so
// their ids are fixed; custom meshes get the ids after them.
using MeshId = std::uint32_t;

enum class PrimitiveMesh : MeshId {
    Box,
    RoundedBox,
    Cylinder,
    Cone,
    Sphere,
    Capsule,
    Torus,
    Plane,
    Quad,
    Wedge,
    Count
};

constexpr MeshId meshId(PrimitiveMesh p) {
    return static_cast<MeshId>(p);
}

/// The primitive by its lowercase name as scenes write it ("box", "roundedbox", "cylinder", ...).
std::optional<PrimitiveMesh> primitiveFromName(std::string_view name);
std::string_view primitiveName(PrimitiveMesh p);

} // namespace bw::render
