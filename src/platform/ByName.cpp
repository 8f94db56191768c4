/*
 * Finds components and uses their fields and operations by text names. The searches turn a type
 * name into a TypeInfo once, through typeNamed, and then test live components with isA. call, get
 * and set look the member up in the target's own TypeInfo and resolve object references with a
 * CallResolver. A null target or an unknown name gives null, an empty result or false, so callers
 * need not check beforehand.
 */
#include "platform/ByName.h"

#include "platform/Log.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "platform/WorldRefResolver.h"

#include <charconv>
#include <mutex>
#include <set>
#include <string>

namespace bw::platform::byName {

namespace {

// Accepts a null type so that callers can pass on typeNamed's result unchecked. Components that
// are no longer alive may still be in the list and are skipped.
Component* firstOn(const GameObject& object, const TypeInfo* wanted) {
    if (wanted == nullptr) return nullptr;
    for (const auto& c : object.components()) {
        if (c->alive() && isA(*c, *wanted)) return c.get();
    }
    return nullptr;
}

// Searches depth first: the object itself, then the whole subtree of its first child before the
// second child.
Component* firstBelow(const GameObject& object, const TypeInfo* wanted, bool includeInactive) {
    // An inactive object ends the search for its entire subtree, not just for itself.
    if (!includeInactive && !object.activeInHierarchy()) return nullptr;
    if (Component* c = firstOn(object, wanted)) return c;
    for (Transform* child : object.transform().children()) {
        if (Component* c = firstBelow(child->gameObject(), wanted, includeInactive)) return c;
    }
    return nullptr;
}

// Object references in arguments and values: "#i" names the i-th object the caller passed along, any
// other text a path (or "@template") in the live world.
class CallResolver final : public RefResolver {
public:
    CallResolver(World& world, const std::vector<GameObject*>& refs) : world_(world), refs_(refs) {}
    GameObject* resolveObject(const std::string& text, std::string& error) override {
        // Counting starts at 0, so "#2" is the third object passed along. A lone "#" is treated as
        // a path.
        if (text.size() > 1 && text[0] == '#') {
            std::size_t i = 0;
            if (std::from_chars(text.data() + 1, text.data() + text.size(), i).ec == std::errc{} && i < refs_.size() &&
                refs_[i] != nullptr)
                return refs_[i];
            // An index out of range or a null entry is an error; it is not tried as a path.
            error = "no object \"" + text + "\"";
            return nullptr;
        }
        return WorldRefResolver(world_).resolveObject(text, error);
    }
    std::string describe(const GameObject& object) const override { return object.path(); }

private:
    World& world_;
    const std::vector<GameObject*>& refs_;
};

// CallResolver keeps a reference to its list, so the empty one used by get and set has to outlive
// the resolver. With it, every "#i" reference fails.
const std::vector<GameObject*> noRefs;

} // namespace

const TypeInfo* findType(std::string_view typeName) {
    return Registry::instance().find(typeName);
}

const TypeInfo* typeNamed(std::string_view typeName, const GameObject* asker) {
    const TypeInfo* type = findType(typeName);
    if (type == nullptr) {
        // One set for the whole process, guarded because callers on several threads would share
        // it.
        static std::mutex mutex;
        static std::set<std::string, std::less<>> reported;
        const std::lock_guard<std::mutex> lock(mutex);
        // emplace reports true only for a name not yet in the set, so the log shows the first
        // asker and later ones stay silent.
        if (reported.emplace(typeName).second)
            log().warn("no component type \"{}\" is registered (looked for from {}); such calls are skipped", typeName,
                       asker != nullptr ? asker->path() : std::string("the world"));
    }
    return type;
}

bool isA(const Component& component, const TypeInfo& type) {
    // A component without type information matches no type.
    return component.typeInfo() != nullptr && component.typeInfo()->isA(type);
}

bool isA(const Component& component, std::string_view typeName) {
    const TypeInfo* type = typeNamed(typeName, &component.gameObject());
    return type != nullptr && isA(component, *type);
}

Component* component(const GameObject& object, std::string_view typeName) {
    return firstOn(object, typeNamed(typeName, &object));
}

Component* component(const GameObject& object, const TypeInfo& type) {
    return firstOn(object, &type);
}

std::vector<Component*> components(const GameObject& object, std::string_view typeName) {
    std::vector<Component*> out;
    const TypeInfo* wanted = typeNamed(typeName, &object);
    if (wanted == nullptr) return out;
    for (const auto& c : object.components()) {
        if (c->alive() && isA(*c, *wanted)) out.push_back(c.get());
    }
    return out;
}

Component* componentInChildren(const GameObject& object, std::string_view typeName, bool includeInactive) {
    return firstBelow(object, typeNamed(typeName, &object), includeInactive);
}

Component* componentInParent(const GameObject& object, std::string_view typeName) {
    const TypeInfo* wanted = typeNamed(typeName, &object);
    // Starts at the object itself and climbs to the root, whether or not the objects are active.
    // An unknown type ends the loop before its first step.
    for (const Transform* t = &object.transform(); wanted != nullptr && t != nullptr; t = t->parent()) {
        if (Component* c = firstOn(t->gameObject(), wanted)) return c;
    }
    return nullptr;
}

Component* objectOfType(const World& world, std::string_view typeName, bool enabledOnly) {
    const TypeInfo* wanted = typeNamed(typeName, nullptr);
    if (wanted == nullptr) return nullptr;
    for (GameObject* go : world.liveObjects()) {
        // Inactive objects are always passed over; enabledOnly additionally rules out disabled
        // components on active ones. With several matches, the order of liveObjects decides.
        if (!go->activeInHierarchy()) continue;
        for (const auto& c : go->components()) {
            if (c->alive() && (!enabledOnly || c->enabled()) && isA(*c, *wanted)) return c.get();
        }
    }
    return nullptr;
}

std::optional<Json> call(Component* target, std::string_view op, const Json& args,
                         const std::vector<GameObject*>& refs) {
    if (target == nullptr || target->typeInfo() == nullptr) return std::nullopt;
    const OperationInfo* info = target->typeInfo()->operation(op);
    if (info == nullptr) return std::nullopt;
    CallResolver resolver(target->world(), refs);
    Json result;
    std::string error;
    // Null args stand for no arguments. The error text is dropped, so a failed call and an unknown
    // operation look alike to the caller. An operation that leaves result untouched gives an
    // optional holding JSON null, which is not the same as nullopt.
    if (!info->call(*target, args.is_null() ? Json::array() : args, resolver, result, error)) return std::nullopt;
    return result;
}

std::optional<Json> get(const Component* target, std::string_view field) {
    if (target == nullptr || target->typeInfo() == nullptr) return std::nullopt;
    const FieldInfo* info = target->typeInfo()->field(field);
    if (info == nullptr) return std::nullopt;
    CallResolver resolver(target->world(), noRefs);
    return info->get(*target, resolver);
}

bool set(Component* target, std::string_view field, const Json& value) {
    if (target == nullptr || target->typeInfo() == nullptr) return false;
    const FieldInfo* info = target->typeInfo()->field(field);
    if (info == nullptr) return false;
    CallResolver resolver(target->world(), noRefs);
    std::string error;
    // The caller learns only that the value was refused; the reason in error is not passed on.
    return info->set(*target, value, resolver, error);
}

} // namespace bw::platform::byName
