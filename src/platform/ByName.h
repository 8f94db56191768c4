#pragma once

// Components and their operations reached by registered type name, for what is named only at run time:
// scene bindings and delayed named calls, animation events, the control channel, the scene loader and the
// validator. Code that can include a component's header calls it as C++ instead.
//
// A type name that no registered type answers is logged once per name, with the path of the object it
// was looked for on; the look-up then finds nothing and the call is skipped.

#include "platform/JsonCodec.h"

#include <optional>
#include <string_view>
#include <vector>

namespace bw::platform {

class Component;
class GameObject;
struct TypeInfo;
class World;

namespace byName {

/// The registered type `typeName`, or null (quietly: for callers that report the name themselves).
const TypeInfo* findType(std::string_view typeName);
/// As findType; an unknown name is logged once, with the path of `asker` (the object it was looked for on,
/// null for the world). The path is worked out only then: look-ups of known names cost no string.
const TypeInfo* typeNamed(std::string_view typeName, const GameObject* asker);

/// Whether `component`'s type is `type` or derives from it.
bool isA(const Component& component, const TypeInfo& type);
bool isA(const Component& component, std::string_view typeName);

/// The first live component on `object` whose type is `typeName` or derives from it.
Component* component(const GameObject& object, std::string_view typeName);
Component* component(const GameObject& object, const TypeInfo& type);
/// Every such component on `object`.
std::vector<Component*> components(const GameObject& object, std::string_view typeName);
/// The first such component on `object` or below it (active objects only unless `includeInactive`).
Component* componentInChildren(const GameObject& object, std::string_view typeName, bool includeInactive = false);
/// The first such component on `object` or above it.
Component* componentInParent(const GameObject& object, std::string_view typeName);
/// The first such component on an active object of the world (and enabled, when `enabledOnly`).
Component* objectOfType(const World& world, std::string_view typeName, bool enabledOnly = true);

/// Calls operation `op` of `target` with `args` (a JSON array). Object references among the arguments
/// are paths in the live world, or "#0", "#1", ... naming the objects of `refs` by index. The result
/// when the call went through (null JSON for an operation without one); nothing when the target or the
/// operation is missing or the arguments do not fit.
std::optional<Json> call(Component* target, std::string_view op, const Json& args = Json::array(),
                         const std::vector<GameObject*>& refs = {});
/// A reflected field's value, or nothing when the component or the field is missing.
std::optional<Json> get(const Component* target, std::string_view field);
/// Writes a reflected field; false when the component or field is missing or the value does not fit.
bool set(Component* target, std::string_view field, const Json& value);

} // namespace byName

} // namespace bw::platform
