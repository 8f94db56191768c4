#pragma once
// Keeps the fixed-tilt orthographic camera over its targets (normally the player), shows other objects
// for a moment while holding the player still, and pulls back to a wide view for the win.

#include "platform/Component.h"
#include "platform/Handle.h"

#include <glm/glm.hpp>

#include <vector>

namespace bw::platform {
class Camera;
class GameObject;
} // namespace bw::platform

namespace bw {

class MultipleTargetsCamera final : public platform::Component {
public:
    std::vector<platform::Handle<platform::GameObject>> targets; // the player is appended at start
    glm::vec3 offset{0.0f};                             // the camera's start position; its y is the fixed height
    float smoothTime = 0.5f;                            // seconds; 0.1 after the first show
    glm::vec3 velocity{0.0f};                           // state of the follow smoothing
    platform::Handle<platform::Camera> cam;             // the camera component on this object
    platform::Handle<platform::GameObject> gameManager; // stored only
    bool mapCam = false;                                // map scene camera: keeps its x
    bool isWin = false;                                 // win view: targets that no longer exist are skipped

    void TempZoomTo(platform::Handle<platform::GameObject> zoomObject, float delayTime);
    /// After `delayTime`, shows the object for about 3 s (zoom in 1 s, hold 1 s, back 1 s), holding the player.
    void ZoomTo(platform::Handle<platform::GameObject> zoomObject, float delayTime);
    void TempZoomToDouble(platform::Handle<platform::GameObject> firstObject,
                          platform::Handle<platform::GameObject> secondObj, float delayTime);
    /// As ZoomTo, showing the second object for 2 s more before returning.
    void ZoomToDouble(platform::Handle<platform::GameObject> firstObj, platform::Handle<platform::GameObject> secondObj,
                      float delayTime);
    void StartPan();
    void StartWinCamera(float targetX);
    /// Pulls back to orthographic size `value` and the win tilt over `time` seconds, then follows the player
    /// again. `targetPos` is not used.
    void ZoomOut(float value, glm::vec3 targetPos, float time);
    void RemoveBlock(platform::Handle<platform::GameObject> _block);
    void ZoomBack();
    void StopTracking();

    /// The camera's orthographic size, or `fallback` without a camera component.
    float orthographicSize(float fallback = 0.0f) const;
    void setOrthographicSize(float size);

    void start() override;
    void lateUpdate() override;

private:
    platform::Routine zoomTo(platform::Handle<platform::GameObject> zoomObject, float delayTime);
    platform::Routine zoomToDouble(platform::Handle<platform::GameObject> firstObj,
                                   platform::Handle<platform::GameObject> secondObj, float delayTime);
    platform::Routine zoomOut(float value, float duration);
    platform::Routine changeSize(float from, float to, float duration);
    void setPlayerZooming(bool zooming);
    void targetPlayerOnly();
    platform::GameObject* player() const;
};

} // namespace bw
