#pragma once

// The registry of component types: their names, fields and callable operations, and the registration
// block beside each type (BW_REGISTER_COMPONENT).

#include "platform/JsonCodec.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace bw::platform {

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
