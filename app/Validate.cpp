/*
 * Loads each scene file in turn into one shared world without running a frame, passes the staged
 * roots through the common rule list, and turns the running problem count into the exit code.
 * Findings go to standard output; an empty file list goes to standard error and fails.
 */
#include "app/Runner.h"

#include "platform/SceneLoader.h"
#include "platform/SceneRules.h"
#include "platform/World.h"
#include "platform/detail/WorldInternals.h"

#include <iostream>

namespace bw::app {

namespace {
// Every scene of the build list when no file is named.
std::vector<std::filesystem::path> filesToCheck(const Options& options, platform::World& world) {
    std::vector<std::filesystem::path> files;
    for (const std::string& f : options.validateFiles) {
        if (!f.empty()) files.emplace_back(f);
    }
    // Blank names were dropped above, so a request holding only empty strings also checks the
    // whole build list.
    if (files.empty()) {
        for (int i = 0; i < world.sceneCount(); ++i) files.push_back(world.scenePath(i));
    }
    return files;
}
} // namespace

int runValidate(const Options& options) {
    platform::WorldConfig config;
    config.contentDir = options.contentDir;
    platform::World world(config);
    const std::vector<std::filesystem::path> files = filesToCheck(options, world);
    if (files.empty()) {
        std::cerr << "validate: no scene files (content " << options.contentDir.string() << ")\n";
        return 1;
    }
    int problems = 0;
    for (const std::filesystem::path& file : files) {
        platform::SceneLoader loader(world);
        platform::SceneLoader::Result staged;
        std::string error;
        if (!loader.loadScene(file, staged, error)) {
            std::cout << error << '\n';
            // A failed load counts as one problem and skips the rules: with one such file and two
            // findings in another, the total is 3.
            ++problems;
            continue;
        }
        std::vector<platform::SceneProblem> found;
        for (const platform::NamedSceneRule& rule : platform::sceneRules()) rule.rule(staged.roots, found);
        for (const platform::SceneProblem& p : found) {
            std::cout << "scene: [" << file.string() << "] " << (p.objectPath.empty() ? "/" : p.objectPath) << ": "
                      << p.message << '\n';
        }
        problems += static_cast<int>(found.size());
        // The world outlives this file, so its staged roots are discarded before the next load.
        for (platform::GameObject* root : staged.roots) platform::detail::WorldInternals::discardDetached(world, *root);
    }
    if (problems == 0) std::cout << "validate: " << files.size() << " scene file(s) OK\n";
    return problems == 0 ? 0 : 1;
}

} // namespace bw::app
