#pragma once

#include "platform/Component.h"

#include <glm/glm.hpp>

namespace bw {

// Makes its object tremble around where it stands: a machine shakes while it works. Moves the object only;
// the phone's vibration is the haptics service. Field names are part of the scene format; keep them.
class Vibration final : public platform::Component {
public:
    float _time = 0.2f;               // length of one shake, seconds (0 to 2)
    float _distance = 0.1f;           // largest offset from the start, world units (0 to 2)
    float _delayBetweenShakes = 0.0f; // pause between two offsets, seconds (0 to 0.1); 0 moves every frame

    // Run-time state.
    glm::vec3 _startPos{0.0f};  // world position the shake returns to
    float _timer = 0.0f;        // seconds into the current shake
    glm::vec3 _randomPos{0.0f}; // the current offset
    bool isKeepVibrate = false; // shake again whenever a shake ends

    // One shake from where the object stands. During a shake the start point stays the same, so a new
    // request restarts the timer instead of drifting the object.
    void StartShake();
    // Shakes for good: each shake starts the next one.
    void KeepVibrate();

    void onDisable() override;

private:
    platform::Routine shake();
    void beginShake();

    platform::RoutineId shakeRoutine_ = 0;
    bool isShaking_ = false;
    glm::vec3 startLocal_{0.0f}; // the same point in the parent's frame, restored exactly at the end
};

} // namespace bw
