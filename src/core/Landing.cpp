#include "core/Landing.h"

#include "core/DataManager.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw {

namespace {
constexpr int tutorialBuildIndex = 1;
} // namespace

void Landing::start() {
    const DataManager* data = DataManager::instance.get();
    int index = data != nullptr ? data->buildLvIndex : tutorialBuildIndex;
    // A stored index outside the build list (or the boot scene itself) would never reach a factory.
    if (index < 1 || index >= world().sceneCount()) index = tutorialBuildIndex;
    world().loadScene(index);
}

BW_REGISTER_COMPONENT(Landing) {}

} // namespace bw
