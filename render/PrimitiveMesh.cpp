/*
 * Translates between primitives and their names through one table indexed by enum value, so both
 * directions agree.
 */
#include "render/PrimitiveMesh.h"

#include <array>

namespace bw::render {

namespace {
// The order must match the enum: entry 4, "sphere", is PrimitiveMesh::Sphere.
constexpr std::array<std::string_view, static_cast<std::size_t>(PrimitiveMesh::Count)> names = {
    "box", "roundedbox", "cylinder", "cone", "sphere", "capsule", "torus", "plane", "quad", "wedge"};
}

std::optional<PrimitiveMesh> primitiveFromName(std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<PrimitiveMesh>(i);
    }
    return std::nullopt;
}

std::string_view primitiveName(PrimitiveMesh p) {
    const auto i = static_cast<std::size_t>(p);
    // Count and ids of custom meshes lie past the table.
    return i < names.size() ? names[i] : std::string_view("?");
}

} // namespace bw::render
