/*
 * Builds the world that the map tests share: a build list of empty factory scenes with the map as
 * its last entry, a prefs store in the test's own data directory and one DataManager. That manager
 * is reached through a static instance which outlives a world, so it is reset both before and
 * after a test.
 */
#include "MapFixture.h"

#include "support/Process.h"

#include "core/DataManager.h"

#include <filesystem>

namespace bw::test {

void MapFixture::SetUp() {
    DataManager::instance.reset();
    prefs_.open(data_.path());
    world().services().prefs = &prefs_;
    std::string scenes;
    // One empty scene for each index below mapIndex, so that Map.json, added last, lands on
    // exactly that build index.
    for (int i = 0; i < mapIndex; ++i) {
        const std::string file = "scenes/F" + std::to_string(i) + ".json";
        writeContent(file, R"({"name": "Factory)" + std::to_string(i) + R"(", "objects": []})");
        scenes += "\"" + file + "\", ";
    }
    writeContent("build.json", R"({"scenes": [)" + scenes + R"("scenes/Map.json"]})");
    writeMap("[]");
    std::filesystem::copy(std::filesystem::path(repoContentDir()) / "animators", contentDir() / "animators",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    // Created after the prefs are in place, so the manager never runs without them.
    world().createObject("Data").addComponent<DataManager>();
}

void MapFixture::TearDown() {
    DataManager::instance.reset();
}

// The argument goes into the file as it is, so it must be a complete JSON array; "[]" gives an
// empty map.
void MapFixture::writeMap(const std::string& objectsJson) {
    writeContent("scenes/Map.json", R"({"name": "Map", "objects": )" + objectsJson + "}");
}

void MapFixture::enter(int buildIndex, int justPassedLv) {
    if (DataManager* data = DataManager::instance.get()) data->justPassedLv = justPassedLv;
    std::string error;
    ASSERT_TRUE(world().loadSceneNow(buildIndex, error)) << error;
    stepFrames(1);
}

platform::GameObject& MapFixture::object(const std::string& path) {
    platform::GameObject* go = world().findByPath(path);
    EXPECT_NE(go, nullptr) << path;
    // Returns a fresh object after the failure is recorded, so the caller still gets a valid
    // reference and the test can run on.
    if (go == nullptr) return world().createObject("missing " + path);
    return *go;
}

} // namespace bw::test
