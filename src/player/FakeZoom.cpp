#include "player/FakeZoom.h"

#include "platform/World.h"
#include "player/PartnerLink.h"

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

void FakeZoom::onEnable() { Zoom(); }

void FakeZoom::Zoom() { startRoutine(zoom()); }

Routine FakeZoom::zoom() {
    _camera = world().findWithTag("MainCamera");
    co_await platform::seconds(waitSeconds);
    GameObject* go = _camera.get();
    platform::Component* camera = go != nullptr ? componentNamed(*go, "Camera") : nullptr;
    writeField(camera, "orthographicSize", closeSize);
    float tb = 0.0f;
    while (tb <= 1.0f) {
        tb += time().deltaTime() * progressPerSecond;
        go = _camera.get();
        camera = go != nullptr ? componentNamed(*go, "Camera") : nullptr;
        writeField(camera, "orthographicSize", closeSize + (wideSize - closeSize) * std::min(tb, 1.0f));
        co_await platform::nextFrame();
    }
}

BW_REGISTER_COMPONENT(FakeZoom) {
    r.field("_camera", &FakeZoom::_camera);
    r.op("Zoom", &FakeZoom::Zoom);
}

} // namespace bw
