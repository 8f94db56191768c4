#include "platform/Reflection.h"

#include "platform/Assert.h"
#include "platform/GameObject.h"
#include "platform/MathUtil.h"

namespace bw::platform {

namespace detail {
GameObject* gameObjectOf(EngineObject* o) {
    if (auto* go = dynamic_cast<GameObject*>(o)) return go;
    if (auto* t = dynamic_cast<Transform*>(o)) return &t->gameObject();
    if (auto* c = dynamic_cast<Component*>(o)) return &c->gameObject();
    return nullptr;
}

std::string jsonKindName(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
    case Json::value_t::string:
        return j.dump();
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    default:
        return "something else";
    }
}
} // namespace detail

bool Codec<glm::quat>::fromJson(glm::quat& q, const Json& j, RefResolver&, std::string& err) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        for (const Json& e : j) {
            if (!e.is_number()) return (err = "expected numbers in the rotation"), false;
        }
        if (j.size() == 3)
            q = quatFromEuler({j[0].get<float>(), j[1].get<float>(), j[2].get<float>()});
        else
            q = glm::normalize(glm::quat(j[3].get<float>(), j[0].get<float>(), j[1].get<float>(), j[2].get<float>()));
        return true;
    }
    err = std::string("expected [x, y, z] Euler degrees or an [x, y, z, w] quaternion, got ") + detail::jsonKindName(j);
    return false;
}

const TypeInfo* TypeInfo::base() const {
    if (baseType == std::type_index(typeid(void))) return nullptr;
    return Registry::instance().find(baseType);
}

bool TypeInfo::isA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base()) {
        if (t == &other) return true;
    }
    return false;
}

const FieldInfo* TypeInfo::field(std::string_view fieldName) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base()) {
        for (const FieldInfo& f : t->fields) {
            if (f.name == fieldName) return &f;
        }
    }
    return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view opName) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base()) {
        for (const OperationInfo& o : t->operations) {
            if (o.name == opName) return &o;
        }
    }
    return nullptr;
}

Registry& Registry::instance() {
    static Registry r;
    return r;
}

TypeInfo& Registry::add(std::string name, std::type_index type) {
    BW_ASSERT(byName_.count(name) == 0); // two component types registered under one name
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->type = type;
    TypeInfo* raw = info.get();
    types_.push_back(std::move(info));
    byName_[raw->name] = raw;
    byType_[type] = raw;
    return *raw;
}

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::all() const {
    std::vector<const TypeInfo*> out;
    for (const auto& t : types_) out.push_back(t.get());
    return out;
}

} // namespace bw::platform
