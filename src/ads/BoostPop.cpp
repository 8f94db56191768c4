#include "ads/BoostPop.h"

#include "fx/PopEffect.h"
#include "platform/MathUtil.h"
#include "platform/Time.h"
#include "platform/Transform.h"

namespace bw {

platform::Routine boostPop(platform::Handle<platform::Transform> target, const platform::Time* time, float speed,
                           bool vanish) {
    const glm::vec3 goals[] = {{0.9f, 1.2f, 0.9f}, {1.1f, 0.9f, 1.1f}, glm::vec3(vanish ? 0.0f : 1.0f)};
    for (const glm::vec3& goal : goals) {
        platform::Transform* t = target.get();
        if (t == nullptr) co_return;
        const glm::vec3 from = t->localScale();
        float p = 0.0f;
        while (p <= 1.0f) {
            p = popStep(p, time->deltaTime(), speed);
            t = target.get();
            if (t == nullptr) co_return;
            t->setLocalScale(glm::mix(from, goal, platform::clamp01(p)));
            co_await platform::endOfFrame();
        }
    }
}

} // namespace bw
