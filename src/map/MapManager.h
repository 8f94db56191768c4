#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace bw {

namespace platform {
class GameObject;
class Transform;
} // namespace platform

// The map scene's script, shown between factories: darkens every land from the next factory on, then
// opens the next one (the land lights up, its path fades in, its products pop up, the map character
// walks there) and shows the go button, or the start-over button after the tenth factory. Reads the
// factory just won from the save data; start-over wipes the preferences store but six keys.
// Field names are part of the scene format (`currnetUnlockPath` included); keep them.
class MapManager final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    // Run-time state.
    std::int32_t unlockLv = 0; // the land being opened, 0-based; land i is the factory of build index i + 2
    ObjectRef mapPlayer;       // the object tagged "Player"; its animator sits on a child
    ObjectRef currentUnlockLand, currnetUnlockPath, currentUnlockProduct;

    // Scene settings.
    std::vector<ObjectRef> Lands;     // one per factory, in factory order
    std::vector<ObjectRef> Paths;     // Paths[i] leads to land i
    std::vector<ObjectRef> Positions; // not read
    std::vector<ObjectRef> Products;  // Products[i] holds factory i's product models as children
    ObjectRef GoButton;               // bound to GoNextLevel
    ObjectRef StartOverButton;        // bound to StartOver

    // Careful: both load a scene at the end of the frame.
    void GoNextLevel();
    void StartOver();
    void SetMapStatus();
    std::int32_t CheckUpgradeKey(std::string key);
    void SetUpgradeKey(std::string key, std::int32_t level);
    // The pop-up of one product model, `delay` s from now.
    platform::Routine AppearEffect(float speed, ObjectRef resource, float delay);

    // The land opened after the factory of build index `justPassedLv`: one less, when that lies in
    // 0..10, else 0 (so 0 and negative values open land 0 like the tutorial factory).
    static std::int32_t unlockLvFor(std::int32_t justPassedLv);
    // The build index the go button loads for land `lv` in a build list of `sceneCount` scenes whose
    // map scene has build index `mapIndex`: lv + 2 while that is a scene other than the map, else 2,
    // the first factory after the tutorial factory.
    static std::int32_t nextSceneFor(std::int32_t lv, std::int32_t sceneCount, std::int32_t mapIndex);
    // The keys start-over keeps: the player's own upgrades, equipment and wallet.
    static const std::vector<std::string>& keptKeys();

    void awake() override;
    void start() override;
    // The map scene is left: the wallet carried through it is stored, as every scene change stores it.
    void onDisable() override;

private:
    platform::Routine UnlockCoro();
    // Blends the tint of `object` (see tintOf) from its own current colour to `to` over `seconds`.
    platform::Routine blendTint(ObjectRef object, glm::vec4 to, float seconds);
    // Sets a trigger on the map character's animator (on a child of it), if there is one.
    void setTrigger(const char* name);
    platform::GameObject* element(const std::vector<ObjectRef>& list, std::int32_t index) const;
};

} // namespace bw
