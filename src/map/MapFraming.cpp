/*
 * Switches the camera between two poses as the canvas changes shape. `start` stores the scene's
 * own pose and minimum width, and `lateUpdate` calls `frame` only when the canvas's shape no
 * longer agrees with `isPortrait`, so a steady window causes no camera write. `frame` works from
 * the stored landscape values, so `start` must have run first. A square canvas counts as
 * landscape.
 */
#include "map/MapFraming.h"

#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/MathUtil.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw {

void MapFraming::start() {
    landscapePosition_ = transform().position();
    landscapeEuler_ = transform().eulerAngles();
    if (const auto* camera = gameObject().getComponent<platform::Camera>())
        landscapeMinimumWidth_ = camera->minimumWidth;
}

void MapFraming::lateUpdate() {
    const platform::Canvas* canvas = world().findObjectOfType<platform::Canvas>();
    if (canvas == nullptr) return;
    const glm::vec2 screen = canvas->screenSize();
    const bool portrait = screen.y > screen.x;
    if (portrait != isPortrait) frame(portrait);
}

// The camera keeps its distance from `centre`; only its direction and the width it must show change.
void MapFraming::frame(bool portrait) {
    isPortrait = portrait;
    auto* camera = gameObject().getComponent<platform::Camera>();
    const float distance = glm::length(landscapePosition_ - centre);
    if (!portrait) {
        transform().setPositionAndRotation(landscapePosition_, platform::quatFromEuler(landscapeEuler_));
        if (camera != nullptr) camera->minimumWidth = landscapeMinimumWidth_;
        return;
    }
    const glm::quat turn = platform::quatFromEuler({portraitPitch, portraitYaw, 0.0f});
    // Stepping back from `centre` along the new view direction keeps it mid-picture. At the
    // default pitch of 66 the camera stands sin 66, about 0.91, of the distance above it.
    transform().setPositionAndRotation(centre - (turn * platform::vecForward) * distance, turn);
    if (camera != nullptr) camera->minimumWidth = portraitMinimumWidth;
}

BW_REGISTER_COMPONENT(MapFraming) {
    r.field("centre", &MapFraming::centre);
    r.field("portraitYaw", &MapFraming::portraitYaw);
    r.field("portraitPitch", &MapFraming::portraitPitch);
    r.field("portraitMinimumWidth", &MapFraming::portraitMinimumWidth);
    r.field("isPortrait", &MapFraming::isPortrait);
}

} // namespace bw
