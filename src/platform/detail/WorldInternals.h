#pragma once

#include "platform/GameObject.h"

#include <string>

namespace bw::platform {
class Component;
class World;
} // namespace bw::platform

namespace bw::platform::detail {

/// The world's operations that only the scene loader and the tools built on it use: objects are built
/// outside the scene (detached), then join it (adopt) or are thrown away without any hook running.
/// Game code never needs these; components use World.h.
struct WorldInternals {
    /// A new object the world owns but the scene does not list yet.
    static GameObject& newDetachedObject(World& world, std::string name);
    /// A detached copy of `original`'s tree, no hook run; `asPrototype` marks it as a template.
    static GameObject* cloneTree(World& world, const GameObject& original, bool asPrototype,
                                 RemapTable* remapOut = nullptr);
    /// Runs the lifecycle of a detached root's subtree: it joins the scene.
    static void adopt(World& world, GameObject& root);
    /// Frees a detached tree that never joined the scene.
    static void discardDetached(World& world, GameObject& root);
    static void activateComponent(World& world, Component& c);
    static void deactivateComponent(World& world, Component& c);
};

} // namespace bw::platform::detail
