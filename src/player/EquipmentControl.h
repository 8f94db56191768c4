#pragma once
// The equipment spot on the factory floor: shows a model of the next vehicle the player does not own yet
// (scooter, then trolley, then liftfork) with a glow, and opens the equipment panel through the game flow
// when the player walks in. Ownership is read from the level manager's stored upgrade statuses; after a
// purchase the model shrinks away and the next offer appears 10 s later. Idle once the liftfork is owned.

#include "core/GameTypes.h"
#include "fx/SpotPop.h"
#include "platform/Component.h"
#include "platform/Handle.h"

namespace bw::platform {
class GameObject;
class ParticleEffect;
} // namespace bw::platform

namespace bw {

class GameManager;
class LevelManger;
class Player;

class EquipmentControl final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    static constexpr float popSpeed = 2.0f;
    static constexpr float nextOfferSeconds = 10.0f; // from a purchase to the next offer

    bool isReady = false; // the model has popped in: walking in opens the panel
    platform::Handle<GameManager> gameManager;
    platform::Handle<LevelManger> levelManger; // spelling is part of the scene format; keep it
    platform::Handle<Player> player;
    platform::Handle<platform::ParticleEffect> lightEffect;
    ObjectRef Scooter, Trolley, Car; // the display models; Car is the liftfork
    EquipStatus equipStatus = EquipStatus::None;
    ObjectRef currentEquip;

    /// Decides the offer from the stored statuses and pops its model in.
    void CheckStatus();
    void OpenMenu();
    /// The offered piece was bought or unlocked: its model goes, the next offer comes 10 s later.
    void NewEquipmentGot();
    void Appear();
    void Disappear();

    /// What the trigger volume's enter event runs for the body concerned.
    void bodyEntered(const platform::GameObject& body);

    void start() override;
    void onTriggerEnter(platform::Collider& other) override;

private:
    void show(const ObjectRef& model, EquipStatus owned);

    SpotPop pop_;
};

} // namespace bw
