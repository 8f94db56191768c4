/*
 * Follows the opening that `MapManager` plays without driving it. `start` copies the manager's
 * `unlockLv` into `openingLand` and sets names, colours, locks and the first status line from it,
 * so the manager must have set that value by then. `update` then drops one lock by the clock and
 * changes the status once a button shows, while `lateUpdate` re-places the names each frame.
 */
#include "map/MapLabels.h"

#include "core/FactoryNames.h"
#include "map/MapManager.h"
#include "platform/Camera.h"
#include "platform/Reflection.h"
#include "platform/TextLabel.h"
#include "platform/UiText.h"
#include "platform/World.h"

namespace bw {

using platform::GameObject;

namespace {
constexpr int stillToComeLand = 9; // the tenth land stands for the factories still to come

const glm::vec4 openColour{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 openingColour{1.0f, 0.88f, 0.3f, 1.0f};
const glm::vec4 lockedColour{0.72f, 0.74f, 0.78f, 1.0f};
} // namespace

// Land 1 gives build index 3, so its name reads "3", a bullet and the theme. A factory without a
// theme gets an empty name, which `start` treats as nothing left to open.
std::string MapLabels::landName(int land) {
    if (land == stillToComeLand) return "COMING SOON";
    const std::string theme = factoryTheme(land + 2);
    return theme.empty() ? std::string() : std::to_string(land + 2) + " \u2022 " + theme;
}

bool MapLabels::goShown() const {
    const MapManager* map = world().findObjectOfType<MapManager>();
    if (map == nullptr) return false;
    for (const ObjectRef& button : {map->GoButton, map->StartOverButton})
        if (const GameObject* go = button.get(); go != nullptr && go->activeInHierarchy()) return true;
    return false;
}

void MapLabels::setStatus(const std::string& text) {
    const GameObject* go = StatusText.get();
    if (go == nullptr) return;
    if (auto* label = go->getComponent<platform::UiText>()) label->text = text;
}

void MapLabels::start() {
    const MapManager* map = world().findObjectOfType<MapManager>();
    openingLand = map != nullptr ? map->unlockLv : 0;
    for (std::size_t i = 0; i < Labels.size(); ++i) {
        GameObject* go = Labels[i].get();
        auto* label = go != nullptr ? go->getComponent<platform::TextLabel>() : nullptr;
        if (label == nullptr) continue;
        const int land = static_cast<int>(i);
        label->text = landName(land);
        // With `openingLand` 3, lands 0 to 2 are white, land 3 is yellow and the later ones grey;
        // locks 3 and up start closed.
        label->color = land < openingLand ? openColour : land == openingLand ? openingColour : lockedColour;
    }
    for (std::size_t i = 0; i < Locks.size(); ++i)
        if (GameObject* lock = Locks[i].get()) lock->setActive(static_cast<int>(i) >= openingLand);
    const std::string name = landName(openingLand);
    setStatus(openingLand == stillToComeLand || name.empty() ? "Every factory is built! New lands are coming soon."
                                                             : "Opening " + name + "...");
}

void MapLabels::update() {
    elapsed += time().deltaTime();
    const auto at = static_cast<std::size_t>(openingLand);
    // The bounds check covers an opening land that has no lock, and the `activeSelf` test below
    // keeps the lock from being switched off again every frame.
    if (elapsed >= lockOpensAfter && at < Locks.size()) {
        if (GameObject* lock = Locks[at].get(); lock != nullptr && lock->activeSelf()) lock->setActive(false);
    }
    // The flag is tested first, so the search for the manager ends once a button has been seen. It
    // is set even when no theme follows, which leaves the earlier status standing.
    if (!announcedOpen_ && goShown()) {
        announcedOpen_ = true;
        const std::string theme = factoryTheme(openingLand + 2);
        if (openingLand != stillToComeLand && !theme.empty()) setStatus(theme + " is open!");
    }
}

// The names keep to the side of their lands nearest the viewer, whichever way the camera looks (the map
// turns for a portrait window).
void MapLabels::lateUpdate() {
    const MapManager* map = world().findObjectOfType<MapManager>();
    const platform::Camera* camera = world().findObjectOfType<platform::Camera>();
    if (map == nullptr || camera == nullptr) return;
    glm::vec3 toViewer = -camera->transform().forward();
    toViewer.y = 0.0f;
    // A camera looking straight down leaves no horizontal direction to normalize; the names then
    // stay where they are.
    if (glm::length(toViewer) < 1e-4f) return;
    toViewer = glm::normalize(toViewer);
    for (std::size_t i = 0; i < Labels.size() && i < map->Lands.size(); ++i) {
        GameObject* label = Labels[i].get();
        const GameObject* land = map->Lands[i].get();
        if (label == nullptr || land == nullptr) continue;
        // With a camera looking towards +z, `toViewer` is (0, 0, -1), so a name stands 4.6 before
        // its land in z and 0.8 up at the default settings.
        label->transform().setPosition(land->transform().position() + toViewer * labelDistance +
                                       glm::vec3(0.0f, labelHeight, 0.0f));
    }
}

BW_REGISTER_COMPONENT(MapLabels) {
    r.field("Labels", &MapLabels::Labels);
    r.field("Locks", &MapLabels::Locks);
    r.field("StatusText", &MapLabels::StatusText);
    r.field("lockOpensAfter", &MapLabels::lockOpensAfter);
    r.field("labelDistance", &MapLabels::labelDistance);
    r.field("labelHeight", &MapLabels::labelHeight);
    r.field("openingLand", &MapLabels::openingLand);
}

} // namespace bw
