#pragma once

#include "support/SceneFixture.h"

#include "core/DataManager.h"
#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "platform/Haptics.h"
#include "platform/PrefsStore.h"
#include "platform/World.h"

#include <functional>
#include <string>

namespace bw::test {

/// Runs `onStep` in every fixed step, as a trigger volume's stay event does for a body inside.
class UpgradesStayProbe final : public platform::Component {
public:
    std::function<void()> onStep;
    void fixedUpdate() override {
        if (onStep) onStep();
    }
};

/// A factory ("Factory5", build index 1) with a real preferences file: the boot scene's save data, the game
/// flow with its wallet, the player, a helper tagged "Worker", the level manager with the upgrade text
/// template, and whatever a test adds to the scene's objects.
class UpgradesFixture : public SceneFixture {
protected:
    void SetUp() override {
        DataManager::instance.reset();
        ASSERT_TRUE(prefs_.open(data_.path()).ok);
        world().services().prefs = &prefs_;
        world().services().haptics = &haptics_;
        writeContent("build.json", R"({"scenes": ["scenes/Boot.json", "scenes/Factory5.json"]})");
        writeContent(
            "scenes/Boot.json",
            R"({"name": "Boot", "objects": [{"name": "DataManager", "components": [{"type": "DataManager"}]}]})");
        writeContent("templates/fx/UpgradeText.json", R"({"name": "UpgradeText", "components": [
            {"type": "TextLabel"}, {"type": "UpgradeEffect", "tipText": "/UpgradeText"}]})");
        writeContent("templates/money/Note.json", R"({"name": "Note", "components": []})");
    }
    void TearDown() override {
        world().services() = {};
        DataManager::instance.reset();
    }

    /// Writes the factory scene with the shared objects, the helper's settings and `extraObjects` (JSON
    /// objects, each followed by a comma).
    void writeFactory(const std::string& extraObjects, bool helperActive = true, bool helperUnlocked = true) {
        const bool withMenu = extraObjects.find("\"UpgradePanel\"") != std::string::npos;
        std::string scene = R"({"name": "Factory5", "objects": [
            {"name": "GameManager", "tag": "GameManager", "components": [{"type": "GameManager")";
        if (withMenu) scene += R"(, "UpgradePanel": "/UpgradePanel")";
        scene += R"(}, {"type": "MoneyManager"}]},
            {"name": "Player", "tag": "Player", "position": [0, 0, 0], "components": [
                {"type": "CollectedResources"}, {"type": "Player"}]},
            {"name": "Floor", "components": [{"type": "NavMeshSurface", "size": [30, 0, 30]}]},
            {"name": "Helper", "tag": "Worker", "active": )";
        scene += helperActive ? "true" : "false";
        scene += R"(, "components": [{"type": "NavMeshAgent"}, {"type": "CollectedResources"},
                {"type": "WorkerAI", "isUnlocked": )";
        scene += helperUnlocked ? "true" : "false";
        scene += "}]},";
        scene += extraObjects;
        scene += R"(
            {"name": "Level", "components": [{"type": "LevelManger", "upgradeEffect": "@fx/UpgradeText"}]}
        ]})";
        writeContent("scenes/Factory5.json", scene);
    }

    /// Boots (save data with `money` in the wallet) and loads the factory.
    void play(int money) {
        prefs_.setInt("currentMoney", money);
        load(0);
        stepFrames(1);
        load(1);
        stepFrames(1);
    }
    /// Loads the factory again, as a restart of the program does.
    void restart() {
        DataManager::instance.reset();
        load(0);
        stepFrames(1);
        load(1);
        stepFrames(1);
    }
    void load(int buildIndex) {
        std::string error;
        ASSERT_TRUE(world().loadSceneNow(buildIndex, error)) << error;
    }

    platform::GameObject& object(const std::string& path) {
        platform::GameObject* go = world().findByPath(path);
        if (go == nullptr) throw std::runtime_error("no object at " + path);
        return *go;
    }
    template <class T> T& component(const std::string& path) {
        T* c = object(path).getComponent<T>();
        if (c == nullptr) throw std::runtime_error(path + " lacks the component");
        return *c;
    }
    /// Runs frames until `done` holds or `maxFrames` have run; returns the frames run.
    int stepUntil(const std::function<bool()>& done, int maxFrames) {
        int n = 0;
        while (n < maxFrames && !done()) {
            stepFrames(1);
            ++n;
        }
        return n;
    }
    MoneyManager& wallet() { return component<MoneyManager>("/GameManager"); }
    /// The texts of the upgrade announcements alive now.
    std::vector<std::string> announcements();
    /// What the preferences file itself holds for `key` (a second connection to it).
    int storedInFile(const std::string& key) {
        platform::PrefsStore other;
        EXPECT_TRUE(other.open(data_.path()).ok);
        return other.getInt(key, -1);
    }

    TempDir data_;
    platform::PrefsStore prefs_;
    platform::Haptics haptics_;
};

} // namespace bw::test
