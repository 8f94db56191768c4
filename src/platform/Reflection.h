#pragma once

#include "platform/GameObject.h"
#include "platform/Handle.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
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

/// Maps original objects to their copies while a template or object tree is copied.
using RemapTable = std::unordered_map<const EngineObject*, EngineObject*>;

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

/// How many values an enumeration has (numbered from 0), for range checks of stored numbers;
/// 0 (the default) means unchecked. Specialise beside the enumeration.
template <class T> struct EnumCount {
    static constexpr int value = 0;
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
            err = "enumeration number " + std::to_string(n) + " is out of range (0 to " + std::to_string(count - 1) + ")";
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
                err = "\"" + j.get<std::string>() + "\" has no component of the referenced type";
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
                err = "[" + std::to_string(i) + "]: " + err;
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

/// A named member of a record, for `bwFields()`.
template <class R, class M> struct RecordField {
    const char* name;
    M R::*member;
};
template <class R, class M> constexpr RecordField<R, M> recordField(const char* name, M R::*member) {
    return {name, member};
}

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

/// A reflected field of a component type.
struct FieldInfo {
    std::string name;
    std::function<Json(const Component&, const RefResolver&)> get;
    /// Returns false with `error` set when the value does not fit; the field is then unchanged.
    std::function<bool(Component&, const Json&, RefResolver&, std::string& error)> set;
    std::function<void(Component& dst, const Component& src, const RemapTable&)> copy;
};

/// A reflected operation, callable by name with JSON arguments.
struct OperationInfo {
    std::string name;
    std::size_t arity = 0;
    std::function<bool(Component&, const Json& args, RefResolver&, Json& result, std::string& error)> call;
};

/// Everything the engine knows about a component type.
struct TypeInfo {
    std::string name;
    std::type_index type{typeid(void)};
    std::type_index baseType{typeid(void)}; // the registered base type, resolved on use (registration order varies)
    std::function<std::unique_ptr<Component>()> create;
    std::uint32_t hookMask = 0;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    /// The field or operation by name, looked up in this type and then its bases.
    const FieldInfo* field(std::string_view name) const;
    const OperationInfo* operation(std::string_view name) const;
    const TypeInfo* base() const;
    /// True when this type is `other` or derives from it.
    bool isA(const TypeInfo& other) const;
};

/// The registry of component types, filled at start-up by the registration blocks beside each type.
class Registry {
public:
    static Registry& instance();
    TypeInfo& add(std::string name, std::type_index type);
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    std::vector<const TypeInfo*> all() const;

private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

namespace detail {
template <class Tuple, std::size_t... I>
bool readArgs(Tuple& out, const Json& args, RefResolver& r, std::string& err, std::index_sequence<I...>) {
    bool ok = true;
    ((ok = ok &&
           [&] {
               using A = std::tuple_element_t<I, Tuple>;
               if (!Codec<A>::fromJson(std::get<I>(out), args[I], r, err)) {
                   err = "argument " + std::to_string(I + 1) + ": " + err;
                   return false;
               }
               return true;
           }()),
     ...);
    return ok;
}
} // namespace detail

/// The registration block's builder: `r.field("interval", &Machine::interval); r.op("Produce", &Machine::Produce);`
template <class T> class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class B> TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, T>);
        info_.baseType = std::type_index(typeid(B));
        return *this;
    }

    template <class M> TypeBuilder& field(const char* name, M T::*member) {
        FieldInfo f;
        f.name = name;
        f.get = [member](const Component& c, const RefResolver& r) {
            return Codec<M>::toJson(static_cast<const T&>(c).*member, r);
        };
        f.set = [member](Component& c, const Json& j, RefResolver& r, std::string& err) {
            return Codec<M>::fromJson(static_cast<T&>(c).*member, j, r, err);
        };
        f.copy = [member](Component& d, const Component& s, const RemapTable& remap) {
            Codec<M>::copy(static_cast<T&>(d).*member, static_cast<const T&>(s).*member, remap);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// A value reached through a getter and a setter (run-time state such as a body's velocity): readable
    /// and writable by name, never copied with templates.
    template <class V> TypeBuilder& property(const char* name, V (T::*getter)() const, void (T::*setter)(V)) {
        FieldInfo f;
        f.name = name;
        f.get = [getter](const Component& c, const RefResolver& r) {
            return Codec<std::remove_cvref_t<V>>::toJson((static_cast<const T&>(c).*getter)(), r);
        };
        f.set = [setter](Component& c, const Json& j, RefResolver& r, std::string& err) {
            std::remove_cvref_t<V> value{};
            if (!Codec<std::remove_cvref_t<V>>::fromJson(value, j, r, err)) return false;
            (static_cast<T&>(c).*setter)(value);
            return true;
        };
        f.copy = [](Component&, const Component&, const RemapTable&) {};
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class R, class... A> TypeBuilder& op(const char* name, R (T::*fn)(A...)) {
        OperationInfo o;
        o.name = name;
        o.arity = sizeof...(A);
        o.call = [fn](Component& c, const Json& args, RefResolver& r, Json& result, std::string& err) {
            if (sizeof...(A) > 0 && (!args.is_array() || args.size() != sizeof...(A))) {
                err = "expected " + std::to_string(sizeof...(A)) + " argument(s)";
                return false;
            }
            std::tuple<std::remove_cvref_t<A>...> values;
            if (!detail::readArgs(values, args, r, err, std::index_sequence_for<A...>{})) return false;
            T& self = static_cast<T&>(c);
            if constexpr (std::is_void_v<R>) {
                std::apply([&](auto&... a) { (self.*fn)(a...); }, values);
            } else {
                R value = std::apply([&](auto&... a) { return (self.*fn)(a...); }, values);
                result = Codec<std::remove_cvref_t<R>>::toJson(value, r);
            }
            return true;
        };
        info_.operations.push_back(std::move(o));
        return *this;
    }

private:
    TypeInfo& info_;
};

namespace detail {
template <class T> struct TypeRegistrar {
    explicit TypeRegistrar(const char* name, void (*describe)(TypeBuilder<T>&)) {
        TypeInfo& info = Registry::instance().add(name, std::type_index(typeid(T)));
        if constexpr (std::is_abstract_v<T>)
            info.create = nullptr;
        else
            info.create = [] { return std::unique_ptr<Component>(new T()); };
        info.hookMask = hookMaskOf<T>();
        TypeBuilder<T> b(info);
        describe(b);
    }
};
} // namespace detail

} // namespace bw::platform

/// Registers a component type under its name, with the fields and operations the block names:
/// BW_REGISTER_COMPONENT(Door) { r.field("openAngle", &Door::openAngle); r.op("Open", &Door::Open); }
/// A derived type names its registered base first: `r.base<Collider>();`.
#define BW_REGISTER_COMPONENT(Type)                                                                                    \
    static void bwDescribe_##Type(::bw::platform::TypeBuilder<Type>& r);                                               \
    static const ::bw::platform::detail::TypeRegistrar<Type> bwRegistrar_##Type(#Type, &bwDescribe_##Type);            \
    static void bwDescribe_##Type([[maybe_unused]] ::bw::platform::TypeBuilder<Type>& r)
