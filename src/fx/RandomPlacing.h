#pragma once
// A scene-editing aid for scattered decoration: applying it gives the object a random uniform scale in
// [minScale, maxScale] (two decimals, halves to even) and a random yaw in whole degrees. It never runs in
// the game; the editing tool calls OnValidate (see docs/production.md).

#include "platform/Component.h"

#include <glm/glm.hpp>

namespace bw::platform {
class Random;
}

namespace bw {

class RandomPlacing final : public platform::Component {
public:
    float minScale = 0.8f;
    float maxScale = 1.2f;

    struct Placement {
        float scale = 1.0f;
        int yawDegrees = 0;
    };
    /// The scale s rounded to two decimals (halves to even) and a yaw in [0, 360).
    static Placement draw(platform::Random& random, float minScale, float maxScale);
    static float roundToHundredths(double s);

    /// Applies a fresh placement to the object: local scale s x (1, 1, 1), local rotation (0, r, 0).
    void OnValidate();
};

} // namespace bw
