#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace bw::platform {
class GameObject;
} // namespace bw::platform

namespace bw::platform::detail {

/// Splits "Name#3" into the name and its 1-based ordinal among same-named siblings. A suffix that is not
/// all digits is part of the name; an ordinal of 0 or beyond int range names no object.
std::pair<std::string_view, int> splitOrdinal(std::string_view part);

/// The object at `path` ("/A/B#2/C", see GameObject::path) starting from `roots`; null when none.
/// One walk for the live world and for a scene file being loaded.
GameObject* findByPath(const std::vector<GameObject*>& roots, std::string_view path);

} // namespace bw::platform::detail
