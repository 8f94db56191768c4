/*
 * Moves an item in a straight line by blending from its start to the target with a fraction that
 * grows once per awaited step.
 */
#include "sales/ItemGlide.h"

#include "platform/MathUtil.h"
#include "platform/Transform.h"

namespace bw {

platform::Routine glideItem(platform::Handle<platform::GameObject> item, glm::vec3 target, float speed,
                            float stepSeconds) {
    platform::GameObject* go = item.get();
    if (go == nullptr) co_return;
    const glm::vec3 start = go->transform().localPosition();
    const float distance = glm::length(start - target);
    // Fraction of the way covered per step: speed 3 over distance 1.5 at 0.02 s gives 0.04. A
    // near-zero distance takes 2.0 instead of a division, so one pass ends the loop.
    const float step = distance > 1e-6f ? speed / distance * stepSeconds : 2.0f;
    float t = 0.0f;
    while (item.exists() && t <= 1.0f) {
        t += step;
        item->transform().setLocalPosition(glm::mix(start, target, platform::clamp01(t)));
        co_await platform::fixedStep();
    }
    if (platform::GameObject* landed = item.get()) landed->transform().setLocalPosition(target);
}

} // namespace bw
