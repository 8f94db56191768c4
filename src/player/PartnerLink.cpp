/*
 * Finds components by registered type name and reaches their operations and fields through the
 * reflection registry. The lookups turn the name into a type once, then compare live components
 * against it, so a derived type also matches. callOperation, readField and writeField take the
 * component found and look up the member by name. Each step answers a missing piece with null,
 * false or an empty optional, so a lookup can be passed straight into a call without a check
 * between.
 */
#include "player/PartnerLink.h"

#include "platform/World.h"

#include <charconv>
#include <string>

namespace bw {

using platform::Component;
using platform::GameObject;
using platform::Json;
using platform::Registry;

namespace {

bool isOfType(const Component& c, const platform::TypeInfo* wanted) {
    // A null wanted type, as for a name the registry does not know, matches nothing, so the
    // searches need no check of their own.
    return wanted != nullptr && c.typeInfo() != nullptr && c.typeInfo()->isA(*wanted);
}

Component* ownComponent(const GameObject& object, const platform::TypeInfo* wanted) {
    for (const auto& c : object.components()) {
        if (c->alive() && isOfType(*c, wanted)) return c.get();
    }
    return nullptr;
}

Component* inChildren(const GameObject& object, const platform::TypeInfo* wanted, bool includeInactive) {
    // Children of an inactive object are inactive in the hierarchy too, so the whole branch can be
    // dropped here.
    if (!includeInactive && !object.activeInHierarchy()) return nullptr;
    if (Component* c = ownComponent(object, wanted)) return c;
    // Depth first: one child's whole branch is searched before the next child, so a deep match
    // under the first child wins over a direct second child.
    for (platform::Transform* child : object.transform().children()) {
        if (Component* c = inChildren(child->gameObject(), wanted, includeInactive)) return c;
    }
    return nullptr;
}

// Resolves "#i" to the i-th object the caller passed along; everything else is unknown here.
class IndexResolver final : public platform::RefResolver {
public:
    // Keeps a reference to the caller's list, not a copy, so the list must outlive the resolver.
    explicit IndexResolver(const std::vector<GameObject*>& refs) : refs_(refs) {}
    GameObject* resolveObject(const std::string& text, std::string& error) override {
        // With two objects passed, "#1" gives the second, while "#2" is out of range and a lone
        // "#" has no index; both report an error, as does a null entry.
        std::size_t i = 0;
        if (text.size() > 1 && text[0] == '#' &&
            std::from_chars(text.data() + 1, text.data() + text.size(), i).ec == std::errc{} && i < refs_.size() &&
            refs_[i] != nullptr) {
            return refs_[i];
        }
        error = "no object \"" + text + "\"";
        return nullptr;
    }
    std::string describe(const GameObject& object) const override { return object.path(); }

private:
    const std::vector<GameObject*>& refs_;
};

} // namespace

Component* componentNamed(const GameObject& object, std::string_view typeName) {
    return ownComponent(object, Registry::instance().find(typeName));
}

bool isComponentOf(const Component& component, std::string_view typeName) {
    return isOfType(component, Registry::instance().find(typeName));
}

std::vector<Component*> componentsNamed(const GameObject& object, std::string_view typeName) {
    std::vector<Component*> out;
    const platform::TypeInfo* wanted = Registry::instance().find(typeName);
    for (const auto& c : object.components()) {
        if (c->alive() && isOfType(*c, wanted)) out.push_back(c.get());
    }
    return out;
}

Component* componentInChildrenNamed(const GameObject& object, std::string_view typeName, bool includeInactive) {
    return inChildren(object, Registry::instance().find(typeName), includeInactive);
}

Component* componentInParentNamed(const GameObject& object, std::string_view typeName) {
    const platform::TypeInfo* wanted = Registry::instance().find(typeName);
    // The walk begins at the object itself and ends after the root; inactive ancestors count as
    // well.
    for (const platform::Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
        if (Component* c = ownComponent(t->gameObject(), wanted)) return c;
    }
    return nullptr;
}

Component* objectOfTypeNamed(const platform::World& world, std::string_view typeName) {
    const platform::TypeInfo* wanted = Registry::instance().find(typeName);
    if (wanted == nullptr) return nullptr;
    for (GameObject* go : world.liveObjects()) {
        if (!go->activeInHierarchy()) continue;
        for (const auto& c : go->components()) {
            // Stricter than the other searches, which also accept disabled components. The first
            // match in the world's object order wins.
            if (c->alive() && c->enabled() && isOfType(*c, wanted)) return c.get();
        }
    }
    return nullptr;
}

std::optional<Json> callOperation(Component* target, std::string_view op, const Json& args,
                                  const std::vector<GameObject*>& refs) {
    if (target == nullptr || target->typeInfo() == nullptr) return std::nullopt;
    const platform::OperationInfo* info = target->typeInfo()->operation(op);
    if (info == nullptr) return std::nullopt;
    IndexResolver resolver(refs);
    Json result;
    std::string error;
    // The error text is dropped: callers learn only that the call failed, in the same way as for a
    // missing operation.
    if (!info->call(*target, args, resolver, result, error)) return std::nullopt;
    return result;
}

std::optional<Json> readField(const Component* target, std::string_view field) {
    if (target == nullptr || target->typeInfo() == nullptr) return std::nullopt;
    const platform::FieldInfo* info = target->typeInfo()->field(field);
    if (info == nullptr) return std::nullopt;
    // No objects are passed along, so the resolver can describe an object but not look one up.
    std::vector<GameObject*> none;
    IndexResolver resolver(none);
    return info->get(*target, resolver);
}

bool writeField(Component* target, std::string_view field, const Json& value) {
    if (target == nullptr || target->typeInfo() == nullptr) return false;
    const platform::FieldInfo* info = target->typeInfo()->field(field);
    if (info == nullptr) return false;
    std::vector<GameObject*> none;
    // As the list is empty, a "#i" text in the value cannot be resolved to an object.
    IndexResolver resolver(none);
    std::string error;
    return info->set(*target, value, resolver, error);
}

} // namespace bw
