#include "map/MapControl.h"

#include "core/GameManager.h"
#include "core/GameTypes.h"
#include "core/LevelManger.h"
#include "platform/Button.h"
#include "platform/MathUtil.h"
#include "platform/PrefsStore.h"
#include "platform/ScrollView.h"
#include "platform/UiImage.h"
#include "platform/UiRect.h"
#include "platform/World.h"
#include "player/Player.h"

#include <cmath>

namespace bw {

using platform::Button;
using platform::GameObject;
using platform::Handle;
using platform::Routine;

namespace {
constexpr std::int32_t firstButtonBuildIndex = 2; // button k is the factory of build index k + 2
constexpr std::int32_t snapFromBuildIndex = 4;    // from here on the row scrolls to the current factory
constexpr const char* lastFactoryKey = "unlock_10";
constexpr float pulseSmall = 0.9f;
constexpr float pulseLarge = 1.1f;
constexpr float pulseHalfSeconds = 1.0f;
constexpr float pulseStartSeconds = 0.5f;
constexpr int pulsesWithoutClose = 2; // the close button comes back after a new button's first two pulses
constexpr float moveOutSeconds = 4.0f;
constexpr glm::vec4 white{1.0f};
constexpr glm::vec4 silhouette{0.0f, 0.0f, 0.0f, 1.0f};

template <class T> T* at(const std::vector<Handle<T>>& list, std::size_t i) {
    return i < list.size() ? list[i].get() : nullptr;
}

void setActive(GameObject* object, bool active) {
    if (object != nullptr) object->setActive(active);
}

// The pivot of a UI element in canvas units.
glm::vec2 pivotInCanvas(const platform::UiRect& rect) {
    const glm::vec4 r = rect.rectInCanvas();
    return glm::vec2(r.x, r.y) + rect.pivot * glm::vec2(r.z, r.w);
}
} // namespace

glm::vec2 MapControl::snapPosition(glm::vec2 contentPivot, glm::vec2 targetPivot) {
    return contentPivot - targetPivot;
}

void MapControl::onEnable() {
    // A pulse that hid the close button ended with the panel; a new one hides it again below.
    if (Button* close = closeButton.get()) close->gameObject().setActive(true);
    CheckLockingStatus();
}

void MapControl::CheckLockingStatus() {
    platform::PrefsStore* prefs = world().services().prefs;
    const std::int32_t here = world().activeSceneBuildIndex() - firstButtonBuildIndex;
    for (std::size_t k = 0; k < MapButtons.size(); ++k) {
        Button* button = MapButtons[k].get();
        GameObject* buttonObject = button != nullptr ? &button->gameObject() : nullptr;
        GameObject* name = at(FactoryNameImages, k);
        GameObject* lock = at(Locks, k);
        platform::UiImage* icon = at(FactoryIconImages, k);
        const std::string key = "unlock_" + std::to_string(k + 1);
        if (prefs != nullptr && prefs->hasKey(key)) {
            if (prefs->getInt(key, 0) == 1) {
                UnlockEffect(MapButtons[k]);
                prefs->setInt(key, 0);
            }
            setActive(buttonObject, true);
            setActive(name, true);
            setActive(lock, false);
            if (icon != nullptr) icon->color = white;
        } else {
            setActive(buttonObject, false);
            setActive(name, false);
            setActive(lock, true);
            if (icon != nullptr) icon->color = silhouette;
        }
        if (static_cast<std::int32_t>(k) == here && button != nullptr) {
            setActive(buttonObject, true);
            // The player stands in it: it reads as open (its name, no padlock), marked "here".
            setActive(name, true);
            setActive(lock, false);
            if (icon != nullptr) icon->color = white;
            button->interactable = false;
            if (auto* image = buttonObject->getComponent<platform::UiImage>()) {
                image->sprite = HereSprite;
                image->color = white;
            }
            if (world().activeSceneBuildIndex() >= snapFromBuildIndex) {
                platform::Transform* parent = buttonObject->transform().parent();
                if (parent != nullptr) SnapTo(parent->gameObject().getComponent<platform::UiRect>());
            }
        }
    }
    if (prefs != nullptr && prefs->hasKey(lastFactoryKey)) {
        if (platform::UiImage* frame = comingSoonFrame.get()) {
            frame->sprite = ComingSoonImage;
            for (platform::Transform* child : frame->transform().children()) child->gameObject().setActive(false);
        }
    }
}

void MapControl::SnapTo(Handle<platform::UiRect> target) {
    platform::UiRect* content = contentPanel.get();
    const platform::UiRect* goal = target.get();
    if (content == nullptr || goal == nullptr) return;
    // Layout is computed on demand, so positions read here are current. Both points move into the same
    // space; the scroll view's own offset cancels out of their difference.
    content->anchoredPosition = snapPosition(pivotInCanvas(*content), pivotInCanvas(*goal));
    if (platform::ScrollView* scroll = scrollRect.get()) scroll->clampContent();
}

void MapControl::UnlockEffect(Handle<Button> button) {
    startRoutine(ButtonFlow(button));
}

void MapControl::FirstButtonEffect() {
    if (!MapButtons.empty()) startRoutine(FirstButtonEffectFlow(MapButtons.front()));
}

Routine MapControl::pulseHalf(Handle<Button> button, float from, float to, bool realTime) {
    float t = 0.0f;
    while (t <= pulseHalfSeconds) {
        t += realTime ? time().unscaledDeltaTime() : time().deltaTime();
        Button* b = button.get();
        if (b == nullptr) co_return;
        b->transform().setLocalScale(
            glm::vec3(platform::lerpUnclamped(from, to, platform::clamp01(t / pulseHalfSeconds))));
        co_await platform::endOfFrame();
    }
}

Routine MapControl::ButtonFlow(Handle<Button> button) {
    // Real time throughout: the map is opened with the time scale at 0. The close button is away only for
    // the button's first pulses, so that the map can always be closed.
    if (Button* close = closeButton.get()) close->gameObject().setActive(false);
    co_await platform::realSeconds(pulseStartSeconds);
    for (int pulse = 0; pulse < pulsesWithoutClose && button.exists(); ++pulse) {
        co_await pulseHalf(button, pulseSmall, pulseLarge, true);
        co_await pulseHalf(button, pulseLarge, pulseSmall, true);
    }
    if (Button* close = closeButton.get()) close->gameObject().setActive(true);
    // Then on until the panel hides: its routines stop with it.
    while (button.exists()) {
        co_await pulseHalf(button, pulseSmall, pulseLarge, true);
        co_await pulseHalf(button, pulseLarge, pulseSmall, true);
    }
}

Routine MapControl::FirstButtonEffectFlow(Handle<Button> button) {
    // Real time: the map is open with the time scale at 0.
    while (button.exists()) {
        co_await pulseHalf(button, pulseSmall, pulseLarge, true);
        co_await pulseHalf(button, pulseLarge, pulseSmall, true);
    }
}

void MapControl::Disappear(float duration) {
    startRoutine(DisappearFlow(duration));
}

Routine MapControl::DisappearFlow(float duration) {
    const glm::vec3 start = transform().localEulerAngles();
    float t = 0.0f;
    while (t < duration) {
        t += time().deltaTime();
        const float yaw = std::fmod(start.y + 360.0f * platform::clamp01(t / duration), 360.0f);
        transform().setLocalEulerAngles({start.x, yaw, start.z});
        co_await platform::nextFrame();
    }
}

void MapControl::CloseMap() {
    if (GameObject* flow = world().findWithTag(tags::GameManager)) {
        if (GameManager* game = flow->getComponent<GameManager>()) game->HideMap();
    }
}

void MapControl::ButtonPressed(std::int32_t index) {
    if (LevelManger* level = world().findObjectOfType<LevelManger>()) level->SaveTruckData();
    startRoutine(MoveOutCoro(index + 1));
}

Routine MapControl::MoveOutCoro(std::int32_t index) {
    setActive(BGPanel.get(), false);
    if (GameObject* player = world().findWithTag(tags::Player)) {
        // The player's exit also sets the time scale back to 1, so the wait below runs.
        if (Player* controller = player->getComponent<Player>()) controller->MoveOut();
    }
    co_await platform::seconds(moveOutSeconds);
    world().loadScene(index);
}

BW_REGISTER_COMPONENT(MapControl) {
    r.field("BGPanel", &MapControl::BGPanel);
    r.field("ComingSoonImage", &MapControl::ComingSoonImage);
    r.field("MapButtons", &MapControl::MapButtons);
    r.field("closeButton", &MapControl::closeButton);
    r.field("comingSoonFrame", &MapControl::comingSoonFrame);
    r.field("FactoryIconImages", &MapControl::FactoryIconImages);
    r.field("FactoryNameImages", &MapControl::FactoryNameImages);
    r.field("Locks", &MapControl::Locks);
    r.field("HereSprite", &MapControl::HereSprite);
    r.field("scrollRect", &MapControl::scrollRect);
    r.field("contentPanel", &MapControl::contentPanel);
    r.op("CheckLockingStatus", &MapControl::CheckLockingStatus);
    r.op("SnapTo", &MapControl::SnapTo);
    r.op("UnlockEffect", &MapControl::UnlockEffect);
    r.op("FirstButtonEffect", &MapControl::FirstButtonEffect);
    r.op("Disappear", &MapControl::Disappear);
    r.op("CloseMap", &MapControl::CloseMap);
    r.op("ButtonPressed", &MapControl::ButtonPressed);
}

} // namespace bw
