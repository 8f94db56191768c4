#pragma once

#include "platform/Reflection.h"

#include <optional>
#include <string_view>

namespace bw {

// Reaches components of other subsystems by their registered type name, so that a caller works with
// whatever partner types the program is built with. Each call reports whether the partner had the
// named field or operation; callers skip quietly when it did not.
class Partner {
public:
    // The first component on `object` whose type is, or derives from, the type registered as `typeName`.
    static platform::Component* on(const platform::GameObject& object, std::string_view typeName);
    // The first such component on `object` or below it, inactive objects included.
    static platform::Component* inChildren(const platform::GameObject& object, std::string_view typeName);
    // The first such component on an active object of the world.
    static platform::Component* inScene(const platform::World& world, std::string_view typeName);

    // Calls the reflected operation `op` with `args` (a JSON array; object references as paths).
    static bool call(platform::Component& target, std::string_view op, const platform::Json& args = nullptr,
                     platform::Json* result = nullptr);
    static bool set(platform::Component& target, std::string_view field, const platform::Json& value);
    static std::optional<platform::Json> get(const platform::Component& target, std::string_view field);

    // How an object is named in `args` and field values: its path in the live world.
    static platform::Json ref(const platform::GameObject& object);
};

} // namespace bw
