/*
 * Pulls the camera back on a timer: enabling the component starts a routine that looks up the
 * camera, waits, snaps it to the close size and then widens it frame by frame.
 */
#include "player/FakeZoom.h"

#include "platform/Camera.h"
#include "platform/Reflection.h"
#include "platform/World.h"

#include <algorithm>

namespace bw {

using platform::GameObject;
using platform::Routine;

namespace {
constexpr float closeSize = 8.0f;
constexpr float wideSize = 20.6f;
constexpr float waitSeconds = 2.5f;
constexpr float progressPerSecond = 0.1f;
} // namespace

void FakeZoom::onEnable() {
    Zoom();
}

void FakeZoom::Zoom() {
    startRoutine(zoom());
}

Routine FakeZoom::zoom() {
    _camera = world().findWithTag("MainCamera");
    co_await platform::seconds(waitSeconds);
    const auto setSize = [this](float size) {
        GameObject* go = _camera.get();
        if (platform::Camera* camera = go != nullptr ? go->getComponent<platform::Camera>() : nullptr)
            camera->orthographicSize = size;
    };
    setSize(closeSize);
    float tb = 0.0f;
    while (tb <= 1.0f) {
        // At 0.1 per second the zoom takes ten seconds; halfway, 0.5 gives 8 + 12.6 * 0.5 = 14.3.
        // The last step can pass 1, hence the cap below.
        tb += time().deltaTime() * progressPerSecond;
        setSize(closeSize + (wideSize - closeSize) * std::min(tb, 1.0f));
        co_await platform::nextFrame();
    }
}

BW_REGISTER_COMPONENT(FakeZoom) {
    r.field("_camera", &FakeZoom::_camera);
    r.op("Zoom", &FakeZoom::Zoom);
}

} // namespace bw
