/*
 * Resolves slash-separated object paths one level at a time: findByPath cuts off each part,
 * splitOrdinal turns it into a name and a count, and the matching object's children become the
 * next level.
 */
#include "platform/detail/ObjectPath.h"

#include "platform/GameObject.h"
#include "platform/detail/JsonText.h"

#include <algorithm>

namespace bw::platform::detail {

std::pair<std::string_view, int> splitOrdinal(std::string_view part) {
    const std::size_t hash = part.rfind('#');
    if (hash == std::string_view::npos) return {part, 1};
    const std::string_view digits = part.substr(hash + 1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return {part, 1};
    // "Name#3" gives "Name" and 3. When parseOrdinal yields no value the ordinal becomes 0, which
    // matches nothing, because findByPath counts matches from 1.
    return {part.substr(0, hash), parseOrdinal(digits).value_or(0)};
}

GameObject* findByPath(const std::vector<GameObject*>& roots, std::string_view path) {
    if (path.empty() || path.front() != '/') return nullptr;
    path.remove_prefix(1);
    const std::vector<GameObject*>* level = &roots;
    std::vector<GameObject*> children;
    while (true) {
        const std::size_t slash = path.find('/');
        const auto [name, ordinal] = splitOrdinal(path.substr(0, slash));
        int seen = 0;
        GameObject* current = nullptr;
        for (GameObject* c : *level) {
            // The counter advances only on a name match, so siblings with other names between two
            // matches do not shift the ordinal.
            if (c->name() == name && ++seen == ordinal) {
                current = c;
                break;
            }
        }
        // No slash left means this was the last part.
        if (current == nullptr || slash == std::string_view::npos) return current;
        path = path.substr(slash + 1);
        children.clear();
        for (Transform* t : current->transform().children()) children.push_back(&t->gameObject());
        level = &children;
    }
}

} // namespace bw::platform::detail
