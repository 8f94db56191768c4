/*
 * Converts JSON values into range-checked C++ values and keeps the table of registered types with
 * their fields and operations. The converters report failure by returning false, and those that
 * take an error string fill it for the caller. Lookups on a type climb from it through its bases,
 * and each step up goes back to the one Registry by type index, so a base has to be registered
 * before the climb can reach it.
 */
#include "platform/Reflection.h"

#include "platform/Assert.h"
#include "platform/GameObject.h"
#include "platform/MathUtil.h"
#include "platform/detail/JsonText.h"

#include <cmath>
#include <limits>

namespace bw::platform {

namespace detail {
// A null pointer fails every cast and so gives null too.
GameObject* gameObjectOf(EngineObject* o) {
    if (auto* go = dynamic_cast<GameObject*>(o)) return go;
    if (auto* t = dynamic_cast<Transform*>(o)) return &t->gameObject();
    if (auto* c = dynamic_cast<Component*>(o)) return &c->gameObject();
    return nullptr;
}

// Scalars appear as their own text, while containers are only named, which keeps error messages
// short.
std::string jsonKindName(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
    case Json::value_t::string:
        return detail::dumpJson(j); // bytes that are not UTF-8 replaced
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    default:
        return "something else";
    }
}
bool jsonFloat(const Json& j, float& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with infinities and doubles too large for a float.
    if (!(std::abs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) return false;
    out = static_cast<float>(d);
    return true;
}

bool jsonInteger(const Json& j, long long lo, unsigned long long hi, long long& out, std::string& err) {
    const auto outOfRange = [&] {
        err = "integer " + j.dump() + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")";
        return false;
    };
    // Must come before the signed test, since is_number_integer is also true for unsigned numbers
    // and reading a huge one as long long would wrap.
    if (j.is_number_unsigned()) {
        const auto u = j.get<unsigned long long>();
        if (u > hi) return outOfRange();
        out = static_cast<long long>(u);
        return true;
    }
    if (j.is_number_integer()) {
        const auto n = j.get<long long>();
        // The n > 0 guard keeps a negative n from being cast to a huge unsigned value and failing
        // against hi.
        if (n < lo || (n > 0 && static_cast<unsigned long long>(n) > hi)) return outOfRange();
        out = n;
        return true;
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // Whole numbers written as floats are accepted: 3.0 passes as 3, while 3.5 is refused.
        if (d != std::trunc(d)) return (err = "expected an integer, got " + jsonKindName(j)), false;
        // Compared as doubles: the bounds round up, so a value equal to a rounded bound is still refused.
        if (!(d >= static_cast<double>(lo) && d < static_cast<double>(hi) + 1.0) ||
            std::abs(d) >= 9223372036854775808.0)
            return outOfRange();
        out = static_cast<long long>(d);
        // Checked again as exact integers, because a bound beyond 2^53 may have been rounded as a
        // double. out is already written here, so it means nothing when false is returned.
        if (out < lo || (out > 0 && static_cast<unsigned long long>(out) > hi)) return outOfRange();
        return true;
    }
    err = "expected an integer, got " + jsonKindName(j);
    return false;
}
} // namespace detail

// q is assigned only after every element has passed, so a failed read leaves it unchanged.
bool Codec<glm::quat>::fromJson(glm::quat& q, const Json& j, RefResolver&, std::string& err) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float e[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return (err = "expected numbers in the rotation"), false;
            if (!detail::jsonFloat(j[i], e[i])) return (err = "number " + j[i].dump() + " is out of range"), false;
        }
        // The JSON has w last but the glm::quat constructor takes it first, so [0, 0, 0, 1]
        // becomes the identity.
        if (j.size() == 3)
            q = quatFromEuler({e[0], e[1], e[2]});
        else
            q = glm::normalize(glm::quat(e[3], e[0], e[1], e[2]));
        return true;
    }
    err = std::string("expected [x, y, z] Euler degrees or an [x, y, z, w] quaternion, got ") + detail::jsonKindName(j);
    return false;
}

const TypeInfo* TypeInfo::base() const {
    // void as the base type marks the top of a hierarchy.
    if (baseType == std::type_index(typeid(void))) return nullptr;
    return Registry::instance().find(baseType);
}

bool TypeInfo::isA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base()) {
        // Compares addresses, which works because lookups hand out the registry's own entries,
        // never copies.
        if (t == &other) return true;
    }
    return false;
}

// The most derived type is searched first, so its field hides a base field of the same name.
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
    // Each entry has its own heap allocation, so the raw pointers in both maps and the returned
    // reference stay valid as types_ grows.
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

// Types come in registration order, and the registry keeps ownership of them.
std::vector<const TypeInfo*> Registry::all() const {
    std::vector<const TypeInfo*> out;
    for (const auto& t : types_) out.push_back(t.get());
    return out;
}

} // namespace bw::platform
