#pragma once

// The JSON codecs: how every reflected value type reads from JSON, writes to JSON and copies with
// remapping. Included where values are read or written (the registry, the loader, the control channel).

#include "platform/GameObject.h"
#include "platform/Handle.h"
#include "platform/ValueTraits.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace bw::platform {

using Json = nlohmann::json;

class Component;
class GameObject;
class Transform;

/// Turns references into text and back while reading or writing reflected values.
/// Scene loading resolves paths within the file being loaded; the control channel within the live world.
class RefResolver {
public:
    virtual ~RefResolver() = default;
    /// The object a reference text names ("/A/B" path, "@templates/x" template), or null with `error` set.
    virtual GameObject* resolveObject(const std::string& text, std::string& error) = 0;
    /// The text that names `object` (its path, or its template name).
    virtual std::string describe(const GameObject& object) const = 0;
};

namespace detail {
GameObject* gameObjectOf(EngineObject* o);
/// How a value shows in error messages: its text for scalars, its kind otherwise.
std::string jsonKindName(const Json& j);
/// A JSON number as a float; false when it is not a number or lies beyond float range.
bool jsonFloat(const Json& j, float& out);
/// A JSON number as a whole number in [lo, hi]; false with `err` set when it is not one or does not fit.
bool jsonInteger(const Json& j, long long lo, unsigned long long hi, long long& out, std::string& err);
} // namespace detail

/// How a field type reads from JSON, writes to JSON and copies with remapping.
/// Specialise for new value types; records use `bwFields()` (see below).
template <class T, class Enable = void> struct Codec;

template <> struct Codec<bool> {
    static Json toJson(const bool& v, const RefResolver&) { return v; }
    static bool fromJson(bool& v, const Json& j, RefResolver&, std::string& err) {
        if (j.is_boolean())
            v = j.get<bool>();
        else if (j.is_number_integer())
            v = j.get<long long>() != 0;
        else
            return (err = std::string("expected a boolean, got ") + detail::jsonKindName(j)), false;
        return true;
    }
    static void copy(bool& d, const bool& s, const RemapTable&) { d = s; }
};

template <class T> struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static Json toJson(const T& v, const RefResolver&) { return v; }
    static bool fromJson(T& v, const Json& j, RefResolver&, std::string& err) {
        long long n = 0;
        if (!detail::jsonInteger(j, static_cast<long long>(std::numeric_limits<T>::min()),
                                 static_cast<unsigned long long>(std::numeric_limits<T>::max()), n, err))
            return false;
        v = static_cast<T>(n);
        return true;
    }
    static void copy(T& d, const T& s, const RemapTable&) { d = s; }
};

template <class T> struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static Json toJson(const T& v, const RefResolver&) { return v; }
    static bool fromJson(T& v, const Json& j, RefResolver&, std::string& err) {
        if (!j.is_number()) return (err = std::string("expected a number, got ") + detail::jsonKindName(j)), false;
        if constexpr (std::is_same_v<T, float>) {
            if (!detail::jsonFloat(j, v)) return (err = "number " + j.dump() + " is out of range"), false;
        } else {
            v = static_cast<T>(j.get<double>());
        }
        return true;
    }
    static void copy(T& d, const T& s, const RemapTable&) { d = s; }
};

/// Enumerations are stored as their numbers.
template <class T> struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static Json toJson(const T& v, const RefResolver&) { return static_cast<long long>(v); }
    static bool fromJson(T& v, const Json& j, RefResolver&, std::string& err) {
        if (!j.is_number_integer())
            return (err = std::string("expected an enumeration number, got ") + detail::jsonKindName(j)), false;
        const long long n = j.get<long long>();
        constexpr int count = EnumCount<T>::value;
        if (count > 0 && (n < 0 || n >= count)) {
            err =
                "enumeration number " + std::to_string(n) + " is out of range (0 to " + std::to_string(count - 1) + ")";
            return false;
        }
        v = static_cast<T>(n);
        return true;
    }
    static void copy(T& d, const T& s, const RemapTable&) { d = s; }
};

template <> struct Codec<std::string> {
    static Json toJson(const std::string& v, const RefResolver&) { return v; }
    static bool fromJson(std::string& v, const Json& j, RefResolver&, std::string& err) {
        if (!j.is_string()) return (err = std::string("expected a string, got ") + detail::jsonKindName(j)), false;
        v = j.get<std::string>();
        return true;
    }
    static void copy(std::string& d, const std::string& s, const RemapTable&) { d = s; }
};

