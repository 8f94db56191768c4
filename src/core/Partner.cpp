/*
 * Finds components by registered type name and reads, writes or calls their reflected members. The
 * three searches turn the name into a type through the registry, then compare components against
 * it, so an unregistered name and a missing partner both give null. The member calls start from
 * the target's own type information and pass along a resolver built on the target's world. Failure
 * shows only in the return value; the error text is dropped.
 */
#include "core/Partner.h"

#include "platform/WorldRefResolver.h"

#include "platform/World.h"

namespace bw {

using platform::Component;
using platform::GameObject;
using platform::Json;

namespace {

bool isOfType(const Component& c, const platform::TypeInfo& wanted) {
    return c.typeInfo() != nullptr && c.typeInfo()->isA(wanted);
}

// Components are tried in the object's own order, so the first match wins when several fit. Those
// no longer alive are passed over even while still listed.
Component* firstOfType(const GameObject& object, const platform::TypeInfo& wanted) {
    for (const auto& c : object.components()) {
        if (c->alive() && isOfType(*c, wanted)) return c.get();
    }
    return nullptr;
}

// Depth first: the object itself, then the whole subtree of its first child before the second
// child. A match deep under the first child therefore beats one directly on the second.
Component* firstInChildren(const GameObject& object, const platform::TypeInfo& wanted) {
    if (Component* c = firstOfType(object, wanted)) return c;
    for (platform::Transform* child : object.transform().children()) {
        if (Component* c = firstInChildren(child->gameObject(), wanted)) return c;
    }
    return nullptr;
}

} // namespace

Component* Partner::on(const GameObject& object, std::string_view typeName) {
    const platform::TypeInfo* wanted = platform::Registry::instance().find(typeName);
    return wanted != nullptr ? firstOfType(object, *wanted) : nullptr;
}

Component* Partner::inChildren(const GameObject& object, std::string_view typeName) {
    const platform::TypeInfo* wanted = platform::Registry::instance().find(typeName);
    return wanted != nullptr ? firstInChildren(object, *wanted) : nullptr;
}

Component* Partner::inScene(const platform::World& world, std::string_view typeName) {
    const platform::TypeInfo* wanted = platform::Registry::instance().find(typeName);
    if (wanted == nullptr) return nullptr;
    for (GameObject* go : world.liveObjects()) {
        // An object under an inactive parent is skipped too, even if it is itself switched on.
        if (!go->activeInHierarchy()) continue;
        if (Component* c = firstOfType(*go, *wanted)) return c;
    }
    return nullptr;
}

bool Partner::call(Component& target, std::string_view op, const Json& args, Json* result) {
    if (target.typeInfo() == nullptr) return false;
    const platform::OperationInfo* info = target.typeInfo()->operation(op);
    if (info == nullptr) return false;
    platform::WorldRefResolver resolver(target.world());
    Json out;
    std::string error;
    // Operations expect an array, so the default null argument becomes [] for a call without
    // arguments.
    const Json callArgs = args.is_null() ? Json::array() : args;
    if (!info->call(target, callArgs, resolver, out, error)) return false;
    // Written only after success; a failed call leaves the caller's value as it was.
    if (result != nullptr) *result = std::move(out);
    return true;
}

bool Partner::set(Component& target, std::string_view field, const Json& value) {
    if (target.typeInfo() == nullptr) return false;
    const platform::FieldInfo* info = target.typeInfo()->field(field);
    if (info == nullptr) return false;
    platform::WorldRefResolver resolver(target.world());
    std::string error;
    return info->set(target, value, resolver, error);
}

// An empty optional means the target has no type information or no field of that name.
std::optional<Json> Partner::get(const Component& target, std::string_view field) {
    if (target.typeInfo() == nullptr) return std::nullopt;
    const platform::FieldInfo* info = target.typeInfo()->field(field);
    if (info == nullptr) return std::nullopt;
    platform::WorldRefResolver resolver(target.world());
    return info->get(target, resolver);
}

Json Partner::ref(const GameObject& object) {
    return object.path();
}

} // namespace bw
