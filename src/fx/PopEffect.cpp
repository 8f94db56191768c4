/*
 * Runs scale animations as routines: popThrough does the blending, and the other two functions
 * only choose its goals. Each phase starts from the scale the object has at that moment, so an
 * interrupted pop can be followed by another without a jump.
 */
#include "fx/PopEffect.h"

#include "platform/MathUtil.h"
#include "platform/Time.h"
#include "platform/Transform.h"

namespace bw {

platform::Routine popThrough(platform::Handle<platform::Transform> target, const platform::Time* time, float speed,
                             std::vector<glm::vec3> goals) {
    for (const glm::vec3& goal : goals) {
        platform::Transform* t = target.get();
        if (t == nullptr) co_return;
        const glm::vec3 from = t->localScale();
        float p = 0.0f;
        // Speed must be positive or p never passes 1. With speed 5 and 0.02 s frames p runs 0.3,
        // 0.6, 0.9, 1.2; clamping the last makes the phase end exactly on its goal.
        while (p <= 1.0f) {
            p = popStep(p, time->deltaTime(), speed);
            t = target.get();
            if (t == nullptr) co_return;
            t->setLocalScale(glm::mix(from, goal, platform::clamp01(p)));
            co_await platform::endOfFrame();
        }
    }
}

platform::Routine popScale(platform::Handle<platform::Transform> target, const platform::Time* time, float speed,
                           float direction, bool disappear) {
    if (disappear) return popThrough(target, time, speed, {glm::vec3(0.0f)});
    return popThrough(target, time, speed,
                      {{0.9f * direction, 1.2f, 0.9f}, {1.1f * direction, 0.9f, 1.1f}, {direction, 1.0f, 1.0f}});
}

platform::Routine popAway(platform::Handle<platform::Transform> target, const platform::Time* time, float speed) {
    return popThrough(target, time, speed, {{0.9f, 1.2f, 0.9f}, {1.1f, 0.9f, 1.1f}, glm::vec3(0.0f)});
}

} // namespace bw
