#pragma once
// Where finished items wait to be taken: a machine's output stack or a ready-made pile. Lays its items out
// by its layout, hands the top item to the player standing in its trigger volume (one per physics step, or
// one per interval) and to a helper that asks, and shows a bubble with the product's picture 4 s after it
// runs empty. Field names are part of the scene format (Capacity, PosMargin, hor_margin, DisplayImg); keep
// them.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace bw::platform {
class GameObject;
}

namespace bw {

class GameManager;
class MachineController;

class FinishProduct final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    std::int32_t Capacity = 10;
    std::int32_t currentLoad = 0;
    std::vector<ObjectRef> Outputs; // first received first; the top is the last
    ResourcesType finishProductType = ResourcesType::None;
    AlignType alignType = AlignType::Ver;
    float alignSpeed = 10.0f;
    float PosMargin = 0.7f;
    float hor_margin = 0.65f;
    float ver_margin = 0.65f;
    platform::Handle<MachineController> machineController; // the owning machine, found among the parents
    bool isSellable = false;
    bool withInterval = false; // after each item given, give nothing for `interval` seconds
    float interval = 0.3f;
    bool blocking = false;
    bool isFastStacking = false;
    ObjectRef DisplayImg; // the empty bubble: an object with a sprite renderer
    platform::Handle<GameManager> gameManager;
    bool shouldShowDisplay = false;
    bool notRequiredInput = false; // the owning machine makes products from nothing: no bubble

    void SetFinishProduct(ResourcesType resourcesType);
    void ReceiveProduct(ObjectRef Product);
    void SetInitalFinishProduct(std::int32_t amount, ObjectRef Product);
    bool isFull();
    /// Gives the top item to a helper's carried stack; false when blocked or empty.
    bool CheckResourcesFromWorker(ObjectRef worker);
    glm::vec3 GetProductPos(std::int32_t productIndex);
    void ShowDisplayImg();
    void HideDisplayImg();
    void ShouldDisplay();
    void Block();
    void Unblock();
    void GetProduct() {}

    /// What the trigger volume's stay and exit events run for the body concerned.
    void bodyStays(const platform::GameObject& body);
    void bodyLeft(const platform::GameObject& body);

    void start() override;
    void onTriggerStay(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

private:
    platform::Routine placementMove(ObjectRef item, glm::vec3 slot);
    ObjectRef takeTop();
    static void stopItemAnimations(platform::GameObject& item);
};

} // namespace bw
