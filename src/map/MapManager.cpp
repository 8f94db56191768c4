/*
 * Plays the opening of the next land on the map and then leads on to a factory scene. `awake`
 * turns the level just passed into `unlockLv`, the 0-based land to open; `start` puts the map into
 * its "before" state with `SetMapStatus` and only then starts `UnlockCoro`, which lights the land,
 * fades in the path, pops up the products and walks the character over. The button shown at the
 * end leads to `GoNextLevel` or `StartOver`, both of which end in a scene load.
 */
#include "map/MapManager.h"

#include "core/DataManager.h"
#include "core/GameTypes.h"
#include "core/ProgressWrite.h"
#include "fx/PopEffect.h"
#include "platform/Animator.h"
#include "platform/MathUtil.h"
#include "platform/MeshRenderer.h"
#include "platform/PrefsStore.h"
#include "platform/SpriteRenderer.h"
#include "platform/World.h"

namespace bw {

using platform::GameObject;
using platform::Handle;
using platform::Routine;

namespace {
constexpr std::int32_t firstFactoryBuildIndex = 2; // the tutorial factory (1) is never replayed
constexpr std::int32_t lastLand = 9;               // the tenth factory's land: start over instead of going on
constexpr glm::vec4 darkLand{0.2f, 0.2f, 0.2f, 0.8f};
constexpr glm::vec4 white{1.0f};
constexpr glm::vec4 clearWhite{1.0f, 1.0f, 1.0f, 0.0f};
// The land is fully lit after 0.7 + 1.0 = 1.7 seconds, which is also the default of
// `MapLabels::lockOpensAfter`. Change these together, or the lock opens out of step with the
// light.
constexpr float firstWaitSeconds = 0.7f;
constexpr float landSeconds = 1.0f;
constexpr float pathSeconds = 1.0f;
constexpr float productsSeconds = 1.5f;
constexpr float productGapSeconds = 0.5f;
constexpr float productPopSpeed = 1.5f;
constexpr float walkSeconds = 1.5f;

// A land's or a path's colour is the tint of its pictures: every sprite and model on it and below it,
// so that a land dressed with houses and trees darkens and lights up as a whole.
struct Tinted {
    Handle<platform::SpriteRenderer> sprite;
    Handle<platform::MeshRenderer> mesh;
    glm::vec4 from{1.0f};
};

// Records each part's present colour as the start of a blend. Each entry fills one of the two
// handles and leaves the other empty, which `setTint` skips.
std::vector<Tinted> tintedParts(GameObject& object) {
    std::vector<Tinted> out;
    for (platform::SpriteRenderer* s : object.getComponentsInChildren<platform::SpriteRenderer>(true))
        out.push_back({s, {}, s->color});
    for (platform::MeshRenderer* m : object.getComponentsInChildren<platform::MeshRenderer>(true))
        out.push_back({{}, m, m->color});
    return out;
}

// Mixes from the stored `from`, not from the current colour, so repeated calls don't compound: a
// channel going from 0.2 to 1 stands at 0.6 when `t` is 0.5. The clamp absorbs a last frame that
// overshoots.
void setTint(const std::vector<Tinted>& parts, float t, glm::vec4 to) {
    for (const Tinted& p : parts) {
        const glm::vec4 c = glm::mix(p.from, to, platform::clamp01(t));
        if (platform::SpriteRenderer* s = p.sprite.get()) s->color = c;
        if (platform::MeshRenderer* m = p.mesh.get()) m->color = c;
    }
}

void setTint(GameObject* object, glm::vec4 color) {
    if (object != nullptr) setTint(tintedParts(*object), 1.0f, color);
}

void setActive(GameObject* object, bool active) {
    if (object != nullptr) object->setActive(active);
}

glm::vec3 onGround(glm::vec3 p) {
    return {p.x, 0.0f, p.z};
}
} // namespace

// Passing build index 3 opens land 2, the factory of build index 4. A result outside 0 to 10 falls
// back to land 0, so a stored 0 or a damaged value opens the first land.
std::int32_t MapManager::unlockLvFor(std::int32_t justPassedLv) {
    // In 64 bits: a damaged stored index as low as the smallest int must not overflow.
    const std::int64_t lv = static_cast<std::int64_t>(justPassedLv) - 1;
    return lv >= 0 && lv <= 10 ? static_cast<std::int32_t>(lv) : 0;
}

// Land 3 leads to build index 5. An index past the last scene, or the map's own, would leave the
// player without a factory to go to, so those cases return to the first replayable one.
std::int32_t MapManager::nextSceneFor(std::int32_t lv, std::int32_t sceneCount, std::int32_t mapIndex) {
    const std::int32_t next = lv + 2;
    return next < sceneCount && next != mapIndex ? next : firstFactoryBuildIndex;
}

// `StartOver` pairs saved values with these keys by position, so the order must not change between
// its two passes; the static list guarantees that.
const std::vector<std::string>& MapManager::keptKeys() {
    static const std::vector<std::string> keys = {"playSpeedKey", "playCapacityKey", "scooterKey",
                                                  "trolleyKey",   "liftforkKey",     "currentMoney"};
    return keys;
}

void MapManager::awake() {
    const DataManager* data = DataManager::instance.get();
    unlockLv = unlockLvFor(data != nullptr ? data->justPassedLv : 0);
    mapPlayer = world().findWithTag(tags::Player);
}

void MapManager::start() {
    // The character may come later in the scene file than this object.
    if (!mapPlayer.exists()) mapPlayer = world().findWithTag(tags::Player);
    SetMapStatus();
    startRoutine(UnlockCoro());
}

void MapManager::onDisable() {
    ProgressWrite::storeWallet(world());
}

// Null covers both an index outside the list and an empty handle, so lists may be shorter than
// `Lands`; `UnlockCoro` skips a stage whose object is missing.
GameObject* MapManager::element(const std::vector<ObjectRef>& list, std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<std::size_t>(index)].get();
}

