#pragma once

#include "support/SceneFixture.h"

#include "platform/PrefsStore.h"

#include <string>

namespace bw::test {

// A headless world with a real preferences file and a build list of twelve scenes: 0 to 10 empty
// factories, 11 the map scene a test writes. The shipped animator controllers are copied in, so the
// map character's animator runs for real. The save data lives across loads, as in the game.
class MapFixture : public SceneFixture {
protected:
    static constexpr int mapIndex = 11;

    void SetUp() override;
    void TearDown() override;

    // Writes the map scene (build index 11) with these objects (a JSON array text).
    void writeMap(const std::string& objectsJson);
    // Sets the save data's "just won" build index, loads `buildIndex` at once and starts it.
    void enter(int buildIndex, int justPassedLv = 0);
    platform::GameObject& object(const std::string& path);
    bool active(const std::string& path) { return object(path).activeSelf(); }
    void stepSeconds(double s) { stepFrames(static_cast<int>(s * 60.0 + 0.5)); }

    TempDir data_;
    platform::PrefsStore prefs_;
};

} // namespace bw::test
