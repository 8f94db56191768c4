/*
 * Walks an animal between random points of its FieldArea while it is enabled. awake finds the
 * animation, onEnable starts wander, and wander repeats one cycle: pick a goal, walk there with
 * the animation playing, then stand for 1 to 5 s. A walk lasts 3 to 8 s whatever its length, so
 * the speed follows from the distance.
 */
#include "production/LittleCowControl.h"

#include "platform/Animation.h"
#include "platform/Collider.h"
#include "platform/MathUtil.h"
#include "platform/Random.h"
#include "platform/Reflection.h"
#include "platform/Transform.h"
#include "platform/World.h"

#include <glm/gtc/constants.hpp>

namespace bw {

void LittleCowControl::awake() {
    _animation = getComponent<platform::Animation>();
    if (!_animation.exists()) _animation = gameObject().getComponentInChildren<platform::Animation>();
}

void LittleCowControl::onEnable() {
    startRoutine(wander()); // routines stop by themselves when the component is disabled
}

glm::vec3 LittleCowControl::GetRandomPointInsideCollider(const platform::BoxCollider& boxCollider) {
    platform::Random& random = world().random();
    const glm::vec3 half = boxCollider.size * 0.5f;
    // Picked along the box's own axes and transformed afterwards, so the point also lies inside a
    // turned or scaled field.
    const glm::vec3 local = boxCollider.center + glm::vec3(random.range(-half.x, half.x), random.range(-half.y, half.y),
                                                           random.range(-half.z, half.z));
    return glm::vec3(boxCollider.transform().localToWorld() * glm::vec4(local, 1.0f));
}

platform::Routine LittleCowControl::wander() {
    platform::Random& random = world().random();
    while (true) {
        const platform::BoxCollider* area = FieldArea.get();
        if (area == nullptr) { // no area (yet): stand still
            co_await platform::seconds(1.0f);
            continue;
        }
        if (platform::Animation* clip = _animation.get()) clip->Play();
        glm::vec3 goal = GetRandomPointInsideCollider(*area);
        const glm::vec3 from = transform().position();
        // Keeps the animal's height; the random y of the point would lift or sink it.
        goal.y = from.y;
        const float walkSeconds = random.range(3.0f, 8.0f);
        for (float elapsed = 0.0f; elapsed < walkSeconds;) {
            const float dt = time().deltaTime();
            const glm::vec3 toGoal(goal.x - transform().position().x, 0.0f, goal.z - transform().position().z);
            // At the goal the direction has no length, and normalizing it would give NaN.
            if (glm::length(toGoal) > 1e-4f) {
                // The random rate is in radians per second: a 0.02 s frame turns by at most 0.06
                // to 0.16 rad, about 3.4 to 9.2 degrees.
                const float maxDegrees = glm::degrees(dt * random.range(3.0f, 8.0f));
                transform().setRotation(platform::quatRotateTowards(
                    transform().rotation(), platform::quatLookRotation(glm::normalize(toGoal)), maxDegrees));
            }
            transform().setPosition(glm::mix(from, goal, platform::clamp01(elapsed / walkSeconds)));
            elapsed += dt;
            co_await platform::endOfFrame();
        }
        // The last frame was placed with elapsed still below walkSeconds, so this closes the gap
        // that is left.
        transform().setPosition(goal);
        if (platform::Animation* clip = _animation.get()) clip->Stop();
        co_await platform::seconds(random.range(1.0f, 5.0f));
    }
}

} // namespace bw

using bw::LittleCowControl;

BW_REGISTER_COMPONENT(LittleCowControl) {
    r.field("FieldArea", &LittleCowControl::FieldArea);
    r.field("_animation", &LittleCowControl::_animation);
}
