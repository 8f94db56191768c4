#pragma once

#include "support/SceneFixture.h"

#include "core/GameTypes.h"
#include "platform/AdService.h"
#include "platform/AnalyticsSink.h"
#include "platform/DeviceClock.h"
#include "platform/GameObject.h"
#include "platform/PrefsStore.h"
#include "platform/Reflection.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bw::test {

// A headless world with a real preferences file, analytics file and device clock in a temporary data
// folder, and a build list of `sceneCount` scenes: 0 "Boot" (save data only), 1 "Tutorial", then
// "Factory2".. Every factory scene holds a bare level manager until a test writes its own.
class CoreFixture : public SceneFixture {
protected:
    static constexpr int sceneCount = 12;
    static constexpr const char* clockStart = "2026-12-23T10:00:00";

    void SetUp() override;
    void TearDown() override;

    static std::string sceneName(int buildIndex);
    // Writes scene `buildIndex` with these objects (a JSON array text).
    void writeScene(int buildIndex, const std::string& objectsJson);
    // Loads at once, failing the test on a load error.
    void loadNow(int buildIndex);
    // Runs one frame so that the loaded scene's components start.
    void startScene() { stepFrames(1); }
    // Replaces the device clock by one starting at `start` plus `offsetSeconds`.
    void setClock(const std::string& start, double offsetSeconds = 0.0);
    platform::LocalDateTime clockStartMoment() const;

    platform::GameObject& object(const std::string& path);
    // The component T of the object at `path`; throws when the object has none.
    template <class T> T& partner(const std::string& path) {
        T* c = object(path).getComponent<T>();
        if (c == nullptr) throw std::runtime_error(path + " lacks the component asked for");
        return *c;
    }
    bool active(const std::string& path) { return object(path).activeSelf(); }
    // The analytics events written so far, one JSON object each.
    std::vector<platform::Json> analyticsEvents() const;
    // Live objects named `name`.
    int countObjects(const std::string& name);

    TempDir data_;
    platform::PrefsStore prefs_;
    platform::AnalyticsSink analytics_;
    platform::AdService ads_;
    std::unique_ptr<platform::DeviceClock> clock_;
};

} // namespace bw::test