template <int N, class V> struct VecCodec {
    static Json toJson(const V& v, const RefResolver&) {
        Json a = Json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
    static bool fromJson(V& v, const Json& j, RefResolver&, std::string& err) {
        if (!j.is_array() || j.size() != N) {
            err = "expected an array of " + std::to_string(N) + " numbers, got " + detail::jsonKindName(j);
            return false;
        }
        for (int i = 0; i < N; ++i) {
            if (!j[static_cast<std::size_t>(i)].is_number())
                return (err = "expected an array of " + std::to_string(N) + " numbers"), false;
            if (!detail::jsonFloat(j[static_cast<std::size_t>(i)], v[i]))
                return (err = "number " + j[static_cast<std::size_t>(i)].dump() + " is out of range"), false;
        }
        return true;
    }
    static void copy(V& d, const V& s, const RemapTable&) { d = s; }
};
template <> struct Codec<glm::vec2> : VecCodec<2, glm::vec2> {};
template <> struct Codec<glm::vec3> : VecCodec<3, glm::vec3> {};
template <> struct Codec<glm::vec4> : VecCodec<4, glm::vec4> {};

/// Quaternions as [x, y, z, w]; in files also as Euler degrees [x, y, z].
template <> struct Codec<glm::quat> {
    static Json toJson(const glm::quat& q, const RefResolver&) { return Json::array({q.x, q.y, q.z, q.w}); }
    static bool fromJson(glm::quat& q, const Json& j, RefResolver&, std::string& err);
    static void copy(glm::quat& d, const glm::quat& s, const RemapTable&) { d = s; }
};

/// References to objects, transforms or components: the object's path (or template name), or null.
template <class T> struct Codec<Handle<T>> {
    static Json toJson(const Handle<T>& h, const RefResolver& r) {
        T* p = h.get();
        if (p == nullptr) return nullptr;
        return r.describe(*detail::gameObjectOf(p));
    }
    static bool fromJson(Handle<T>& h, const Json& j, RefResolver& r, std::string& err) {
        if (j.is_null()) {
            h.reset();
            return true;
        }
        if (!j.is_string())
            return (err = std::string("expected a reference (path text or null), got ") + detail::jsonKindName(j)),
                   false;
        GameObject* go = r.resolveObject(j.get<std::string>(), err);
        if (go == nullptr) return false;
        if constexpr (std::is_same_v<T, GameObject>) {
            h = go;
        } else if constexpr (std::is_same_v<T, Transform>) {
            h = &go->transform();
        } else {
            T* c = go->getComponent<T>();
            if (c == nullptr) {
                err =
                    std::string("\"").append(j.get<std::string>()).append("\" has no component of the referenced type");
                return false;
            }
            h = c;
        }
        return true;
    }
    static void copy(Handle<T>& d, const Handle<T>& s, const RemapTable& remap) {
        T* p = s.get();
        if (p != nullptr) {
            auto it = remap.find(p);
            if (it != remap.end()) {
                d = static_cast<T*>(it->second);
                return;
            }
        }
        d = s;
    }
};

template <class T> struct Codec<std::vector<T>> {
    static Json toJson(const std::vector<T>& v, const RefResolver& r) {
        Json a = Json::array();
        for (const T& e : v) a.push_back(Codec<T>::toJson(e, r));
        return a;
    }
    static bool fromJson(std::vector<T>& v, const Json& j, RefResolver& r, std::string& err) {
        if (!j.is_array()) return (err = std::string("expected an array, got ") + detail::jsonKindName(j)), false;
        std::vector<T> out(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!Codec<T>::fromJson(out[i], j[i], r, err)) {
                err = std::string("[").append(std::to_string(i)).append("]: ").append(err);
                return false;
            }
        }
        v = std::move(out);
        return true;
    }
    static void copy(std::vector<T>& d, const std::vector<T>& s, const RemapTable& remap) {
        d.resize(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) Codec<T>::copy(d[i], s[i], remap);
    }
};

/// Plain records (a value type with named fields) opt in with
/// `static constexpr auto bwFields() { return std::make_tuple(recordField("price", &Offer::price), ...); }`.
template <class T> struct Codec<T, std::void_t<decltype(T::bwFields())>> {
    static Json toJson(const T& v, const RefResolver& r) {
        Json o = Json::object();
        std::apply(
            [&](auto... f) {
                ((o[f.name] = Codec<std::remove_cvref_t<decltype(v.*(f.member))>>::toJson(v.*(f.member), r)), ...);
            },
            T::bwFields());
        return o;
    }
    static bool fromJson(T& v, const Json& j, RefResolver& r, std::string& err) {
        if (!j.is_object()) return (err = std::string("expected an object, got ") + detail::jsonKindName(j)), false;
        bool ok = true;
        std::apply(
            [&](auto... f) {
                (([&] {
                     if (!ok || !j.contains(f.name)) return;
                     using M = std::remove_cvref_t<decltype(v.*(f.member))>;
                     if (!Codec<M>::fromJson(v.*(f.member), j.at(f.name), r, err)) {
                         err = std::string(".") + f.name + ": " + err;
                         ok = false;
                     }
                 }()),
                 ...);
            },
            T::bwFields());
        for (auto it = j.begin(); ok && it != j.end(); ++it) {
            bool known = false;
            std::apply([&](auto... f) { ((known = known || it.key() == f.name), ...); }, T::bwFields());
            if (!known) {
                err = "unknown record field \"" + it.key() + "\"";
                ok = false;
            }
        }
        return ok;
    }
    static void copy(T& d, const T& s, const RemapTable& remap) {
        std::apply(
            [&](auto... f) {
                (Codec<std::remove_cvref_t<decltype(d.*(f.member))>>::copy(d.*(f.member), s.*(f.member), remap), ...);
            },
            T::bwFields());
    }
};

} // namespace bw::platform
