#include "fx/SpotPop.h"

#include "fx/PopEffect.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"

#include <glm/glm.hpp>

#include <utility>
#include <vector>

namespace bw {

using platform::GameObject;
using platform::Handle;

namespace {
// `ready` points into the component that runs the routine, which stops the routine before it goes.
platform::Routine showModel(Handle<GameObject> model, const platform::Time* time, float speed, bool* ready) {
    if (GameObject* go = model.get()) {
        go->setActive(true);
        co_await popScale(&go->transform(), time, speed);
    }
    *ready = true;
}

platform::Routine hideModel(Handle<GameObject> model, const platform::Time* time, float speed) {
    if (GameObject* go = model.get()) {
        // The appear pop's first two phases, then down to nothing. (The goals are built before the await:
        // GCC 12 rejects a braced list as a coroutine call's argument there.)
        std::vector<glm::vec3> goals{glm::vec3(0.9f, 1.2f, 0.9f), glm::vec3(1.1f, 0.9f, 1.1f), glm::vec3(0.0f)};
        co_await popThrough(&go->transform(), time, speed, std::move(goals));
        if (GameObject* still = model.get()) still->setActive(false);
    }
}
} // namespace

void SpotPop::appear(platform::Component& owner, Handle<GameObject> model, float speed, bool& ready) {
    owner.stopRoutine(pop_);
    pop_ = owner.startRoutine(showModel(model, &owner.time(), speed, &ready));
}

void SpotPop::disappear(platform::Component& owner, Handle<GameObject> model, float speed, bool& ready) {
    ready = false;
    owner.stopRoutine(pop_);
    pop_ = owner.startRoutine(hideModel(model, &owner.time(), speed));
}

} // namespace bw
