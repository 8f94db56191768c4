#pragma once
// The character the user steers: joystick to body velocity relative to the camera's yaw, facing the way it
// walks, the animation status machine, the vehicle bodies, the entrance and exit by the crane claw, the win
// dance, and the fall and recovery. Carried items live in its own CollectedResources stack.
// Field and operation names are part of the scene format (RecourcesCollect, new_playerStatus); keep them.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"

#include <glm/glm.hpp>

#include <string>

namespace bw::platform {
class Animator;
class GameObject;
class Joystick;
class Rigidbody;
} // namespace bw::platform

namespace bw {

class CollectedResources;
class DataManager;

class Player final : public platform::Component {
public:
    platform::Handle<platform::GameObject> gameManager; // the object tagged "GameManager"; stored only
    bool isGameStart = false;                           // the user may steer
    bool isGameFinish = false;                          // set by Win: no steering for the rest of the scene
    platform::Handle<platform::Rigidbody> rb;           // the character's physics body
    platform::Handle<platform::Animator> animator;      // the animation controller in the children
    PlayerStatus playerStatus = PlayerStatus::Idle;     // the status whose animation has been applied
    PlayerStatus new_playerStatus = PlayerStatus::Idle; // computed by the last physics step
    /// Velocity added per second of physics time at full deflection; the body's linear damping sets the
    /// top speed it reaches. The level manager copies the save data's walking speed in (UpdateSpeed).
    float speed = 240.0f;
    platform::Handle<platform::Joystick> joystick;
    platform::Handle<CollectedResources> collectedResources; // the character's own stack
    PlayerOutlook playerOutlook = PlayerOutlook::Normal;
    platform::Handle<platform::GameObject> Scooter; // vehicle bodies, one shown at a time
    platform::Handle<platform::GameObject> Car;     // the liftfork
    platform::Handle<platform::GameObject> Trolley;
    platform::Handle<platform::GameObject> playerBody; // the visible body, offset per vehicle
    glm::vec3 playScooterPos{0.0f, 0.31f, 0.0f};
    glm::vec3 playCarPos{0.0f, 0.348f, -0.98f};
    glm::vec3 playTrolleyPos{0.0f, 0.0f, -0.68f};
    // Objects holding the solid colliders on foot (and on the scooter), on the liftfork and with the
    // trolley; exactly one set is enabled.
    platform::Handle<platform::GameObject> bodyCollider;
    platform::Handle<platform::GameObject> carCollider;
    platform::Handle<platform::GameObject> trolleyCollider;
    bool isSkipGrab = false;                     // playable at once, no entrance by the claw
    platform::Handle<platform::GameObject> grab; // claw template with a GrabControl
    float grabY = 3.0f;                          // the claw's height above the character on the way in
    bool isFalling = false;
    bool isZooming = false; // written by the camera while it shows something else: the character stands
    platform::Handle<platform::GameObject> dustObj;
    glm::vec3 DustTrolleyPos{0.0f, 0.19f, -1.82f};
    glm::vec3 DustCarPos{0.0f, 0.19f, -1.82f};
    bool isDustOn = false;
    platform::Handle<platform::GameObject> cameraTransform; // the main camera, read once at start
    float cameraAngle = 0.0f;                               // its yaw in degrees

    void StartGame();
    /// Runs the entrance by the claw again.
    void MoveIn();
    /// Time scale back to 1, steering off, and the claw carries the character away.
    void MoveOut();
    /// Adds the item to the character's own stack.
    void RecourcesCollect(platform::Handle<platform::GameObject> resource);
    void Win();
    void WinDance();
    void Fall();
    void Recover();
    /// Shows the vehicle body, moves the visible body and the dust, swaps the collider, and re-places the
    /// stack for the liftfork and the trolley.
    void ChangeOutlook(PlayerOutlook _playerOutlook);
    void UpdateSpeed();
    void UpdateCapacity();
    void StartDust();
    void StopDust();

    void awake() override;
    void start() override;
    void update() override;
    void fixedUpdate() override;

private:
    platform::Routine entrance();
    platform::Routine exit();
    void moveStep();
    void applyStatus();
    platform::Animator* anim();
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    void setWalkingSpeed(float value);
    float walkingSpeed() const;
    std::string currentState() const;
    void setVelocity(glm::vec3 v);
    void addVelocity(glm::vec3 dv);
    void setKinematic(bool kinematic);
    DataManager* dataManager() const;
};

} // namespace bw
