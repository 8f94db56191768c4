/*
 * Keeps all registered scene rules in one list, created on first use so that registrars running
 * during static initialisation find it ready.
 */
#include "platform/SceneRules.h"

namespace bw::platform {

namespace {
std::vector<NamedSceneRule>& rules() {
    static std::vector<NamedSceneRule> r;
    return r;
}
} // namespace

void registerSceneRule(std::string name, SceneRule rule) {
    rules().push_back({std::move(name), std::move(rule)});
}

const std::vector<NamedSceneRule>& sceneRules() {
    return rules();
}

} // namespace bw::platform
