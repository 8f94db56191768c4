#pragma once

#include "platform/detail/AnimClipSet.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bw::platform::detail {

enum class AnimParamType : std::uint8_t { Trigger, Bool, Float, Int };

struct AnimParameter {
    std::string name; // as authored; game code sets it by this exact name
    AnimParamType type = AnimParamType::Trigger;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimConditionMode : std::uint8_t {
    If,       // trigger set, or bool true
    IfNot,    // bool false
    Greater,  // float or int strictly above the threshold
    Less,     // float or int strictly below the threshold
    Equals,   // int equal to the threshold
    NotEqual, // int not equal to the threshold
};

struct AnimCondition {
    std::uint32_t parameter = 0; // index into the controller's parameters
    AnimConditionMode mode = AnimConditionMode::If;
    float threshold = 0.0f; // ints compare against it exactly (it holds a whole number for them)
};

/// A way out of a state (or out of any state). Taken when all conditions hold and, with an exit time, when the
/// source state's normalised time reaches it; the trigger parameters among its conditions are consumed then.
struct AnimTransition {
    std::uint32_t to = 0; // state index
    std::vector<AnimCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 0.0f;           // normalised time of the source state
    float duration = 0.0f;           // seconds of cross-fade; 0 switches at once
    bool canTransitionToSelf = true; // any-state transitions only: may restart the state it is already in
};

/// One clip of a state, with its place on the blend parameter's axis (unused for a single clip).
struct AnimMotion {
    std::uint32_t clip = 0; // index into the clip set
    float threshold = 0.0f;
};

struct AnimState {
    std::string name;                // read back by game code exactly as authored
    std::vector<AnimMotion> motions; // none (an empty state: rest pose), one clip, or a 1D blend
    int blendParameter = -1;         // float parameter the motions blend on, -1 for none
    float speed = 1.0f;
    int speedParameter = -1; // float parameter multiplying the speed, -1 for none
    std::vector<AnimTransition> transitions;
};

/// An animator controller as data: parameters with their defaults, states with their clips, transitions and
/// the clips themselves. Loaded once from a controller file and shared by every animator that uses it.
class AnimController {
public:
    const std::vector<AnimParameter>& parameters() const { return parameters_; }
    const std::vector<AnimState>& states() const { return states_; }
    const std::vector<AnimTransition>& anyStateTransitions() const { return anyState_; }
    std::uint32_t defaultState() const { return defaultState_; }
    const AnimClipSet& clips() const { return clips_; }

    int parameterIndex(std::string_view name) const;
    int stateIndex(std::string_view name) const;

    /// Loads a controller file (format in docs/animation.md). On failure returns nothing and sets `error` to
    /// a message naming the file, the state or clip, and the field.
    static std::optional<AnimController> loadFile(const std::filesystem::path& path, std::string& error);
    static std::optional<AnimController> fromJson(const nlohmann::json& document, const std::string& fileLabel,
                                                  const std::filesystem::path& baseDir, std::string& error);

private:
    std::vector<AnimParameter> parameters_;
    std::vector<AnimState> states_;
    std::vector<AnimTransition> anyState_;
    std::uint32_t defaultState_ = 0;
    AnimClipSet clips_;
};

} // namespace bw::platform::detail
