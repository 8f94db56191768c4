#include "ads/BoostPop.h"

#include "fx/PopEffect.h"

namespace bw {

platform::Routine boostPop(platform::Handle<platform::Transform> target, const platform::Time* time, float speed,
                           bool vanish) {
    return popThrough(target, time, speed, {{0.9f, 1.2f, 0.9f}, {1.1f, 0.9f, 1.1f}, glm::vec3(vanish ? 0.0f : 1.0f)});
}

} // namespace bw
