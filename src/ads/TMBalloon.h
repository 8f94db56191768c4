#pragma once
// The timed reward's balloon: comes down onto its landing point, leaves its box on the ground and rises
// away. The box opens and drops items of kinds the factory sells (those trucks want, else those of the
// sellable output stacks); they tumble out, then lie ready to be picked up.

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace bw::platform {
class GameObject;
}

namespace bw {

class TMBalloon final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    static constexpr float riseHeight = 30.0f;

    glm::vec3 targetPos{0.0f};
    std::int32_t numOfPro = 0;
    ObjectRef Box; // child; its Animation has the clip "TM_BOX_Open"
    ObjectRef gameManager;

    void MoveIn(glm::vec3 pos, std::int32_t num);
    void OpenBox();

    void start() override;

private:
    platform::Routine flight();
    platform::Routine settle(ObjectRef item);
};

} // namespace bw
