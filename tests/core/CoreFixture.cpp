/*
 * Sets up the small game that the core tests run in. SetUp writes a build list with stub scenes
 * and hands the preferences, analytics, ads and clock to the world's services. A test then
 * replaces the scenes it needs, loads one and steps frames. The preferences stay open across
 * loads, so loading again acts as a restart of the game.
 */
#include "CoreFixture.h"

#include "core/DataManager.h"
#include "platform/World.h"

#include <fstream>
#include <set>

namespace bw::test {

using platform::GameObject;
using platform::Json;

void CoreFixture::SetUp() {
    // The instance is static and would otherwise carry over from an earlier test.
    DataManager::instance.reset();
    ASSERT_TRUE(prefs_.open(data_.path()).ok);
    ASSERT_EQ(analytics_.open(data_.path()), "");
    setClock(clockStart);
    platform::Services& s = world().services();
    s.prefs = &prefs_;
    s.analytics = &analytics_;
    s.ads = &ads_;

    std::string list = R"({"scenes": [)";
    for (int i = 0; i < sceneCount; ++i) {
        list += (i > 0 ? ", " : "") + ("\"scenes/s" + std::to_string(i) + ".json\"");
        if (i == 0)
            writeScene(0, R"([{"name": "DataManager", "components": [{"type": "DataManager"}]}])");
        else
            writeScene(i, R"([{"name": "Level", "components": [{"type": "LevelManger"}]}])");
    }
    writeContent("build.json", list + "]}");
}

void CoreFixture::TearDown() {
    // The services point at members of this fixture, which are destroyed before the world in the
    // base class, so the pointers are cleared first.
    world().services() = {};
    DataManager::instance.reset();
}

std::string CoreFixture::sceneName(int buildIndex) {
    if (buildIndex == 0) return "Boot";
    if (buildIndex == 1) return "Tutorial";
    return "Factory" + std::to_string(buildIndex);
}

void CoreFixture::writeScene(int buildIndex, const std::string& objectsJson) {
    writeContent("scenes/s" + std::to_string(buildIndex) + ".json",
                 R"({"name": ")" + sceneName(buildIndex) + R"(", "objects": )" + objectsJson + "}");
}

void CoreFixture::loadNow(int buildIndex) {
    std::string error;
    ASSERT_TRUE(world().loadSceneNow(buildIndex, error)) << error;
}

platform::LocalDateTime CoreFixture::clockStartMoment() const {
    return *platform::LocalDateTime::parse(clockStart);
}

void CoreFixture::setClock(const std::string& start, double offsetSeconds) {
    const platform::LocalDateTime moment = platform::LocalDateTime::parse(start)->plusSeconds(offsetSeconds);
    platform::World* w = &world();
    // Reading unscaled time keeps the clock moving with the stepped frames even while the game is
    // paused at time scale 0.
    clock_ = std::make_unique<platform::DeviceClock>(moment, [w] { return w->time().unscaledTime(); });
    // The assignment above frees the previous clock, so the services must be given the new one.
    world().services().clock = clock_.get();
}

GameObject& CoreFixture::object(const std::string& path) {
    GameObject* go = world().findByPath(path);
    if (go == nullptr) throw std::runtime_error("no object at " + path);
    return *go;
}

std::vector<Json> CoreFixture::analyticsEvents() const {
    std::vector<Json> events;
    std::ifstream in(data_.path() / platform::AnalyticsSink::fileName);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) events.push_back(Json::parse(line));
    }
    return events;
}

int CoreFixture::countObjects(const std::string& name) {
    int n = 0;
    for (GameObject* go : world().liveObjects()) n += go->name() == name ? 1 : 0;
    return n;
}

} // namespace bw::test
