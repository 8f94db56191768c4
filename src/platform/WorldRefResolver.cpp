/*
 * Turns reference text into objects of the live world and objects back into paths. A leading '@'
 * picks a template by the rest of the text; anything else, the empty string included, is looked up
 * as a path.
 */
#include "platform/WorldRefResolver.h"

#include "platform/World.h"

namespace bw::platform {

GameObject* WorldRefResolver::resolveObject(const std::string& text, std::string& error) {
    GameObject* found = nullptr;
    if (!text.empty() && text.front() == '@')
        found = world_.getTemplate(text.substr(1), error);
    else
        found = world_.findByPath(text);
    // A message from the template lookup is kept. Callers must pass `error` empty, since leftover
    // text suppresses this one.
    if (found == nullptr && error.empty()) error = "no object at \"" + text + "\"";
    return found;
}

std::string WorldRefResolver::describe(const GameObject& object) const {
    return object.path();
}

std::string NoRefResolver::describe(const GameObject& object) const {
    return object.path();
}

} // namespace bw::platform
