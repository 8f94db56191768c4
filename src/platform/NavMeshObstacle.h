#pragma once

#include "platform/Component.h"
#include "platform/detail/NavBox.h"

#include <glm/glm.hpp>

namespace bw::platform {

class NavMeshSystem;

/// A solid box that agents walk around (machines carry one): in the object's local space, scaled, turned
/// and placed with it. While active and enabled it is cut out of the navigation mesh; when it appears (a
/// machine popping in), disappears or comes to rest somewhere else, only the tiles it touches are rebuilt.
/// While it moves or scales (a pop-in) the mesh keeps its last resting box until it has been still for
/// a moment.
class NavMeshObstacle final : public Component {
public:
    glm::vec3 center{0.0f}; // local
    glm::vec3 size{1.0f};   // local

    void onEnable() override;
    void onDisable() override;

    /// The box as the object stands now, in world space.
    detail::NavBox worldBox() const;

private:
    friend class NavMeshSystem;
    std::uint32_t carvedId_ = 0;    // obstacle id in the navigation world, 0 while none is cut out
    detail::NavBox carved_;         // the box that is cut out
    detail::NavBox seen_;           // the box at the last check
    float stillSeconds_ = 0.0f;     // how long `seen_` has not changed
    std::uint64_t seenVersion_ = 0; // transform version at the last check
};

} // namespace bw::platform