void MapManager::SetMapStatus() {
    // A negative index cast to `size_t` would become huge and make all three loops skip, hence the
    // floor of 0. Entries before `from` are not touched and keep the look the scene gives them.
    const auto from = static_cast<std::size_t>(std::max(unlockLv, 0));
    for (std::size_t i = from; i < Lands.size(); ++i) setTint(Lands[i].get(), darkLand);
    for (std::size_t i = from; i < Products.size(); ++i) setActive(Products[i].get(), false);
    for (std::size_t i = from; i < Paths.size(); ++i) setActive(Paths[i].get(), false);
    currentUnlockLand = element(Lands, unlockLv);
    currentUnlockProduct = element(Products, unlockLv);
    currnetUnlockPath = element(Paths, unlockLv);
}

// The parts are collected once, before the first frame, so their start colours stay fixed for the
// whole blend. A missing object ends the routine at once, and the caller goes on without the wait.
Routine MapManager::blendTint(ObjectRef object, glm::vec4 to, float seconds) {
    GameObject* go = object.get();
    if (go == nullptr) co_return;
    const std::vector<Tinted> parts = tintedParts(*go);
    float timer = 0.0f;
    while (timer < seconds) {
        timer += time().deltaTime();
        setTint(parts, timer / seconds, to);
        co_await platform::nextFrame();
    }
    // For a duration of 0 or less the loop never runs, and this line alone sets the final colour.
    setTint(parts, 1.0f, to);
}

void MapManager::setTrigger(const char* name) {
    GameObject* character = mapPlayer.get();
    platform::Animator* animator =
        character != nullptr ? character->getComponentInChildren<platform::Animator>(true) : nullptr;
    if (animator != nullptr) animator->SetTrigger(name);
}

// With a path to show, the button appears after about 0.7 + 1.0 + 1.0 + 1.5 + 1.5 = 5.7 seconds.
// The waits use scaled time, and handles are resolved again after them because an object may have
// gone meanwhile.
Routine MapManager::UnlockCoro() {
    glm::vec3 startPos(0.0f), targetPos(0.0f);
    setTrigger("Win");
    if (GameObject* character = mapPlayer.get()) {
        startPos = character->transform().position();
        // From the second land on, the character starts on the land just won. For land 0 there is
        // none before it, so it starts where the scene placed it.
        if (unlockLv != 0) {
            if (GameObject* wonLand = element(Lands, unlockLv - 1))
                startPos = onGround(wonLand->transform().position());
        }
        character->transform().setPosition(startPos);
    }
    // Without a land to open, the target stays equal to the start and the walk below goes nowhere.
    targetPos = startPos;
    if (GameObject* land = currentUnlockLand.get()) {
        const glm::vec3 p = land->transform().position();
        // Stops a little short of the land's centre, towards the world origin: a land at x 10, z 4
        // gives a target of x 9, z 3.8.
        targetPos = {0.9f * p.x, 0.0f, 0.95f * p.z};
    }
    co_await platform::seconds(firstWaitSeconds);

    co_await blendTint(currentUnlockLand, white, landSeconds);

    if (GameObject* path = currnetUnlockPath.get()) {
        path->setActive(true);
        // Cleared in the same step as the activation, with no wait between, so the path is never
        // drawn at full strength before its fade.
        setTint(path, clearWhite);
        co_await blendTint(currnetUnlockPath, white, pathSeconds);
    }

    if (GameObject* group = currentUnlockProduct.get()) {
        group->setActive(true);
        std::vector<ObjectRef> models;
        for (platform::Transform* child : group->transform().children()) models.emplace_back(&child->gameObject());
        // The models are hidden before the staggered routines start; otherwise they would all show
        // as soon as the group is active.
        for (const ObjectRef& model : models) setActive(model.get(), false);
        float delay = 0.0f;
        for (const ObjectRef& model : models) {
            // These run side by side and are not awaited. Three models start at 0, 0.5 and 1.0
            // seconds, within the 1.5 second wait below; a fourth would start as the walk begins.
            startRoutine(AppearEffect(productPopSpeed, model, delay));
            delay += productGapSeconds;
        }
    }
    co_await platform::seconds(productsSeconds);

    if (GameObject* character = mapPlayer.get()) {
        // A target at the character's own position gives no direction to look in.
        if (glm::length(targetPos - character->transform().position()) > 1e-4f)
            character->transform().lookAt(targetPos);
        if (auto* animator = character->getComponentInChildren<platform::Animator>(true))
            animator->SetFloat("WalkingSpeed", 1.0f);
    }
    setTrigger("Walking");
    float timer = 0.0f;
    while (timer < walkSeconds) {
        timer += time().deltaTime();
        GameObject* character = mapPlayer.get();
        if (character == nullptr) break;
        character->transform().setPosition(glm::mix(startPos, targetPos, platform::clamp01(timer / walkSeconds)));
        co_await platform::nextFrame();
    }

    if (GameObject* character = mapPlayer.get()) character->transform().setLocalEulerAngles({0.0f, 180.0f, 0.0f});
    setTrigger("Idle");
    // `MapLabels` watches both buttons and changes its status line once one is active, so this
    // comes last.
    setActive(unlockLv == lastLand ? StartOverButton.get() : GoButton.get(), true);
}

