/*
 * Draws a random scale and yaw and writes them to the transform, replacing the old values, so
 * repeated calls do not compound.
 */
#include "fx/RandomPlacing.h"

#include "platform/Reflection.h"
#include "platform/World.h"

#include <cfenv>
#include <cmath>

namespace bw {

// Halves go to the even neighbour: 0.125 gives 12.5, then 12, then 0.12, while 0.875 gives 0.88.
// nearbyint follows the thread's rounding mode, so the mode is set for the call and then restored.
float RandomPlacing::roundToHundredths(double s) {
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(s * 100.0) / 100.0;
    std::fesetround(previous);
    return static_cast<float>(rounded);
}

RandomPlacing::Placement RandomPlacing::draw(platform::Random& random, float minScale, float maxScale) {
    Placement p;
    p.scale = roundToHundredths(static_cast<double>(random.range(minScale, maxScale)));
    p.yawDegrees = random.range(0, 360);
    return p;
}

void RandomPlacing::OnValidate() {
    const Placement p = draw(random(), minScale, maxScale);
    transform().setLocalScale(glm::vec3(p.scale));
    transform().setLocalEulerAngles({0.0f, static_cast<float>(p.yawDegrees), 0.0f});
}

} // namespace bw

using bw::RandomPlacing;

BW_REGISTER_COMPONENT(RandomPlacing) {
    r.field("minScale", &RandomPlacing::minScale);
    r.field("maxScale", &RandomPlacing::maxScale);
    r.op("OnValidate", &RandomPlacing::OnValidate);
}
