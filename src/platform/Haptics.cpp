#include "platform/Haptics.h"

namespace bw::platform {

void Haptics::play(HapticPreset preset) {
    if (!enabled_) return;
    ++counts_[static_cast<std::size_t>(preset)];
    if (rumble_) rumble_(preset, rumbleFor(preset));
}

Rumble Haptics::rumbleFor(HapticPreset preset) {
    // Short and light, like the phone patterns they stand for: a selection is a barely-there tick, a
    // light impact a soft knock, a success a firmer and longer buzz.
    switch (preset) {
    case HapticPreset::Selection:
        return {0.0f, 0.25f, 15};
    case HapticPreset::LightImpact:
        return {0.3f, 0.3f, 30};
    case HapticPreset::Success:
        return {0.5f, 0.7f, 80};
    }
    return {};
}

} // namespace bw::platform
