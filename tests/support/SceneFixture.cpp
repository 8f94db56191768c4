/*
 * Gives a test its own folder on disk and a world that reads content from it. The folder member is
 * declared before the world, so it exists when the config takes its path and is deleted only after
 * the world is gone.
 */
#include "support/SceneFixture.h"

#include <atomic>
#include <fstream>
#include <random>
#include <unistd.h>

namespace bw::test {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("bw-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so a folder left under the same name by an earlier run is emptied
    // first.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p;
}

SceneFixture::SceneFixture() {
    platform::WorldConfig config;
    config.contentDir = content_.path();
    config.seed = 12345;
    world_ = std::make_unique<platform::World>(config);
}

SceneFixture::~SceneFixture() = default;

void SceneFixture::stepFrames(int n) {
    for (int i = 0; i < n; ++i) world_->step(frameSeconds);
}

} // namespace bw::test