Routine MapManager::AppearEffect(float speed, ObjectRef resource, float delay) {
    if (delay > 0.0f) co_await platform::seconds(delay);
    GameObject* go = resource.get();
    if (go == nullptr) co_return;
    go->setActive(true);
    co_await popScale(Handle<platform::Transform>(&go->transform()), &time(), speed);
}

void MapManager::GoNextLevel() {
    world().loadScene(nextSceneFor(unlockLv, world().sceneCount(), world().activeSceneBuildIndex()));
}

// Returns 0 for a missing store as well as a missing key, so callers can't tell either from a
// stored 0.
std::int32_t MapManager::CheckUpgradeKey(std::string key) {
    const platform::PrefsStore* prefs = world().services().prefs;
    return prefs != nullptr && prefs->hasKey(key) ? prefs->getInt(key, 0) : 0;
}

void MapManager::SetUpgradeKey(std::string key, std::int32_t level) {
    platform::PrefsStore* prefs = world().services().prefs;
    if (prefs == nullptr) return;
    prefs->setInt(key, level);
    prefs->save();
}

// Wipes all stored progress except the values under `keptKeys`, including the "unlock_" flags that
// `MapControl` reads. The values must be read before `deleteAll`, and a kept key that was missing
// comes back as 0. Without a store, only the scene load happens.
void MapManager::StartOver() {
    if (platform::PrefsStore* prefs = world().services().prefs) {
        std::vector<std::int32_t> values;
        for (const std::string& key : keptKeys()) values.push_back(CheckUpgradeKey(key));
        prefs->deleteAll();
        for (std::size_t i = 0; i < values.size(); ++i) SetUpgradeKey(keptKeys()[i], values[i]);
        prefs->save();
        // The wallet carried on is the one kept (leaving the map stores the carried wallet again).
        if (DataManager* data = DataManager::instance.get()) data->currentMoney = CheckUpgradeKey("currentMoney");
    }
    world().loadScene(firstFactoryBuildIndex);
}

BW_REGISTER_COMPONENT(MapManager) {
    r.field("unlockLv", &MapManager::unlockLv);
    r.field("mapPlayer", &MapManager::mapPlayer);
    r.field("currentUnlockLand", &MapManager::currentUnlockLand);
    r.field("currnetUnlockPath", &MapManager::currnetUnlockPath);
    r.field("currentUnlockProduct", &MapManager::currentUnlockProduct);
    r.field("Lands", &MapManager::Lands);
    r.field("Paths", &MapManager::Paths);
    r.field("Positions", &MapManager::Positions);
    r.field("Products", &MapManager::Products);
    r.field("GoButton", &MapManager::GoButton);
    r.field("StartOverButton", &MapManager::StartOverButton);
    r.op("GoNextLevel", &MapManager::GoNextLevel);
    r.op("StartOver", &MapManager::StartOver);
    r.op("SetMapStatus", &MapManager::SetMapStatus);
    r.op("CheckUpgradeKey", &MapManager::CheckUpgradeKey);
    r.op("SetUpgradeKey", &MapManager::SetUpgradeKey);
}

} // namespace bw
