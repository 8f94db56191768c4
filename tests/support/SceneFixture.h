#pragma once

#include "platform/GameObject.h"
#include "platform/World.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace bw::test {

/// A temporary folder removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    /// Writes `text` to `relative` below the folder, creating folders on the way.
    std::filesystem::path write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path path_;
};

/// A headless world with a seeded generator and a temporary content folder; frames are exactly 1/60 s.
class SceneFixture : public ::testing::Test {
protected:
    SceneFixture();
    ~SceneFixture() override;

    platform::World& world() { return *world_; }
    /// A new active object carrying a new component of type T.
    template <class T> T& spawn(const std::string& name = "Probe") {
        return world_->createObject(name).addComponent<T>();
    }
    void stepFrames(int n);
    void setTimeScale(float s) { world_->time().setTimeScale(s); }
    /// Writes a file into the content folder (scenes/..., templates/..., build.json).
    std::filesystem::path writeContent(const std::string& relative, const std::string& text) {
        return content_.write(relative, text);
    }
    const std::filesystem::path& contentDir() const { return content_.path(); }

    static constexpr double frameSeconds = 1.0 / 60.0;

private:
    TempDir content_;
    std::unique_ptr<platform::World> world_;
};

} // namespace bw::test
