#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bw::platform {

class GameObject;

/// One problem the scene validator found: where, and what.
struct SceneProblem {
    std::string objectPath; // "/Floor/Press", or empty for the scene as a whole
    std::string message;
};

/// A content rule checked by `--validate` on a scene that loaded cleanly: it walks the scene's root objects
/// (built but never run) and reports what breaks the game's rules. Game code registers its rules with
/// BW_SCENE_RULE beside the components they concern.
using SceneRule = std::function<void(const std::vector<GameObject*>& roots, std::vector<SceneProblem>& problems)>;

void registerSceneRule(std::string name, SceneRule rule);
struct NamedSceneRule {
    std::string name;
    SceneRule rule;
};
const std::vector<NamedSceneRule>& sceneRules();

namespace detail {
struct SceneRuleRegistrar {
    SceneRuleRegistrar(const char* name, SceneRule rule) { registerSceneRule(name, std::move(rule)); }
};
} // namespace detail

} // namespace bw::platform

/// BW_SCENE_RULE(unlockSequence) { ... uses `roots` and `problems` ... }
#define BW_SCENE_RULE(Name)                                                                                            \
    static void bwSceneRule_##Name(const std::vector<::bw::platform::GameObject*>& roots,                              \
                                   std::vector<::bw::platform::SceneProblem>& problems);                               \
    static const ::bw::platform::detail::SceneRuleRegistrar bwSceneRuleRegistrar_##Name(#Name, &bwSceneRule_##Name);   \
    static void bwSceneRule_##Name([[maybe_unused]] const std::vector<::bw::platform::GameObject*>& roots,             \
                                   [[maybe_unused]] std::vector<::bw::platform::SceneProblem>& problems)
