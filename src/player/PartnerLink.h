#pragma once
// Calls into components of other subsystems and of engine parts that this subsystem does not include
// (save data, level manager, sound, animation, particle effects, machines), by type and operation name
// through the reflection registry. A partner that is missing, or lacks the operation, makes the call a
// no-op, which is how every caller here treats an absent partner.

#include "platform/Reflection.h"

#include <optional>
#include <string_view>
#include <vector>

namespace bw::platform {
class Component;
class GameObject;
class World;
} // namespace bw::platform

namespace bw {

/// The first component on `object` whose registered type is `typeName` or derives from it.
platform::Component* componentNamed(const platform::GameObject& object, std::string_view typeName);
/// Whether `component`'s registered type is `typeName` or derives from it.
bool isComponentOf(const platform::Component& component, std::string_view typeName);
/// Every component on `object` of the type or derived from it.
std::vector<platform::Component*> componentsNamed(const platform::GameObject& object, std::string_view typeName);
/// As componentNamed, on `object` or below it (active objects only unless `includeInactive`).
platform::Component* componentInChildrenNamed(const platform::GameObject& object, std::string_view typeName,
                                              bool includeInactive = false);
/// As componentNamed, on `object` or above it.
platform::Component* componentInParentNamed(const platform::GameObject& object, std::string_view typeName);
/// The first active and enabled component of the type in the world.
platform::Component* objectOfTypeNamed(const platform::World& world, std::string_view typeName);

/// Calls operation `op` of `target` with `args` (a JSON array). References among the arguments are
/// written as "#0", "#1", ... and name the objects of `refs` by index. Returns the result when the call
/// went through (null JSON for an operation without result), nothing when the partner or the operation
/// is missing or the arguments do not fit.
std::optional<platform::Json> callOperation(platform::Component* target, std::string_view op,
                                            const platform::Json& args = platform::Json::array(),
                                            const std::vector<platform::GameObject*>& refs = {});
/// A reflected field's value, or nothing when the component or field is missing.
std::optional<platform::Json> readField(const platform::Component* target, std::string_view field);
/// Writes a reflected field; false when the component or field is missing or the value does not fit.
bool writeField(platform::Component* target, std::string_view field, const platform::Json& value);

} // namespace bw
