#pragma once
// A walking buyer: a random look, a status the counters read, and scripted straight walks (timed or at a
// fixed speed) that turn it towards where it goes. The buyer zone sends it in, a customer point calls it to
// the counter or into its queue, a selling point keeps it in a line; once served it walks out of the
// factory and is destroyed with the goods it holds. It never uses the navigation service.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

#include <vector>

namespace bw::platform {
class Animator;
class GameObject;
} // namespace bw::platform

namespace bw {

class CustomerPoint;

class Customer final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    // Scene settings. The body is an object whose MeshRenderer colour is the skin; skins are colours.
    std::vector<ObjectRef> Outfits;
    std::vector<glm::vec4> SkinsMats;
    ObjectRef _skinnedMeshRenderer;

    // Run-time state.
    platform::Handle<platform::Animator> animator;
    CustomerStatus customerStatus = CustomerStatus::Entering;
    bool isReverse = false;
    glm::vec3 doorPos{0.0f};

    void SetOutlook();
    void EnableObject(std::int32_t index);
    void Hold();
    void Leave();
    void MoveForward();
    void MoveTo(glm::vec3 pos, float time);
    void EnterFactory(glm::vec3 pointA, glm::vec3 pointB, bool isStriaghtLine);
    void EnterFactoryFirst(glm::vec3 pointA, glm::vec3 pointB, bool isStriaghtLine);
    void AssignToCustomerPoint(glm::vec3 tarPos, platform::Handle<CustomerPoint> customerPoint);
    void LineUp(glm::vec3 pointA);

    // The walks; callers start them on this component (startRoutine) so that they stop with it.
    platform::Routine EnterFactoryCoro(glm::vec3 pointA, glm::vec3 pointB, bool isStriaghtLine);
    platform::Routine EnterFactoryCoroFirst(glm::vec3 pointA, glm::vec3 pointB, bool isStriaghtLine);
    platform::Routine AssignToCustomerPointCoro(glm::vec3 pointA, platform::Handle<CustomerPoint> customerPoint);
    platform::Routine LineUpCoro(glm::vec3 pointA);
    platform::Routine FakeMovingCoro();

    /// Stops every walk the customer is running and leaves it where it stands.
    void stopWalks() { stopAllRoutines(); }

    void start() override;

private:
    // Walk legs beside the shared timed and physics walks (sales/CustomerWalk). Frame: the speed walk's step
    // taken once per frame (the walk to a counter).
    platform::Routine frameWalk(glm::vec3 target);
    platform::Routine stepWalk(glm::vec3 target); // trigger "Walking", a physics walk, trigger "Idle"
    void faceFinal();
    platform::Animator* ownAnimator();
    void setTrigger(const char* name);
    void resetTrigger(const char* name);
};

} // namespace bw
