#pragma once

#include "support/SceneFixture.h"

#include "core/GameTypes.h"
#include "platform/AdService.h"
#include "platform/AnalyticsSink.h"
#include "platform/DeviceClock.h"
#include "platform/PrefsStore.h"
#include "platform/Reflection.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bw::test {

// The partners the save data and the level manager reach by type name. Where the program has no type
// of that name yet, a small stand-in with the same fields and operations is registered under it, so
// the tests run against the real type once it exists. `isStandIn` tells which one a test got, for the
// few checks that read what only a stand-in records (calls it received).
void registerPartnerStandIns();
bool isStandIn(std::string_view typeName);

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
    platform::Component& partner(const std::string& path, std::string_view typeName);
    platform::Json field(const std::string& path, std::string_view typeName, std::string_view fieldName);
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
